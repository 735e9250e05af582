// Interoperability with an independent implementation (python3-dbf): it
// reads the tables and memos this engine writes with the same values, and
// this engine reads what it writes. Skipped when python3-dbf is missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "expr/runtime.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using expr::Value;
using testing::TestDir;

// One fixed interpreter path serves both the availability check and every script.
const char* kPython = "/usr/bin/python3";

// True only when the interpreter exits with 0 after importing dbf; error output is discarded, so a
// missing module merely skips the tests.
bool havePythonDbf() {
  std::string cmd = std::string(kPython) + " -c 'import dbf' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// Runs a python script; returns its standard output.
std::string runPython(const TestDir& dir, const std::string& script) {
  // Each call writes its script to the same file, overwriting the previous script.
  std::string file = dir.file("script.py");
  std::ofstream(file) << script;
  std::string cmd = std::string(kPython) + " " + file;
  FILE* p = ::popen(cmd.c_str(), "r");
  // This text never matches an expected output, so a failed popen makes the comparison fail.
  if (!p) return "popen failed";
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int rc = ::pclose(p);
  // A failing script is recorded as a test failure showing its output, yet the output is still
  // returned.
  EXPECT_EQ(rc, 0) << out;
  return out;
}

TEST(PythonInterop, PythonReadsWhatTheEngineWrites) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf not installed";
  TestDir dir;
  std::string path = dir.file("motor.dbf");
  ASSERT_TRUE(createTable(path, {{"CODIGO", 'C', 8, 0}, {"SALDO", 'N', 12, 2}, {"ALTA", 'D', 8, 0},
                                 {"ACTIVO", 'L', 1, 0}, {"NOTA", 'M', 10, 0}}));
  {
    expr::Runtime rt;
    Workspace ws(rt);
    auto a = ws.open(path);
    ASSERT_TRUE(a);
    WorkArea& w = **a;
    for (int i = 1; i <= 30; ++i) {
      ASSERT_TRUE(w.appendBlank());
      ASSERT_TRUE(w.put("CODIGO", Value("Ñ" + std::to_string(i))));
      // SALDO holds i * 1001 - 15000 hundredths: i = 1 gives -139.99 and i = 30 gives 150.30, so
      // both signs are written.
      ASSERT_TRUE(w.put("SALDO", Value(expr::Number::fromScaled(i * 1001 - 15000, 2))));
      // Days stay at 28 or below, so every month is valid; i = 12 gives 2024-01-13.
      ASSERT_TRUE(w.put("ALTA", Value(*expr::Date::fromYmd(2024, 1 + i % 12, 1 + i % 28))));
      ASSERT_TRUE(w.put("ACTIVO", Value(i % 2 == 0)));
      // Records whose number is a multiple of 3 get no memo, so empty memo fields are read back
      // too.
      if (i % 3) {
        ASSERT_TRUE(w.put("NOTA", Value("nota " + std::string(static_cast<std::size_t>(i * 10), 'x') + " €")));
      }
    }
    ASSERT_TRUE(w.goTo(7));
    // Record 7 first got a note of about 80 bytes; 1000 bytes no longer fit its blocks, so python
    // has to follow the moved pointer.
    ASSERT_TRUE(w.put("NOTA", Value(std::string(1000, 'y'))));  // grown: new blocks
    ASSERT_TRUE(w.goTo(9));
    ASSERT_TRUE(w.deleteRecord());
    ASSERT_TRUE(w.commit());
  }
  // Python opens the file as cp1252, so Ñ and € must come back as the same characters; it prints
  // one line per record, with * for a deleted one.
  std::string out = runPython(dir, R"(
import dbf
t = dbf.Table(')" + path + R"(', codepage='cp1252')
t.open()
for r in t:
    alta = r.alta.strftime('%Y%m%d') if r.alta else ''
    print('%s|%s|%.2f|%s|%s|%s' % ('*' if dbf.is_deleted(r) else ' ', r.codigo.rstrip(), r.saldo, alta, 'T' if r.activo else 'F', r.nota))
)");
  std::string expected;
  for (int i = 1; i <= 30; ++i) {
    char saldo[32];
    // Formatted with %.2f, as in the script, from the same hundredths.
    std::snprintf(saldo, sizeof saldo, "%.2f", (i * 1001 - 15000) / 100.0);
    auto d = *expr::Date::fromYmd(2024, 1 + i % 12, 1 + i % 28);
    // Record 7 carries its regrown memo, other records not divisible by 3 their note, and the rest
    // an empty memo.
    std::string nota = i == 7 ? std::string(1000, 'y') : i % 3 ? "nota " + std::string(static_cast<std::size_t>(i * 10), 'x') + " €" : "";
    expected += std::string(i == 9 ? "*" : " ") + "|Ñ" + std::to_string(i) + "|" + saldo + "|" + d.dtos() + "|" +
                (i % 2 == 0 ? "T" : "F") + "|" + nota + "\n";
  }
  EXPECT_EQ(out, expected);
}

TEST(PythonInterop, TheEngineReadsWhatPythonWrites) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf not installed";
  TestDir dir;
  std::string path = dir.file("python.dbf");
  // Python writes 40 FoxPro records; t[3] is zero-based, so the deleted record is number 4.
  runPython(dir, R"(
import dbf
t = dbf.Table(')" + path + R"(', 'CODIGO C(8); SALDO N(12,2); ALTA D; ACTIVO L; NOTA M', dbf_type='fp', codepage='cp1252')
t.open(dbf.READ_WRITE)
for i in range(1, 41):
    t.append(('Ú%d' % i, i * 1.25 - 20, dbf.Date(2023, 1 + i % 12, 1 + i % 28) if i % 5 else None, i % 2 == 0, ('memo %d ' % i) * i))
with t[3] as r:
    dbf.delete(r)
t.close()
)");
  expr::Runtime rt;
  Workspace ws(rt);
  auto a = ws.open(path);
  ASSERT_TRUE(a) << a.status().toString();
  WorkArea& w = **a;
  EXPECT_TRUE(w.writable());
  EXPECT_EQ(*w.recCount(), 40u);
  // 40 records in all, 39 once the deleted record 4 is left out.
  EXPECT_EQ(*w.countVisible(), 39u);
  for (std::uint32_t i = 1; i <= 40; ++i) {
    ASSERT_TRUE(w.goTo(i));
    EXPECT_EQ(w.deleted(), i == 4) << i;
    std::string code = "Ú" + std::to_string(i);
    // code.size() counts bytes and Ú takes two in UTF-8, hence the + 1: for i = 1, "Ú1" is 3
    // bytes, and 6 spaces pad it to 8 characters.
    EXPECT_EQ(w.get("CODIGO")->text(), code + std::string(8 - code.size() + 1, ' ')) << i;  // Ú is one character
    // i * 1.25 - 20 equals i * 125 - 2000 hundredths (i = 1 gives -18.75); formatted strings are
    // compared so both sides round alike.
    EXPECT_EQ(w.get("SALDO")->number().format(2), expr::Number::fromScaled(static_cast<std::int64_t>(i) * 125 - 2000, 2).format(2)) << i;
    auto alta = w.get("ALTA")->date();
    // Every fifth record was written with None, which must read back as an empty date.
    if (i % 5) {
      EXPECT_EQ(alta, *expr::Date::fromYmd(2023, 1 + i % 12, 1 + i % 28)) << i;
    }
    else EXPECT_TRUE(alta.isEmpty()) << i;
    EXPECT_EQ(w.get("ACTIVO")->logical(), i % 2 == 0);
    std::string memo;
    for (std::uint32_t k = 0; k < i; ++k) memo += "memo " + std::to_string(i) + " ";
    EXPECT_EQ(w.get("NOTA")->text(), memo) << i;
  }
  // And python reads back what the engine changed in its file.
  ASSERT_TRUE(w.goTo(5));
  // Record 5 is the one python reads back as t[4]; its 35-byte memo fits one block, and 300 bytes
  // need five, so new blocks are written.
  ASSERT_TRUE(w.put("NOTA", Value(std::string(300, 'z'))));
  ASSERT_TRUE(w.put("SALDO", Value(*expr::Number::parse("-1.5"))));
  ASSERT_TRUE(w.commit());
  ASSERT_TRUE(ws.closeAll());
  std::string out = runPython(dir, R"(
import dbf
t = dbf.Table(')" + path + R"(')
t.open()
r = t[4]
print('%.2f|%d' % (r.saldo, len(r.nota)))
)");
  // A second script reopens the file and prints the new SALDO and the memo's length.
  EXPECT_EQ(out, "-1.50|300\n");
}

// Visual FoxPro (0x30, binary memo pointers, I and B fields) and dBase III
// with a .dbt memo (0x83): read with their values, never written.
TEST(PythonInterop, OtherDialectsReadButAreNotWritten) {
  if (!havePythonDbf()) GTEST_SKIP() << "python3-dbf not installed";
  TestDir dir;
  std::string vfp = dir.file("v.dbf"), db3 = dir.file("d3.dbf");
  runPython(dir, R"(
import dbf
t = dbf.Table(')" + vfp + R"(', 'CODIGO C(8); SALDO N(12,2); ALTA D; NOTA M; ENTERO I; DOBLE B', dbf_type='vfp', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('ÁB', 1.5, dbf.Date(2024, 1, 2), 'nota vfp', 42, 2.5))
t.close()
t = dbf.Table(')" + db3 + R"(', 'CODIGO C(8); SALDO N(12,2); NOTA M', dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('X', -1.25, 'nota db3'))
t.close()
)");
  expr::Runtime rt;
  Workspace ws(rt);
  // Visual FoxPro and dBase III files open, but only as read-only areas.
  auto v = ws.open(vfp);
  ASSERT_TRUE(v) << v.status().toString();
  EXPECT_FALSE((*v)->writable());
  EXPECT_EQ((*v)->get("CODIGO")->text(), "ÁB      ");
  EXPECT_EQ((*v)->get("SALDO")->number().format(2), "1.50");
  EXPECT_EQ((*v)->get("ALTA")->date().dtos(), "20240102");
  EXPECT_EQ((*v)->get("NOTA")->text(), "nota vfp");
  EXPECT_EQ((*v)->get("ENTERO")->number().toInt(), 42);
  EXPECT_EQ((*v)->get("DOBLE")->number().format(1), "2.5");
  // Each write attempt on these dialects returns Unsupported.
  EXPECT_EQ((*v)->put("CODIGO", Value("Z")).code(), Status::Code::Unsupported);
  EXPECT_EQ((*v)->appendBlank().code(), Status::Code::Unsupported);
  auto d = ws.open(db3);
  ASSERT_TRUE(d) << d.status().toString();
  EXPECT_FALSE((*d)->writable());
  EXPECT_EQ((*d)->get("SALDO")->number().format(2), "-1.25");
  EXPECT_EQ((*d)->get("NOTA")->text(), "nota db3");
  EXPECT_EQ((*d)->deleteRecord().code(), Status::Code::Unsupported);
}

}  // namespace
}  // namespace orv::tables
