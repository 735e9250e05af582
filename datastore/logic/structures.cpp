// CREARDBF, IGUALEST and the descriptor conversions.
#include "datastore/logic/structures.h"

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/file_names.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structure_text.h"
#include "datastore/logic/text_util.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"

namespace orv::datastore {

using tables::Result;
using tables::Status;
using tables::WorkArea;

namespace {

// Catalogue keys are padded with blanks to this width before the index seek.
constexpr int kKeyWidth = 12;

// Opens the catalogue with its index, building the index when the file is missing.
Result<WorkArea*> openCatalog(Session& s) {
  // On success the caller owns the open area and must close it. On any failure the area is closed
  // here. An existing index is opened and its order 1 selected. A missing index is created as a
  // tag on ARCHIVO that leaves out deleted rows.
  auto area = openTable(s, {"ORVBASES", kCatalogFile, false, {}, true});
  if (!area) return area.status();
  WorkArea* a = *area;
  auto cdx = resolvePath(s, kCatalogIndex);
  Status st = cdx.status();
  if (st) {
    if (std::filesystem::exists(*cdx)) {
      st = a->openIndex(cdx->string());
      if (st) st = a->setOrder(1);
    } else {
      tables::TagInfo tag;
      tag.name = "Archivo";
      tag.keyExpr = "ARCHIVO";
      tag.forExpr = "!Deleted()";
      st = a->createTag(cdx->string(), tag);
    }
  }
  if (!st) {
    s.ws.close(a->number());
    return st;
  }
  return a;
}

struct Found {
  std::vector<FieldDef> fields;
  // This stays 0 for a catalogue result, which CREARDBF reads as "the template may be refreshed".
  std::uint32_t records = 0;
};

// `found` separates "no row", which is a success with an empty Found, from a real error. The area
// is closed before the structure text is parsed, so a parse error leaves nothing open. That error
// is prefixed with the key.
Result<Found> fromCatalog(Session& s, const std::string& key, bool* found) {
  auto area = openCatalog(s);
  if (!area) return area.status();
  WorkArea* a = *area;
  Found out;
  std::string text;
  auto hit = a->seek(expr::Value(padRight(key, kKeyWidth)));
  Status st = hit.status();
  *found = hit && *hit;
  if (*found) {
    auto v = a->get("ESTRUCTURA");
    st = v.status();
    if (v) text = trimRight(v->isText() ? v->text() : std::string());
  }
  s.ws.close(a->number());
  if (!st) return st;
  if (!*found) return out;
  auto fields = readStructureText(s.rt, text);
  if (!fields) return Status::invalid(key + ": " + fields.status().message());
  out.fields = std::move(*fields);
  return out;
}

Result<Found> fromTemplate(Session& s, const std::string& key) {
  auto path = resolvePath(s, key);
  if (!path) return path.status();
  // A template that is missing gives NotFound. It is never created from nothing.
  if (!std::filesystem::exists(*path)) return Status::notFound("estructura no definida: " + key);
  auto area = openTable(s, {"Z", key, false, {}, true});
  if (!area) return area.status();
  Found out;
  out.fields = toFieldDefs((*area)->structure());
  auto n = (*area)->recCount();
  // The area is closed before the count's status is checked, so a failed count does not leave it
  // open.
  s.ws.close((*area)->number());
  if (!n) return n.status();
  out.records = *n;
  return out;
}

// Rewrites the template named by the key unless it already has this structure and no records.
void refreshTemplate(Session& s, const std::string& key, const std::vector<FieldDef>& fields) {
  auto path = resolvePath(s, key);
  // Returns silently when the path cannot be resolved or the memo-file check forbids writing.
  if (!path || !templateMayBeWritten(s, key, fields)) return;
  if (std::filesystem::exists(*path)) {
    auto area = s.ws.open(path->string(), "", {tables::ShareMode::Shared, true, {}}, s.ws.lowestFree());
    if (area) {
      bool same = toFieldDefs((*area)->structure()) == fields;
      auto n = (*area)->recCount();
      s.ws.close((*area)->number());
      // Only a template with an equal structure and zero records is kept. A failed open or a
      // failed count leads to a rewrite.
      if (same && n && *n == 0) return;
    }
  }
  Status st = tables::createTable(path->string(), toDescriptors(fields));
  // A failed rewrite is only noted in the log; CREARDBF still returns the fields.
  if (!st) s.log.note("plantilla " + key, st.toString());
}

}  // namespace

Result<std::vector<FieldDef>> CREARDBF(Session& s, std::string_view keyText, bool noCreate) {
  AreaKeeper keep(s.ws);
  // The key is trimmed and upper-cased before both look-ups, so " orvclien.dbf" and "ORVCLIEN.DBF"
  // name the same structure.
  const std::string key = upperAscii(trimBoth(keyText));
  bool found = false;
  auto got = fromCatalog(s, key, &found);
  if (!got) return got.status();
  // The template is tried only when the catalogue has no row. Catalogue errors are returned at
  // once.
  if (!found) {
    got = fromTemplate(s, key);
    if (!got) return got.status();
  }
  // A catalogue result always has 0 records, so it always refreshes the template unless `noCreate`
  // is set.
  if (!noCreate && got->records == 0) refreshTemplate(s, key, got->fields);
  return std::move(got->fields);
}

bool templateMayBeWritten(Session& s, std::string_view key, const std::vector<FieldDef>& fields) {
  bool memo = false;
  // Only type 'M' counts as memo. Without one, writing is always allowed.
  for (const FieldDef& f : fields) memo = memo || f.type == 'M';
  if (!memo) return true;
  const std::string stem = QUITAR_EXT(key);
  std::error_code ec;
  // A directory error ends the scan and allows the write.
  for (std::filesystem::directory_iterator it(s.programDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string ext = upperAscii(it->path().extension().string());
    // The key's own file and memo or index files are skipped. Any other file sharing the stem,
    // ignoring case, blocks the write: with key "CLIENTES.DBF", a file "clientes.bak" gives false.
    if (equalsIgnoreCase(name, key) || ext == ".FPT" || ext == ".DBT" || ext == ".CDX") continue;
    if (equalsIgnoreCase(QUITAR_EXT(name), stem)) return false;
  }
  return true;
}

bool IGUALEST(const std::vector<FieldDef>& existing, const std::vector<FieldDef>& defined) {
  if (existing.size() != defined.size()) return false;
  for (std::size_t i = 0; i < existing.size(); ++i) {
    const FieldDef& e = existing[i];
    const FieldDef& d = defined[i];
    // The match is a prefix ignoring case: existing "CODIGOCLI" matches defined "CODIGO", but
    // existing "COD" does not.
    if (!startsWithIgnoreCase(e.name, d.name)) return false;
    // Types are compared ignoring case.
    if (upperAscii(std::string(1, e.type)) != upperAscii(std::string(1, d.type))) return false;
    if (e.width != d.width || e.decimals != d.decimals) return false;
  }
  return true;
}

std::vector<tables::FieldDescriptor> toDescriptors(const std::vector<FieldDef>& fields) {
  std::vector<tables::FieldDescriptor> out;
  for (const FieldDef& f : fields) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

std::vector<FieldDef> toFieldDefs(const std::vector<tables::FieldDescriptor>& fields) {
  std::vector<FieldDef> out;
  for (const auto& f : fields) out.push_back({f.name, f.type, f.width, f.decimals});
  return out;
}

expr::Value structureValue(const std::vector<FieldDef>& fields) {
  expr::Array rows;
  for (const FieldDef& f : fields)
    rows.push_back(expr::Value::array({expr::Value(f.name), expr::Value(std::string(1, f.type)),
                                       expr::Value(f.width), expr::Value(f.decimals)}));
  return expr::Value::array(std::move(rows));
}

Result<std::vector<FieldDef>> structureFromValue(const expr::Value& v) {
  if (!v.isArray()) return Status::invalid("la estructura debe ser una lista de descriptores");
  std::vector<FieldDef> out;
  for (const expr::Value& d : *v.array()) {
    // Elements beyond the fourth are ignored.
    if (!d.isArray() || d.array()->size() < 4) return Status::invalid("descriptor de campo mal formado");
    const expr::Array& a = *d.array();
    if (!a[0].isText() || !a[1].isText() || a[1].text().empty() || !a[2].isNumber() || !a[3].isNumber())
      return Status::invalid("descriptor de campo mal formado");
    // The name is trimmed and upper-cased, and only the type's first character is kept,
    // upper-cased. Width and decimals are taken through toInt without the range checks of the
    // structure-text reading.
    out.push_back({upperAscii(trimBoth(a[0].text())), upperAscii(a[1].text())[0],
                   static_cast<int>(a[2].number().toInt()), static_cast<int>(a[3].number().toInt())});
  }
  return out;
}

}  // namespace orv::datastore
