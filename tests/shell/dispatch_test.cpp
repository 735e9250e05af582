// Screens reached by name: the routine of an action text, the message for
// a screen nobody registered, a registered screen run with its arguments.
#include <gtest/gtest.h>

#include "shell/logic/menu_tree.h"
#include "shell/logic/screen_dispatch.h"
#include "shell_fixture.h"

namespace orv::shell {
namespace {

// actionRoutine keeps the name before the opening parenthesis and drops blanks around it, so "
// SELEEMPR0()" gives SELEEMPR0 and "ENT_SALINV (" gives ENT_SALINV. A text with no parenthesis,
// such as a bare name, an expression or an empty text, gives an empty name.
TEST(ActionText, RoutineName) {
  EXPECT_EQ(actionRoutine("LSTTERCEROS(\"CLIE\")"), "LSTTERCEROS");
  EXPECT_EQ(actionRoutine(" SELEEMPR0()"), "SELEEMPR0");
  EXPECT_EQ(actionRoutine("ENT_SALINV (\"ENTRA\")"), "ENT_SALINV");
  EXPECT_EQ(actionRoutine("VENTAS001"), "");
  EXPECT_EQ(actionRoutine("1+2"), "");
  EXPECT_EQ(actionRoutine(""), "");
}

// Gathers the action of every menu leaf and of every panel button that has one. A fresh runtime
// has no screen functions registered, so each action must name a routine and be answered with
// NotAvailable and the fixed message.
TEST(Dispatch, EveryEntryWithoutAScreenSaysSo) {
  expr::Runtime rt;
  ui::ScriptedUi ui;
  std::vector<std::string> actions;
  for (const MenuEntry* leaf : allMenuLeaves()) actions.push_back(leaf->action);
  for (const auto& b : buttonPanel())
    if (!b.action.empty()) actions.push_back(b.action);
  // Keeps the loop from passing with nothing to check if the menu tree or panel came back empty.
  ASSERT_GT(actions.size(), 40u);
  for (const auto& a : actions) {
    // Clearing the log for each action makes logContains see only the message for this action.
    ui.clearLog();
    ASSERT_FALSE(actionRoutine(a).empty()) << a;
    EXPECT_EQ(dispatchAction(rt, ui, a), DispatchResult::NotAvailable) << a;
    EXPECT_TRUE(ui.logContains(std::string("message|Atención.....|") + kNotAvailableText)) << a;
  }
}

TEST(Dispatch, RegisteredScreenRunsWithItsArgument) {
  expr::Runtime rt;
  ui::ScriptedUi ui;
  std::string got;
  // The function receives the parsed arguments, so args[0] is the text PROV without its quotes.
  rt.functions().add("LSTTERCEROS", [&](expr::Runtime&, std::vector<expr::Value>& args) {
    got = args.at(0).text();
    return expr::Value(true);
  });
  EXPECT_EQ(dispatchAction(rt, ui, "LSTTERCEROS(\"PROV\")"), DispatchResult::Ran);
  EXPECT_EQ(got, "PROV");
  // A screen that runs shows no message at all.
  EXPECT_TRUE(ui.log().empty());
}

TEST(Dispatch, AFailingScreenIsReported) {
  expr::Runtime rt;
  ui::ScriptedUi ui;
  // A thrown expr::Error becomes Failed, and its text reaches the UI log.
  rt.functions().add("VENTASPOS", [](expr::Runtime&, std::vector<expr::Value>&) -> expr::Value {
    throw expr::Error("Tabla no disponible");
  });
  EXPECT_EQ(dispatchAction(rt, ui, "VENTASPOS()"), DispatchResult::Failed);
  EXPECT_TRUE(ui.logContains("Tabla no disponible"));
}

}  // namespace
}  // namespace orv::shell
