// Books built without the GUI:
//
// "orvanex --new-company DIR NAME NIT": creates a company in the
// installation in DIR (made and set up as on a first start when missing)
// as the creation form does (folder, tables and indexes, seeded sequences
// and income-statement plan, register row) and prints its folder
// ("EMP00001") on standard output.
//
// "orvanex --new-user DIR COMPANY NAME": adds a user with every right for
// the company of folder COMPANY; the user's code (also the password) is
// read from standard input, never from the command line, where other users
// of the machine could see it.
//
// Exit code 0 when done, 1 when refused (the reason on standard error), 2
// on bad usage or an installation that cannot be had.
#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "app/commands.h"
#include "app/headless_program.h"
#include "companies/logic/company_creation.h"
#include "companies/logic/company_register.h"
#include "shell/logic/password_hash.h"
#include "shell/logic/user_editor.h"

namespace orv::app {
namespace {

int newCompany(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::cerr << "uso: orvanex --new-company CARPETA NOMBRE NIT\n";
    return 2;
  }
  HeadlessProgram program(args[0]);
  if (!program.ready()) {
    std::cerr << "orvanex: " << program.error() << '\n';
    return 2;
  }
  companies::CompanyForm values;
  values.name = args[1];
  values.nit = args[2];
  auto folder = companies::CREAEMPRESA(program.s, program.screens, values);
  if (!folder) return 1;
  std::cout << *folder << '\n';
  return 0;
}

// One line of standard input, not echoed when it is a terminal.
std::string readCode() {
  const bool tty = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (tty) {
    std::cerr << "Código del usuario: " << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
  }
  std::string line;
  std::getline(std::cin, line);
  if (tty) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::cerr << '\n';
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

int newUser(const std::vector<std::string>& args) {
  if (args.size() != 3) {
    std::cerr << "uso: orvanex --new-user CARPETA EMPRESA NOMBRE   (el código del usuario, por la entrada estándar)\n";
    return 2;
  }
  HeadlessProgram program(args[0]);
  if (!program.ready()) {
    std::cerr << "orvanex: " << program.error() << '\n';
    return 2;
  }
  auto company = companies::findRegisteredCompany(program.s, args[1]);
  if (!company) {
    std::cerr << "orvanex: no existe la empresa " << args[1] << " en el registro de empresas\n";
    return 1;
  }
  std::string code = readCode();
  const std::string refused = shell::addUserAndSave(program.s, code, args[2], company->folderText());
  shell::wipe(code);
  if (!refused.empty()) {
    std::cerr << "orvanex: " << refused << '\n';
    return 1;
  }
  std::cout << "Usuario agregado.\n";
  return 0;
}

}  // namespace

ORV_HEADLESS_COMMAND("--new-company",
                     "--new-company CARPETA NOMBRE NIT   crea una empresa en la instalación (como el formulario de\n"
                     "        creación) y escribe su carpeta",
                     newCompany);
ORV_HEADLESS_COMMAND("--new-user",
                     "--new-user CARPETA EMPRESA NOMBRE   agrega un usuario con todos los derechos para la empresa;\n"
                     "        el código (clave) se lee de la entrada estándar",
                     newUser);

}  // namespace orv::app
