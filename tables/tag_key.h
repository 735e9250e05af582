// A tag's key expression and FOR condition compiled against one table's
// layout. Keys that are plain field concatenations (FIELD, DTOS(datefield),
// UPPER(charfield), STR(numfield) joined by "+") and conditions
// "!DELETED()" are evaluated straight from the record bytes; anything else
// goes through the expression language, compiled once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/runtime.h"
#include "tables/cdx.h"
#include "tables/dbf_format.h"
#include "tables/record_view.h"

namespace orv::tables {

class Workspace;

// What an expression fallback needs: the runtime, and the workspace whose
// current area becomes `view` during the evaluation.
struct EvalContext {
  expr::Runtime* runtime = nullptr;
  Workspace* workspace = nullptr;
  RecordView* view = nullptr;
};

// Value -> key bytes of a tag of this type and length.
Result<std::string> keyFromValue(const expr::Value& v, KeyType type, int length, bool cut);

class TagKey {
 public:
  // Compiles the texts against `h`. Invalid (with the expression error) on a bad expression.
  static Result<TagKey> compile(const TableHeader& h, std::string_view keyExpr, std::string_view forExpr);

  KeyType type() const { return type_; }
  // Natural key length: the fields' widths, 8 for numeric and date keys, or
  // (expression fallback) the length of the key of a blank record.
  int naturalLength() const { return length_; }
  void setLength(int n) { length_ = n; }
  bool fastKey() const { return !keyExpr_; }
  bool fastFor() const { return !forExpr_; }
  // Key and condition read only the record's bytes: they may be computed
  // on any thread (directKey, directIncludes), without a runtime.
  bool direct() const { return fastKey() && fastFor(); }
  // REQUIRES: fastKey(). Writes the key of `rec` (naturalLength() bytes)
  // at `out`; false when the record is too short for the key's fields.
  bool directKey(std::string_view rec, std::uint8_t* out) const;
  // REQUIRES: fastFor().
  bool directIncludes(std::string_view rec) const {
    return forKind_ == ForKind::Always || (forKind_ == ForKind::NotDeleted ? rec.empty() || rec[0] != kDeletedFlag
                                                                           : !rec.empty() && rec[0] == kDeletedFlag);
  }

  // For an expression key: settles type and natural length from the key of
  // the record `ctx.view` shows (a blank record). Nothing to do for fast keys.
  Status resolve(const EvalContext& ctx);

  // The key of `rec` (a whole record), padded or cut to the length.
  // REQUIRES: ctx.view shows `rec` (the expression fallback reads it there).
  Status key(std::string_view rec, const EvalContext& ctx, std::string& out) const;
  // Whether `rec` belongs in the tag (its FOR condition holds).
  Result<bool> includes(std::string_view rec, const EvalContext& ctx) const;

 private:
  struct Part {
    std::uint32_t offset = 0;
    std::uint32_t width = 0;
    bool upper = false;
  };
  enum class ForKind { Always, NotDeleted, Deleted, Expression };

  Status fallbackKey(std::string_view rec, const EvalContext& ctx, std::string& out) const;

  KeyType type_ = KeyType::Character;
  int length_ = 0;
  std::vector<Part> parts_;          // fast character key
  int numField_ = -1;                // fast numeric key: field offset/width in parts_[0]
  bool dateKey_ = false;             // fast date key from parts_[0]
  std::optional<expr::Expression> keyExpr_;
  ForKind forKind_ = ForKind::Always;
  std::optional<expr::Expression> forExpr_;
};

// Evaluates `e` with `ctx.view` as the current work area.
expr::Value evalOver(const expr::Expression& e, const EvalContext& ctx);

}  // namespace orv::tables
