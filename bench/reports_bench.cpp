// A long listing to PDF: the balances of every client (print action "11002"
// of the default library, the layout users run) over a company with C
// clients (default 3,000, about 45 pages; 68,000 give about 1,000 pages),
// against just reading the same records:
//   read     the clients of the kind in code order, each with its
//            accumulator row sought, straight through the table engine
//   walk     the same walk in the script language (the layout's loop
//            without drawing anything)
//   print    the layout to a PDF file: selection, header and footer
//            scripts on every page, rows, totals, the file written
// Memory is sampled while the PDF is written: the resident size at the
// start, at each quarter of the run and its peak show whether it stays flat.
// Usage: reports_bench [C] [folder]
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "accounts/logic/accounts_functions.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/script_functions.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "numbering/logic/amount_words.h"
#include "reports/logic/default_library.h"
#include "reports/logic/report_screens.h"
#include "reports/logic/reports_context.h"
#include "reports/logic/reports_functions.h"
#include "shell/logic/process_state.h"
#include "tables/script_functions.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

// Builds one company of client and balance rows, then times three passes over it: a direct
// table-engine loop, the same loop as a script, and the default library's print action 11002
// writing a PDF, while a second thread samples resident memory. readRecords runs twice and only
// the warm second run is kept; the script walk opens its areas in one runText and times only the
// DBEVAL pass in another; page count and size are read from the written file. Helpers end the
// program through fail on any error.
double seconds(const std::chrono::steady_clock::time_point& from) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void fail(const std::string& what) {
  std::fprintf(stderr, "reports_bench: %s\n", what.c_str());
  std::exit(1);
}

// The second field of /proc/self/statm is the resident page count, converted to KiB by the page
// size; an unreadable file leaves resident at 0.
long residentKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Opens the table named by runtime variable var, with the index named by indexVar, under alias; a
// failed open ends the program with the status text.
tables::WorkArea& open(datastore::Session& s, const char* alias, const char* var, const char* indexVar) {
  auto a = datastore::openTable(s, {alias, s.rt.vars().get(var).text(), false, {s.rt.vars().get(indexVar).text()}, false});
  if (!a) fail(std::string(var) + ": " + a.status().toString());
  return **a;
}

// Initialises the program directory, declares G_CAMINO for EMP00001 and an empty USERTERMIN before
// PUBLIBASES, creates and indexes the company tables, then appends one client and one balance row
// per i from 1 to clients.
void createCompany(datastore::Session& s, int clients) {
  if (tables::Status st = datastore::initializeProgramDirectory(s); !st) fail(st.toString());
  fs::create_directories(s.programDir / "EMP00001");
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  s.rt.vars().declarePublic("USERTERMIN", expr::Value(std::string()));
  datastore::PUBLIBASES(s);
  ui::SilentProgress q;
  if (!datastore::INIBASES(s, q).completed || !datastore::INDEXBASES(s, q).completed) fail("company tables");
  tables::WorkArea& clie = open(s, "Clie", "ORVCLNT", "ORVCLNTX");
  tables::WorkArea& acum = open(s, "Acum", "ORVACCOB", "ORVACCX1");
  for (int i = 1; i <= clients; ++i) {
    char code[16], name[48];
    std::snprintf(code, sizeof code, "C%07d", i);
    std::snprintf(name, sizeof name, "CLIENTE NUMERO %07d S.A.S.", i);
    // Debit runs from 100,000 to 9,099,999 and credit is debit's remainder, so 0 ≤ credit < debit
    // and SALDO is positive; i = 1 gives debit 107,919, credit 104,729 and SALDO 3,190, at scale
    // 2.
    const long debit = 100000 + (i * 7919L) % 9000000, credit = (i * 104729L) % debit;
    // The chain stops at the first failed append or put and ends the program.
    if (!clie.appendBlank() || !clie.put("DPTO", expr::Value("CLIE")) || !clie.put("CODIGO", expr::Value(code)) ||
        !clie.put("EMPRESA", expr::Value(name)) || !acum.appendBlank() || !acum.put("CODIGO", expr::Value(code)) ||
        !acum.put("DEBITO", expr::Value(expr::Number::fromScaled(debit, 2))) ||
        !acum.put("CREDITO", expr::Value(expr::Number::fromScaled(credit, 2))) ||
        !acum.put("SALDO", expr::Value(expr::Number::fromScaled(debit - credit, 2))))
      fail("rows");
  }
  clie.unlockAll();
  acum.unlockAll();
  s.ws.closeAll();
}

// The baseline: the same records through the table engine.
double readRecords(datastore::Session& s, long& rows) {
  // The clock starts before the areas are opened, so opening is part of the read time.
  const auto t0 = std::chrono::steady_clock::now();
  tables::WorkArea& clie = open(s, "LeeClie", "ORVCLNT", "ORVCLNTX");
  tables::WorkArea& acum = open(s, "LeeAcum", "ORVACCOB", "ORVACCX1");
  // Only DPTO CLIE rows, the same filter the script walk sets.
  clie.setFilter("DPTO == \"CLIE\"");
  expr::Number total;
  rows = 0;
  for (clie.goTop(); !clie.eof(); clie.skip()) {
    auto code = clie.get("CODIGO");
    auto name = clie.get("EMPRESA");
    auto hit = acum.seek(*code);
    if (hit && *hit) total = total + acum.get("SALDO")->number();
    // Counts a client only when its EMPRESA was read back.
    rows += name ? 1 : 0;
  }
  s.ws.close("LeeClie");
  s.ws.close("LeeAcum");
  return seconds(t0);
}

// Counts page objects: /Type /Page followed by anything but s, so the /Pages tree nodes are not
// counted.
int pdfPages(const fs::path& pdf) {
  std::ifstream in(pdf, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string bytes = all.str();
  static const std::regex page("/Type\\s*/Page[^s]");
  return static_cast<int>(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()));
}

}  // namespace

int main(int argc, char** argv) {
  const int clients = argc > 1 ? std::atoi(argv[1]) : 3000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "orv-reports-bench";
  // Starts from an empty folder, which is removed again at the end.
  fs::remove_all(dir);
  fs::create_directories(dir);

  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, dir);
  ws.settings().hideDeleted = true;
  shell::PUBLICAR(rt, {""});
  auto t0 = std::chrono::steady_clock::now();
  createCompany(s, clients);
  std::printf("company with %d clients made in %.1f s\n", clients, seconds(t0));
  rt.vars().set("G_EMPRESA", expr::Value("EMPRESA DE PRUEBA S.A.S."));
  rt.vars().set("CFUNCION", expr::Value("VENTAS001"));
  // All function sets are registered before the default library is installed.
  tables::registerTableFunctions(rt, ws);
  datastore::registerDatastoreFunctions(s);
  numbering::registerAmountInWordsFunctions(rt);
  accounts::registerAccountsFunctions(s);
  // PDFs are written under salida in the bench folder.
  auto screens = std::make_shared<reports::HeadlessReportScreens>(ui, dir / "salida");
  auto cx = reports::registerReportsFunctions(s, screens);
  if (auto lib = reports::installDefaultLibrary(s); !lib) fail(lib.status().toString());

  long rows = 0;
  readRecords(s, rows);  // warm the file cache
  // Only this second, warm run is reported; rows keeps its count.
  const double read = readRecords(s, rows);

  // Opening is not timed; CALIREP is left open with its filter and NT set to 0 for the timed pass.
  reports::ScriptRun walk = cx->runner()->runText(
      "CALIACU := GETNEWALIAS('Rep')\r\nABRIR(CALIACU, ORVACCOB, 'S', ORVACCX1)\r\n"
      "CALIREP := GETNEWALIAS('Rep')\r\nABRIR(CALIREP, ORVCLNT, 'S', ORVCLNTX)\r\nDBSETFILTER(, \"DPTO == 'CLIE'\")\r\n"
      "NT := 0\r\n", "ABRE");
  if (!walk.ok()) fail(reports::errorReport(walk.errors));
  t0 = std::chrono::steady_clock::now();
  // Builds each row's array and running total as the layout does but draws nothing; a client with
  // no balance row adds 0.
  walk = cx->runner()->runText(
      "DBSELECTAREA(CALIREP)\r\n"
      "DBEVAL({|| CCOD := CODIGO, NSAL := IIF((CALIACU)->(DBSEEK(CCOD)), (CALIACU)->SALDO, 0), AFILA := {CODIGO, EMPRESA, NSAL}, NT := NT + NSAL})\r\n",
      "RECORRE");
  const double walked = seconds(t0);
  if (!walk.ok()) fail(reports::errorReport(walk.errors));
  cx->runner()->runText("DBCLOSEALL()\r\n", "CIERRA");

  reports::SelectionValues values;
  values.destination = 'D';
  // Queued before CENTROIMPR so the headless screens have selection values for the run.
  screens->pushSelection(values);
  std::atomic<bool> running{true};
  std::vector<std::pair<double, long>> samples;
  const long before = residentKb();
  t0 = std::chrono::steady_clock::now();
  // Every 20 ms, while running, records elapsed seconds and resident KiB; samples is read only
  // after join.
  std::thread sampler([&] {
    while (running) {
      samples.emplace_back(seconds(t0), residentKb());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const bool printed = reports::CENTROIMPR(*cx, "11002");
  const double print = seconds(t0);
  // Cleared only after the print time is taken, then joined before samples is read.
  running = false;
  sampler.join();
  if (!printed || screens->pdfFiles().empty()) {
    // The UI log goes to stderr before the program ends.
    for (const auto& l : ui.log()) std::fprintf(stderr, "%s\n", l.c_str());
    fail("the listing did not print");
  }
  // The last PDF written is the one measured.
  const fs::path pdf = screens->pdfFiles().back();
  const int pages = pdfPages(pdf);

  std::printf("records read: %ld clients\n", rows);
  std::printf("read   (table engine)   %8.3f s\n", read);
  std::printf("walk   (script, no ink) %8.3f s\n", walked);
  std::printf("print  (layout to PDF)  %8.3f s  %d pages, %.1f MB, %.2f ms/page\n", print, pages,
              static_cast<double>(fs::file_size(pdf)) / 1e6, pages ? 1000.0 * print / pages : 0.0);
  std::printf("ratio  print / read  = %.1f\n", read > 0 ? print / read : 0.0);
  std::printf("ratio  print / walk  = %.1f\n", walked > 0 ? print / walked : 0.0);
  long peak = before;
  for (const auto& smp : samples) peak = std::max(peak, smp.second);
  std::printf("memory (resident): before %ld MB", before / 1024);
  for (int q = 1; q <= 4; ++q) {
    // For each quarter q, the last sample taken at or before print × q / 4 is shown, or the
    // starting size if none was.
    const double at = print * q / 4;
    long rss = before;
    for (const auto& smp : samples)
      if (smp.first <= at) rss = smp.second;
    std::printf(", %d%% %ld MB", q * 25, rss / 1024);
  }
  std::printf(", peak %ld MB\n", peak / 1024);
  fs::remove_all(dir);
  return 0;
}
