// Print jobs from scripts: pages with header and footer scripts, rows that
// break pages, fonts and pens, the destinations (preview, PDF), and what
// CENTROIMPR answers: "NO encontrada", an action that cannot be evaluated,
// a script with a failing line, a cancelled destination.
#include <gtest/gtest.h>

#include "report_books.h"
#include "reports/logic/print_actions.h"
#include "reports/logic/reports_functions.h"

namespace orv::reports::testing {
namespace {

using expr::Value;

class Printing : public ReportsTest {
 protected:
  Printing() { rt.vars().set("MPREVW", Value(true)); }

  // Runs a script text as a top-level run.
  ScriptRun run(const std::string& text) { return cx->runner()->runText(text, "PRUEBA"); }
};

TEST_F(Printing, RowsBreakPagesWithHeaderAndFooterOnEach) {
  writeScript("CAB.RPO", "IMPTEXTO(0, 0, 'Cabecera ' + LTRIM(STR(PAGE)))\r\nNROW := 1\r\n");
  writeScript("PIE.RPO", "IMPTEXTO(NROWPIE + 0.2, 0, 'Pie ' + LTRIM(STR(PAGE)))\r\n");
  ScriptRun r = run(
      "IMPCABECERA('CAB.RPO')\r\n"
      "IMPPIE('PIE.RPO')\r\n"
      "IMPINICIO('Filas')\r\n"
      "NF := ACTIVAFONT('DejaVu Sans', 0, -10)\r\n"
      "AEVAL(ARRAY(120), {|X, I| IMPFILA({{'', 0, 5}, {'', 6, 3, '999'}}, {'Fila ' + LTRIM(STR(I)), I})})\r\n"
      "IMPFIN()\r\n");
  ASSERT_TRUE(r.ok()) << errorReport(r.errors);
  const auto pages = previewPages();
  ASSERT_GE(pages.size(), 2u);
  int rows = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const std::string n = std::to_string(p + 1);
    EXPECT_EQ(pages[p].front(), "Cabecera " + n);
    EXPECT_EQ(pages[p].back(), "Pie " + n);
    for (const std::string& t : pages[p]) rows += t.rfind("Fila ", 0) == 0;
  }
  EXPECT_EQ(rows, 120);
  // Every row lies above the footer's line on its page.
  const auto& doc = *screens->previews().back();
  const double footer = cmToDots(doc.paper.topCm + rt.vars().get("NROWPIE").number().toDouble());
  for (const Page& p : doc.pages)
    for (const PageOp& op : p.ops)
      if (const auto* t = std::get_if<TextOp>(&op); t && t->text.rfind("Fila ", 0) == 0) {
        EXPECT_LT(t->y, footer);
      }
}

TEST_F(Printing, TextsColumnsFontsAndShapes) {
  ScriptRun r = run(
      "IMPINICIO('Formas')\r\n"
      "NF1 := ACTIVAFONT('DejaVu Sans', 0, -9)\r\n"
      "NF2 := ACTIVAFONT('DejaVu Sans', 0, -9)\r\n"
      "NB := ACTIVAFONT('DejaVu Sans', 0, -9, .F., .T.)\r\n"
      "NP := ACTIVAPEN(255, 4, 1)\r\n"
      "IMPTEXTO(1, 10, 1234.5, '9,999.99')\r\n"
      "IMPTEXTO(2, 10, 'centro', , 'C')\r\n"
      "IMPFILA({{'', 0, 1.0}, {'', 2, 1, '999.99'}}, {'un texto demasiado largo', 123456.78})\r\n"
      "CAJARECT(3, 0, 4, 5, OPRN, NP, 1, 15724527)\r\n"
      "LINEA(600, 0, 600, 1200, OPRN, , 2)\r\n"
      "A := {NF1, NF2, NB, NP}\r\n"
      "IMPFIN()\r\n");
  ASSERT_TRUE(r.ok()) << errorReport(r.errors);
  const Value handles = rt.vars().get("A");
  EXPECT_EQ((*handles.array())[0].number(), (*handles.array())[1].number());  // one font for equal definitions
  EXPECT_NE((*handles.array())[0].number(), (*handles.array())[2].number());
  const Document& doc = *screens->previews().back();
  ASSERT_EQ(doc.pages.size(), 1u);
  const auto& ops = doc.pages[0].ops;
  const auto* amount = std::get_if<TextOp>(&ops[0]);
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->text, "1,234.50");
  EXPECT_EQ(amount->align, Align::Right);  // numbers right-aligned at their column
  EXPECT_DOUBLE_EQ(amount->x, cmToDots(doc.paper.leftCm + 10));
  EXPECT_EQ(std::get<TextOp>(ops[1]).align, Align::Center);
  const std::string cut = std::get<TextOp>(ops[2]).text;
  EXPECT_LT(cut.size(), std::string("un texto demasiado largo").size());  // a text is cut to its column
  EXPECT_EQ(cut, std::string("un texto demasiado largo").substr(0, cut.size()));
  EXPECT_EQ(std::get<TextOp>(ops[3]).text, "***.**");  // a number that does not fit its picture says so
  const auto& box = std::get<BoxOp>(ops[4]);
  EXPECT_TRUE(box.filled);
  EXPECT_EQ(doc.style.pens[static_cast<std::size_t>(box.pen)].rgb, 0xFF0000u);  // Windows colour 255 is red
  const auto& line = std::get<LineOp>(ops[5]);
  EXPECT_DOUBLE_EQ(line.y1 - line.y2, 0);
  EXPECT_NEAR(line.x2 - line.x1, 1200, 1e-6);  // device units are dots
}

TEST_F(Printing, ScriptsLinesGoToThePageWhileAJobIsOpen) {
  ScriptRun r = run("[antes]\r\nIMPINICIO('Lineas')\r\n[Primera línea]\r\n'Segunda ' + 'línea'\r\n123\r\nIMPFIN()\r\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(previewPages().front(), (std::vector<std::string>{"Primera línea", "Segunda línea", "123"}));
}

TEST_F(Printing, DestinationsAndCancelling) {
  rt.vars().set("MPREVW", Value(false));
  ScriptRun r = run("IMPINICIO('Al PDF')\r\nIMPTEXTO(0, 0, 'hola')\r\nIMPPAGINA()\r\nIMPTEXTO(0, 0, 'otra')\r\nIMPFIN()\r\n");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(screens->pdfFiles().size(), 1u);
  EXPECT_EQ(pdfPageCount(screens->pdfFiles()[0]), 2);
  EXPECT_NE(screens->pdfFiles()[0].find("Al_PDF"), std::string::npos);

  // An explicit printer becomes a PDF in headless runs with an output folder.
  r = run("IMPINICIO('Impresora', 'I')\r\nIMPTEXTO(0, 0, 'x')\r\nIMPFIN()\r\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(screens->pdfFiles().size(), 2u);

  // SELECCFRM cancelled stops the script and sets _EXIT.
  ui.pushIndex(-1);
  r = run("N := SELECCFRM('Original', 'Copia')\r\n'no se imprime'\r\n");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(rt.vars().get("N").number(), expr::Number::fromInt(0));
  ui.pushIndex(1);
  r = run("N := SELECCFRM('Original', 'Copia')\r\n");
  EXPECT_EQ(rt.vars().get("N").number(), expr::Number::fromInt(2));
}

TEST_F(Printing, AJobLeftOpenIsCompletedAtTheEndOfTheRun) {
  ScriptRun r = run("IMPINICIO('Sin fin')\r\nIMPTEXTO(0, 0, 'contenido')\r\n");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(screens->previews().size(), 1u);
  EXPECT_FALSE(cx->jobOpen());
  // A run stopped by _EXIT drops its open job.
  r = run("IMPINICIO('Cortado')\r\nIMPTEXTO(0, 0, 'x')\r\n_EXIT := .T.\r\n");
  EXPECT_EQ(screens->previews().size(), 1u);
  EXPECT_FALSE(cx->jobOpen());
}

class Dispatcher : public Printing {
 protected:
  Dispatcher() {
    auto added = addMissingPrintActions(*s, {{"90001", "Bien", "INFORM1(\"BIEN.RPO\")"},
                                             {"90002", "Falla", "EJECUTAR(\"FALLA.RPO\")"},
                                             {"90003", "Mala", "NOEXISTE("},
                                             {"90004", "Bloque", "{|| EJECUTAR(\"BIEN.RPO\")}"},
                                             {"90005", "Sin guion", "EJECUTAR(\"NOHAY.RPO\")"},
                                             {"90006", "Destino", "EJECUTAR(\"DESTINO.RPO\")"}});
    EXPECT_TRUE(added) << added.status().toString();
    writeScript("BIEN.RPO", "IMPINICIO('Bien')\r\nIMPTEXTO(0, 0, CCUERPO)\r\nIMPFIN()\r\n");
    writeScript("FALLA.RPO", "IMPINICIO('Falla', 'I')\r\nIMPTEXTO(0, 0, 'antes')\r\nIMPTEXTO(1, 0, FALTA)\r\nIMPFIN()\r\n");
    writeScript("DESTINO.RPO", "IMPINICIO('Destino')\r\nIMPTEXTO(0, 0, 'x')\r\nIMPFIN()\r\n");
  }
};

TEST_F(Dispatcher, AnswersWhetherTheActionPrinted) {
  EXPECT_TRUE(CENTROIMPR(*cx, "90001"));
  EXPECT_EQ(previewPages().front().front(), "BIEN.Rc.rpo");  // INFORM1's body name
  EXPECT_TRUE(CENTROIMPR(*cx, "90004"));

  ui.clearLog();
  EXPECT_FALSE(CENTROIMPR(*cx, "99999"));
  EXPECT_TRUE(ui.logContains("message|Atención.....|NO encontrada"));

  ui.clearLog();
  EXPECT_FALSE(CENTROIMPR(*cx, "90003"));
  EXPECT_TRUE(ui.logContains("La acción de impresión 90003 (NOEXISTE() no se pudo ejecutar"));

  // A failing line: the run goes on, the errors are shown once at the end,
  // and a printer job is not produced.
  ui.clearLog();
  const std::size_t pdfs = screens->pdfFiles().size();
  EXPECT_FALSE(CENTROIMPR(*cx, "90002"));
  EXPECT_TRUE(ui.logContains("FALLA.RPO, línea 3: Variable no existe: FALTA"));
  EXPECT_TRUE(ui.logContains("no se imprimió porque algunas líneas fallaron"));
  EXPECT_EQ(screens->pdfFiles().size(), pdfs + 1);  // its file was named, never written
  EXPECT_FALSE(std::filesystem::exists(screens->pdfFiles().back()));

  ui.clearLog();
  EXPECT_FALSE(CENTROIMPR(*cx, "90005"));
  EXPECT_TRUE(ui.logContains("El formato NOHAY.RPO no existe"));
}

// The same script prints as nothing when the destination is refused.
class CancelledDestination final : public HeadlessReportScreens {
 public:
  using HeadlessReportScreens::HeadlessReportScreens;
  std::optional<PrintChoice> chooseDestination(const std::string&, const PrintChoice&,
                                               const std::vector<std::string>&) override {
    return std::nullopt;
  }
};

TEST_F(Dispatcher, ACancelledDestinationIsNotPrinted) {
  rt.vars().set("MPREVW", Value(false));
  cx->setScreens(std::make_shared<CancelledDestination>(ui));
  EXPECT_FALSE(CENTROIMPR(*cx, "90006"));
  EXPECT_TRUE(rt.vars().get("_EXIT").logical());
  EXPECT_TRUE(CENTROIMPR(*cx, "90001") == false);  // its IMPINICIO asks too
  cx->setScreens(screens);
  rt.vars().set("MPREVW", Value(true));
  EXPECT_TRUE(CENTROIMPR(*cx, "90006"));  // _EXIT does not carry over
}

}  // namespace
}  // namespace orv::reports::testing
