// What the statement tests share: the cheques tests' company (a copy of a
// prepared installation with EMP00001, clients, suppliers and cheques) with
// the statement's routines registered, the clock fixed on 15-06-2024, and
// helpers that post sales and purchases as their postings do (stock lines
// of types "FC", "FE", "CC", "CE" and, for credit documents, the account
// movement), receipts and payments.
#pragma once

#include <string>
#include <vector>

#include "cheques_fixture.h"
#include "statement/logic/transaction_sums.h"

namespace orv::statement::testing {

using accounts::testing::D;
using accounts::testing::N;

class StatementTest : public cheques::testing::ChequesTest {
 protected:
  StatementTest();

  void setToday(int year, int month, int day);
  void addProduct(const std::string& code);
  // One document of one line: "FC"/"FE" sales (price, cost at the average
  // of the moment), "CC"/"CE" purchases (cost). Credit documents also post
  // their account movement of `accountAmount` (the invoice total).
  void postSale(const char* tipo, const std::string& number, const std::string& client, const std::string& product,
                const char* quantity, const char* price, expr::Date date, const char* accountAmount = nullptr);
  void postPurchase(const char* tipo, const std::string& number, const std::string& supplier,
                    const std::string& product, const char* quantity, const char* cost, expr::Date date,
                    const char* accountAmount = nullptr);
  // A receipt (clients) or payment (suppliers) of one document ("FC 00000001").
  void pay(const accounts::AccountKind& kind, const std::string& code, const std::string& docum, const char* amount,
           expr::Date date);
  // The month's amount of a concept of the plan, by its text.
  void setConcept(const std::string& conceptName, int month, const char* statement, const char* cashFlow);

  // The generated row of a concept as stored; all zero when missing.
  MonthAmounts storedRow(const std::string& conceptName);
  // How many undeleted rows OrvAcPyG holds, and how many records in all.
  int liveRows();
  int allRecords();
};

}  // namespace orv::statement::testing
