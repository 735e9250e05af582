// The cheque status of one counterparty (ESTADCHEQ's rows, SUMCHEQ) and its
// two orders (ORDENABRWCH): one row per cheque whose balance is not zero,
// with its value, dates, reference and bank from its originating movement
// (TIP "CH", COMPROBA "CH" + number) and a cumulative balance, the running
// sum of the listed balances in the order shown.
#pragma once

#include <string>
#include <vector>

#include "accounts/logic/movement.h"
#include "cheques/logic/cheque_kind.h"

namespace orv::cheques {

struct ChequeStatusRow {
  std::string number;     // NUMERO
  std::string reference;  // NUM_CHE of the cheque ("CH001/003")
  expr::Date emision;     // registration date ("Fecha Giro")
  expr::Date vence;       // deposit date
  std::string bank;
  expr::Number value;
  expr::Number balance;
  expr::Number cumulative;
};

struct ChequeStatus {
  std::vector<ChequeStatusRow> rows;
  expr::Number valuesTotal;
  expr::Number lastCumulative;
  long movements = 0;  // the cheque movements read (0: the counterparty has no cheque)
};

enum class StatusOrder { Number = 1, DepositDate = 2 };

// SUMCHEQ over the cheque movements of one counterparty ("CH", in
// "CodiNum" order; movements of other types are ignored).
ChequeStatus SUMCHEQ(const std::vector<accounts::Movement>& movements);

// ORDENABRWCH: the rows by cheque number (compared in upper case) or by
// deposit date (then number), the cumulative balance recomputed.
void ORDENABRWCH(ChequeStatus& status, StatusOrder order);

// ESTADCHEQ's title: "Listado de Cheques girados por  " (issued: "... a  ")
// + trimmed name + "  -  " + code.
std::string statusTitle(const ChequeKind& kind, const std::string& name, const std::string& code);

}  // namespace orv::cheques
