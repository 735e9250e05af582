// The edit buffer of a picture field. What each position accepts comes from
// the expression language's input mask (expr::describeMask: "@K", "@!",
// "@R", "@N", 9 digit, # digit or sign, A letter, N letter or digit, X
// anything, ! upper case, L logical, Y yes/no, other characters literal);
// this class adds the buffer of a value as the field shows it while
// editing, and reads a buffer back into a value. In numbers "." is the
// decimal point ("," with "@E") and "," a separator shown only between
// digits.
//
// Without a template the kind and width decide: texts take their width,
// numbers width and decimals, dates "99-99-9999" (typed DD-MM-YYYY).
#pragma once

#include <QString>

#include <optional>

#include "expr/picture.h"
#include "expr/value.h"

namespace orv::ui::qt {

enum class FieldKind { Text, Number, Date };

class PictureMask {
 public:
  PictureMask() = default;
  // `width`: a text's length in characters, a number's total width;
  // `decimals`: a number's decimals (both used only without a template).
  PictureMask(const QString& picture, FieldKind kind, int width = 0, int decimals = 0);

  FieldKind kind() const { return kind_; }
  const expr::InputMask& inputMask() const { return input_; }
  int length() const { return static_cast<int>(input_.positions.size()); }

  bool isEditable(int pos) const;
  int firstEditable() const;          // -1 when none
  int nextEditable(int pos) const;    // first editable after pos, else length()
  int prevEditable(int pos) const;    // last editable before pos, else -1
  // "@K" fields, and every number, clear when the first key typed is not an editing key.
  bool clearsOnFirstKey() const { return input_.clearOnFirstKey || kind_ == FieldKind::Number; }
  // The character to store for `typed` at `pos`; a null QChar when refused.
  QChar accept(int pos, QChar typed) const;

  // Numbers: the decimal point's position (-1 when none) and whether a
  // position holds a digit of the integer part.
  int pointPos() const { return point_; }
  QChar pointChar() const { return QLatin1Char(input_.european ? ',' : '.'); }
  bool isIntegerSlot(int pos) const;

  // Literals in place, blanks elsewhere (a number keeps its point).
  QString blank() const;
  QString render(const expr::Value& v) const;
  // The value the buffer holds; nullopt when it is no valid value (a
  // partly typed or impossible date).
  std::optional<expr::Value> parse(const QString& buffer) const;

  // Numbers: separators shown only between digits of the integer part.
  QString tidyNumber(const QString& buffer) const;
  // Numbers: the integer part's digits (and sign) moved to the right of the
  // integer part, as when the decimal point is typed.
  QString alignInteger(const QString& buffer) const;

 private:
  QString renderText(const QString& text) const;
  QString renderNumber(const expr::Value& v) const;
  QString renderDate(const expr::Value& v) const;
  QString placeInteger(QString buffer, const QString& digits, bool negative) const;
  std::optional<expr::Value> parseNumber(const QString& buffer) const;
  std::optional<expr::Value> parseDate(const QString& buffer) const;
  bool isSeparator(int pos) const;
  QChar literal(int pos) const;
  int decimals() const { return input_.decimals; }

  FieldKind kind_ = FieldKind::Text;
  expr::InputMask input_;
  bool blankZero_ = false;
  int width_ = 0;
  int point_ = -1;
};

}  // namespace orv::ui::qt
