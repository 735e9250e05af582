// Code-to-name lookups that leave the work area as they found it.
#include "shell/logic/name_lookup.h"

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "shell/logic/lookup.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::shell {
namespace {

// Returns the variable's text, or "" when the variable is missing or holds something other than
// text.
std::string textVar(expr::Runtime& rt, const std::string& name) {
  const expr::Value* v = rt.vars().find(name);
  return v && v->isText() ? v->text() : std::string();
}

// True for an empty string or one made only of spaces; a tab counts as non-blank.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Seeks `code` in order 1 of the area and reads `field`; nullopt when not found.
std::optional<std::string> seekField(tables::WorkArea& area, const std::string& code, const char* field) {
  // The current order and record are saved first so that they are restored below whether the seek
  // found the code, missed it or was never tried.
  const int order = area.order();
  const std::uint32_t recno = area.recno();
  std::optional<std::string> out;
  // A blank code is never sought, and a failed switch to order 1 skips the seek; both end as
  // nullopt.
  if (!blank(code) && area.setOrder(1)) {
    auto found = area.seek(expr::Value(code));
    if (found.isOk() && found.value()) {
      auto v = area.get(field);
      // A field whose value is not text gives nullopt, the same as a code that was not found.
      if (v.isOk() && v.value().isText()) out = v.value().text();
    }
  }
  area.setOrder(order);
  area.goTo(recno);
  return out;
}

}  // namespace

std::string productName(datastore::Session& s, const std::string& aliasVariable,
                        const std::string& code) {
  // The alias is the text held in the variable named by aliasVariable; for BUSNOMIN, the value of
  // variable CALIINV names the work area.
  tables::WorkArea* area = s.ws.find(textVar(s.rt, aliasVariable));
  if (!area) return {};
  return seekField(*area, code, "DESCRIP").value_or("");
}

std::string BUSNOMIN(datastore::Session& s, const std::string& code) {
  return productName(s, "CALIINV", code);
}

std::string BUSNOMIN2(datastore::Session& s, const std::string& code) {
  return productName(s, "DFAINV", code);
}

std::string BUSNOMDI(datastore::Session& s, const std::string& code) {
  tables::WorkArea* area = s.ws.find(lookupAlias(s.rt, LookupGroup::Counterparty));
  // kNotRegistered covers a missing work area, a blank code and a code that is not found.
  if (!area) return kNotRegistered;
  return seekField(*area, code, "EMPRESA").value_or(kNotRegistered);
}

}  // namespace orv::shell
