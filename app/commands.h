// Headless commands of the orvanex executable ("orvanex --run FILE",
// "orvanex --check DIR", ...). Each command lives in its own cmd_*.cpp and
// registers itself with ORV_HEADLESS_COMMAND; main() dispatches on the flag.
#pragma once

#include <string>
#include <vector>

namespace orv::app {

struct HeadlessCommand {
  const char* flag;   // "--run"
  const char* usage;  // "--run FILE   runs a script headless"
  int (*run)(const std::vector<std::string>& args);  // args after the flag; returns the exit code
};

bool registerCommand(const HeadlessCommand& cmd);
const std::vector<HeadlessCommand>& commands();

// The GUI program (shell); returns the exit code.
int runGui(int argc, char** argv);

}  // namespace orv::app

#define ORV_CONCAT2(a, b) a##b
#define ORV_CONCAT(a, b) ORV_CONCAT2(a, b)
#define ORV_HEADLESS_COMMAND(...) \
  static const bool ORV_CONCAT(orvCommand_, __LINE__) = ::orv::app::registerCommand({__VA_ARGS__})
