// The company the accounts tests work in, shared by the test executable and
// the worker process: an installation (catalogue, templates) with company
// EMP00001 (every company table, its indexes and the document sequences).
#pragma once

#include <filesystem>
#include <string>

#include "datastore/logic/session.h"
#include "ui/ui.h"

namespace orv::accounts::testing {

class SilentMeter final : public ui::Progress {
 public:
  void setTotal(long t) override { total = t; }
  void setValue(long v) override { value = v; }
  void setText(const std::string&) override {}
  long total = 0;
  long value = 0;
};

// Creates the installation and EMP00001 in the session's program
// directory, and selects the company. Throws std::runtime_error on failure.
void createCompany(datastore::Session& s);
// Selects EMP00001 for this session (G_CAMINO, USERTERMIN with `terminal`
// and its backslash, the path variables).
void selectCompany(datastore::Session& s, const std::string& terminal);
// Copies a whole program directory (the prepared installation) to `to`,
// replacing whatever a dead process of the same number left there.
void copyInstallation(const std::filesystem::path& from, const std::filesystem::path& to);
// An empty folder at `dir`: test folders are named after the process number,
// and a process that died earlier with the same number may have left one.
void freshDirectory(const std::filesystem::path& dir);

}  // namespace orv::accounts::testing
