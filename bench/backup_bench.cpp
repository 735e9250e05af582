// Backup and restore of a large company against a plain copy of the same
// files, in the same run. The company has T transactions (default 20,000;
// 1,000,000 make about 1 GB): each a sales header (OrvTrVts, 495 bytes), its
// inventory line (OrvTrInv, 324 bytes) and its receivable movement
// (OrvTrCob, 186 bytes). Then:
//   copy     the files the backup list takes, copied to another folder
//            (the kernel's file copy, each file synced): the baseline
//   backup   orvanex --backup's work: the company held still, packed into
//            FWBACKUP.TMP, read back entry by entry, copied to EMP00001.PK1
//            in the program directory and to the destination, each copy
//            compared
//   restore  orvanex --restore's work over the company: the archive
//            checked, extracted beside the company, swapped in, then the
//            general maintenance (structures, pack, every index rebuilt)
//   maint    that general maintenance alone, for the share of the restore
// Prints seconds, the ratio to the copy, and the growth of the resident
// memory during each step (sampled every 20 ms): memory stays flat
// whatever the size, as files stream in blocks.
//
// Usage: backup_bench [T] [folder]
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "backup/logic/backup.h"
#include "backup/logic/file_list.h"
#include "backup/logic/restore.h"
#include "companies/logic/company_register.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "backup_bench: %s\n", what.c_str());
  std::exit(1);
}

void check(const tables::Status& st, const char* what) {
  if (!st) fail(std::string(what) + ": " + st.toString());
}

long rssKb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Times a step and samples the resident memory while it runs.
struct Measure {
  double seconds = 0;
  long growthKb = 0;
};

template <class F>
Measure measure(F&& step) {
  std::atomic<bool> done{false};
  std::atomic<long> peak{rssKb()};
  const long start = peak.load();
  std::thread sampler([&] {
    while (!done) {
      const long now = rssKb();
      if (now > peak) peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto t0 = std::chrono::steady_clock::now();
  step();
  const auto t1 = std::chrono::steady_clock::now();
  done = true;
  sampler.join();
  return {std::chrono::duration<double>(t1 - t0).count(), std::max(0L, peak.load() - start)};
}

std::string digits(long n, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*ld", width, n);
  return b;
}

expr::Value money(long cents) { return expr::Value(expr::Number::fromScaled(cents, 2)); }

// Appends `count` rows to a company table (exclusive, no index: the setup of
// the books, not what is measured).
void fill(datastore::Session& s, const char* table, long count,
          const std::function<void(tables::WorkArea&, long)>& row) {
  auto area = s.ws.open((s.programDir / "EMP00001" / table).string(), "Fill", {tables::ShareMode::Exclusive, false, {}});
  if (!area) fail(std::string(table) + ": " + area.status().toString());
  for (long i = 1; i <= count; ++i) {
    check((*area)->appendBlank(), table);
    row(**area, i);
  }
  check((*area)->commit(), table);
  s.ws.close((*area)->number());
}

void makeCompany(datastore::Session& s, long transactions) {
  check(datastore::initializeProgramDirectory(s), "installation");
  check(backup::installBackupList(s.programDir), "BACKUP.LST");
  fs::create_directories(s.programDir / "EMP00001" / "TERMINAL.001");
  auto reg = companies::openRegister(s);
  if (!reg) fail("register: " + reg.status().toString());
  check((*reg)->appendBlank(), "register");
  companies::CompanyRow row;
  row.code = "00001";
  row.camino = "EMP00001";
  row.name = "DISTRIBUIDORA DE PRUEBA";
  row.nit = "900000001";
  row.start = expr::Value(*expr::Date::fromYmd(2020, 1, 1));
  check(companies::writeRegisterRow(**reg, row), "register");
  check((*reg)->commit(), "register");
  s.ws.close(companies::kRegisterAlias);
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  datastore::PUBLIBASES(s);
  ui::SilentProgress meter;
  if (!datastore::INIBASES(s, meter).completed || !datastore::INDEXBASES(s, meter).completed) fail("company tables");

  const expr::Date first = *expr::Date::fromYmd(2020, 1, 1);
  auto client = [](long i) { return "C" + digits(i % 5000, 7); };
  auto product = [](long i) { return "PRD-" + digits((i * 7919) % 20000, 6); };
  fill(s, "OrvTrVts.dbf", transactions, [&](tables::WorkArea& a, long i) {
    a.put("NUMERO", expr::Value(digits(i, 8)));
    a.put("TIPO", expr::Value("FC"));
    a.put("CLIENTE", expr::Value(client(i)));
    a.put("OBSERVAC", expr::Value("Venta a credito segun pedido " + std::to_string(i % 977)));
    a.put("EMISION", expr::Value(first.plusDays(static_cast<int>(i % 1800))));
    a.put("VENCE", expr::Value(first.plusDays(static_cast<int>(i % 1800) + 30)));
    a.put("DIAS", expr::Value(expr::Number::fromInt(30)));
    a.put("TOTAL_VTA", money(11900 + (i * 37) % 900000));
    a.put("BASE", money(10000 + (i * 31) % 750000));
  });
  fill(s, "OrvTrInv.dbf", transactions, [&](tables::WorkArea& a, long i) {
    a.put("PROV_CLI", expr::Value(client(i)));
    a.put("NO_PARTE", expr::Value(product(i)));
    a.put("DESCRIP", expr::Value("ARTICULO DE INVENTARIO " + std::to_string((i * 7919) % 20000)));
    a.put("TIPO", expr::Value("FC"));
    a.put("NUMERO", expr::Value(digits(i, 8)));
    a.put("FEC_TRA", expr::Value(first.plusDays(static_cast<int>(i % 1800))));
    a.put("CANTIDAD", money(100 + (i % 50) * 100));
    a.put("PRECI_TOT", money(10000 + (i * 31) % 750000));
    a.put("BOD", expr::Value(std::string(1, static_cast<char>('1' + i % 9))));
    a.put("HOR_SYS", expr::Value(digits(i % 86400, 8)));
  });
  fill(s, "OrvTrCob.dbf", transactions, [&](tables::WorkArea& a, long i) {
    a.put("CODIGO", expr::Value(client(i)));
    a.put("TIP", expr::Value("FC"));
    a.put("NUMERO", expr::Value(digits(i, 8)));
    a.put("EMISION", expr::Value(first.plusDays(static_cast<int>(i % 1800))));
    a.put("MONTO", money(11900 + (i * 37) % 900000));
    a.put("DETALLE", expr::Value("Venta FC " + digits(i, 8)));
    a.put("COMPROBA", expr::Value("FC" + digits(i, 8)));
  });
  s.ws.closeAll();
}

std::uint64_t plainCopy(const fs::path& company, const fs::path& to) {
  auto masks = backup::readBackupMasks(company.parent_path());
  if (!masks) fail("BACKUP.LST");
  const backup::FileList list = backup::SCANDAT(company, *masks);
  for (const backup::ListedFile& f : list.files) {
    const fs::path target = to / f.relative;
    fs::create_directories(target.parent_path());
    fs::copy_file(company / f.relative, target, fs::copy_options::overwrite_existing);
    const int fd = ::open(target.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) fail("copy " + target.string());
    ::close(fd);
  }
  return list.totalBytes;
}

}  // namespace

int main(int argc, char** argv) {
  const long transactions = argc > 1 ? std::atol(argv[1]) : 20000;
  const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("orv-backup-bench-" + std::to_string(::getpid()));
  if (transactions <= 0) fail("uso: backup_bench [transacciones] [carpeta]");
  fs::remove_all(root);
  fs::create_directories(root / "orvanex");
  fs::create_directories(root / "copia");
  fs::create_directories(root / "destino");

  expr::Runtime rt;
  tables::Workspace ws(rt);
  ws.settings().hideDeleted = true;
  ui::ScriptedUi ui;
  datastore::Session s(rt, ws, ui, root / "orvanex");
  std::printf("Empresa de %ld transacciones...\n", transactions);
  std::fflush(stdout);
  const auto t0 = std::chrono::steady_clock::now();
  makeCompany(s, transactions);
  std::printf("  preparada en %.1f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

  const fs::path company = s.programDir / "EMP00001";
  std::uint64_t bytes = 0;
  const Measure copy = measure([&] { bytes = plainCopy(company, root / "copia"); });
  backup::SilentMeter meter;
  bool ok = false;
  const Measure backupStep = measure([&] { ok = backup::backupCompany(s, "EMP00001", (root / "destino").string(), meter); });
  if (!ok) fail("backup: " + (ui.log().empty() ? std::string() : ui.log().back()));
  const std::uint64_t archive = fs::file_size(root / "destino" / "EMP00001.PK1");
  backup::RestoreOutcome outcome{};
  const Measure restore = measure([&] { outcome = backup::restoreArchive(s, root / "destino" / "EMP00001.PK1", meter); });
  if (outcome != backup::RestoreOutcome::Restored) fail("restore: " + (ui.log().empty() ? std::string() : ui.log().back()));
  const Measure maint = measure([&] {
    const int handle = datastore::SEMLOCK(s, 5);
    if (!datastore::runHeldMaintenance(s).ran) fail("maintenance");
    datastore::SEMUNLOCK(s, handle);
  });

  std::printf("Archivos respaldados: %.1f MB; copia comprimida: %.1f MB (%.1f %%)\n", bytes / 1048576.0,
              archive / 1048576.0, 100.0 * static_cast<double>(archive) / static_cast<double>(bytes));
  auto line = [&](const char* name, const Measure& m) {
    std::printf("  %-28s %8.2f s   %6.2f x copia   memoria +%ld KB\n", name, m.seconds, m.seconds / copy.seconds,
                m.growthKb);
  };
  line("copia simple (base)", copy);
  line("backup (--backup)", backupStep);
  line("restauración (--restore)", restore);
  line("  de ella, mantenimiento", maint);
  std::printf("  restauración sin mantenimiento: %.2f s   %6.2f x copia\n", restore.seconds - maint.seconds,
              (restore.seconds - maint.seconds) / copy.seconds);
  fs::remove_all(root);
  return 0;
}
