// The chronology of outstanding cheques and their deposit (LSTCHECRONO)
// apart from any widget: the screen's tables and the workstation's cheque
// file in its chronology layout (one row per outstanding cheque, by deposit
// date and bank), the date range of the list (RANGFECCHE), its count, total
// and range label (ACTUBROWINIC), the deposit range (FILTRADEP), the
// candidates of the deposit dialog (CHEQ_DEP), the deposit itself
// (GENERADEP, then the deposited cheques leave the list) and the print
// action "24001".
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cheques/logic/cheque_tables.h"
#include "cheques/logic/deposit.h"

namespace orv::cheques {

inline constexpr const char* kReversedDates =
    "La segunda fecha debe ser igual o mayor que la primera.;;Por favor modifique fechas y vuelva a intentar.";
inline constexpr const char* kReversedTitle = "Atención..... Fechas incorrectas";
inline constexpr const char* kNoChequesInRange = "No hay cheques para depositar en las fechas indicadas.";

// FILTRADEP's dates: both empty give today; an empty first gives today; an
// empty last gives the first; a first later than the last becomes the last.
std::pair<expr::Date, expr::Date> depositRangeProposal(expr::Date first, expr::Date last, expr::Date today);

class Chronology {
 public:
  // nullptr when the tables could not be opened (told to the user).
  static std::unique_ptr<Chronology> open(datastore::Session& s, const ChequeKind& kind);
  ~Chronology();
  Chronology(const Chronology&) = delete;
  Chronology& operator=(const Chronology&) = delete;

  const ChequeKind& kind() const { return tables_->kind(); }
  ChequeTables& tables() { return *tables_; }
  tables::WorkArea& file() { return tables_->file().area(); }

  // ACTUBROWINIC: the count and total of the rows shown and the range
  // label (the range's dates while one is in force, else the first and
  // last deposit dates shown; "[Sin movimiento]" for none).
  void recount();
  long count() const { return count_; }
  const expr::Number& total() const { return total_; }
  const std::string& rangeLabel() const { return label_; }
  // The first and last deposit dates of the rows shown (empty when none).
  expr::Date firstDate();
  expr::Date lastDate();
  bool hasRange() const { return !rangeFirst_.isEmpty() || !rangeLast_.isEmpty(); }

  // RANGFECCHE's "&Aceptar": only first <= VENCE <= last shown, recounted.
  void applyRange(expr::Date first, expr::Date last);

  // The "Girador:" / "Beneficiario:" line of the current row: code + " - " + name.
  std::string currentParty();

  // CHEQ_DEP's steps 1 to 3: the cheques with first <= VENCE <= last, in
  // deposit-date and bank order; nullopt after the message (dates
  // reversed, no cheque in the range). The list's own range is kept.
  std::optional<std::vector<DepositCandidate>> candidates(expr::Date first, expr::Date last);

  // GENERADEP, then every cheque of the selection leaves the file (those
  // deposited, and those found with nothing left to deposit), the list goes
  // to its first row and is recounted.
  DepositOutcome deposit(expr::Date date, const std::vector<DepositCheque>& selection);
  bool deposited() const { return deposited_; }

  // "&Imprimir": the print action "24001" over the file (selected, at its
  // first row, the range in force) with the named values of the list.
  bool print();

 private:
  explicit Chronology(std::unique_ptr<ChequeTables> t) : tables_(std::move(t)) {}
  void setRangeScope();
  void publish();

  std::unique_ptr<ChequeTables> tables_;
  expr::Date rangeFirst_, rangeLast_;
  long count_ = 0;
  expr::Number total_;
  std::string label_;
  bool deposited_ = false;
};

}  // namespace orv::cheques
