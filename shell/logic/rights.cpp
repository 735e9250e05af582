// Per-entry permissions read from the user's right strings.
#include "shell/logic/rights.h"

#include "expr/runtime.h"
#include "expr/utf8.h"

namespace orv::shell {

// Even with no fields the result is restricted, yet every at() then gives ' ', so every entry is
// allowed.
UserRights UserRights::fromRow(std::vector<std::pair<std::string, std::string>> fields) {
  UserRights r;
  r.unrestricted_ = false;
  r.fields_ = std::move(fields);
  return r;
}

char UserRights::at(std::string_view right, int position) const {
  // ' ' reads as permission 1 in permission(), so an unrestricted user or a position below 1 is
  // allowed.
  if (unrestricted_ || position < 1) return ' ';
  const std::string name = expr::utf8::toUpper(right);
  // Names match regardless of case, and the first matching field decides.
  for (const auto& [field, value] : fields_) {
    if (expr::utf8::toUpper(field) != name) continue;
    auto p = static_cast<std::size_t>(position - 1);
    // With value "10" position 2 gives '0' (permission 0) and position 3 gives ' ' (permission 1).
    return p < value.size() ? value[p] : ' ';
  }
  return ' ';
}

int UserRights::permission(std::string_view right, int position) const {
  char c = at(right, position);
  if (c == ' ') return 1;
  return (c >= '0' && c <= '9') ? c - '0' : 0;
}

// A missing V06 gives ' ' here, which allows.
bool UserRights::allowsMaintenance() const { return at("V06", 1) != '0'; }

expr::Value UserRights::toValue() const {
  if (unrestricted_) return expr::Value("1");
  expr::Array rows;
  for (const auto& [field, value] : fields_)
    rows.push_back(expr::Value::array({expr::Value(field), expr::Value(value)}));
  return expr::Value::array(std::move(rows));
}

UserRights UserRights::fromValue(const expr::Value& v) {
  // Anything that is not an array, such as "1", means everything allowed.
  if (!v.isArray()) return allowAll();
  std::vector<std::pair<std::string, std::string>> fields;
  for (const auto& row : *v.array()) {
    // Rows that are not arrays of at least two elements, or whose first two elements are not both
    // text, are dropped.
    if (!row.isArray() || row.array()->size() < 2) continue;
    const auto& pair = *row.array();
    if (pair[0].isText() && pair[1].isText()) fields.emplace_back(pair[0].text(), pair[1].text());
  }
  return fromRow(std::move(fields));
}

UserRights currentRights(const expr::Runtime& rt) {
  // vars() is reached through a const_cast; a missing G_PRIOR allows everything.
  const expr::Value* v = const_cast<expr::Runtime&>(rt).vars().find("G_PRIOR");
  return v ? UserRights::fromValue(*v) : UserRights::allowAll();
}

void setCurrentRights(expr::Runtime& rt, const UserRights& rights) { rt.vars().set("G_PRIOR", rights.toValue()); }

}  // namespace orv::shell
