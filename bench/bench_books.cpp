// The harness the document benchmarks share.
#include "bench/bench_books.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "inventory/logic/inventory_functions.h"
#include "tables/work_area.h"

namespace orv::bench {

namespace fs = std::filesystem;
using expr::Value;

namespace {

// Prefix of every message fail prints; it stays "bench" until setName replaces it. Only the
// pointer is stored, so the name passed must outlive its use, as a string literal does.
const char* gName = "bench";

// Deletes whatever is at dir, including leftovers of an earlier run, and recreates it empty. It
// returns dir so the Program constructor can initialize its dir member with the call.
fs::path freshFolder(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

}  // namespace

void setName(const char* name) { gName = name; }

void fail(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", gName, what.c_str());
  std::exit(1);
}

void check(const tables::Status& st, const char* what) {
  if (!st) fail(std::string(what) + ": " + st.toString());
}

double seconds(const Clock::time_point& from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The vector is taken by value, so sorting leaves the caller's copy alone. For an even count it
// takes the upper middle value: {3,1,4,2} sorts to {1,2,3,4} and gives v[2] = 3. An empty vector
// gives 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Zero-pads i to width digits after the prefix, e.g. ("P", 12, 7) gives "P0000012". A longer
// number prints in full, and the 32-byte buffer cuts the result at 31 characters.
std::string code(const char* prefix, long i, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%0*ld", prefix, width, i);
  return b;
}

std::string number8(long n) { return code("", n, 8); }

// The table and index paths are the text of the runtime variables var and indexVar. PUBLIBASES
// must therefore have set them for the selected company. Any open failure exits.
tables::WorkArea& openTable(datastore::Session& s, const char* alias, const char* var, const char* indexVar,
                            bool exclusive) {
  auto a = datastore::openTable(
      s, {alias, s.rt.vars().get(var).text(), exclusive, {s.rt.vars().get(indexVar).text()}, false});
  if (!a) fail(std::string(var) + ": " + a.status().toString());
  return **a;
}

tables::WorkArea& openExclusive(datastore::Session& s, const char* alias, const char* var, const char* indexVar) {
  return openTable(s, alias, var, indexVar, true);
}

tables::WorkArea& openShared(datastore::Session& s, const char* alias, const char* var, const char* indexVar) {
  return openTable(s, alias, var, indexVar, false);
}

// Order matters here. The folders come first and the two variables are declared next, because
// PUBLIBASES derives the table paths from them. Only then can INIBASES and INDEXBASES create the
// tables. Last, the program's OrvNuDoc.dbf rows are appended to the company's sequence table,
// opened exclusively.
void startBooks(datastore::Session& s, const std::string& folder) {
  fs::create_directories(s.programDir / folder / "BENCH.001");
  s.rt.vars().declarePublic("G_CAMINO", Value(folder + "\\"));
  s.rt.vars().declarePublic("USERTERMIN", Value(std::string("BENCH.001\\")));
  datastore::PUBLIBASES(s);
  ui::SilentProgress q;
  if (!datastore::INIBASES(s, q).completed || !datastore::INDEXBASES(s, q).completed) fail("tablas de la empresa");
  tables::WorkArea& seq = openExclusive(s, "NuDc", "ORVNUDOC", "ORVNUDOX");
  auto copied = seq.appendFrom((s.programDir / "OrvNuDoc.dbf").string());
  if (!copied) fail(copied.status().toString());
  check(seq.commit(), "consecutivos");
  s.ws.closeAll();
}

// Closes every table first, so no area keeps the previous company's files. It then sets G_CAMINO,
// already declared by startBooks, and recomputes the path values.
void selectBooks(datastore::Session& s, const std::string& folder) {
  s.ws.closeAll();
  s.rt.vars().set("G_CAMINO", Value(folder + "\\"));
  datastore::PUBLIBASES(s);
}

// This depends on the member order in the header: dir is cleared and made first, ws needs rt, and
// the session needs all four.
Program::Program(const fs::path& folder) : dir(freshFolder(folder)), ws(rt), s(rt, ws, ui, dir) {
  if (tables::Status st = datastore::initializeProgramDirectory(s); !st) fail(st.toString());
  inventory::registerInventoryRebuilds(s);
}

// Tables are closed and held is cleared before the folder is removed, so nothing still points into
// it.
Program::~Program() {
  ws.closeAll();
  s.held.clear();
  fs::remove_all(dir);
}

}  // namespace orv::bench
