// Scripts reach the tables through the xBase function names and alias->field.
#include <gtest/gtest.h>

#include "expr/runtime.h"
#include "tables/script_functions.h"
#include "tables/workspace.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

class ScriptTables : public ::testing::Test {
 protected:
  void SetUp() override { registerTableFunctions(rt_, ws_); }

  expr::Value run(const std::string& text) {
    try {
      return rt_.evaluate(text);
    } catch (const expr::Error& e) {
      ADD_FAILURE() << text << ": " << e.message();
      return {};
    }
  }
  bool yes(const std::string& text) {
    expr::Value v = run(text);
    return v.isLogical() && v.logical();
  }
  std::string q(const std::string& s) { return "\"" + s + "\""; }

  testing::TestDir dir_;
  expr::Runtime rt_;
  Workspace ws_{rt_};
};

TEST_F(ScriptTables, CreateOpenWriteSeekAndClose) {
  std::string table = dir_.file("clie.dbf"), bag = dir_.file("cliex.cdx");
  run("DBCREATE(" + q(table) + ", {{\"CODIGO\",\"C\",8,0},{\"SALDO\",\"N\",12,2},{\"NOTA\",\"M\",10,0}})");
  run("DBUSEAREA(.T., , " + q(table) + ", \"CLI\", .T.)");
  EXPECT_TRUE(yes("USED()"));
  EXPECT_EQ(run("ALIAS()").text(), "CLI");
  EXPECT_EQ(run("SELECT(\"CLI\")").number().toInt(), 1);
  EXPECT_EQ(run("FCOUNT()").number().toInt(), 3);
  EXPECT_EQ(run("FIELDNAME(2)").text(), "SALDO");
  EXPECT_EQ(run("FIELDPOS(\"nota\")").number().toInt(), 3);
  EXPECT_EQ(run("LEN(DBSTRUCT())").number().toInt(), 3);
  for (const char* code : {"C3", "A1", "B2"}) {
    EXPECT_TRUE(yes("DBAPPEND()"));
    run("FIELDPUT(1, " + q(code) + ")");
    run("CLI->SALDO := " + std::string(code + 1) + " * 10.5");
  }
  run("DBUNLOCK()");
  EXPECT_EQ(run("RECCOUNT()").number().toInt(), 3);
  EXPECT_EQ(run("LASTREC()").number().toInt(), 3);
  run("ORDCREATE(" + q(bag) + ", \"CODIGO\", \"CODIGO\", , , \"!Deleted()\")");
  EXPECT_EQ(run("ORDKEY()").text(), "CODIGO");
  EXPECT_TRUE(yes("DBSEEK(\"B2\")"));
  EXPECT_TRUE(yes("FOUND()"));
  EXPECT_EQ(run("RECNO()").number().toInt(), 3);
  EXPECT_EQ(run("CLI->SALDO").number().format(2), "21.00");
  run("DBGOTOP()");
  EXPECT_EQ(run("FIELDGET(1)").text(), "A1      ");
  run("DBSKIP()");
  EXPECT_EQ(run("CLI->CODIGO").text(), "B2      ");
  run("DBGOBOTTOM()");
  EXPECT_EQ(run("RECNO()").number().toInt(), 1);
  run("DBSKIP()");
  EXPECT_TRUE(yes("EOF()"));
  run("DBGOTO(2)");
  EXPECT_TRUE(yes("RLOCK()"));
  run("DBDELETE()");
  EXPECT_TRUE(yes("DELETED()"));
  run("DBUNLOCK()");
  EXPECT_FALSE(yes("DBSEEK(\"A1\")"));
  rt_.vars().set("NSUMA", expr::Value(0));
  run("DBEVAL({|| NSUMA := NSUMA + SALDO})");
  EXPECT_EQ(rt_.vars().get("NSUMA").number().format(2), "52.50");
  run("DBSETFILTER({|| SALDO > 25}, \"SALDO > 25\")");
  run("DBGOTOP()");
  EXPECT_EQ(run("RECNO()").number().toInt(), 1);
  run("DBCLEARFILTER()");
  run("ORDSCOPE(0, \"B\")");
  run("ORDSCOPE(1, \"B\")");
  run("DBGOTOP()");
  EXPECT_EQ(run("RECNO()").number().toInt(), 3);
  EXPECT_EQ(run("ORDSETFOCUS(0)").text(), "CODIGO");
  EXPECT_TRUE(yes("FLOCK()"));
  run("DBGOTO(2)");
  run("DBRECALL()");
  run("DBCOMMIT()");
  run("DBCLOSEAREA()");
  EXPECT_FALSE(yes("USED()"));
  EXPECT_TRUE(yes("EOF()"));
}

TEST_F(ScriptTables, FailuresRaiseErrorsWithTheEngineMessage) {
  try {
    rt_.evaluate("DBUSEAREA(.T., , " + q(dir_.file("falta.dbf")) + ")");
    FAIL() << "expected an error";
  } catch (const expr::Error& e) {
    EXPECT_NE(e.message().find("falta.dbf"), std::string::npos) << e.message();
  }
  EXPECT_THROW(rt_.evaluate("DBGOTOP()"), expr::Error);  // no table in the area
  EXPECT_FALSE(yes("FOUND()"));
  EXPECT_EQ(run("RECNO()").number().toInt(), 0);
}

// alias->( ... ) makes that area the one the table functions act on while
// its expression runs, as xBase selects it; the selection is back after.
TEST_F(ScriptTables, AliasScopesActOnTheirArea) {
  std::string prod = dir_.file("prod.dbf"), line = dir_.file("line.dbf"), bag = dir_.file("linex.cdx");
  run("DBCREATE(" + q(line) + ", {{\"ORDL\",\"C\",3,0},{\"DESCRIP\",\"C\",20,0}})");
  run("DBCREATE(" + q(prod) + ", {{\"CODIGO\",\"C\",8,0},{\"LINE\",\"C\",3,0}})");
  run("DBUSEAREA(.T., , " + q(line) + ", \"LIN\")");
  for (const char* l : {"002", "001"}) run("DBAPPEND(), FIELDPUT(1, " + q(l) + "), FIELDPUT(2, \"LINEA " + l + "\")");
  run("ORDCREATE(" + q(bag) + ", \"ORDL\", \"ORDL\")");
  run("DBUSEAREA(.T., , " + q(prod) + ", \"PRO\")");
  run("DBAPPEND(), FIELDPUT(1, \"A\"), FIELDPUT(2, \"001\"), DBGOTOP()");
  EXPECT_TRUE(yes("LIN->(DBSEEK(PRO->LINE))"));
  EXPECT_EQ(run("LIN->DESCRIP").text(), "LINEA 001           ");
  EXPECT_EQ(run("LIN->(RECNO())").number().toInt(), 2);
  EXPECT_EQ(run("LIN->(ALIAS())").text(), "LIN");
  EXPECT_EQ(run("ALIAS()").text(), "PRO");
  EXPECT_EQ(run("RECNO()").number().toInt(), 1);  // the products stayed where they were
  EXPECT_FALSE(yes("EOF()"));
  rt_.vars().set("NLIN", expr::Value(0));
  run("LIN->(DBEVAL({|| NLIN := NLIN + 1}))");
  EXPECT_EQ(rt_.vars().get("NLIN").number().toInt(), 2);
}

}  // namespace
}  // namespace orv::tables
