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
#include "app/wiring.h"
#include "expr/runtime.h"
#include "reports/logic/script_runner.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"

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

  expr::Runtime rt;
  tables::Workspace ws(rt);
  tables::registerTableFunctions(rt, ws);
  registerStandardFunctions(rt);

  reports::ScriptHost host;
  std::error_code ec;
  host.programDir = std::filesystem::current_path(ec);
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
