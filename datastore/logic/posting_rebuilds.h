// The accumulator rebuilds of the posting journal. A posting names the
// accumulator rows it moves by kind and key ("cuenta-cliente", "CLI00001");
// when a journal left open by a dead posting is completed, each named row is
// rebuilt from its movements by the routine the owning subsystem registered
// for the kind (the accounts register the receivable and payable accounts,
// the inventory the stock of a product). A rebuild takes the record locks it
// needs, recomputes every derived field of the kind from scratch and so may
// run any number of times.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::datastore {

struct Session;

using RebuildFn = std::function<tables::Status(Session& s, const std::string& key)>;

class RebuildRegistry {
 public:
  // Registering a kind again replaces its routine. Kinds are compared exactly.
  void add(const std::string& kind, RebuildFn fn) { fns_[kind] = std::move(fn); }
  const RebuildFn* find(const std::string& kind) const {
    auto it = fns_.find(kind);
    return it == fns_.end() ? nullptr : &it->second;
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    for (const auto& [k, fn] : fns_) out.push_back(k);
    return out;
  }

 private:
  std::map<std::string, RebuildFn> fns_;
};

}  // namespace orv::datastore
