// The production scripts as the default library ships them
// (reports/library), run by a script runner over the session, with any of
// them replaced or taken away for a test.
#pragma once

#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "production/logic/production_order.h"
#include "reports/logic/script_runner.h"

namespace orv::production::testing {

inline std::optional<std::string> shippedScript(const std::string& name) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/reports/library/" + datastore::upperAscii(name),
                   std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Scripts {
 public:
  explicit Scripts(datastore::Session& s)
      : runner_(std::make_shared<reports::ScriptRunner>(s.rt, hostOf(s))),
        replaced_(std::make_shared<std::map<std::string, std::optional<std::string>>>()) {}

  // Runs `text` instead of the shipped script (nullopt: the script is missing).
  void replace(const std::string& name, std::optional<std::string> text) {
    (*replaced_)[datastore::upperAscii(name)] = std::move(text);
  }

  ScriptRunFn fn() const {
    return [runner = runner_, replaced = replaced_](const std::string& name) {
      std::optional<std::string> text;
      auto it = replaced->find(datastore::upperAscii(name));
      text = it != replaced->end() ? it->second : shippedScript(name);
      if (!text) return reports::ScriptRun{};
      return runner->run(name, *text);
    };
  }

 private:
  static reports::ScriptHost hostOf(datastore::Session& s) {
    reports::ScriptHost host;
    host.programDir = s.programDir;
    return host;
  }
  std::shared_ptr<reports::ScriptRunner> runner_;
  std::shared_ptr<std::map<std::string, std::optional<std::string>>> replaced_;
};

}  // namespace orv::production::testing
