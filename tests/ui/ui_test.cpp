// The shared dialogs on top of the UI interface, answered by the scripted UI:
// the captions, titles and answers of DECIS, PARE and KBBELL, and how a
// scripted answer finds its button.
#include <gtest/gtest.h>

#include "ui/scripted_ui.h"
#include "ui/ui.h"

namespace orv::ui {
namespace {

TEST(SharedDialogs, DecisAnswersByButton) {
  ScriptedUi ui;
  ui.pushButton("Si");
  ui.pushButton("&No");
  ui.pushIndex(-1);
  EXPECT_EQ(DECIS(ui, "Borrar este registro ?"), "S");
  EXPECT_EQ(DECIS(ui, "Borrar este registro ?"), "N");
  EXPECT_EQ(DECIS(ui, "Borrar este registro ?"), "N");  // closing the box
  EXPECT_EQ(ui.log().front(), "ask|Seleccione su opción|Borrar este registro ?");
}

TEST(SharedDialogs, PareAndBell) {
  ScriptedUi ui;
  PARE(ui, "Registro no está disponible.");
  KBBELL(ui);
  ASSERT_EQ(ui.log().size(), 2u);
  EXPECT_EQ(ui.log()[0], "message|Atención.....!!!|Registro no está disponible.");
  EXPECT_EQ(ui.log()[1], "tones");
}

TEST(SharedDialogs, PlainCaption) {
  EXPECT_EQ(plainCaption("   &Si   "), "Si");
  EXPECT_EQ(plainCaption("Ca&ncelar"), "Cancelar");
  EXPECT_EQ(plainCaption("   "), "");
}

}  // namespace
}  // namespace orv::ui

TEST(ScriptedUiDefaults, RepeatedUnansweredQuestionEndsAsClosed) {
  orv::ui::ScriptedUi ui;
  const std::vector<std::string> buttons{"Si", "No"};
  EXPECT_EQ(ui.ask("¿ Desea reintentar ?", "Atención", buttons, orv::ui::Icon::Question), 0);
  EXPECT_EQ(ui.ask("¿ Desea reintentar ?", "Atención", buttons, orv::ui::Icon::Question), 0);
  EXPECT_EQ(ui.ask("¿ Desea reintentar ?", "Atención", buttons, orv::ui::Icon::Question), -1);
  // Another question starts counting afresh.
  EXPECT_EQ(ui.ask("Otra pregunta", "Atención", buttons, orv::ui::Icon::Question), 0);
}
