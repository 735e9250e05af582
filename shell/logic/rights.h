// The rights of the logged-in user (G_PRIOR): the user's row of the users
// table as (field name, value) pairs in field order, or "everything allowed"
// when the installation has no users. Character n of a right string `Vxx`
// decides entry n of that group.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "expr/value.h"

namespace orv::expr {
class Runtime;
}

namespace orv::shell {

inline constexpr int kRightStrings = 20;     // V01 .. V20
inline constexpr int kRightStringWidth = 25;
inline constexpr const char* kAllRights = "1111111111111111111111111";

class UserRights {
 public:
  // Everything allowed (no users table rows): G_PRIOR = "1".
  UserRights() = default;
  static UserRights allowAll() { return {}; }
  static UserRights fromRow(std::vector<std::pair<std::string, std::string>> fields);

  bool unrestricted() const { return unrestricted_; }
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

  // Character `position` (1-based) of right string `right` ("V02"); ' ' when
  // the string is shorter or missing.
  char at(std::string_view right, int position) const;
  // The permission of a menu entry: 1 for a blank character, else the
  // character's numeric value (0 for "0" and for anything that is not a digit).
  int permission(std::string_view right, int position) const;
  bool allows(std::string_view right, int position) const { return permission(right, position) != 0; }
  // The maintenance button's rule on the first character of V06: blank or
  // "1" allow, "0" denies, anything else allows.
  bool allowsMaintenance() const;

  // The runtime form: "1", or an array of {name, value} arrays.
  expr::Value toValue() const;
  static UserRights fromValue(const expr::Value& v);

 private:
  bool unrestricted_ = true;
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Reads and writes G_PRIOR in the runtime.
UserRights currentRights(const expr::Runtime& rt);
void setCurrentRights(expr::Runtime& rt, const UserRights& rights);

}  // namespace orv::shell
