// The value kinds of the run-time language: nil, character, numeric, date,
// logical, array, code block and memo text, with the xBase comparison and
// arithmetic rules the rest of the system relies on.
//
// Numbers are exact decimals (a 128-bit mantissa and a scale of 0 to 18
// decimals) so that sums of money never drift; a result that cannot be held
// exactly (a division that does not terminate within 18 decimals, an
// overflow, a power with a fractional exponent) falls back to a binary
// double. ROUND and the storing of a number into a numeric field round half
// away from zero at the decimal position, exactly.
//
// Dates are Julian day numbers; day 0 is the empty date.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv::expr {

class Number {
 public:
  Number() = default;  // exact 0, scale 0
  static Number fromInt(std::int64_t v);
  static Number fromDouble(double v);
  // A binary value kept as such (SQRT and the like), displayed with `decimals` decimals.
  static Number approx(double v, int decimals);
  // Decimal text with optional sign, digits, point and decimals ("-12.50").
  // Leading and trailing blanks are ignored. Empty or malformed text gives nullopt.
  static std::optional<Number> parse(std::string_view text);
  // Exact mantissa/scale constructor: value = mantissa / 10^scale.
  static Number fromScaled(std::int64_t mantissa, int scale);

  bool isExact() const { return exact_; }
  int scale() const { return scale_; }  // decimals carried (display decimals)
  double toDouble() const;
  std::int64_t toInt() const;  // truncated toward zero, saturated
  bool isZero() const;
  int sign() const;  // -1, 0, 1

  // Half away from zero at `decimals` (negative decimals round to tens, hundreds...).
  Number round(int decimals) const;
  Number trunc() const;  // INT()
  Number abs() const;
  Number negate() const;

  // Fixed notation with exactly `decimals` decimals (rounded half away from zero),
  // no padding, "-" for negatives, no thousands separators.
  std::string format(int decimals) const;
  // Fixed notation with the number's own scale.
  std::string toString() const { return format(scale_); }

  friend Number operator+(const Number& a, const Number& b);
  friend Number operator-(const Number& a, const Number& b);
  friend Number operator*(const Number& a, const Number& b);
  // Division by zero is an error of the caller (the evaluator raises it; DIV_ZERO avoids it).
  friend Number operator/(const Number& a, const Number& b);
  friend Number operator%(const Number& a, const Number& b);
  Number pow(const Number& exponent) const;

  int compare(const Number& other) const;  // -1, 0, 1
  friend bool operator==(const Number& a, const Number& b) { return a.compare(b) == 0; }
  friend bool operator<(const Number& a, const Number& b) { return a.compare(b) < 0; }

  // The same value carried with `decimals` display decimals (rounded half
  // away from zero when decimals are dropped).
  Number withScale(int decimals) const;

 private:
  static Number exact(__int128 mantissa, int scale);
  // A binary result; raises "Desbordamiento numérico" when it is not finite.
  static Number inexact(double v, int scale);
  // An exact copy of a binary value through its shortest decimal form; nullopt when too long.
  static std::optional<Number> exactFromDouble(double v);

  __int128 mant_ = 0;   // valid when exact_
  double dbl_ = 0.0;    // valid when !exact_
  std::int8_t scale_ = 0;
  bool exact_ = true;
};

class Date {
 public:
  Date() = default;  // the empty date
  explicit Date(std::int32_t julianDay) : jd_(julianDay) {}
  // nullopt for an impossible calendar date.
  static std::optional<Date> fromYmd(int year, int month, int day);
  static Date today();
  // "YYYYMMDD"; blanks or an invalid text give the empty date.
  static Date fromDtos(std::string_view yyyymmdd);

  bool isEmpty() const { return jd_ == 0; }
  std::int32_t julian() const { return jd_; }
  int year() const;   // 0 for the empty date
  int month() const;  // 0 for the empty date
  int day() const;    // 0 for the empty date
  int dow() const;    // 1 Sunday ... 7 Saturday, 0 for the empty date
  std::string dtos() const;  // "YYYYMMDD", eight blanks when empty
  std::string dtoc() const;  // "dd-mm-yyyy", "  -  -    " when empty
  // Parses "dd-mm-yyyy" (also "/" or "." as separators, two-digit years 19xx/20xx).
  static Date ctod(std::string_view text);

  Date plusDays(std::int64_t days) const;
  friend bool operator==(Date a, Date b) { return a.jd_ == b.jd_; }
  friend auto operator<=>(Date a, Date b) { return a.jd_ <=> b.jd_; }

 private:
  std::int32_t jd_ = 0;
};

enum class Type : std::uint8_t { Nil, Character, Numeric, Date, Logical, Array, Block, Memo };

// The one-letter type of VALTYPE(): "U", "C", "N", "D", "L", "A", "B", "M".
char typeLetter(Type t);
// The Spanish name of a type for messages ("carácter", "numérico", ...).
const char* typeNameOf(Type t);

class Value;
using Array = std::vector<Value>;
using ArrayRef = std::shared_ptr<Array>;  // arrays are shared by reference, as in xBase
class CodeBlock;                          // defined by the evaluator
using BlockRef = std::shared_ptr<const CodeBlock>;

class Value {
 public:
  Value() = default;  // nil
  Value(bool b) : type_(Type::Logical), v_(b) {}
  Value(Number n) : type_(Type::Numeric), v_(n) {}
  Value(int n) : Value(Number::fromInt(n)) {}
  Value(std::int64_t n) : Value(Number::fromInt(n)) {}
  Value(double d) : Value(Number::fromDouble(d)) {}
  Value(Date d) : type_(Type::Date), v_(d) {}
  Value(std::string s) : type_(Type::Character), v_(std::move(s)) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(ArrayRef a) : type_(Type::Array), v_(std::move(a)) {}
  Value(BlockRef b) : type_(Type::Block), v_(std::move(b)) {}
  static Value memo(std::string text);
  // Arrays must be made here (or through the runtime): nested arrays then
  // release without deep recursion.
  static Value array(Array items);  // no default: v.array() must name the accessor

  Type type() const { return type_; }
  bool isNil() const { return type_ == Type::Nil; }
  bool isText() const { return type_ == Type::Character || type_ == Type::Memo; }
  bool isNumber() const { return type_ == Type::Numeric; }
  bool isDate() const { return type_ == Type::Date; }
  bool isLogical() const { return type_ == Type::Logical; }
  bool isArray() const { return type_ == Type::Array; }
  bool isBlock() const { return type_ == Type::Block; }

  // Accessors; REQUIRES: the matching type (checked, throws expr::Error otherwise).
  const std::string& text() const;
  std::string& text();
  const Number& number() const;
  Date date() const;
  bool logical() const;
  const ArrayRef& array() const;
  const BlockRef& block() const;

  // EMPTY(): blank text, 0, empty date, .F., nil, empty array.
  bool isEmpty() const;

 private:
  Type type_ = Type::Nil;
  std::variant<std::monostate, std::string, Number, Date, bool, ArrayRef, BlockRef> v_;
};

// xBase comparison of two values of the same kind. `exact` selects "==":
// texts then compare in full (trailing blanks count); without it ("=", "<",
// ...) a text compares only up to the length of the right operand, and an
// empty right operand equals anything. Different kinds raise expr::Error,
// except that nil equals only nil.
int compareValues(const Value& a, const Value& b, bool exact);
bool valuesEqual(const Value& a, const Value& b, bool exact);

}  // namespace orv::expr
