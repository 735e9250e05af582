// The script library's files: shared reading, the exclusive rewrite with
// its marker, and finishing a rewrite that was cut short.
#include "reports/logic/library_store.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "datastore/logic/durable_file.h"
#include "expr/utf8.h"
#include "reports/logic/script_runner.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::reports {

namespace fs = std::filesystem;
using tables::Result;
using tables::Status;

namespace {

const char* const kNewSuffix = ".nuevo";
const char* const kMarker = "kbFuente.cambio";

std::string trimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string key(const std::string& name) {
  std::string k = expr::utf8::toUpper(trimRight(name));
  return k;
}

std::vector<tables::FieldDescriptor> libraryFields() {
  return {{"NOMBRE", 'C', 12, 0}, {"BEGIN", 'N', 10, 0}, {"LENGTH", 'N', 10, 0}};
}

tables::TagInfo nameTag() { return tables::TagInfo{"Nombre", "NOMBRE", ""}; }

fs::path withSuffix(const fs::path& p) { return fs::path(p.string() + kNewSuffix); }

Result<std::string> readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return Status::notFound("no se puede leer " + p.string());
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

std::uint64_t numberField(tables::WorkArea& a, const char* field) {
  auto v = a.get(field);
  if (!v || !v->isNumber() || v->number().sign() < 0) return 0;
  return static_cast<std::uint64_t>(v->number().toInt());
}

std::string textField(tables::WorkArea& a, const char* field) {
  auto v = a.get(field);
  return v && v->isText() ? trimRight(v->text()) : std::string();
}

// The entries of an open library, in record order.
Result<std::vector<LibraryEntry>> readEntries(tables::WorkArea& lib) {
  std::vector<LibraryEntry> out;
  Status st = lib.goTop();
  while (st && !lib.eof()) {
    const std::string name = textField(lib, "NOMBRE");
    if (!name.empty()) out.push_back({name, numberField(lib, "BEGIN"), numberField(lib, "LENGTH")});
    st = lib.skip();
  }
  if (!st) return st;
  return out;
}

// Closes an area of the workspace when it goes out of scope.
struct Closer {
  tables::Workspace& ws;
  int number;
  int previous;
  ~Closer() {
    ws.close(number);
    ws.select(previous);
  }
};

}  // namespace

void putScript(std::vector<LibraryScript>& scripts, const std::string& name, std::string text) {
  const std::string k = key(name);
  for (LibraryScript& s : scripts) {
    if (key(s.name) == k) {
      s.text = std::move(text);
      return;
    }
  }
  scripts.push_back({k, std::move(text)});
}

LibraryStore::LibraryStore(tables::Workspace& ws, fs::path programDir, BusyWait busy)
    : ws_(ws), dir_(std::move(programDir)), busy_(std::move(busy)) {}

fs::path LibraryStore::tablePath() const { return findPath(dir_, "kbFuente.dbf"); }
fs::path LibraryStore::indexPath() const { return findPath(dir_, "kbFuente.cdx"); }
fs::path LibraryStore::storePath() const { return findPath(dir_, "kbFuente.dbt"); }

bool LibraryStore::exists() const {
  std::error_code ec;
  return fs::exists(tablePath(), ec);
}

Status LibraryStore::step(const std::string& name) { return faultHook ? faultHook(name) : Status::ok(); }

Status LibraryStore::ensureExists() {
  if (exists()) return Status::ok();
  // Built under the new names and renamed, so a concurrent first start
  // finds either no library or a complete empty one.
  std::error_code ec;
  const fs::path table = withSuffix(dir_ / "kbFuente.dbf");
  const fs::path store = withSuffix(dir_ / "kbFuente.dbt");
  ORV_RETURN_IF_ERROR(tables::createTable(table.string(), libraryFields()));
  ORV_RETURN_IF_ERROR(datastore::writeDurably(store, ""));
  if (!fs::exists(dir_ / "kbFuente.dbt", ec)) ORV_RETURN_IF_ERROR(datastore::renameDurably(store, dir_ / "kbFuente.dbt"));
  fs::remove(store, ec);
  if (exists()) {
    fs::remove(table, ec);
    return Status::ok();
  }
  return datastore::renameDurably(table, dir_ / "kbFuente.dbf");
}

void LibraryStore::ensureIndex() {
  std::error_code ec;
  if (!exists() || fs::exists(indexPath(), ec)) return;
  const int previous = ws_.selected();
  tables::OpenOptions opt;
  opt.share = tables::ShareMode::Exclusive;
  Result<tables::WorkArea*> area = ws_.open(tablePath().string(), "", opt);
  if (!area) return;
  Closer close{ws_, (*area)->number(), previous};
  if (!(*area)->createTag((dir_ / "kbFuente.cdx").string(), nameTag()).isOk()) fs::remove(dir_ / "kbFuente.cdx", ec);
}

Result<tables::WorkArea*> LibraryStore::open(bool exclusive) {
  if (!exists()) return Status::notFound("no existe la biblioteca de informes kbFuente");
  tables::OpenOptions opt;
  opt.share = exclusive ? tables::ShareMode::Exclusive : tables::ShareMode::Shared;
  opt.readOnly = !exclusive;
  for (;;) {
    Result<tables::WorkArea*> area = ws_.open(tablePath().string(), "", opt);
    if (area || !area.status().isBusy()) return area;
    if (!busy_ || !busy_(kLibraryBusyText)) return area.status();
  }
}

Result<std::vector<LibraryEntry>> LibraryStore::entries() {
  std::error_code ec;
  if (fs::exists(dir_ / kMarker, ec)) ORV_RETURN_IF_ERROR(finishInterruptedSwap());
  const int previous = ws_.selected();
  Result<tables::WorkArea*> area = open(false);
  if (!area) return area.status();
  Closer close{ws_, (*area)->number(), previous};
  tables::WorkArea& lib = **area;
  return readEntries(lib);
}

Result<std::optional<std::string>> LibraryStore::read(const std::string& name) {
  std::error_code ec;
  if (fs::exists(dir_ / kMarker, ec)) ORV_RETURN_IF_ERROR(finishInterruptedSwap());
  ensureIndex();
  const int previous = ws_.selected();
  Result<tables::WorkArea*> area = open(false);
  if (!area) return area.status();
  Closer close{ws_, (*area)->number(), previous};
  tables::WorkArea& lib = **area;
  const std::string wanted = key(name);
  bool found = false;
  if (fs::exists(indexPath(), ec) && lib.openIndex(indexPath().string()).isOk() && lib.orderCount() > 0 &&
      lib.setOrder(1).isOk()) {
    std::string k = wanted.substr(0, 12);
    k.append(12 - std::min<std::size_t>(12, k.size()), ' ');
    auto hit = lib.seek(expr::Value(k));
    found = hit && *hit;
  } else {
    ORV_RETURN_IF_ERROR(lib.goTop());
    while (!lib.eof() && !found) {
      found = key(textField(lib, "NOMBRE")) == wanted;
      if (!found) ORV_RETURN_IF_ERROR(lib.skip());
    }
  }
  if (!found) return std::optional<std::string>();
  const std::uint64_t begin = numberField(lib, "BEGIN");
  const std::uint64_t length = numberField(lib, "LENGTH");
  std::ifstream in(storePath(), std::ios::binary);
  if (!in) return Status::ioError("no se puede leer " + storePath().string());
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(in.tellg());
  if (begin > size || length > size - begin)
    return Status::corruption("kbFuente: el texto de " + wanted + " queda fuera de " + storePath().string());
  std::string text(static_cast<std::size_t>(length), '\0');
  in.seekg(static_cast<std::streamoff>(begin));
  in.read(text.data(), static_cast<std::streamsize>(length));
  return std::optional<std::string>(std::move(text));
}

Result<std::vector<LibraryScript>> LibraryStore::readAll() {
  auto list = entries();
  if (!list) return list.status();
  auto store = readBytes(storePath());
  if (!store) return store.status();
  std::vector<LibraryScript> out;
  for (const LibraryEntry& e : *list) {
    if (e.begin > store->size() || e.length > store->size() - e.begin)
      return Status::corruption("kbFuente: el texto de " + e.name + " queda fuera de " + storePath().string());
    out.push_back({e.name, store->substr(static_cast<std::size_t>(e.begin), static_cast<std::size_t>(e.length))});
  }
  return out;
}

Status LibraryStore::writeNewGeneration(const std::vector<LibraryScript>& scripts) {
  const fs::path table = withSuffix(dir_ / "kbFuente.dbf");
  const fs::path index = withSuffix(dir_ / "kbFuente.cdx");
  const fs::path store = withSuffix(dir_ / "kbFuente.dbt");
  std::error_code ec;
  fs::remove(index, ec);
  std::string bytes;
  for (const LibraryScript& s : scripts) bytes += s.text;
  ORV_RETURN_IF_ERROR(datastore::writeDurably(store, bytes));
  ORV_RETURN_IF_ERROR(tables::createTable(table.string(), libraryFields()));
  const int previous = ws_.selected();
  tables::OpenOptions opt;
  opt.share = tables::ShareMode::Exclusive;
  Result<tables::WorkArea*> area = ws_.open(table.string(), "KBFUENTENUEVO", opt);
  if (!area) return area.status();
  Closer close{ws_, (*area)->number(), previous};
  tables::WorkArea& lib = **area;
  std::uint64_t offset = 0;
  for (const LibraryScript& s : scripts) {
    ORV_RETURN_IF_ERROR(lib.appendBlank());
    ORV_RETURN_IF_ERROR(lib.put("NOMBRE", expr::Value(key(s.name))));
    ORV_RETURN_IF_ERROR(lib.put("BEGIN", expr::Value(static_cast<std::int64_t>(offset))));
    ORV_RETURN_IF_ERROR(lib.put("LENGTH", expr::Value(static_cast<std::int64_t>(s.text.size()))));
    offset += s.text.size();
  }
  ORV_RETURN_IF_ERROR(lib.createTag(index.string(), nameTag()));
  ORV_RETURN_IF_ERROR(lib.commit());
  ORV_RETURN_IF_ERROR(lib.flush());
  ORV_RETURN_IF_ERROR(datastore::syncFile(table));
  return datastore::syncFile(index);
}

// The renames, index first and table last: a reader that can open the new
// table finds the new index and texts beside it.
Status LibraryStore::swapIn() {
  std::error_code ec;
  for (const char* file : {"kbFuente.cdx", "kbFuente.dbt", "kbFuente.dbf"}) {
    const fs::path target = fs::exists(findPath(dir_, file), ec) ? findPath(dir_, file) : dir_ / file;
    const fs::path fresh = withSuffix(dir_ / file);
    if (fs::exists(fresh, ec)) ORV_RETURN_IF_ERROR(datastore::renameDurably(fresh, target));
    ORV_RETURN_IF_ERROR(step(file == std::string("kbFuente.cdx")   ? "indice"
                             : file == std::string("kbFuente.dbt") ? "textos"
                                                                   : "tabla"));
  }
  return datastore::removeDurably(dir_ / kMarker);
}

// Only while holding the table exclusively: nobody else is then between
// writing the new files and renaming them.
Status LibraryStore::finishInterruptedSwap() {
  const int previous = ws_.selected();
  Result<tables::WorkArea*> area = open(true);
  if (!area) return area.status();
  Status st;
  {
    Closer close{ws_, (*area)->number(), previous};
    std::error_code ec;
    if (fs::exists(dir_ / kMarker, ec)) st = swapIn();
  }
  return st;
}

Status LibraryStore::rewrite(const std::function<Status(std::vector<LibraryScript>&)>& change) {
  ORV_RETURN_IF_ERROR(ensureExists());
  const int previous = ws_.selected();
  Result<tables::WorkArea*> area = open(true);
  if (!area) return area.status();
  Closer close{ws_, (*area)->number(), previous};
  std::error_code ec;
  if (fs::exists(dir_ / kMarker, ec)) {
    ORV_RETURN_IF_ERROR(swapIn());
    return Status::busy("la biblioteca de informes se actualizó mientras tanto; repita la operación");
  }
  for (const char* file : {"kbFuente.cdx", "kbFuente.dbt", "kbFuente.dbf"}) fs::remove(withSuffix(dir_ / file), ec);

  tables::WorkArea& lib = **area;
  auto list = readEntries(lib);
  if (!list) return list.status();
  std::string store;
  if (fs::exists(storePath(), ec)) {
    auto bytes = readBytes(storePath());
    if (!bytes) return bytes.status();
    store = std::move(*bytes);
  }
  std::vector<LibraryScript> scripts;
  for (const LibraryEntry& e : *list) {
    if (e.begin > store.size() || e.length > store.size() - e.begin)
      return Status::corruption("kbFuente: el texto de " + e.name + " queda fuera de " + storePath().string());
    scripts.push_back({e.name, store.substr(static_cast<std::size_t>(e.begin), static_cast<std::size_t>(e.length))});
  }
  ORV_RETURN_IF_ERROR(change(scripts));
  Status st = writeNewGeneration(scripts);
  if (st) st = step("nuevo");
  if (!st) {
    for (const char* file : {"kbFuente.cdx", "kbFuente.dbt", "kbFuente.dbf"}) fs::remove(withSuffix(dir_ / file), ec);
    return st;
  }
  ORV_RETURN_IF_ERROR(datastore::writeDurably(dir_ / kMarker, "kbFuente.cdx kbFuente.dbt kbFuente.dbf\n"));
  ORV_RETURN_IF_ERROR(step("marca"));
  return swapIn();
}

}  // namespace orv::reports
