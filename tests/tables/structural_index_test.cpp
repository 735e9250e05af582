// The structural index: a compound index of the table's own name, marked in
// the table's header, opens with the table as other xBase engines open it,
// so that a script that opens the table and appends keeps it whole; the
// order list of scripts (ORDLISTADD, DBSETINDEX, ORDLISTCLEAR) around it;
// two processes appending through scripts at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

#include "expr/runtime.h"
#include "tables/integrity.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_dir.h"

extern char** environ;

namespace orv::tables {
namespace {

class StructuralIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    registerTableFunctions(rt_, ws_);
    table_ = dir_.file("clientes.dbf");
    run("DBCREATE(" + q(table_) + ", {{\"CODIGO\",\"C\",10,0},{\"NOMBRE\",\"C\",20,0}})");
    run("DBUSEAREA(.T., , " + q(table_) + ", \"CLI\", .F.)");
    run("ORDCREATE(, \"Codigo\", \"CODIGO\", , , \"!Deleted()\")");  // no file: the table's own name
    run("ORDCREATE(" + q(dir_.file("otro")) + ", \"Nombre\", \"NOMBRE\")");
    run("DBCLOSEAREA()");
  }

  expr::Value run(const std::string& text) {
    try {
      return rt_.evaluate(text);
    } catch (const expr::Error& e) {
      ADD_FAILURE() << text << ": " << e.message();
      return {};
    }
  }
  std::string q(const std::string& s) { return "\"" + s + "\""; }
  long number(const std::string& text) { return static_cast<long>(run(text).number().toInt()); }
  unsigned char flagByte() {
    std::ifstream f(table_, std::ios::binary);
    f.seekg(28);
    return static_cast<unsigned char>(f.get());
  }
  void append(const std::string& code, const std::string& name) {
    ASSERT_TRUE(run("DBAPPEND()").logical());
    run("FIELDPUT(1, " + q(code) + ")");
    run("FIELDPUT(2, " + q(name) + ")");
    run("DBUNLOCK()");
  }
  void expectSound() {
    IntegrityReport r = checkFolder(rt_, dir_.path());
    for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
  }

  testing::TestDir dir_;
  expr::Runtime rt_;
  Workspace ws_{rt_};
  std::string table_;
};

TEST_F(StructuralIndex, OwnNameIndexIsMarkedAndOpensWithTheTable) {
  EXPECT_EQ(flagByte() & 0x01, 0x01);
  run("DBUSEAREA(.T., , " + q(table_) + ", \"CLI\", .T.)");
  EXPECT_EQ(run("ORDSETFOCUS()").text(), "");  // the physical order stays the controlling one
  append("C2", "BETA");
  append("C1", "ALFA");
  run("ORDSETFOCUS(\"Codigo\")");
  EXPECT_TRUE(run("DBSEEK(\"C1\")").logical());
  EXPECT_EQ(number("RECNO()"), 2);
  run("DBCLOSEAREA()");
  // The structural index is whole; otro.cdx, not opened, misses both rows.
  IntegrityReport r = checkTableFile(rt_, table_);
  for (const auto& i : r.issues)
    EXPECT_NE(i.file.find("otro.cdx"), std::string::npos) << i.file << ": " << i.message;
  EXPECT_EQ(r.issues.size(), 2u);
}

TEST_F(StructuralIndex, OrderListAddSetIndexAndClear) {
  run("DBUSEAREA(.T., , " + q(table_) + ", \"CLI\", .T.)");
  run("ORDLISTADD(" + q(dir_.file("otro")) + ")");
  EXPECT_EQ(run("ORDSETFOCUS()").text(), "");  // orders were open: the focus stays
  append("C2", "BETA");
  append("C1", "ALFA");
  run("ORDLISTADD(" + q(dir_.file("otro.cdx")) + ", \"nombre\")");
  EXPECT_EQ(run("ORDSETFOCUS()").text(), "NOMBRE");
  run("DBGOTOP()");
  EXPECT_EQ(run("FIELDGET(2)").text(), "ALFA                ");
  run("ORDLISTCLEAR()");
  EXPECT_EQ(run("ORDSETFOCUS()").text(), "");
  EXPECT_THROW(rt_.evaluate("ORDSETFOCUS(\"Nombre\")"), expr::Error);
  run("ORDSETFOCUS(\"Codigo\")");  // the structural index stays open
  EXPECT_THROW(rt_.evaluate("ORDLISTADD(" + q(dir_.file("falta")) + ")"), expr::Error);
  EXPECT_THROW(rt_.evaluate("ORDLISTADD(" + q(dir_.file("otro")) + ", \"NOEXISTE\")"), expr::Error);
  run("DBCLOSEAREA()");
  expectSound();

  // A table without a structural index: DBSETINDEX's first tag takes the focus.
  const std::string plain = dir_.file("movi.dbf");
  run("DBCREATE(" + q(plain) + ", {{\"NOMBRE\",\"C\",20,0}})");
  run("DBUSEAREA(.T., , " + q(plain) + ", \"MOV\", .T.)");
  run("DBSETINDEX(" + q(dir_.file("otro")) + ")");
  EXPECT_EQ(run("ORDSETFOCUS()").text(), "NOMBRE");
  run("ORDLISTCLEAR()");
  EXPECT_EQ(run("ORDSETFOCUS()").text(), "");
  run("DBCLOSEAREA()");
}

TEST_F(StructuralIndex, TheFlagDecidesAndAMissingFileIsPassedOver) {
  {  // without the mark the same-named index is not opened, as other engines do
    std::fstream f(table_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(28);
    f.put(0);
  }
  auto a = ws_.open(table_, "SINMARCA");
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)->orderCount(), 0);
  ASSERT_TRUE(ws_.close("SINMARCA"));
  {
    std::fstream f(table_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(28);
    f.put(1);
  }
  std::filesystem::remove(dir_.file("clientes.cdx"));
  a = ws_.open(table_, "SINARCHIVO");
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)->orderCount(), 0);
}

TEST_F(StructuralIndex, ExplicitIndexesKeepTheirOrderNumbersAndTheStructuralOneIsNotOpenedTwice) {
  OpenOptions opt;
  opt.indexes = {dir_.file("otro.cdx"), dir_.file("clientes.cdx")};
  auto a = ws_.open(table_, "AMBOS", opt);
  ASSERT_TRUE(a);
  ASSERT_EQ((*a)->orderCount(), 2);
  EXPECT_EQ((*a)->order(), 1);
  EXPECT_EQ((*a)->orderInfo(1)->tag.name, "NOMBRE");
  EXPECT_EQ((*a)->orderInfo(2)->tag.name, "CODIGO");
}

TEST(StructuralIndexFixture, AnotherEnginesTableOpensWithItsSevenTags) {
  const std::string dir = testing::fixturesDir();
  if (dir.empty()) GTEST_SKIP() << "no fixtures";
  expr::Runtime rt;
  Workspace ws(rt);
  OpenOptions opt;
  opt.readOnly = true;
  auto a = ws.open(dir + "/clientes.dbf", "CLI", opt);
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)->orderCount(), 7);
  EXPECT_EQ((*a)->order(), 0);
  ASSERT_TRUE((*a)->setOrder("Codigo"));
}

// Two processes append through scripts to one shared table at once; the
// structural index, opened by DBUSEAREA alone, receives every key.
TEST_F(StructuralIndex, TwoProcessesAppendingThroughScriptsKeepItWhole) {
  constexpr int kRows = 300;
  std::vector<pid_t> pids;
  for (int id = 1; id <= 2; ++id) {
    std::vector<std::string> args = {ORV_TABLES_WORKER, table_, "-", std::to_string(id), "guion-" + std::to_string(kRows)};
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string out = dir_.file("g" + std::to_string(id) + ".out");
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, ORV_TABLES_WORKER, &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    pids.push_back(pid);
  }
  for (std::size_t i = 0; i < pids.size(); ++i) {
    int status = 0;
    waitpid(pids[i], &status, 0);
    std::ifstream in(dir_.file("g" + std::to_string(i + 1) + ".out"));
    std::string out((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  }
  run("DBUSEAREA(.T., , " + q(table_) + ", \"CLI\", .T.)");
  EXPECT_EQ(number("RECCOUNT()"), 2 * kRows);
  run("ORDSETFOCUS(\"Codigo\")");
  for (int id = 1; id <= 2; ++id)
    for (int i = 0; i < kRows; ++i)
      EXPECT_TRUE(run("DBSEEK(\"" + std::to_string(id) + "-" + std::to_string(i) + "\")").logical()) << id << "-" << i;
  run("DBCLOSEAREA()");
  IntegrityReport r = checkTableFile(rt_, table_);
  for (const auto& i : r.issues)
    if (i.file.find("clientes.cdx") != std::string::npos) ADD_FAILURE() << i.file << ": " << i.message;
}

}  // namespace
}  // namespace orv::tables
