// The table locks of a set of source tables held together, so that files
// copied while other terminals work on those tables are taken at one
// instant. All are taken or none: a lock refused lets go of the others and
// the attempt starts again a moment later (no terminal waits on this one
// while it waits), and after a while the user is asked whether to go on
// waiting.
#pragma once

#include <string>
#include <vector>

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

class SourceLocks {
 public:
  explicit SourceLocks(datastore::Session& s) : s_(s) {}
  ~SourceLocks();
  SourceLocks(const SourceLocks&) = delete;
  SourceLocks& operator=(const SourceLocks&) = delete;

  // Opens a table (a path text) shared; false when it cannot be opened.
  bool open(const std::string& table);
  // Takes every table lock; false when the user gave up waiting.
  bool lockAll();

 private:
  void unlockAll();
  datastore::Session& s_;
  std::vector<int> areas_;
};

}  // namespace orv::companies
