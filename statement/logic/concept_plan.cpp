// The concepts of other income and other expense.
#include "statement/logic/concept_plan.h"

#include "accounts/logic/record_wait.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/table_wait.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::statement {

using expr::Number;
using expr::Value;
using tables::Status;
using tables::WorkArea;

// The tipo is trimmed, so " I " is an income; any other value, the empty one included, is an
// expense.
bool isIncome(std::string_view tipo) { return datastore::trimBoth(tipo) == "I"; }
const char* kindText(std::string_view tipo) { return isIncome(tipo) ? "Ingreso" : "Egreso"; }

namespace {

Number numberField(const WorkArea& a, const std::string& field) {
  auto v = a.get(field);
  // An absent or non-numeric field reads as a default Number.
  return (v && v->isNumber()) ? v->number() : Number();
}

std::string textField(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? datastore::trimBoth(v->text()) : std::string();
}

ConceptRow readRow(const WorkArea& a) {
  ConceptRow r;
  r.recno = a.recno();
  r.name = textField(a, "CONCEPTO");
  r.tipo = textField(a, "TIPO");
  // Months 1..kMonths go into slots 0..kMonths-1, from both the PG and FC columns.
  for (int m = 1; m <= kMonths; ++m) {
    r.statement[static_cast<std::size_t>(m - 1)] = numberField(a, monthColumn(m, Column::Statement));
    r.cashFlow[static_cast<std::size_t>(m - 1)] = numberField(a, monthColumn(m, Column::CashFlow));
  }
  return r;
}

// Writes what is pending, releases the row and syncs.
Status finishWrite(WorkArea& a, std::uint32_t recno) {
  // The row is flushed while its lock is still held; the first failing step's status is returned
  // and the later steps are skipped.
  ORV_RETURN_IF_ERROR(a.flush());
  ORV_RETURN_IF_ERROR(a.unlockRecord(recno));
  return a.commit();
}

std::string zeroingQuestion() {
  return "Esta opción borrará definitivamente los datos de Otros Ingresos y Egresos;"
         "del Cuadro de PyG y Flujo de Caja.;"
         "Se recomienda hacerlo únicamente al inicio de cada año.;;"
         "Seguro desea proceder ?";
}

bool confirmed(datastore::Session& s, const std::string& text) {
  ui::KBBELL(s.ui);
  // Answer index 1 is "&Si", so only that answer confirms; "No" or closing the question declines.
  return s.ui.ask(text, "Atención.....", {"  &No  ", "  &Si  "}, ui::Icon::Question) == 1;
}

}  // namespace

tables::Result<std::vector<ConceptRow>> readConcepts(datastore::Session& s) {
  inventory::OpenedTable t(s, "ORVBALAN", "ORVBLNCX", "Blnc");
  // A table that did not open but reports an ok status still yields an error.
  if (!t.isOpen()) return t.status().isOk() ? Status::ioError("OrvBalan no abierta") : t.status();
  if (!t.setOrder("Tipo")) return t.status();
  WorkArea& a = t.area();
  std::vector<ConceptRow> rows;
  // Each skip's status is checked at the top of the next pass; an error returns it and drops the
  // rows read so far.
  for (Status st = a.goTop(); !a.eof(); st = a.skip(1)) {
    if (!st) return st;
    rows.push_back(readRow(a));
  }
  return rows;
}

bool GRABACTABAL(datastore::Session& s, WorkArea& a, char mode, int option, const std::string& text) {
  const std::string name = datastore::trimRight(text);
  // Text that is blank or only spaces saves nothing and leaves the table untouched.
  if (datastore::trimBoth(name).empty()) return false;
  // Option 2 gives "O"; any other option gives "I".
  const Value tipo(option == 2 ? "O" : "I");
  Status st;
  std::uint32_t recno = 0;
  // 'M' needs a current row: its lock is waited for, then goTo rereads it. Any mode other than 'M'
  // appends.
  if (mode == 'M') {
    if (a.eof()) return false;
    recno = a.recno();
    if (!accounts::waitRecordLock(s, a, recno)) {
      st = Status::ioError(std::string(a.alias()) + ": no se pudo bloquear el registro");
    } else {
      st = a.goTo(recno);
    }
  } else {
    // A new row is appended and locked, and all its month columns are set to a two-decimal zero;
    // the first failure stops the remaining puts.
    st = a.appendBlank();
    if (st) {
      recno = a.recno();
      st = a.lockRecord(recno);
    }
    for (int m = 1; st && m <= kMonths; ++m)
      for (Column c : {Column::Statement, Column::CashFlow})
        if (st) st = a.put(monthColumn(m, c), Value(Number::fromScaled(0, 2)));
  }
  // CONCEPTO is stored right-padded to kConceptWidth (40).
  if (st) st = a.put("CONCEPTO", Value(datastore::padRight(name, kConceptWidth)));
  if (st) st = a.put("TIPO", tipo);
  if (st) st = finishWrite(a, recno);
  if (!st) {
    // On failure the row's lock is released only when a record number was obtained.
    if (recno) a.unlockRecord(recno);
    s.ui.message("No se pudo grabar el concepto;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  return true;
}

Status writeConceptAmount(datastore::Session& s, WorkArea& a, std::uint32_t recno, int month, Column column,
                          const Number& amount) {
  const std::string field = monthColumn(month, column);
  // An empty column name or record 0 is rejected before any lock is taken.
  if (field.empty() || recno == 0) return Status::invalid("mes o concepto inválido");
  if (!accounts::waitRecordLock(s, a, recno))
    return Status::ioError(std::string(a.alias()) + ": no se pudo bloquear el registro " + std::to_string(recno));
  Status st = a.goTo(recno);
  // The row is reread under the lock; at end of file or deleted, the write is refused as not
  // found.
  if (st && (a.eof() || a.deleted())) st = Status::notFound("el concepto ya no existe");
  if (st) st = a.put(field, Value(amount.round(2)));
  if (st) return finishWrite(a, recno);
  // On failure the lock is released here; on success finishWrite releases it.
  a.unlockRecord(recno);
  return st;
}

ConceptSums sumConcepts(const std::vector<ConceptRow>& rows, int month) {
  ConceptSums sums;
  // A month outside 1..kMonths yields default sums with zero counts.
  if (month < 1 || month > kMonths) return sums;
  const std::size_t m = static_cast<std::size_t>(month - 1);
  for (const ConceptRow& r : rows) {
    // For example two "I" concepts with PG amounts 100 and 50 in the month give incomeStatement
    // 150 and incomes 2.
    if (isIncome(r.tipo)) {
      sums.incomeStatement = sums.incomeStatement + r.statement[m];
      sums.incomeCashFlow = sums.incomeCashFlow + r.cashFlow[m];
      ++sums.incomes;
    } else {
      sums.expenseStatement = sums.expenseStatement + r.statement[m];
      sums.expenseCashFlow = sums.expenseCashFlow + r.cashFlow[m];
      ++sums.expenses;
    }
  }
  return sums;
}

Status zeroConcepts(datastore::Session& s) {
  inventory::OpenedTable t(s, "ORVBALAN", "ORVBLNCX", "Blnc");
  if (!t.isOpen()) return t.status().isOk() ? Status::ioError("OrvBalan no abierta") : t.status();
  if (!t.setOrder("Tipo")) return t.status();
  WorkArea& a = t.area();
  // The whole table is held from the scan through the posting, so the amounts read cannot change
  // before they are zeroed.
  if (!waitTableLock(s, a)) return Status::ioError(std::string(a.alias()) + ": no se pudo bloquear la tabla");
  datastore::Posting p(s, "Datos de PyG en cero");
  bool any = false;
  Status st = a.goTop();
  while (st && !a.eof()) {
    const ConceptRow r = readRow(a);
    std::vector<datastore::PostValue> changes;
    for (int m = 1; m <= kMonths; ++m) {
      const std::size_t i = static_cast<std::size_t>(m - 1);
      // Only non-zero cells are queued, so a concept that is already all zero gets no rewrite.
      if (!r.statement[i].isZero()) changes.emplace_back(monthColumn(m, Column::Statement), Value(Number::fromScaled(0, 2)));
      if (!r.cashFlow[i].isZero()) changes.emplace_back(monthColumn(m, Column::CashFlow), Value(Number::fromScaled(0, 2)));
    }
    if (!changes.empty()) {
      p.rewrite(t.alias(), r.recno, std::move(changes));
      any = true;
    }
    st = a.skip(1);
  }
  // The posting runs only when the scan succeeded and at least one cell changed.
  if (st && any) st = p.run();
  Status released = a.unlockAll();
  // A scan or posting error takes precedence over the unlock status.
  return st ? released : st;
}

bool INICIDATPG(datastore::Session& s) {
  if (!confirmed(s, zeroingQuestion())) return false;
  // The second question repeats the first with a warning in front; both must be answered "Si".
  if (!confirmed(s, "Proceda sólo si está seguro.;" + zeroingQuestion())) return false;
  Status st = zeroConcepts(s);
  if (!st) {
    s.ui.message("No se pudieron poner en cero los datos;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  return true;
}

}  // namespace orv::statement
