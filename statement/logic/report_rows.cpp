// Rows in thousands for report definitions.
#include "statement/logic/report_rows.h"

#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::statement {

using expr::Number;
using tables::Status;
using tables::WorkArea;

// For example, 2,345,678 divided by 1000 is 2,345.678, which round(0) makes 2,346.
Number inThousands(const Number& amount) { return (amount / Number::fromInt(1000)).round(0); }

namespace {

// Unlike the regeneration's reading, CONCEPTO and TIPO are kept untrimmed here. A month field that
// is missing or not numeric counts as a default Number before conversion.
ThousandsRow readRow(const WorkArea& a, Column column) {
  ThousandsRow r;
  auto name = a.get("CONCEPTO");
  auto tipo = a.get("TIPO");
  r.name = name && name->isText() ? name->text() : std::string();
  r.tipo = tipo && tipo->isText() ? tipo->text() : std::string();
  for (int m = 1; m <= kMonths; ++m) {
    auto v = a.get(monthColumn(m, column));
    r.values[static_cast<std::size_t>(m - 1)] = inThousands(v && v->isNumber() ? v->number() : Number());
  }
  return r;
}

// Marker rows carry only the name: an empty TIPO and twelve default amounts.
ThousandsRow marker(const char* text) {
  ThousandsRow r;
  r.name = text;
  r.values.fill(Number());
  return r;
}

// Puts the record pointer back when it goes.
class PositionKeeper {
 public:
  // The row and the end-of-file state are saved now. On destruction, a pointer that was at the end
  // goes to the bottom and skips one to return past the last row; otherwise it goes back to the
  // saved record. Errors there are ignored.
  explicit PositionKeeper(WorkArea& a) : a_(a), recno_(a.recno()), eof_(a.eof()) {}
  ~PositionKeeper() {
    if (eof_) {
      if (a_.goBottom()) (void)a_.skip(1);
    } else {
      (void)a_.goTo(recno_);
    }
  }

 private:
  WorkArea& a_;
  std::uint32_t recno_;
  bool eof_;
};

}  // namespace

tables::Result<std::vector<ThousandsRow>> SUMMESESPF(WorkArea& a, const std::string& modeText, Column column) {
  const std::string mode = datastore::upperAscii(datastore::trimBoth(modeText));
  std::vector<ThousandsRow> out;
  // The mode is trimmed and upper-cased, so " enc " works. An unknown mode returns no rows and
  // never moves the pointer.
  if (mode != "ENC" && mode != "CRP") return out;
  PositionKeeper keep(a);
  if (mode == "ENC") {
    // "ENC" starts from the current row, not the top.
    while (!a.eof()) {
      out.push_back(readRow(a, column));
      ORV_RETURN_IF_ERROR(a.skip(1));
    }
    return out;
  }
  std::vector<ThousandsRow> incomes, expenses;
  bool any = false;
  // "CRP" reads the whole table from the top.
  ORV_RETURN_IF_ERROR(a.goTop());
  while (!a.eof()) {
    any = true;
    ThousandsRow r = readRow(a, column);
    const std::string tipo = datastore::trimBoth(r.tipo);
    // TIPO is trimmed only for this test. Rows of any other TIPO are dropped, but they still count
    // toward `any`.
    if (tipo == "I") incomes.push_back(std::move(r));
    else if (tipo == "O") expenses.push_back(std::move(r));
    ORV_RETURN_IF_ERROR(a.skip(1));
  }
  if (!incomes.empty()) out.push_back(marker("INI_INGRESOS***"));
  for (ThousandsRow& r : incomes) out.push_back(std::move(r));
  // Both FIN markers appear whenever the table has any row, even with no "I" or "O" rows. An empty
  // table gives no rows at all.
  if (any) out.push_back(marker("FIN_INGRESOS***"));
  if (!expenses.empty()) out.push_back(marker("INI_EGRESOS***"));
  for (ThousandsRow& r : expenses) out.push_back(std::move(r));
  if (any) out.push_back(marker("FIN_EGRESOS***"));
  return out;
}

}  // namespace orv::statement
