// GENBASEPYG and the reading of the generated rows.
#include "statement/logic/regeneration.h"

#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "statement/logic/statement_months.h"
#include "statement/logic/table_wait.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::statement {

using expr::Number;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

constexpr const char* kWaitText = "Procesando información. Por favor espere";
constexpr const char* kWaitTitle = "Procesando datos";

// The record number is kept so writeRows can rewrite or remove the very record that was read.
struct StoredRow {
  std::uint32_t recno = 0;
  GeneratedRowData data;
};

// A field that is missing or not numeric reads as a default Number.
Number numberField(const WorkArea& a, const std::string& field) {
  auto v = a.get(field);
  return (v && v->isNumber()) ? v->number() : Number();
}

// A field that is missing or not text reads as empty. Text is trimmed at both ends, so names
// compare without padding.
std::string textField(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? datastore::trimBoth(v->text()) : std::string();
}

// Every visible row of the area in its order, from the top.
tables::Result<std::vector<StoredRow>> readRows(WorkArea& a) {
  // Reading starts at the top and leaves the pointer at the end. Only the statement ("PG") month
  // columns are read.
  std::vector<StoredRow> rows;
  ORV_RETURN_IF_ERROR(a.goTop());
  while (!a.eof()) {
    StoredRow r;
    r.recno = a.recno();
    r.data.name = textField(a, "CONCEPTO");
    r.data.tipo = textField(a, "TIPO");
    for (int m = 1; m <= kMonths; ++m)
      r.data.months[static_cast<std::size_t>(m - 1)] = numberField(a, monthColumn(m, Column::Statement));
    rows.push_back(std::move(r));
    ORV_RETURN_IF_ERROR(a.skip(1));
  }
  return rows;
}

// The row of generated row `i` among the stored ones: the index, -1 when none.
int findRow(const std::vector<StoredRow>& rows, int i) {
  // Both name and tipo must match exactly, and the first stored row that matches is taken.
  const GeneratedRowName& row = generatedRows()[static_cast<std::size_t>(i)];
  for (std::size_t k = 0; k < rows.size(); ++k)
    if (rows[k].data.name == row.name && rows[k].data.tipo == row.tipo) return static_cast<int>(k);
  return -1;
}

// The table holds exactly the five rows, once each.
bool holdsTheFive(const std::vector<StoredRow>& rows, std::array<int, kGeneratedRows>& where) {
  // The row count must equal the generated rows, each generated row must be found, and the j < i
  // loop rejects two generated rows that map to the same record. A table of five rows with one
  // extra "VENTAS" row and no "COBROS" fails when it looks for "COBROS".
  if (rows.size() != static_cast<std::size_t>(kGeneratedRows)) return false;
  for (int i = 0; i < kGeneratedRows; ++i) {
    where[static_cast<std::size_t>(i)] = findRow(rows, i);
    if (where[static_cast<std::size_t>(i)] < 0) return false;
    for (int j = 0; j < i; ++j)
      if (where[static_cast<std::size_t>(j)] == where[static_cast<std::size_t>(i)]) return false;
  }
  return true;
}

std::vector<datastore::PostValue> monthValues(const MonthAmounts& months, const MonthAmounts* before) {
  std::vector<datastore::PostValue> out;
  for (int m = 1; m <= kMonths; ++m) {
    const Number& v = months[static_cast<std::size_t>(m - 1)];
    // With a `before`, only the months whose stored value differs are listed. For example, rows
    // that differ only in March give a single March value. With nullptr all twelve months are
    // listed.
    if (before && (*before)[static_cast<std::size_t>(m - 1)] == v) continue;
    out.emplace_back(monthColumn(m, Column::Statement), Value(v));
  }
  return out;
}

// The rows written as one posting; REQUIRES: the table lock of `a` held.
Status writeRows(datastore::Session& s, WorkArea& a, const std::string& alias, const TransactionSums& sums,
                 RegenerationOutcome& out) {
  // The rows are read under the lock, so the choice between rewriting and replacing, and the
  // record numbers, match what the posting will change.
  auto rows = readRows(a);
  if (!rows) return rows.status();
  datastore::Posting p(s, "Cuadro de resultados");
  std::array<int, kGeneratedRows> where{};
  bool any = false;
  out.inPlace = holdsTheFive(*rows, where);
  if (out.inPlace) {
    for (int i = 0; i < kGeneratedRows; ++i) {
      const StoredRow& r = (*rows)[static_cast<std::size_t>(where[static_cast<std::size_t>(i)])];
      auto changes = monthValues(sums.rows[static_cast<std::size_t>(i)], &r.data.months);
      // Rows already holding these figures are skipped. When all five are skipped, `any` stays
      // false, no posting runs and `written` stays false.
      if (changes.empty()) continue;
      p.rewrite(alias, r.recno, std::move(changes));
      any = true;
    }
  } else {
    // Every stored row is removed, strays and duplicates included, and then the five are appended
    // with all twelve months. `any` is set even for an empty table, so this branch always posts.
    for (const StoredRow& r : *rows) p.remove(alias, r.recno);
    for (int i = 0; i < kGeneratedRows; ++i) {
      const GeneratedRowName& row = generatedRows()[static_cast<std::size_t>(i)];
      std::vector<datastore::PostValue> values{{"CONCEPTO", Value(row.name)}, {"TIPO", Value(row.tipo)}};
      for (auto& v : monthValues(sums.rows[static_cast<std::size_t>(i)], nullptr)) values.push_back(std::move(v));
      p.append(alias, std::move(values));
    }
    any = true;
  }
  if (!any) return Status::ok();
  // The posting is the one write. `written` is set only once it has succeeded.
  ORV_RETURN_IF_ERROR(p.run());
  out.written = true;
  return Status::ok();
}

}  // namespace

RegenerationOutcome regenerate(datastore::Session& s, int year, const SumProgress& progress) {
  RegenerationOutcome out;
  out.year = year;
  // The sums for 1 January to 31 December are made before the table is opened and locked, so the
  // lock covers only the writing. A failed sum ends the run with its status.
  out.sums = sumTransactions(s, firstDay(year, 1), lastDay(year, 12), progress);
  if (!out.sums.status) {
    out.status = out.sums.status;
    return out;
  }
  inventory::OpenedTable t(s, "ORVACPYG", "ORVACPGX", "PyGA");
  if (!t.isOpen()) {
    // A table that did not open but reports no error still yields an I/O error, so the outcome
    // never looks successful.
    out.status = t.status().isOk() ? Status::ioError("OrvAcPyG no abierta") : t.status();
    return out;
  }
  WorkArea& a = t.area();
  // The "Tipo" order is set before reading, so the rows are read in that order.
  if (!t.setOrder("Tipo")) {
    out.status = t.status();
    return out;
  }
  if (!waitTableLock(s, a)) {
    out.status = Status::ioError(std::string(a.alias()) + ": no se pudo bloquear la tabla");
    return out;
  }
  // The lock is released whatever the write gave back. A write error is kept over an unlock error,
  // and the unlock status is reported only when the write succeeded.
  out.status = writeRows(s, a, t.alias(), out.sums, out);
  Status released = a.unlockAll();
  if (out.status) out.status = released;
  return out;
}

bool GENBASEPYG(datastore::Session& s, int year) {
  // A year of 0 or less means today's year.
  const int y = year > 0 ? year : today(s).year();
  RegenerationOutcome out;
  // The regeneration runs inside the progress window, with its meter passed on through
  // SumProgress. The outcome is captured by reference and checked after the window closes.
  s.ui.runWithProgress(kWaitText, kWaitTitle, [&](ui::Progress& meter) {
    SumProgress progress;
    progress.meter = &meter;
    out = regenerate(s, y, progress);
  });
  // NANOPYG is set to the year even when the regeneration failed.
  s.rt.vars().set(kYearVariable, Value(static_cast<std::int64_t>(y)));
  if (!out.status) {
    s.ui.message("No se pudieron actualizar los datos de Resultados/Flujo;" + out.status.toString(), "Error.....",
                 ui::Icon::Stop);
    return false;
  }
  return true;
}

tables::Result<std::vector<GeneratedRowData>> readGeneratedRows(datastore::Session& s) {
  inventory::OpenedTable t(s, "ORVACPYG", "ORVACPGX", "PyGA");
  if (!t.isOpen()) return t.status().isOk() ? Status::ioError("OrvAcPyG no abierta") : t.status();
  if (!t.setOrder("Tipo")) return t.status();
  WorkArea& a = t.area();
  // The lock is the one regenerate holds while writing, so a read never sees half a regeneration.
  if (!waitTableLock(s, a)) return Status::ioError(std::string(a.alias()) + ": no se pudo bloquear la tabla");
  auto rows = readRows(a);
  // The lock is released right after reading, before the read status is checked, so it is freed on
  // failure too. The unlock status is ignored.
  a.unlockAll();
  if (!rows) return rows.status();
  std::vector<GeneratedRowData> out;
  std::array<bool, kGeneratedRows> seen{};
  // Only the first record of each generated row is kept, and unknown rows and later duplicates are
  // dropped. The output follows the table's order, and a concept that is missing is simply absent,
  // so fewer than five rows may come back.
  for (StoredRow& r : *rows) {
    for (int i = 0; i < kGeneratedRows; ++i) {
      const GeneratedRowName& row = generatedRows()[static_cast<std::size_t>(i)];
      if (seen[static_cast<std::size_t>(i)] || r.data.name != row.name || r.data.tipo != row.tipo) continue;
      seen[static_cast<std::size_t>(i)] = true;
      out.push_back(std::move(r.data));
      break;
    }
  }
  return out;
}

}  // namespace orv::statement
