// The program directory: the installation folder named on the command line
// (--install DIR), else the user's data folder. A new one is set up on the
// first start: the data store's structure catalogue, template tables and
// template data, then the shell's part: the empty users table (no log-in
// until a user is added), and the folders "GENERCLA" and "Prueba".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tables/status.h"

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

// The folder from "--install DIR" in the arguments, when given.
std::optional<std::string> installArgument(int argc, char** argv);

// Creates the folder when missing. Error when it cannot be created.
tables::Status ensureProgramDirectory(const std::filesystem::path& dir);

// The shell's part of a new installation (idempotent).
tables::Status prepareShellFiles(const std::filesystem::path& dir);

}  // namespace orv::shell
