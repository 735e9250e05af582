// COPYFILES: block copies beside the targets, replaced when all are complete.
#include <fstream>

#include "companies/logic/company_copy.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "tables/os.h"

namespace orv::companies {

namespace fs = std::filesystem;
using tables::Status;

namespace {

// Falls back to the full path whenever the program-relative text comes back empty, so every
// message and meter line names some file.
std::string shown(datastore::Session& s, const fs::path& p) {
  std::string text = datastore::programRelativeText(s.programDir, p);
  return text.empty() ? p.string() : text;
}

// The work copy is the target's path with ".copia" appended, e.g. "emp/a.dbf" becomes
// "emp/a.dbf.copia", so it sits in the target's own directory until the rename.
fs::path workCopyOf(const fs::path& target) { return target.string() + ".copia"; }

// Carries the running byte count across all files so the overall meter keeps climbing from one
// file to the next; `total` is the sum COPYFILES computed before any copying.
struct CopyRun {
  datastore::Session& s;
  CopyMeter& meter;
  std::size_t block;
  long long total = 0;
  long long copied = 0;

  // Writes only to the work copy, never to the target itself; the target is replaced later by
  // COPYFILES, once every file has been copied.
  Status copyOne(const fs::path& from, const fs::path& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return Status::ioError("no se pudo leer " + from.string());
    auto out = tables::File::create(workCopyOf(to).string(), true);
    if (!out) return out.status();
    const long long size = static_cast<long long>(fs::file_size(from));
    std::vector<char> buf(block);
    long long done = 0;
    meter.setFile(0, size);
    // The last read is usually short and sets eof, but gcount still reports its bytes, so they are
    // written before the loop ends. With block 65536 and a 150000-byte file, the writes land at 0,
    // 65536 and 131072, and the last one is 18928 bytes.
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      const std::size_t n = static_cast<std::size_t>(in.gcount());
      if (n == 0) break;
      ORV_RETURN_IF_ERROR(out->writeAt(static_cast<std::uint64_t>(done), buf.data(), n));
      done += static_cast<long long>(n);
      copied += static_cast<long long>(n);
      meter.setFile(done, size);
      meter.setTotal(copied, total, "Bytes copiados: " + std::to_string(copied));
    }
    // Only bad() counts as a read failure here; the failbit set by the short last read is the
    // normal end of the file.
    if (in.bad()) return Status::ioError("no se pudo leer " + from.string());
    // Syncing makes the work copy durable before any rename can replace the target with it.
    return out->sync();
  }
};

}  // namespace

// Sources and targets pair up by index. Returns false on unequal counts, on a missing source, or
// on any copy or rename failure.
bool COPYFILES(datastore::Session& s, CompanyScreens& screens, const std::vector<fs::path>& sources,
               const std::vector<fs::path>& targets, std::size_t blockSize) {
  if (sources.size() != targets.size()) return false;
  long long total = 0;
  for (const fs::path& src : sources) {
    std::error_code ec;
    // Every source is checked before any copying starts, so a missing one leaves all targets
    // untouched.
    if (!fs::is_regular_file(src, ec)) {
      s.ui.message("Archivo no encontrado: " + shown(s, src), "Atención.....!!!", ui::Icon::Stop);
      return false;
    }
    total += static_cast<long long>(fs::file_size(src, ec));
  }
  Status st;
  screens.runCopy([&](CopyMeter& meter) {
    // A blockSize of 0 selects kCopyBlock. `st` is captured by reference, so the loop stops at the
    // first failed file.
    CopyRun run{s, meter, blockSize == 0 ? kCopyBlock : blockSize, total};
    meter.setTotal(0, total, "Bytes copiados: 0");
    for (std::size_t i = 0; i < sources.size() && st; ++i) {
      meter.setSource("Origen: " + shown(s, sources[i]));
      meter.setTarget("Destino: " + shown(s, targets[i]));
      st = run.copyOne(sources[i], targets[i]);
    }
  });
  // Renames run in order and stop at the first failure; targets renamed before it stay replaced.
  for (std::size_t i = 0; i < targets.size() && st; ++i)
    st = datastore::renameDurably(workCopyOf(targets[i]), targets[i]);
  if (!st) {
    // Removes the work copy of every target, including copies that were never created or were
    // already renamed.
    for (const fs::path& t : targets) fs::remove(workCopyOf(t));
    s.ui.message("No se pudieron copiar los archivos.;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  return true;
}

}  // namespace orv::companies
