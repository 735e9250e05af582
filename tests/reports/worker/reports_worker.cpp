// The second workstation of the library tests: runs a library script over
// and over (reading the library shared, waiting while another workstation
// holds it) and prints what each run printed, one line per run. It has a
// test folder of its own, so it always reads the library.
//
//   reports_worker PROGRAMDIR NAME COUNT
// Exit code 0 when every run found the script, 1 otherwise.
#include <chrono>
#include <iostream>
#include <string>
#include <thread>

#include "expr/runtime.h"
#include "reports/logic/script_runner.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  orv::expr::Runtime rt;
  orv::tables::Workspace ws(rt);
  orv::tables::registerTableFunctions(rt, ws);
  std::string printed;
  orv::reports::ScriptHost host;
  host.programDir = argv[1];
  host.testDir = "PruebaDelTrabajador";
  host.print = [&](const std::string& text) { printed += text; };
  host.libraryBusy = [](const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  };
  orv::reports::ScriptRunner runner(rt, host);
  const int count = std::stoi(argv[3]);
  int missing = 0;
  for (int i = 0; i < count; ++i) {
    printed.clear();
    try {
      if (!runner.run(argv[2]).ran) ++missing;
    } catch (const std::exception& e) {
      std::cout << "error: " << e.what() << '\n';
      ++missing;
      continue;
    }
    std::cout << printed << '\n';
  }
  return missing == 0 ? 0 : 1;
}
