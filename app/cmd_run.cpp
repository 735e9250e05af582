// "orvanex --run FILE [--pdf FOLDER]": runs a script file headless with the
// line rules of the script runner (EJECUTAR). Values the script prints go
// to standard output while no print job is open; print jobs go to the
// printer, or with --pdf to PDF files in FOLDER (previews too). The errors
// of failed lines are reported on standard error with their line numbers
// and the run goes on. Exit code 0 when every line ran, 1 when some line
// failed, 2 when the file cannot be read.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/commands.h"
#include "app/session_wiring.h"
#include "app/wiring.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_context.h"
#include "reports/logic/reports_functions.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::app {

namespace {

int runScript(const std::vector<std::string>& args) {
  std::string file, pdfFolder;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--pdf" && i + 1 < args.size())
      pdfFolder = args[++i];
    else if (file.empty())
      file = args[i];
    else
      file.clear(), i = args.size();
  }
  if (file.empty()) {
    std::cerr << "Uso: orvanex --run ARCHIVO [--pdf CARPETA]\n";
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "orvanex: El formato " << file << " no existe\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();

  // The program directory is the working directory, as for the program.
  std::error_code ec;
  const std::filesystem::path programDir = std::filesystem::current_path(ec);
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;  // nobody answers: questions take their first button
  ui.setEcho(true);   // and every message goes to standard error
  datastore::Session session(rt, ws, ui, programDir);
  registerStandardFunctions(rt);
  registerSessionFunctions(session);

  auto screens = std::make_shared<reports::HeadlessReportScreens>(
      ui, pdfFolder.empty() ? std::filesystem::path() : std::filesystem::absolute(pdfFolder));
  auto reports = reports::registerReportsFunctions(session, screens);
  reports->console = [](const std::string& line) { std::cout << line << '\n'; };
  reports::ScriptRun run = reports->runner()->runText(text.str(), file);
  std::cout.flush();
  for (const std::string& pdf : screens->pdfFiles()) std::cerr << "PDF: " << pdf << '\n';
  return run.errors.empty() ? 0 : 1;
}

}  // namespace

ORV_HEADLESS_COMMAND("--run", "--run ARCHIVO [--pdf CARPETA]  ejecuta un guion sin interfaz gráfica", runScript);

}  // namespace orv::app
