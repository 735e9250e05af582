// Table creation and value conversion between field types.
#include "tables/table_ops.h"

#include "tables/dbf_file.h"
#include "tables/memo_file.h"
#include "tables/table_paths.h"

namespace orv::tables {

Status createTable(const std::string& path, const std::vector<FieldDescriptor>& fields) {
  // The table file is created first, and its header then shows whether there are memo fields. Only
  // then is an empty memo file made beside it, under the name memoPathFor derives.
  auto d = DbfFile::create(path, fields, true);
  if (!d) return d.status();
  if ((*d)->header().hasMemoFields()) {
    auto m = MemoFile::create(memoPathFor(path));
    if (!m) return m.status();
  }
  return (*d)->sync();
}

expr::Value convertForField(const expr::Value& v, const FieldDescriptor& to) {
  char t = to.type;
  bool text = v.isText();
  switch (t) {
    case 'C': case 'M':
      if (text) return v;
      if (v.isNumber()) return expr::Value(v.number().toString());
      if (v.isDate()) return expr::Value(v.date().dtos());
      if (v.isLogical()) return expr::Value(std::string(v.logical() ? "T" : "F"));
      return {};
    case 'N': case 'F':
      if (v.isNumber()) return v;
      if (text) {
        auto n = expr::Number::parse(v.text());
        // Text that does not parse still gives a value, a default Number, instead of nil, so the
        // numeric field gets a value and is not left blank.
        return n ? expr::Value(*n) : expr::Value(expr::Number());
      }
      return {};
    case 'D':
      if (v.isDate()) return v;
      if (text) return expr::Value(expr::Date::fromDtos(v.text()));
      return {};
    case 'L':
      if (v.isLogical()) return v;
      // Only the first character decides: "yes" and "True" give true, while "no", "x" and empty
      // text give false.
      if (text) return expr::Value(!v.text().empty() && (v.text()[0] == 'T' || v.text()[0] == 't' ||
                                                         v.text()[0] == 'Y' || v.text()[0] == 'y'));
      return {};
    default:
      return {};
  }
}

}  // namespace orv::tables
