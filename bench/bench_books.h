// What the document benchmarks (sales, purchasing, point of sale, invoice
// query) share: the program folder and session, a company's tables made
// and selected, the tables opened by their path values, codes, medians and
// the failure exit.
//
//   bench::setName("sales_bench");
//   bench::Program p(dir);                     // program folder, session, rebuilds
//   bench::startBooks(p.s, "EMP00001");        // folder, tables, sequences
//   tables::WorkArea& prod = bench::openExclusive(p.s, "Prod", "ORVPROD", "ORVPRODX");
//   ... the bench's own rows ...
//   bench::selectBooks(p.s, "EMP00001");
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::tables {
class Status;
class WorkArea;
}  // namespace orv::tables

namespace orv::bench {

using Clock = std::chrono::steady_clock;

// The name failures are reported under.
void setName(const char* name);
// The message on stderr, exit status 1.
[[noreturn]] void fail(const std::string& what);
void check(const tables::Status& st, const char* what);

double seconds(const Clock::time_point& from);
double median(std::vector<double> v);
// prefix + i with zeros to `width` digits ("P0000012").
std::string code(const char* prefix, long i, int width);
std::string number8(long n);

// The table of the path values `var` and `indexVar` under `alias`.
tables::WorkArea& openTable(datastore::Session& s, const char* alias, const char* var, const char* indexVar,
                            bool exclusive);
tables::WorkArea& openExclusive(datastore::Session& s, const char* alias, const char* var, const char* indexVar);
tables::WorkArea& openShared(datastore::Session& s, const char* alias, const char* var, const char* indexVar);

// The company `folder` (workstation "BENCH.001") made and selected: its
// tables created and indexed, the program's sequences copied in.
void startBooks(datastore::Session& s, const std::string& folder);
// The company `folder` selected again.
void selectBooks(datastore::Session& s, const std::string& folder);

// A program folder `dir` made afresh with its session (the inventory
// rebuilds registered); the folder is removed when it goes.
struct Program {
  explicit Program(const std::filesystem::path& dir);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  std::filesystem::path dir;
  expr::Runtime rt;
  tables::Workspace ws;
  ui::ScriptedUi ui;
  datastore::Session s;
};

}  // namespace orv::bench
