// The integrity check of tables, memo files and index tags.
#include "tables/integrity.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <map>

#include "tables/field_codec.h"
#include "tables/record_scanner.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::tables {

namespace {

constexpr std::size_t kMaxPerTag = 10;  // differences listed per tag before a summary line

using Entry = std::pair<std::string, std::uint32_t>;

struct MemoUse {
  std::uint64_t start, end;  // blocks [start, end)
  std::uint32_t recno;
  std::string field;
};

class TableCheck {
 public:
  TableCheck(WorkArea& a, IntegrityReport& r) : a_(a), r_(r) {}

  void records() {
    const TableHeader& h = a_.header();
    auto count = a_.dbf().recordCount();
    if (!count) return issue(a_.path(), count.status().message());
    RecordScanner scan(a_.dbf(), *count);
    std::string_view rec;
    std::uint32_t recno = 0;
    while (scan.next(rec, recno)) {
      if (rec[0] != kLiveFlag && rec[0] != kDeletedFlag)
        issue(a_.path(), "registro " + std::to_string(recno) + ": marca de borrado inválida");
      for (const auto& f : h.fields) field(f, rec, recno);
    }
    if (!scan.status().isOk()) issue(a_.path(), scan.status().message());
    memoLayout();
  }

  void tags(const std::string& cdxPath) {
    for (int n = 1; n <= a_.orderCount(); ++n) {
      const auto& o = a_.orders()[static_cast<std::size_t>(n - 1)];
      if (o.cdx->path() == cdxPath) tag(n);
    }
  }

 private:
  void issue(const std::string& file, const std::string& msg) { r_.issues.push_back({file, msg}); }

  void field(const FieldLayout& f, std::string_view rec, std::uint32_t recno) {
    std::string where = "registro " + std::to_string(recno) + ", campo " + f.desc.name + ": ";
    if (f.desc.type == 'M' || f.desc.type == 'G' || f.desc.type == 'P') {
      auto block = memoBlockOf(a_.header(), f, rec, a_.path());
      if (!block) return issue(a_.path(), where + block.status().message());
      if (*block == 0) return;
      if (!a_.memo()) return issue(a_.path(), where + "falta el archivo de memos");
      auto text = a_.memo()->read(*block);
      if (!text) return issue(a_.memo()->path(), where + text.status().message());
      std::uint64_t bs = a_.memo()->blockSize();
      memos_.push_back({*block, *block + (text->size() + 8 + bs - 1) / bs, recno, f.desc.name});
      return;
    }
    auto v = decodeField(f, rec, a_.path());
    if (!v) issue(a_.path(), where + v.status().message());
  }

  void memoLayout() {
    if (!a_.memo() || a_.header().memo != MemoKind::Fpt) return;
    auto next = a_.memo()->nextFree();
    if (!next) return issue(a_.memo()->path(), next.status().message());
    std::sort(memos_.begin(), memos_.end(), [](const MemoUse& x, const MemoUse& y) { return x.start < y.start; });
    for (std::size_t i = 0; i < memos_.size(); ++i) {
      const MemoUse& m = memos_[i];
      if (m.end > *next)
        issue(a_.memo()->path(), "el memo del registro " + std::to_string(m.recno) + " (" + m.field +
                                     ") pasa del bloque libre " + std::to_string(*next) + " del encabezado");
      if (i > 0 && m.start < memos_[i - 1].end)
        issue(a_.memo()->path(), "los memos de los registros " + std::to_string(memos_[i - 1].recno) + " y " +
                                     std::to_string(m.recno) + " comparten bloques");
    }
  }

  void tag(int n) {
    const auto& o = a_.orders()[static_cast<std::size_t>(n - 1)];
    std::string file = o.cdx->path();
    std::string name = "etiqueta " + o.info.name + ": ";
    std::vector<Entry> expected, actual;
    if (!expectedEntries(n, expected, file, name)) return;
    Status s = o.cdx->checkTag(o.tag, [&](std::string_view key, std::uint32_t recno) {
      actual.emplace_back(std::string(key), recno);
    });
    if (!s) return issue(file, name + "índice dañado: " + s.message());
    std::sort(actual.begin(), actual.end());
    if (o.info.unique) return compareUnique(expected, actual, file, name);
    compare(expected, actual, file, name);
  }

  bool expectedEntries(int n, std::vector<Entry>& out, const std::string& file, const std::string& name) {
    auto count = a_.dbf().recordCount();
    if (!count) return issue(file, count.status().message()), false;
    RecordScanner scan(a_.dbf(), *count);
    std::string_view rec;
    std::uint32_t recno = 0;
    std::string key;
    while (scan.next(rec, recno)) {
      bool included = false;
      Status s = a_.keyOf(n, rec, recno, key, included);
      if (!s) return issue(file, name + "no se pudo calcular la clave del registro " + std::to_string(recno) + ": " + s.message()), false;
      if (included) out.emplace_back(key, recno);
    }
    if (!scan.status().isOk()) return issue(a_.path(), scan.status().message()), false;
    std::sort(out.begin(), out.end());
    return true;
  }

  void compare(const std::vector<Entry>& exp, const std::vector<Entry>& act, const std::string& file,
               const std::string& name) {
    std::vector<Entry> missing, extra;
    std::set_difference(exp.begin(), exp.end(), act.begin(), act.end(), std::back_inserter(missing));
    std::set_difference(act.begin(), act.end(), exp.begin(), exp.end(), std::back_inserter(extra));
    std::size_t shown = 0;
    for (const auto& e : missing)
      if (shown++ < kMaxPerTag) issue(file, name + "falta el registro " + std::to_string(e.second) + " (clave \"" + printable(e.first) + "\")");
    for (const auto& e : extra)
      if (shown++ < kMaxPerTag) issue(file, name + "sobra la entrada del registro " + std::to_string(e.second) + " (clave \"" + printable(e.first) + "\")");
    if (shown > kMaxPerTag)
      issue(file, name + std::to_string(missing.size()) + " entradas faltantes y " + std::to_string(extra.size()) + " sobrantes en total");
  }

  void compareUnique(const std::vector<Entry>& exp, const std::vector<Entry>& act, const std::string& file,
                     const std::string& name) {
    std::map<std::string, std::vector<std::uint32_t>> byKey;
    for (const auto& e : exp) byKey[e.first].push_back(e.second);
    std::size_t shown = 0;
    std::map<std::string, int> seen;
    for (const auto& e : act) {
      auto it = byKey.find(e.first);
      bool ok = it != byKey.end() && std::binary_search(it->second.begin(), it->second.end(), e.second);
      if (!ok && shown++ < kMaxPerTag)
        issue(file, name + "sobra la entrada del registro " + std::to_string(e.second) + " (clave \"" + printable(e.first) + "\")");
      if (++seen[e.first] == 2 && shown++ < kMaxPerTag)
        issue(file, name + "clave repetida en una etiqueta única: \"" + printable(e.first) + "\"");
    }
    for (const auto& [key, recs] : byKey)
      if (!seen.count(key) && shown++ < kMaxPerTag)
        issue(file, name + "falta la clave \"" + printable(key) + "\" (registro " + std::to_string(recs.front()) + ")");
  }

  static std::string printable(const std::string& key) {
    std::string out;
    for (unsigned char c : key) {
      if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
      else {
        static const char* hex = "0123456789ABCDEF";
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }

  WorkArea& a_;
  IntegrityReport& r_;
  std::vector<MemoUse> memos_;
};

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string stemOf(const std::string& name) {
  auto dot = name.find('.');
  return lower(dot == std::string::npos ? name : name.substr(0, dot));
}

bool endsWith(const std::string& s, const char* ext) {
  std::string l = lower(s), e = ext;
  return l.size() > e.size() && l.compare(l.size() - e.size(), e.size(), e) == 0;
}

std::size_t commonPrefix(const std::string& a, const std::string& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// Whether every tag of the index compiles and evaluates over the table.
bool indexFits(expr::Runtime& rt, const std::string& table, const std::string& cdx) {
  Workspace ws(rt);
  OpenOptions opt;
  opt.readOnly = true;
  opt.structuralIndex = false;
  auto a = ws.open(table, "CHKFIT", opt);
  if (!a) return false;
  return (*a)->openIndex(cdx).isOk() && (*a)->orderCount() > 0;
}

bool sameName(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

// The tables (*.dbf, and the other tables `known` names, any case) and
// index files (*.cdx) of a folder, each sorted. False when the folder
// cannot be read.
bool listFolder(const std::string& dir, const FolderKnowledge& known, std::vector<std::string>& tables,
                std::vector<std::string>& indexes) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    const bool other = std::any_of(known.otherTables.begin(), known.otherTables.end(),
                                   [&](const std::string& t) { return sameName(t, name); });
    if (endsWith(name, ".dbf") || other) tables.push_back(name);
    else if (endsWith(name, ".cdx")) indexes.push_back(name);
  }
  ::closedir(d);
  std::sort(tables.begin(), tables.end());
  std::sort(indexes.begin(), indexes.end());
  return true;
}

// The table of the folder an index belongs to: the one `known` names, else
// among the tables whose fields all its tags evaluate over, the one whose
// file name shares the longest beginning with the index's. Empty when none.
// With `only`, nothing is tried unless the index may belong to that table.
std::string ownerOf(expr::Runtime& rt, const std::string& dir, const std::vector<std::string>& tables,
                    const std::string& idx, const FolderKnowledge& known, const std::string* only) {
  for (const auto& [index, table] : known.indexOwners) {
    if (!sameName(index, idx)) continue;
    for (const auto& t : tables)
      if (sameName(t, table)) return t;
  }
  if (only && !indexFits(rt, dir + "/" + *only, dir + "/" + idx)) return {};
  std::string best;
  std::size_t bestLen = 0;
  for (const auto& t : tables) {
    std::size_t len = commonPrefix(stemOf(t), stemOf(idx));
    if ((best.empty() || len > bestLen) && ((only && t == *only) || indexFits(rt, dir + "/" + t, dir + "/" + idx))) {
      best = t;
      bestLen = len;
    }
  }
  return best;
}

}  // namespace

void checkTable(expr::Runtime& rt, const std::string& tablePath, const std::vector<std::string>& indexPaths,
                IntegrityReport& report) {
  report.checked.push_back(tablePath);
  Workspace ws(rt);
  OpenOptions opt;
  opt.readOnly = true;
  opt.structuralIndex = false;  // the caller names every index to check
  auto a = ws.open(tablePath, "CHECK", opt);
  if (!a) {
    report.issues.push_back({tablePath, "no se pudo abrir: " + a.status().message()});
    return;
  }
  TableCheck check(**a, report);
  check.records();
  for (const auto& idx : indexPaths) {
    report.checked.push_back(idx);
    Status s = (*a)->openIndex(idx);
    if (!s) {
      report.issues.push_back({idx, "no se pudo abrir el índice: " + s.message()});
      continue;
    }
    check.tags(idx);
  }
}

IntegrityReport checkFolder(expr::Runtime& rt, const std::string& dir, const FolderKnowledge& known) {
  IntegrityReport report;
  checkFolderInto(rt, dir, known, report);
  return report;
}

void checkFolderInto(expr::Runtime& rt, const std::string& dir, const FolderKnowledge& known, IntegrityReport& report) {
  std::vector<std::string> tables, indexes;
  if (!listFolder(dir, known, tables, indexes)) {
    report.issues.push_back({dir, "no se pudo leer la carpeta"});
    return;
  }
  std::map<std::string, std::vector<std::string>> owned;
  for (const auto& idx : indexes) {
    std::string best = ownerOf(rt, dir, tables, idx, known, nullptr);
    if (best.empty()) report.issues.push_back({dir + "/" + idx, "índice sin tabla: ninguna tabla de la carpeta tiene sus campos"});
    else owned[best].push_back(dir + "/" + idx);
  }
  for (const auto& t : tables) checkTable(rt, dir + "/" + t, owned[t], report);
}

IntegrityReport checkTableFile(expr::Runtime& rt, const std::string& tablePath, const FolderKnowledge& known) {
  IntegrityReport report;
  const auto slash = tablePath.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : tablePath.substr(0, slash);
  const std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
  std::vector<std::string> tables, indexes, mine;
  if (!listFolder(dir, known, tables, indexes)) {
    report.issues.push_back({dir, "no se pudo leer la carpeta"});
    return report;
  }
  if (std::find(tables.begin(), tables.end(), name) == tables.end()) tables.push_back(name);
  for (const auto& idx : indexes)
    if (ownerOf(rt, dir, tables, idx, known, &name) == name) mine.push_back(dir + "/" + idx);
  checkTable(rt, dir + "/" + name, mine, report);
  return report;
}

}  // namespace orv::tables
