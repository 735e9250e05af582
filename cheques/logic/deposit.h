// Depositing post-dated cheques: the candidates of a date range, the
// selection the user builds from them (ACTUDEPOS adds the marked ones,
// DELCHEDEP removes one), and the deposit posting (GENERADEP).
//
// A cheque is a counterparty's "CH" document: it is selected, found and
// deposited by counterparty and number together. The deposit is one
// posting of the journal: per cheque a movement "CH" of minus its balance
// ("Consignación del día", COMPROBA and NUM_CHE "DEPOSITO") dated on the
// deposit date, the running balances from the first deposited cheque of
// each counterparty onward and each accumulator row. Each counterparty's
// accumulator row is locked (in code order) before its cheques' balances
// are read again, and only what is still outstanding is deposited: a cheque
// deposited or paid meanwhile from another workstation is left out, so two
// workstations depositing the same cheque deposit it once.
#pragma once

#include <string>
#include <vector>

#include "cheques/logic/cheque_kind.h"
#include "expr/value.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::cheques {

// A row of the selection: {cheque number, bank, balance, counterparty code}.
struct DepositCheque {
  std::string number;
  std::string bank;
  expr::Number balance;
  std::string code;
};

// A row of the candidates: the cheques of the chosen range.
struct DepositCandidate {
  bool marked = false;
  expr::Date vence;
  std::string number;
  std::string bank;
  std::string reference;  // NUM_CHE ("CH001/003")
  expr::Number balance;
  std::string code;
};

class DepositSelection {
 public:
  const std::vector<DepositCheque>& rows() const { return rows_; }
  bool empty() const { return rows_.empty(); }
  expr::Number total() const;
  bool contains(const std::string& code, const std::string& number) const;
  // ACTUDEPOS: every marked candidate not yet selected is added (with its
  // balance); all marks are cleared. Returns how many were added.
  int accept(std::vector<DepositCandidate>& candidates);
  // DELCHEDEP: removes row `index`; false when there is no such row.
  bool remove(int index);
  void clear() { rows_.clear(); }

 private:
  std::vector<DepositCheque> rows_;
};

struct DepositOutcome {
  bool posted = false;
  std::vector<DepositCheque> deposited;   // with the balance actually deposited
  std::vector<DepositCheque> settled;     // nothing left to deposit: left out
  expr::Number total;                     // deposited
};

inline constexpr const char* kDepositDetail = "Consignación del día";
inline constexpr const char* kDepositVoucher = "DEPOSITO";

// The balance of a cheque: the sum of MONTO of the counterparty's "CH"
// movements of that number. REQUIRES: `movements` in order "CodiNum".
expr::Number chequeBalance(tables::WorkArea& movements, const std::string& code, const std::string& number);

// GENERADEP: posts the deposit of the selection on `date`. An empty date is
// refused ("Datos incompletos."); when nothing selected is still
// outstanding nothing is posted and the user is told; cheques left out are
// told after the posting. Sets LSIDEPOSITO when something was deposited.
DepositOutcome GENERADEP(datastore::Session& s, const ChequeKind& kind, expr::Date date,
                         std::vector<DepositCheque> selection);

}  // namespace orv::cheques
