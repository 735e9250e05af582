// PESQUISA2 and EDITPESQUI.
#include "production/logic/code_lookup.h"

#include <optional>
#include <vector>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/number_text.h"
#include "tables/work_area.h"

namespace orv::production {

using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

constexpr const char* kNoTarget =
    "El 7o. parámentro de la función Pesquisa, la Variable que;recibirá la respuesta, no está definido";

std::string norm(std::string_view s) { return datastore::upperAscii(datastore::trimBoth(s)); }

// Puts the area back on the record it stood on.
class PositionKeeper {
 public:
  explicit PositionKeeper(WorkArea& a) : a_(a), recno_(a.eof() ? 0 : a.recno()) {}
  ~PositionKeeper() {
    if (recno_) {
      a_.goTo(recno_);
    } else {
      a_.goBottom();
      a_.skip(1);
    }
  }
  PositionKeeper(const PositionKeeper&) = delete;
  PositionKeeper& operator=(const PositionKeeper&) = delete;

 private:
  WorkArea& a_;
  std::uint32_t recno_;
};

class Lookup {
 public:
  Lookup(datastore::Session& s, const LookupRequest& r) : s_(s), r_(r) {}

  // Nullopt when the request cannot run (told).
  std::optional<WorkArea*> area() {
    if (datastore::trimBoth(r_.target).empty() || !s_.rt.vars().exists(datastore::trimBoth(r_.target))) {
      s_.ui.message(kNoTarget, "Atención", ui::Icon::Warning);
      return std::nullopt;
    }
    WorkArea* a = s_.ws.find(datastore::trimBoth(r_.alias));
    if (!a) {
      s_.ui.message("No hay una tabla abierta con el alias " + r_.alias, "Atención", ui::Icon::Warning);
      return std::nullopt;
    }
    if (a->fieldPos(norm(r_.field)) < 0) {
      s_.ui.message("La tabla " + r_.alias + " no tiene el campo " + r_.field, "Atención", ui::Icon::Warning);
      return std::nullopt;
    }
    if (!datastore::trimBoth(r_.filter).empty()) filter_ = expr::Expression::compile(r_.filter);
    return a;
  }

  bool passes(WorkArea& a) {
    if (a.deleted()) return false;
    if (!filter_) return true;
    Value v = filter_->eval(s_.rt, a);
    return v.isLogical() && v.logical();
  }

  std::string code(WorkArea& a) {
    auto v = a.get(norm(r_.field));
    return v ? expr::displayText(*v) : std::string();
  }

  // The record holding the code and passing the filter; 0 when none.
  std::uint32_t find(WorkArea& a) {
    const std::string wanted = norm(r_.value);
    if (wanted.empty()) return 0;
    auto info = a.order() > 0 ? a.orderInfo(a.order()) : tables::Result<tables::OrderInfo>(Status::notFound(""));
    if (info && norm(info->tag.keyExpr) == norm(r_.field)) {
      const int i = a.fieldPos(norm(r_.field));
      const int width = a.header().fields[static_cast<std::size_t>(i)].desc.width;
      auto hit = a.seek(Value(datastore::padRight(datastore::trimBoth(r_.value), static_cast<std::size_t>(width))));
      for (; hit && *hit && !a.eof() && norm(code(a)) == wanted; a.skip(1))
        if (passes(a)) return a.recno();
      return 0;
    }
    for (Status st = a.goTop(); st && !a.eof(); st = a.skip(1))
      if (norm(code(a)) == wanted && passes(a)) return a.recno();
    return 0;
  }

  // The pick list; the chosen record, 0 when none.
  std::uint32_t pick(WorkArea& a, std::uint32_t current) {
    std::vector<std::string> headers = {datastore::trimBoth(r_.field)};
    std::vector<std::string> fields = {norm(r_.field)};
    for (const std::string& f : {r_.descriptionField, r_.extraField})
      if (!datastore::trimBoth(f).empty() && a.fieldPos(norm(f)) >= 0) {
        headers.push_back(datastore::trimBoth(f));
        fields.push_back(norm(f));
      }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::uint32_t> records;
    int initial = 0;
    for (Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) {
      if (!passes(a)) continue;
      std::vector<std::string> row;
      for (const std::string& f : fields) {
        auto v = a.get(f);
        row.push_back(v ? datastore::trimRight(expr::displayText(*v)) : std::string());
      }
      if (a.recno() == current) initial = static_cast<int>(rows.size());
      rows.push_back(std::move(row));
      records.push_back(a.recno());
    }
    const std::string title = datastore::trimBoth(r_.title).empty() ? kLookupTitle : r_.title;
    const int chosen = s_.ui.choose(title, headers, rows, initial);
    return chosen >= 0 && static_cast<std::size_t>(chosen) < records.size() ? records[static_cast<std::size_t>(chosen)]
                                                                            : 0;
  }

  bool answer(WorkArea& a, std::uint32_t recno) {
    if (!recno || !a.goTo(recno)) return false;
    auto v = a.get(norm(r_.field));
    if (!v) return false;
    s_.rt.vars().set(datastore::trimBoth(r_.target), *v);
    return true;
  }

 private:
  datastore::Session& s_;
  const LookupRequest& r_;
  std::optional<expr::Expression> filter_;
};

bool run(datastore::Session& s, const LookupRequest& r, bool alwaysPick) {
  datastore::AreaKeeper keepArea(s.ws);
  Lookup lookup(s, r);
  auto area = lookup.area();
  if (!area) return false;
  WorkArea& a = **area;
  PositionKeeper keep(a);
  const std::uint32_t found = lookup.find(a);
  if (found && !alwaysPick) return lookup.answer(a, found);
  return lookup.answer(a, lookup.pick(a, found));
}

}  // namespace

bool PESQUISA2(datastore::Session& s, const LookupRequest& request) { return run(s, request, false); }

bool EDITPESQUI(datastore::Session& s, const LookupRequest& request) { return run(s, request, true); }

}  // namespace orv::production
