// AREG, CHKDUP, DUPLICA.
#include "datastore/logic/record_writer.h"

#include "datastore/logic/record_locks.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/field_codec.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::datastore {

using tables::Status;
using tables::WorkArea;

namespace {

// Memo values count as character values, so no value ever targets a memo field; types with no
// letter (such as nil or arrays) get 0 and therefore no field.
char typeOf(const expr::Value& v) {
  switch (v.type()) {
    case expr::Type::Character:
    case expr::Type::Memo: return 'C';
    case expr::Type::Numeric: return 'N';
    case expr::Type::Date: return 'D';
    case expr::Type::Logical: return 'L';
    default: return 0;
  }
}

// A memo value is turned into a plain text value so it can be encoded into and put in a character
// field.
expr::Value plain(const expr::Value& v) { return v.type() == expr::Type::Memo ? expr::Value(v.text()) : v; }

// Every value encoded into a scratch record first: a value that does not
// fit is reported before anything is written.
Status checkValues(WorkArea& a, const std::vector<std::string>& targets, const std::vector<expr::Value>& values) {
  // The scratch record is never written; the targets come from the area's own structure, so
  // fieldPos finds each one, and an empty target is skipped like in the writing loop.
  std::string scratch = tables::blankRecord(a.header());
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (targets[i].empty()) continue;
    const tables::FieldLayout& f = a.header().fields[static_cast<std::size_t>(a.fieldPos(targets[i]))];
    ORV_RETURN_IF_ERROR(tables::encodeField(f, plain(values[i]), scratch));
  }
  return Status::ok();
}

// A missing or non-numeric LREG gives -1, which DUPLICA reads as "no record being edited".
long lreg(Session& s) {
  const expr::Value* v = s.rt.vars().find("LREG");
  return (v && v->isNumber()) ? static_cast<long>(v->number().toInt()) : -1;
}

}  // namespace

std::vector<std::string> typeOrderTargets(const std::vector<std::pair<std::string, char>>& fields,
                                          const std::vector<expr::Value>& values) {
  // Each field is taken at most once, the first unused field of the value's type in structure
  // order; with fields NOMBRE C, FECHA D, CIUDAD C and values "Ana", a date, "Lima", 5: NOMBRE,
  // FECHA, CIUDAD, and "" for 5 since no N field is left.
  std::vector<bool> used(fields.size(), false);
  std::vector<std::string> out;
  for (const expr::Value& v : values) {
    std::string target;
    char t = typeOf(v);
    for (std::size_t i = 0; t && i < fields.size(); ++i) {
      if (!used[i] && fields[i].second == t) {
        used[i] = true;
        target = fields[i].first;
        break;
      }
    }
    out.push_back(target);
  }
  return out;
}

std::vector<expr::Value> aregList(Session& s, const expr::Value& arg) {
  if (arg.isArray()) return *arg.array();
  std::vector<expr::Value> out;
  if (!arg.isText()) return out;
  const std::string name = trimBoth(arg.text());
  if (name.size() > 1) {
    WorkArea* from = s.ws.find(name);
    if (!from) return out;
    for (int i = 0; i < from->fieldCount(); ++i) {
      auto v = from->get(i);
      if (v) out.push_back(*v);
    }
    return out;
  }
  WorkArea* a = s.ws.current();
  // With prefix "M" and a field CODIGO, the named value MCODIGO is used; fields with no such value
  // are left out, which shifts the type order of the values after them.
  if (!a || name.empty()) return out;
  for (const auto& d : a->structure())
    if (const expr::Value* v = s.rt.vars().find(name + d.name)) out.push_back(*v);
  return out;
}

bool AREG(Session& s, const std::vector<expr::Value>& values, bool keepRecord) {
  WorkArea* a = s.ws.current();
  if (!a) return false;
  std::vector<std::pair<std::string, char>> fields;
  for (const auto& d : a->structure()) fields.emplace_back(d.name, d.type);
  const std::vector<std::string> targets = typeOrderTargets(fields, values);
  // The values are checked before the blank record is appended, so a value that does not fit adds
  // no empty record.
  Status st = checkValues(*a, targets, values);
  if (st && !keepRecord) {
    st = a->appendBlank();
    if (st) s.faults.point("write:append");
  }
  if (!st) {
    s.ui.message("No se pudo grabar en " + std::string(a->alias()) + ";" + st.toString(), "Error.....",
                 ui::Icon::Stop);
    return false;
  }
  // The silent lock, the puts and DESPROTEGER's write and release happen only after the check and
  // the append succeeded.
  PROTEGER(s, 0);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!targets[i].empty()) a->put(targets[i], plain(values[i]));
  DESPROTEGER(s);
  return true;
}

bool DUPLICA(Session& s) {
  WorkArea* a = s.ws.current();
  if (!a || !a->found()) return false;
  long edited = lreg(s);
  // With LREG 12, a seek that lands on record 12 is the record being edited and not a duplicate,
  // while one that lands on record 7 is; with LREG -1 any found record is a duplicate.
  return edited == -1 || static_cast<long>(a->recno()) != edited;
}

bool CHKDUP(Session& s, const expr::Value& key, const std::string& label) {
  WorkArea* a = s.ws.current();
  if (!a) return true;
  // The start position is restored after the seek whether it hit or missed, before the message is
  // shown.
  const std::uint32_t start = a->recno();
  auto hit = a->seek(key);
  bool duplicate = hit && DUPLICA(s);
  a->goTo(start);
  if (duplicate) ui::PARE(s.ui, label + " ya existe");
  return !duplicate;
}

}  // namespace orv::datastore
