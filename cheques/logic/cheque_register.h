// The cheque register (LSTCHEQUES) apart from any widget: the screen's
// tables and the workstation's cheque file in its register layout (one row
// per counterparty with cheques outstanding, in code order), the side
// panel's data, the order box (COMBO3INDEX), the search (BUSCA3A), the
// recount after a series (CAMBIASCOP) and the cheque status of the current
// counterparty (ESTADCHEQ's rows).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cheques/logic/cheque_status.h"
#include "cheques/logic/cheque_tables.h"

namespace orv::cheques {

class ChequeRegister {
 public:
  // nullptr when the tables could not be opened (told to the user).
  static std::unique_ptr<ChequeRegister> open(datastore::Session& s, const ChequeKind& kind);
  ~ChequeRegister();
  ChequeRegister(const ChequeRegister&) = delete;
  ChequeRegister& operator=(const ChequeRegister&) = delete;

  const ChequeKind& kind() const { return tables_->kind(); }
  datastore::Session& session() { return tables_->session(); }
  ChequeTables& tables() { return *tables_; }
  tables::WorkArea& summary() { return tables_->file().area(); }

  // The current summary row: its code ("" past the end) and outstanding total.
  std::string currentCode();
  expr::Number currentTotal();
  PartyData currentParty();
  // The field buffers from the current row's counterparty.
  void loadBuffers();

  // CAMBIASCOP after a series of `total` registered for `code`: the row of
  // the code gains the total (or is added), and the list stands on it.
  void seriesRegistered(const std::string& code, const expr::Number& total);

  // BUSCA3A: the search of the register over the counterparties (fields
  // CODIGO, EMPRESA, REPRESENT, NIT; labels "Código", "Nombre",
  // "Representante", "NIT/CC"), always from the first counterparty; the
  // list moves to the row of the code found, if it has one. True when the
  // list moved.
  bool search(std::string_view label, std::string_view text);
  static const std::vector<std::string>& searchFields();
  static const std::vector<std::string>& searchLabels();

  // The status of the current row's counterparty (SUMCHEQ) and its title.
  ChequeStatus status();
  std::string statusTitle();

 private:
  explicit ChequeRegister(std::unique_ptr<ChequeTables> t) : tables_(std::move(t)) {}
  std::unique_ptr<ChequeTables> tables_;
};

// BUSCA3A over any two areas: the counterparties (searched from their first
// row; back on their row when nothing matches) and the summary (moved to
// the row of the code found, when it has one).
bool BUSCA3A(tables::WorkArea& clients, tables::WorkArea& summary, std::string_view label, std::string_view text);

// COMBO3INDEX: the register's order box offers "Código" alone; it selects
// the summary's "CODIGO" order (position 1). Returns 1, or 0 for another label.
int COMBO3INDEX(tables::WorkArea& summary, std::string_view label);
// The labels of the order box.
std::vector<std::string> registerOrderLabels();

}  // namespace orv::cheques
