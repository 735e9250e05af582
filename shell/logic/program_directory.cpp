// Choosing and preparing the program directory.
#include "shell/logic/program_directory.h"

#include <cstring>

#include "shell/logic/terminal_identity.h"
#include "shell/logic/users_table.h"

namespace orv::shell {

namespace fs = std::filesystem;

// Accepts both "--install DIR" and "--install=DIR"; the first match wins, and a trailing
// "--install" with no value is skipped. "--install=" alone gives an empty string.
std::optional<std::string> installArgument(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--install") == 0 && i + 1 < argc) return std::string(argv[i + 1]);
    if (std::strncmp(argv[i], "--install=", 10) == 0) return std::string(argv[i] + 10);
  }
  return std::nullopt;
}

tables::Status ensureProgramDirectory(const fs::path& dir) {
  std::error_code ec;
  // The error code is only collected; is_directory decides, so a folder that already exists
  // passes.
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec))
    return tables::Status::ioError("No se pudo crear la carpeta del programa " + dir.string());
  return tables::Status::ok();
}

tables::Status prepareShellFiles(const fs::path& dir) {
  std::error_code ec;
  // The folders are created before the users table; the first folder that cannot be made stops the
  // setup.
  for (const char* folder : {kTerminalFolder, "Prueba"}) {
    fs::create_directories(dir / folder, ec);
    if (!fs::is_directory(dir / folder, ec))
      return tables::Status::ioError("No se pudo crear la carpeta " + (dir / folder).string());
  }
  return ensureUsersTable(dir.string());
}

}  // namespace orv::shell
