// The counterparty register (OrvClnt) behind the register screen and the
// form's first page: opening its tables (LSTTERCEROS), the field buffers of
// the current row, the duplicate-code check, saving (GRABACLI) and the
// guarded deletion (BORRAFICHA).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "accounts/logic/account_kind.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

inline constexpr const char* kCodeExists = "Código ya existe";
inline constexpr const char* kCodeEmpty = "Debe digitar el código del tercero.";
inline constexpr const char* kHasMovements = "No se puede borrar la ficha seleccionada por contener transacciones.";
inline constexpr const char* kCodeHasMovements =
    "No se puede cambiar el código de la ficha seleccionada por contener transacciones.";
inline constexpr const char* kDeleteQuestion = "Seguro desea borrar ficha de la Base de Datos ?";

// Whether `code` belongs to a row of kind `dpto` other than record `lreg`
// (-1: any row), looked up by DPTO+CODIGO whatever order the area shows.
// The area's order and record are left as they were.
bool codeIsTaken(tables::WorkArea& clients, std::string_view dpto, std::string_view code, long lreg);

// GRABACLI(mode): writes the field buffers ("M" + field) into a new row
// (mode 'N') or into record LREG (mode 'M') of `clients`, and makes sure
// the code has its accumulator row (appended with zero totals when there is
// none), as one posting. The code is checked again while the register is
// locked, so two workstations cannot create the same code ("Código ya
// existe"). On success `clients` stands on the row saved.
bool GRABACLI(datastore::Session& s, char mode, tables::WorkArea& clients, tables::WorkArea& accumulators);

// BORRAFICHA: the guarded deletion of the current row of `master`.
struct DeletionGuard {
  tables::WorkArea* master = nullptr;        // on the row to delete
  tables::WorkArea* transactions = nullptr;  // nullptr: no guard
  std::string transactionsOrder;             // a tag whose key begins with the code ("CodiNum", "ProdFecTra")
  tables::WorkArea* accumulators = nullptr;  // nullptr: no accumulator row (order on the code)
  std::string code;                          // as stored (padded to its field)
};
// Refuses ("No se puede borrar ...") when the transactions hold the code;
// asks "Seguro desea borrar ficha de la Base de Datos ?"; deletes the row
// and its accumulator row as one posting, then steps one row back. True
// when deleted.
bool BORRAFICHA(datastore::Session& s, const DeletionGuard& guard);

// The register screen's tables and named values for one kind.
class CounterpartyRegister {
 public:
  // Opens the movements (order "CodiNum"), the accumulators and OrvClnt
  // filtered on the kind, shared under fresh aliases; declares CFUNCION,
  // CALICLIE / CALIPROV, CALIMOVI and CALIACUM in a scope of its own; stands
  // on the first row with the field buffers loaded. nullptr when a table
  // could not be opened (told to the user).
  static std::unique_ptr<CounterpartyRegister> open(datastore::Session& s, const AccountKind& kind);
  // Commits, closes the three tables, releases the field buffers and the scope.
  ~CounterpartyRegister();
  CounterpartyRegister(const CounterpartyRegister&) = delete;
  CounterpartyRegister& operator=(const CounterpartyRegister&) = delete;

  const AccountKind& kind() const { return kind_; }
  datastore::Session& session() { return s_; }
  tables::WorkArea& counterparties() { return *clients_; }
  tables::WorkArea& movements() { return *movi_; }
  tables::WorkArea& accumulators() { return *acum_; }

  // The field buffers from the current row (blank past the end).
  void loadBuffers();
  // The current row's code ("" past the end) and its accumulator SALDO
  // (0 when it has none).
  std::string currentCode();
  expr::Number balance();

  // The form's buffers: mode 'N' blank, MPRECIO "A" (suppliers ""), LREG
  // -1; mode 'M' from the current row, LREG its record number; MDPTO the kind.
  void prepareForm(char mode);
  // The form's title for the mode.
  std::string formTitle(char mode) const;
  // The code check of the form's code field: not empty, not another row's,
  // and while modifying, not another code than the row's when its account
  // holds movements (they would be left under the old code, out of every
  // statement and balance).
  bool validateCode(const std::string& code);
  // Whether the account of `code` holds any movement.
  bool hasMovements(const std::string& code);
  bool save(char mode) { return GRABACLI(s_, mode, *clients_, *acum_); }
  bool remove();
  // The order box: the tag position selected, 0 when unchanged.
  int setOrder(std::string_view label);
  bool search(std::string_view label, std::string_view text);

  static const std::vector<std::string>& searchFields();
  static const std::vector<std::string>& searchLabels();

 private:
  CounterpartyRegister(datastore::Session& s, const AccountKind& kind) : s_(s), kind_(kind) {}
  tables::WorkArea* openTable(const char* var, const char* indexVar, const char* prefix);

  datastore::Session& s_;
  const AccountKind& kind_;
  tables::WorkArea* movi_ = nullptr;
  tables::WorkArea* acum_ = nullptr;
  tables::WorkArea* clients_ = nullptr;
  bool scoped_ = false;
};

}  // namespace orv::accounts
