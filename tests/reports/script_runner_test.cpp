// The script runner: line rules, error trap, _EXIT, finding scripts on disk
// and in the library, name rules, the _form line cache, EJECUTAR from the
// language, code blocks run over every record of the selected table, and
// the tables open before a run staying open through it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "expr/runtime.h"
#include "reports/logic/script_names.h"
#include "reports/logic/script_runner.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::reports {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("orv_runner_" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void write(const std::string& relative, const std::string& bytes) const {
    fs::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << bytes;
  }

 private:
  fs::path path_;
};

class Runner : public ::testing::Test {
 protected:
  Runner() : ws(rt) {
    tables::registerTableFunctions(rt, ws);
    ScriptHost host;
    host.programDir = dir.path();
    host.print = [this](const std::string& s) { printed.push_back(s); };
    host.finished = [this](const ScriptRun& r) { finished.push_back(r); };
    runner = std::make_shared<ScriptRunner>(rt, host);
    registerScriptRunnerFunctions(rt, runner);
  }

  TempDir dir;
  expr::Runtime rt;
  tables::Workspace ws;
  std::shared_ptr<ScriptRunner> runner;
  std::vector<std::string> printed;
  std::vector<ScriptRun> finished;
};

TEST(SplitScript, LinesKeepTheirNumbersAndEmptyOnesAreDropped) {
  auto lines = splitScript("uno\r\n\r\ndos\ntres\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].number, 1);
  EXPECT_EQ(lines[1].text, "dos");
  EXPECT_EQ(lines[1].number, 3);
  EXPECT_EQ(lines[2].number, 4);
  EXPECT_EQ(scriptText("a\xF1o"), "año");  // a Windows-1252 file
}

TEST_F(Runner, LineRules) {
  ScriptRun run = runner->runText(
      "X := 5\r\n"
      "[Texto literal]\r\n"
      "[Y := 1]\r\n"
      "X * 2\r\n"
      ".T.\r\n"
      "NIL\r\n"
      "'abc' + 'd'\r\n"
      "NOEXISTE + 1\r\n"
      "   // comentario\r\n"
      "* otro comentario\r\n"
      "STR(X, 3)\r\n"
      "_EXIT := .T.\r\n"
      "'no se imprime'\r\n",
      "PRUEBA.RPO");
  EXPECT_TRUE(run.ran);
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(printed, (std::vector<std::string>{"Texto literal", "10", "abcd", "  5"}));
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_EQ(run.errors[0].line, 8);
  EXPECT_EQ(run.errors[0].script, "PRUEBA.RPO");
  EXPECT_NE(run.errors[0].message.find("Variable no existe: NOEXISTE"), std::string::npos);
  EXPECT_FALSE(rt.vars().exists("Y"));
  EXPECT_FALSE(run.ok());
}

// Errors of nested scripts reach the top-level run once, at its end, with
// their scripts and lines; the next top-level run starts with _EXIT false.
TEST_F(Runner, ErrorsAreCollectedAndExitIsResetPerRun) {
  dir.write("Prueba/HIJO.RPO", "'hijo'\r\nFALTA(1)\r\n");
  ScriptRun run = runner->runText("EJECUTAR('hijo.rpo')\r\n1 / 'a'\r\n_EXIT := .T.\r\n'nunca'\r\n", "PADRE");
  ASSERT_EQ(finished.size(), 1u);
  ASSERT_EQ(run.errors.size(), 2u);
  EXPECT_EQ(run.errors[0].script, "HIJO.RPO");
  EXPECT_EQ(run.errors[0].line, 2);
  EXPECT_EQ(run.errors[1].script, "PADRE");
  EXPECT_EQ(run.errors[1].line, 2);
  EXPECT_EQ(finished[0].errors.size(), 2u);
  EXPECT_TRUE(run.exited);
  EXPECT_NE(errorReport(run.errors).find("HIJO.RPO, línea 2: "), std::string::npos);
  // EJECUTAR answers .F. for a script with a failing line.
  EXPECT_FALSE(rt.evaluate("EJECUTAR('hijo.rpo')").logical());

  ScriptRun next = runner->runText("'completo'\r\n", "OTRO");
  EXPECT_TRUE(next.ok());
  EXPECT_FALSE(next.exited);
  EXPECT_EQ(printed.back(), "completo");
}

// A script run from a screen cannot close the screen's tables: those open
// when the run began stay open; the script's own close as usual.
TEST_F(Runner, TablesOpenBeforeARunStayOpenThroughIt) {
  std::string path = (dir.path() / "pantalla.dbf").string();
  rt.vars().declarePublic("CPATH", expr::Value(path));
  rt.evaluate("DBCREATE(CPATH, {{'N', 'N', 5, 0}})");
  rt.evaluate("DBUSEAREA(.T., , CPATH, 'PANTALLA')");
  tables::WorkArea* screen = ws.find("PANTALLA");
  ASSERT_NE(screen, nullptr);
  auto life = screen->lifetime();
  ScriptRun run = runner->runText(
      "DBUSEAREA(.T., , CPATH, 'PROPIA', .T.)\r\n"
      "DBCLOSEALL()\r\n"
      "DBSELECTAREA('PANTALLA')\r\n"
      "DBCLOSEAREA()\r\n",
      "CIERRA");
  EXPECT_TRUE(run.errors.empty()) << errorReport(run.errors);
  EXPECT_FALSE(life.expired());
  EXPECT_EQ(ws.find("PANTALLA"), screen);
  EXPECT_EQ(ws.find("PROPIA"), nullptr);
  ws.close("PANTALLA");  // outside a run it closes
  EXPECT_TRUE(life.expired());
}

TEST_F(Runner, FindsScriptsOnDiskInTheLibraryOrAsGivenText) {
  dir.write("Prueba/factura.rpo", "'disco'\r\n");
  dir.write("Prueba/SINEXT", "'sin extension'\r\n");
  dir.write("CONFIG.KBX", "'programa'\r\n");
  EXPECT_TRUE(runner->run("Factura.rpo").ran);
  EXPECT_TRUE(runner->run(" sinext ").ran);
  EXPECT_TRUE(runner->run("config.kbx").ran);
  EXPECT_TRUE(runner->run("cualquiera", std::string("'texto dado'")).ran);
  EXPECT_FALSE(runner->run("NOHAY.RPO").ran);
  EXPECT_FALSE(runner->run("").ran);
  EXPECT_EQ(printed, (std::vector<std::string>{"disco", "sin extension", "programa", "texto dado"}));
}

TEST_F(Runner, NamesWithAFolderAreRefused) {
  dir.write("fuera.rpo", "'fuera'\r\n");
  dir.write("Prueba/dentro/x.rpo", "'dentro'\r\n");
  for (const char* bad : {"../fuera.rpo", "..\\fuera.rpo", "dentro/x.rpo", "dentro\\x.rpo", "/tmp/x.rpo", "C:x.rpo",
                          ".."}) {
    EXPECT_THROW(runner->run(bad), expr::Error) << bad;
    EXPECT_THROW(rt.evaluate(std::string("EJECUTAR('") + bad + "')"), expr::Error) << bad;
  }
  EXPECT_TRUE(printed.empty());
}

TEST(ScriptNames, Forms) {
  struct Case {
    const char* raw;
    const char* name;
    const char* base;
    const char* cache;
    bool programFile;
  };
  for (const Case& c : {Case{" factura ", "FACTURA.", "FACTURA", "VFAC", false},
                        Case{"Clientes.rpo", "CLIENTES.RPO", "CLIENTES.RPO", "VCLIR", false},
                        Case{"FACTURA.", "FACTURA.", "FACTURA", "VFAC", false},
                        Case{"abrecaja.kb", "ABRECAJA.KB", "ABRECAJA.KB", "VABRK", true}}) {
    auto n = parseScriptName(c.raw);
    ASSERT_TRUE(n) << c.raw;
    EXPECT_EQ(n->name, c.name);
    EXPECT_EQ(n->base, c.base);
    EXPECT_EQ(n->cacheName, c.cache);
    EXPECT_EQ(n->programFile, c.programFile);
  }
}

TEST_F(Runner, ReadsTheScriptLibrary) {
  std::string lib = "'otro'\r\n'de la biblioteca'\r\n";
  dir.write("kbFuente.dbt", lib);
  std::string path = (dir.path() / "kbFuente.dbf").string();
  rt.vars().declarePublic("CPATH", expr::Value(path));
  rt.evaluate("DBCREATE(CPATH, {{'NOMBRE', 'C', 12, 0}, {'BEGIN', 'N', 10, 0}, {'LENGTH', 'N', 10, 0}})");
  rt.evaluate("DBUSEAREA(.T., , CPATH), DBAPPEND(), FIELDPUT(1, 'OTRO.RPO'), FIELDPUT(2, 0), FIELDPUT(3, 8)");
  rt.evaluate("DBAPPEND(), FIELDPUT(1, 'LIBRO.RPO'), FIELDPUT(2, 8), FIELDPUT(3, 20), DBCLOSEAREA()");
  EXPECT_TRUE(runner->run("libro.rpo").ran);
  EXPECT_EQ(printed, (std::vector<std::string>{"de la biblioteca"}));
  EXPECT_TRUE(fs::exists(dir.path() / "kbFuente.cdx"));  // built on first use
  EXPECT_TRUE(runner->run("OTRO.RPO").ran);               // now found through the index
  EXPECT_FALSE(runner->run("FALTA.RPO").ran);
  EXPECT_EQ(printed.back(), "otro");
}

TEST_F(Runner, FormListKeepsLineListsForLaterRuns) {
  dir.write("Prueba/FACTURA.RPO", "'version 1'\r\n");
  rt.vars().declarePublic("_FORM", rt.evaluate("{'FACR'}"));
  runner->run("FACTURA.RPO");
  EXPECT_TRUE(rt.vars().exists("VFACR"));
  dir.write("Prueba/FACTURA.RPO", "'version 2'\r\n");
  runner->run("FACTURA.RPO");
  dir.write("Prueba/OTRA.RPO", "'a'\r\n");
  runner->run("OTRA.RPO");
  EXPECT_FALSE(rt.vars().exists("VOTRR"));
  EXPECT_EQ(printed, (std::vector<std::string>{"version 1", "version 1", "a"}));
}

TEST_F(Runner, EjecutarRunsNestedScriptsAndBlocksRunOverEveryRecord) {
  dir.write("Prueba/CUERPO.RPO", "'cuerpo'\r\nNTOTAL := NTOTAL + 1\r\n");
  std::string path = (dir.path() / "datos.dbf").string();
  rt.vars().declarePublic("CPATH", expr::Value(path));
  rt.vars().declarePublic("NTOTAL", expr::Value(0));
  rt.evaluate("DBCREATE(CPATH, {{'N', 'N', 5, 0}})");
  rt.evaluate("DBUSEAREA(.T., , CPATH)");
  for (int i = 1; i <= 3; ++i) rt.evaluate("DBAPPEND(), FIELDPUT(1, " + std::to_string(i) + ")");
  ScriptRun run = runner->runText(
      "A := {}\n"
      "{|| AADD(A, N)}\n"
      "EJECUTAR('cuerpo.rpo')\n"
      "LEN(A)\n",
      "PRINCIPAL");
  EXPECT_TRUE(run.errors.empty()) << run.errors[0].message;
  EXPECT_EQ(printed, (std::vector<std::string>{"cuerpo", "3"}));
  EXPECT_EQ(rt.vars().get("NTOTAL").number(), expr::Number::fromInt(1));
}

}  // namespace
}  // namespace orv::reports
