// The program's start (INICIO) once the application, the runtime, the work
// areas and the UI adapter exist: process settings, process-wide state, the
// one-copy check, the log-in, the main window and its event loop, and the
// exit procedure however the program ends normally (window closed, "&Salir",
// end of the desktop session, SIGTERM).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class QtUi;
}

namespace orv::shell {

struct StartOptions {
  // Writes docs-style screenshots into this folder and ends (see
  // demo_screenshots.h); the program directory is then a fresh scratch folder.
  std::optional<std::string> screenshotDir;
};

StartOptions startOptions(int argc, char** argv);

// The program directory: "--install DIR" when given, else the per-user data
// folder of the desktop (created when missing).
std::filesystem::path programDirectory(int argc, char** argv);

// Creates the program directory's shell files when missing (users table,
// GENERCLA, Prueba). False (with a message on standard error) when the
// folder cannot be used.
bool prepareProgramDirectory(const std::filesystem::path& dir);

// Runs the program; returns the exit code.
int runShell(datastore::Session& s, ui::qt::QtUi& ui, const StartOptions& options);

}  // namespace orv::shell
