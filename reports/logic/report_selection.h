// The report selection (PANTAINF1, ACTLZPARAM, IMPFAC) apart from any
// dialog: the parameter list, the filter title, and the filter itself.
//
// The parameter list is {first, last, field, operator 1, value 1,
// operator 2, value 2, period start, period end, destination}; the
// destination is "P" preview, "I" printer, "D" disk (a PDF file).
//
// The filter compares the record with the values the user typed as
// values: they are never pasted into expression text, so a value holding
// quotes or operators is compared as the text it is.
//   - range: the current order's key, as text, from `first` to `last`
//     (xBase comparison: "B" as the last value takes every key that
//     begins with "B"), when both are given;
//   - condition on a field: numbers and dates compared as such (a value
//     that is not a number or a date is refused), logicals from "T"/".T."
//     (anything else is false), "$" looks for the first value inside the
//     upper-cased field, any other field compares upper-cased as text.
//     Each operator applies when its value is given; the second operator
//     is not used with "=", "==", "$" and "<>".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "expr/runtime.h"
#include "reports/logic/report_screens.h"
#include "tables/status.h"

namespace orv::tables {
class WorkArea;
}

namespace orv::reports {

// ACTLZPARAM: the parameter list of the values.
expr::Value parameterList(const SelectionValues& v);
// The values of a parameter list (AMPREIMP); missing entries stay empty.
SelectionValues selectionFromParameters(const expr::Value& params);

// CTITFILTRO: "Filtro: Desde " + field + op1 + value1 + " Hasta " + field
// + op2 + value2 (the second part only with a second value), plus
// " - Período del " + start + "  al  " + end with a period; "" when there
// is neither.
std::string filterTitle(const SelectionValues& v);

// Sets CCAMPFILT, CFILTINF1, CFILTINF2 and CTITFILTRO.
void publishFilterValues(expr::Runtime& rt, const SelectionValues& v);

class SelectionFilter {
 public:
  // Invalid with a message for the user when a typed value does not suit
  // the field, or the field is not in the table.
  static tables::Result<SelectionFilter> make(const SelectionValues& v, tables::WorkArea& area);

  // Whether the filter keeps anything out at all.
  bool active() const { return range_ || !parts_.empty(); }
  // Whether `record` (a record of the area) passes.
  bool matches(expr::Runtime& rt, expr::FieldSource& record) const;

 private:
  struct Part {
    std::string op;
    expr::Value value;
  };
  bool range_ = false;
  std::optional<expr::Expression> key_;
  std::string first_, last_;
  int field_ = -1;
  char type_ = 'C';
  std::vector<Part> parts_;
};

}  // namespace orv::reports
