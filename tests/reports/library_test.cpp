// The script library: including keeps an entry's place and appends new
// ones, extracting and emptying write the test folder, a rewrite cut short
// at any step loses nothing, names cannot leave their folders, and two
// processes share the library (one running scripts, one including).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "reports/logic/library_store.h"
#include "reports/logic/script_library.h"
#include "reports/logic/script_runner.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::reports {
namespace {

namespace fs = std::filesystem;

class Library : public ::testing::Test {
 protected:
  Library() {
    std::random_device rd;
    dir = fs::temp_directory_path() / ("orv_library_" + std::to_string(::getpid()) + "_" + std::to_string(rd()));
    fs::create_directories(dir / "Prueba");
    s = std::make_unique<datastore::Session>(rt, ws, ui, dir);
    rt.vars().declarePublic("G_PRUEBA", expr::Value(".\\Prueba"));
    tables::registerTableFunctions(rt, ws);
  }
  ~Library() override {
    ws.closeAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  void edit(const std::string& name, const std::string& text) {
    std::ofstream(dir / "Prueba" / name, std::ios::binary) << text;
  }
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::vector<std::string> names() {
    LibraryStore lib = sessionLibrary(*s);
    auto list = lib.entries();
    EXPECT_TRUE(list) << list.status().toString();
    std::vector<std::string> out;
    if (list)
      for (const auto& e : *list) out.push_back(e.name);
    return out;
  }
  std::string text(const std::string& name) {
    LibraryStore lib = sessionLibrary(*s);
    auto t = lib.read(name);
    EXPECT_TRUE(t) << t.status().toString();
    return t && *t ? **t : std::string("(no está)");
  }

  fs::path dir;
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  std::unique_ptr<datastore::Session> s;
};

TEST_F(Library, IncludeReplacesInPlaceAndAppendsNewNames) {
  edit("UNO.RPO", "'uno'\r\n");
  edit("dos.rpo", "'dos'\r\n");  // another case on disk
  edit("TRES.RPO", "'tres'\r\n");
  ASSERT_TRUE(INCLUIR(*s, "uno.rpo"));
  ASSERT_TRUE(INCLUIR(*s, "DOS.RPO"));
  ASSERT_TRUE(INCLUIR(*s, "TRES.RPO"));
  EXPECT_FALSE(fs::exists(dir / "Prueba" / "UNO.RPO"));  // erased once included
  edit("DOS.RPO", "'dos, segunda versión, más larga'\r\n");
  ASSERT_TRUE(INCLUIR(*s, "dos.rpo"));
  edit("CUATRO", "'cuatro'\r\n");
  ASSERT_TRUE(INCLUIR(*s, "cuatro"));
  EXPECT_EQ(names(), (std::vector<std::string>{"UNO.RPO", "DOS.RPO", "TRES.RPO", "CUATRO"}));
  EXPECT_EQ(text("UNO.RPO"), "'uno'\r\n");
  EXPECT_EQ(text("dos.rpo"), "'dos, segunda versión, más larga'\r\n");
  EXPECT_EQ(text("TRES.RPO"), "'tres'\r\n");
  EXPECT_EQ(text("FALTA.RPO"), "(no está)");

  EXPECT_FALSE(INCLUIR(*s, "NOHAY.RPO"));
  EXPECT_TRUE(ui.logContains("El formato NOHAY.RPO no existe"));
}

TEST_F(Library, NamesThatLeaveTheirFolderAreRefused) {
  edit("BUENO.RPO", "'x'\r\n");
  fs::create_directories(dir / "otra");
  std::ofstream(dir / "otra" / "MALO.RPO") << "'fuera'\r\n";
  for (const char* bad : {"../otra/MALO.RPO", "..\\otra\\MALO.RPO", "/etc/passwd", "C:MALO.RPO", "..", "A/B.RPO"}) {
    ui.clearLog();
    EXPECT_FALSE(INCLUIR(*s, bad)) << bad;
    EXPECT_FALSE(EXTRAER(*s, bad)) << bad;
    EXPECT_TRUE(ui.logContains("no es válido")) << bad;
  }
  EXPECT_TRUE(fs::exists(dir / "otra" / "MALO.RPO"));
  EXPECT_FALSE(INCLUIR(*s, "NOMBREDEMASIADO.RPO"));
  EXPECT_TRUE(ui.logContains("más de 12 caracteres"));
}

TEST_F(Library, ExtractWritesTheTestFolderAndEmptyingKeepsEveryScript) {
  edit("A.RPO", "'a'\r\n\r\n\r\n\r\n'b'\r\n\r\n");
  edit("B.RPO", "  'b'  \r\n");
  ASSERT_TRUE(INCLUIR(*s, "A.RPO"));
  ASSERT_TRUE(INCLUIR(*s, "B.RPO"));
  ASSERT_TRUE(EXTRAER(*s, "b.rpo"));
  EXPECT_EQ(read(dir / "Prueba" / "B.RPO"), "  'b'  \r\n");
  EXPECT_FALSE(EXTRAER(*s, "C.RPO"));
  EXPECT_TRUE(ui.logContains("El formato C.RPO no existe"));

  ui.pushButton("No");
  EXPECT_FALSE(VACIAR(*s));
  EXPECT_EQ(names().size(), 2u);
  ui.pushButton("Si");
  EXPECT_FALSE(VACIAR(*s, std::numeric_limits<std::uint64_t>::max()));  // no disk is that large
  EXPECT_TRUE(ui.logContains("Espacio insuficiente "));
  EXPECT_EQ(names().size(), 2u);

  ui.pushButton("Si");
  auto written = VACIAR(*s);
  ASSERT_TRUE(written);
  EXPECT_TRUE(names().empty());
  EXPECT_EQ(read(dir / "Prueba" / "A.RPO"), "'a'\r\n\r\n'b'");
  EXPECT_EQ(read(dir / "Prueba" / "B.RPO"), "'b'");
  EXPECT_EQ(*written, 10u + 3u);
  EXPECT_TRUE(ui.logContains("Espacio consumido=13"));
}

TEST(LibraryText, Tidying) {
  EXPECT_EQ(tidyScriptText("x\r\n\r\n\r\n\r\n\r\ny\r\n\r\n"), "x\r\n\r\ny");
  EXPECT_EQ(tidyScriptText("   \r\n"), "");
  EXPECT_EQ(groupedNumber(1234567), "1,234,567");
  EXPECT_EQ(groupedNumber(12), "12");
}

// A rewrite stopped after each of its steps, as a crash would stop it: the
// library then reads whole (the old generation before the marker, the new
// one after it, completed by the next process), and the next include works.
TEST_F(Library, ARewriteCutShortAtAnyStepLosesNothing) {
  for (const char* step : {"nuevo", "marca", "indice", "textos", "tabla"}) {
    SCOPED_TRACE(step);
    ws.closeAll();
    for (const char* f : {"kbFuente.dbf", "kbFuente.dbt", "kbFuente.cdx", "kbFuente.cambio"}) fs::remove(dir / f);
    edit("A.RPO", "'a1'\r\n");
    edit("B.RPO", "'b1'\r\n");
    ASSERT_TRUE(INCLUIR(*s, "A.RPO"));
    ASSERT_TRUE(INCLUIR(*s, "B.RPO"));

    LibraryStore lib = sessionLibrary(*s);
    lib.faultHook = [step](const std::string& at) {
      return at == step ? tables::Status::ioError("corte simulado") : tables::Status::ok();
    };
    tables::Status st = lib.rewrite([](std::vector<LibraryScript>& scripts) {
      putScript(scripts, "A.RPO", "'a2, más larga'\r\n");
      putScript(scripts, "C.RPO", "'c2'\r\n");
      return tables::Status::ok();
    });
    EXPECT_FALSE(st);
    const bool renewed = std::string(step) != "nuevo";
    EXPECT_EQ(text("A.RPO"), renewed ? "'a2, más larga'\r\n" : "'a1'\r\n");
    EXPECT_EQ(text("B.RPO"), "'b1'\r\n");
    EXPECT_EQ(text("C.RPO"), renewed ? "'c2'\r\n" : "(no está)");
    EXPECT_FALSE(fs::exists(dir / "kbFuente.cambio"));
    EXPECT_FALSE(fs::exists(dir / "kbFuente.dbf.nuevo") && !renewed);

    edit("B.RPO", "'b3'\r\n");
    ASSERT_TRUE(INCLUIR(*s, "B.RPO"));
    EXPECT_EQ(text("B.RPO"), "'b3'\r\n");
    EXPECT_FALSE(fs::exists(dir / "kbFuente.dbf.nuevo"));
  }
}

// One process runs a library script again and again while this one
// includes new versions of it: every run prints one whole version.
TEST_F(Library, TwoWorkstationsRunAndIncludeTogether) {
  edit("PRUEBA.RPO", "'version 0'\r\n");
  ASSERT_TRUE(INCLUIR(*s, "PRUEBA.RPO"));
  edit("OTRO.RPO", "'otro'\r\n");
  ASSERT_TRUE(INCLUIR(*s, "OTRO.RPO"));
  const fs::path output = dir / "worker.txt";
  const pid_t worker = ::fork();
  ASSERT_GE(worker, 0);
  if (worker == 0) {
    std::freopen(output.c_str(), "w", stdout);
    ::execl(ORV_REPORTS_WORKER, ORV_REPORTS_WORKER, dir.c_str(), "PRUEBA.RPO", "1500", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 400; ++i) ui.pushButton("Aceptar");
  int versions = 0, status = 0;
  // New versions while the other workstation runs (at least a few).
  while (versions < 5 || (versions < 200 && ::waitpid(worker, &status, WNOHANG) == 0)) {
    ++versions;
    edit("PRUEBA.RPO", "'version " + std::to_string(versions) + "'\r\n* " +
                           std::string(static_cast<std::size_t>(versions % 50) * 7, 'x') + "\r\n");
    ASSERT_TRUE(INCLUIR(*s, "PRUEBA.RPO")) << ui.log().back();
  }
  if (::waitpid(worker, &status, WNOHANG) == 0) ::waitpid(worker, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << read(output);
  std::istringstream lines(read(output));
  std::string line;
  int runs = 0;
  std::set<std::string> seen;
  while (std::getline(lines, line)) {
    ++runs;
    EXPECT_EQ(line.rfind("version ", 0), 0u) << "[" << line << "]";
    seen.insert(line);
  }
  EXPECT_EQ(runs, 1500);
  EXPECT_EQ(text("OTRO.RPO"), "'otro'\r\n");
  EXPECT_EQ(text("PRUEBA.RPO").substr(0, 9 + std::to_string(versions).size()), "'version " + std::to_string(versions));
  RecordProperty("versiones_vistas", static_cast<int>(seen.size()));
}

}  // namespace
}  // namespace orv::reports
