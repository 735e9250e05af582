// What the data store tests share: a fresh program directory with a
// session over it, small table builders, and worker processes (another
// workstation of the same installation).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datastore/logic/catalog_structures.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::datastore::testing {

// A program directory under the temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class DatastoreTest : public ::testing::Test {
 protected:
  DatastoreTest();

  std::filesystem::path dir() const { return tmp_.path(); }
  // A table with this structure in the program directory (path text), and
  // records built by `rows` (field name -> value).
  void makeTable(const std::string& text, const std::vector<FieldDef>& fields,
                 const std::vector<std::vector<std::pair<std::string, expr::Value>>>& rows = {});
  // The open work area of an alias; fails the test when there is none.
  tables::WorkArea& area(const std::string& alias);

  TempDir tmp_;
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  Session s{rt, ws, ui, tmp_.path()};
};

// An installation with company EMP00001 and the sample receivable account
// (worker/sample_accounts.h), built once per test run; copyTree puts a copy
// of it (or of any folder) into a test's program directory.
const std::filesystem::path& sampleBooks();
void copyTree(const std::filesystem::path& from, const std::filesystem::path& to);

// A silent meter for the passes.
class NullMeter final : public ui::Progress {
 public:
  void setTotal(long t) override { total = t; }
  void setValue(long v) override { values.push_back(v); }
  void setText(const std::string& t) override { texts.push_back(t); }
  long total = 0;
  std::vector<long> values;
  std::vector<std::string> texts;
};

// A worker process (tests/datastore/worker) with a pipe on its standard
// input and output.
class Worker {
 public:
  Worker(const std::vector<std::string>& args, const std::vector<std::string>& env = {});
  ~Worker();
  // The next line it prints ("" at end of output).
  std::string readLine();
  // Closes its standard input (holding commands then end) and waits.
  int finish();
  // Kills it and waits.
  void kill();
  // Waits for it to end; the exit code (128 + signal when killed).
  int wait();

 private:
  int pid_ = -1;
  int in_ = -1, out_ = -1;
  int status_ = -1;
};

// Runs a worker to its end; the exit code.
int runWorker(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

}  // namespace orv::datastore::testing
