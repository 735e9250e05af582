// What the accounts tests share: a copy of a prepared installation with
// company EMP00001 (made once per run), a session selecting it, and small
// helpers that create counterparties, post invoices as the sales and
// purchases do, and read the books back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/movement.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::expr {
// Readable numbers and dates in failure messages.
inline void PrintTo(const Number& n, std::ostream* os) { *os << n.toString(); }
inline void PrintTo(const Date& d, std::ostream* os) { *os << d.dtoc(); }
}  // namespace orv::expr

namespace orv::accounts::testing {

expr::Number N(const char* text);
expr::Date D(int year, int month, int day);

struct Accumulator {
  bool found = false;
  expr::Number debito, credito, saldo;
};

class AccountsTest : public ::testing::Test {
 protected:
  AccountsTest();
  ~AccountsTest() override;

  const std::filesystem::path& dir() const { return dir_; }
  static const AccountKind& kindOf(const std::string& dpto) { return *accountKindOf(dpto); }

  // A counterparty created through GRABACLI (with its accumulator row).
  void addCounterparty(const AccountKind& kind, const std::string& code, const std::string& name);
  // A credit invoice as the sales and purchase postings write it.
  void postInvoice(const AccountKind& kind, const std::string& code, const std::string& number,
                   const char* amount, expr::Date date);
  // A movement appended straight into the table (a damaged or old book).
  void appendRaw(const AccountKind& kind, const Movement& m);
  // Removes a code's accumulator row.
  void dropAccumulator(const AccountKind& kind, const std::string& code);
  // Overwrites a code's accumulator row (a book the recalculation repairs).
  void setAccumulator(const AccountKind& kind, const std::string& code, const char* debit, const char* credit);

  std::vector<Movement> movementsOf(const AccountKind& kind, const std::string& code);
  Accumulator accumulatorOf(const AccountKind& kind, const std::string& code);
  std::string sequenceNumber(const std::string& code);
  // Every movement and accumulator row of a kind, as comparable text.
  std::string snapshot(const AccountKind& kind);

  std::filesystem::path dir_;
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  std::unique_ptr<datastore::Session> s;
};

}  // namespace orv::accounts::testing
