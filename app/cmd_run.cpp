// "orvanex --run FILE": runs a script file headless with the line rules of
// the script runner (EJECUTAR). Values the script prints go to standard
// output; each failed line is reported on standard error with its line
// number and the run goes on. Exit code 0 when every line ran, 1 when some
// line failed, 2 when the file cannot be read.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/commands.h"
#include "app/session_wiring.h"
#include "app/wiring.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "reports/logic/script_runner.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::app {

namespace {

int runScript(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "Uso: orvanex --run ARCHIVO\n";
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::cerr << "orvanex: El formato " << args[0] << " no existe\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();

  // The program directory is the working directory, as for the program.
  std::error_code ec;
  const std::filesystem::path programDir = std::filesystem::current_path(ec);
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;  // nobody answers: questions take their first button
  ui.setEcho(true);   // and every message goes to standard error
  datastore::Session session(rt, ws, ui, programDir);
  registerStandardFunctions(rt);
  registerSessionFunctions(session);

  reports::ScriptHost host;
  host.programDir = programDir;
  host.print = [](const std::string& line) { std::cout << line << '\n'; };
  host.error = [](const std::string& script, const reports::ScriptError& e) {
    std::cerr << script << ": línea " << e.line << ": " << e.message << '\n';
  };
  auto runner = std::make_shared<reports::ScriptRunner>(rt, host);
  reports::registerScriptRunnerFunctions(rt, runner);
  reports::ScriptRun run = runner->runText(text.str(), args[0]);
  std::cout.flush();
  return run.errors.empty() ? 0 : 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--run", "--run ARCHIVO       ejecuta un guion sin interfaz gráfica", runScript);

}  // namespace orv::app
