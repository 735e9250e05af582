// Screenshots of the main window and the lookup picker.
#include "shell/screens/demo_screenshots.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>

#include <iostream>

#include "datastore/logic/session.h"
#include "shell/logic/lookup.h"
#include "shell/logic/terminal_identity.h"
#include "shell/screens/lookup_dialog.h"
#include "shell/screens/main_window.h"
#include "shell/screens/shell_window.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "ui/qt/qt_ui.h"

namespace orv::shell {
namespace {

// This runs a nested event loop for ms milliseconds, so pending layout, paint and timer events are
// processed before a grab.
void settle(int ms)
{
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

tables::WorkArea* demoClients(datastore::Session& s)
{
  // The table is created in the program directory. If creation or opening fails, the demo returns
  // 1 after the first picture, without running the exit procedure.
  const std::string path = (s.programDir / "OrvClnt.dbf").string();
  if (!tables::createTable(path, {{"DPTO", 'C', 4, 0},
                                  {"CODIGO", 'C', 8, 0},
                                  {"EMPRESA", 'C', 40, 0},
                                  {"REPRESENT", 'C', 30, 0},
                                  {"NIT", 'C', 15, 0}}))
    return nullptr;
  // The table is opened under the alias Clie0002, the same value later put in CALICLIE.
  auto opened = s.ws.open(path, "Clie0002", {});
  if (!opened)
    return nullptr;
  tables::WorkArea& a = **opened;
  // The ten rows hold code, company name and tax number. REPRESENT stays blank in every row.
  const char* rows[][3] = {
      {"00000001", "ALMACENES LA ECONOMIA S.A.", "800123456"}, {"00000002", "FERRETERIA EL TORNILLO", "900456789"},
      {"00000003", "PANADERIA SAN JORGE", "79456123"},        {"00000004", "DISTRIBUIDORA ACME LTDA", "830987654"},
      {"00000005", "CAFETERIA LA ESQUINA", "52789456"},       {"00000006", "TALLER MECANICO EL PISTON", "901234567"},
      {"00000007", "DROGUERIA SALUD TOTAL", "800654321"},     {"00000008", "PAPELERIA EL LAPIZ", "1020304050"},
      {"00000009", "RESTAURANTE LA TERRAZA", "900111222"},    {"00000010", "SUPERMERCADO LA ECONOMIA", "860333444"}};
  // Each row is appended blank and then filled field by field, all under department CLIE.
  for (auto& r : rows) {
    a.appendBlank();
    a.put("DPTO", expr::Value("CLIE"));
    a.put("CODIGO", expr::Value(r[0]));
    a.put("EMPRESA", expr::Value(r[1]));
    a.put("NIT", expr::Value(r[2]));
  }
  const std::string cdx = (s.programDir / "OrvClntx.cdx").string();
  // Four tags go into one index file, one per column of the table except DPTO.
  a.createTag(cdx, {.name = "Codigo", .keyExpr = "CODIGO"});
  a.createTag(cdx, {.name = "Empresa", .keyExpr = "EMPRESA"});
  a.createTag(cdx, {.name = "Represent", .keyExpr = "REPRESENT"});
  a.createTag(cdx, {.name = "Nit", .keyExpr = "NIT"});
  a.setOrder(1);
  return &a;
}

bool save(QWidget* w, const QString& file)
{
  // grab renders the widget as it stands at that moment. The result for each file is reported on
  // standard error.
  const bool ok = w->grab().save(file, "PNG");
  std::cerr << (ok ? "wrote " : "could not write ") << file.toStdString() << '\n';
  return ok;
}

}  // namespace

int runDemoScreenshots(datastore::Session& s, ui::qt::QtUi& ui, const std::string& outDir)
{
  // The output directory and any missing parents are created before the first file is written.
  QDir().mkpath(QString::fromStdString(outDir));
  const QDir out(QString::fromStdString(outDir));
  // A fixed terminal code is written and USERBAR is set from its display name before the shell
  // window is built.
  writeTerminalCode(s.programDir.string(), "0TERMINAL001");
  s.rt.vars().set("USERBAR", expr::Value(terminalDisplayName("0TERMINAL001")));

  ShellWindow shell(s);
  // Startup does not stop to select a company, so the main window can be captured straight away.
  shell.setSelectCompanyOnStart(false);
  ui.setMainWindow(&shell.window());
  shell.window().resize(1100, 720);
  shell.window().show();
  settle(600);
  bool ok = save(&shell.window(), out.filePath(QStringLiteral("main-window.png")));

  tables::WorkArea* clients = demoClients(s);
  if (!clients)
    return 1;
  s.rt.vars().set("CFUNCION", expr::Value("VENTAS001"));
  s.rt.vars().set("CALICLIE", expr::Value("Clie0002"));
  // The table is positioned with an empty key before the picker is built over it.
  positionForKey(*clients, LookupGroup::Counterparty, "");
  {
    // The picker lives in its own block, so it is destroyed before the exit procedure runs.
    LookupDialog picker(*clients, LookupGroup::Counterparty, lookupColumns(LookupGroup::Counterparty),
                        &shell.window());
    picker.resize(700, 420);
    picker.show();
    settle(200);
    // Both the input text and the search are set, so the picture shows the typed word along with
    // the search result.
    picker.searchInput()->setText(QStringLiteral("ESQUINA"));
    picker.search(QStringLiteral("ESQUINA"));
    settle(400);
    // save is evaluated before the &&, so it runs even when the first picture failed. ok ends
    // false if either failed.
    ok = save(&picker, out.filePath(QStringLiteral("picker.png"))) && ok;
  }
  // The exit procedure runs and the main window is unhooked from the UI while the shell still
  // exists.
  shell.exitProcedure().run(s);
  ui.setMainWindow(nullptr);
  return ok ? 0 : 1;
}

}  // namespace orv::shell
