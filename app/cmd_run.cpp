// "orvanex --run FILE [DIR [COMPANY]]": runs a script file headless with the
// line rules of the script runner (EJECUTAR). Values the script prints go to
// standard output; each failed line is reported on standard error with its
// line number and the run goes on. Without DIR the program directory is the
// working directory, as it always was. With DIR the script works in that
// installation (made and set up as on a first start when missing; see
// headless_program.h), with COMPANY (its folder, e.g. EMP00001) selected
// when given. Exit code 0 when every line ran, 1 when some line failed, 2
// when the file cannot be read or the installation or company cannot be had.
// A run during which the program showed an error (a stop message: a record
// refused, a posting that failed) also ends with 1.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/commands.h"
#include "app/headless_program.h"
#include "app/session_wiring.h"
#include "app/wiring.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "reports/logic/script_runner.h"
#include "tables/workspace.h"

namespace orv::app {

namespace {

// Runs the text with the runner's line rules; the exit code: 1 when a line
// failed or the program showed an error while it ran.
int runText(expr::Runtime& rt, HeadlessUi& ui, const std::filesystem::path& programDir, const std::string& text,
            const std::string& name) {
  reports::ScriptHost host;
  host.programDir = programDir;
  host.print = [](const std::string& line) { std::cout << line << '\n'; };
  host.error = [](const std::string& script, const reports::ScriptError& e) {
    std::cerr << script << ": línea " << e.line << ": " << e.message << '\n';
  };
  auto runner = std::make_shared<reports::ScriptRunner>(rt, host);
  reports::registerScriptRunnerFunctions(rt, runner);
  reports::ScriptRun run = runner->runText(text, name);
  std::cout.flush();
  if (ui.errorsShown() > 0)
    std::cerr << name << ": el programa mostró " << ui.errorsShown() << " mensaje(s) de error\n";
  return run.errors.empty() && ui.errorsShown() == 0 ? 0 : 1;
}

int runScript(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 3) {
    std::cerr << "Uso: orvanex --run ARCHIVO [CARPETA [EMPRESA]]\n";
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::cerr << "orvanex: El formato " << args[0] << " no existe\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();

  if (args.size() > 1) {
    HeadlessProgram program(args[1]);
    if (!program.ready()) {
      std::cerr << "orvanex: " << program.error() << '\n';
      return 2;
    }
    if (args.size() > 2 && !program.selectCompany(args[2])) return 2;
    return runText(program.rt, program.ui, program.s.programDir, text.str(), args[0]);
  }

  // The program directory is the working directory, as for the program.
  std::error_code ec;
  const std::filesystem::path programDir = std::filesystem::current_path(ec);
  expr::Runtime rt;
  tables::Workspace ws(rt);
  HeadlessUi ui;  // nobody answers: questions take their first button; every message goes to standard error
  datastore::Session session(rt, ws, ui, programDir);
  registerStandardFunctions(rt);
  registerSessionFunctions(session);
  return runText(rt, ui, programDir, text.str(), args[0]);
}

}  // namespace

ORV_HEADLESS_COMMAND("--run",
                     "--run ARCHIVO [CARPETA [EMPRESA]]   ejecuta un guion sin interfaz gráfica; con CARPETA, en esa\n"
                     "        instalación (creada y preparada como en el primer inicio si falta) y con la EMPRESA\n"
                     "        (su carpeta, p. ej. EMP00001) seleccionada",
                     runScript);

}  // namespace orv::app
