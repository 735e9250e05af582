// SUMCHEQ and ORDENABRWCH.
#include "cheques/logic/cheque_status.h"

#include <algorithm>

#include "accounts/logic/account_kind.h"
#include "datastore/logic/text_util.h"

namespace orv::cheques {

using datastore::trimRight;
using expr::Number;

namespace {

// A movement counts as a cheque only when its TIP, with trailing blanks removed, is "CH". Every
// other movement is skipped by SUMCHEQ.
bool isCheque(const accounts::Movement& m) { return trimRight(m.tip) == "CH"; }

// The originating movement carries COMPROBA equal to "CH" followed by its own trimmed number. For
// example, NUMERO "001 " needs COMPROBA "CH001".
bool originates(const accounts::Movement& m) {
  return isCheque(m) && trimRight(m.comproba) == "CH" + trimRight(m.numero);
}

// A running sum in row order, rounded by money at each step. Balances 100, -30 and 50 give
// cumulatives 100, 70 and 120, and lastCumulative 120. It must run again after any reordering.
void recumulate(ChequeStatus& st) {
  Number running;
  for (ChequeStatusRow& r : st.rows) {
    running = accounts::money(running + r.balance);
    r.cumulative = running;
  }
  st.lastCumulative = running;
}

}  // namespace

ChequeStatus SUMCHEQ(const std::vector<accounts::Movement>& movements) {
  ChequeStatus out;
  std::vector<const accounts::Movement*> cheques;
  for (const accounts::Movement& m : movements)
    if (isCheque(m)) cheques.push_back(&m);
  out.movements = static_cast<long>(cheques.size());
  std::size_t i = 0;
  // Each pass takes one run of consecutive movements sharing CODIGO and NUMERO. This relies on
  // "CodiNum" order; unsorted input would split one cheque into several rows.
  while (i < cheques.size()) {
    const accounts::Movement* origin = nullptr;
    Number balance;
    std::size_t j = i;
    for (; j < cheques.size() && cheques[j]->codigo == cheques[i]->codigo && cheques[j]->numero == cheques[i]->numero;
         ++j) {
      balance = balance + cheques[j]->monto;
      if (!origin && originates(*cheques[j])) origin = cheques[j];
    }
    // When no movement of the group originates the cheque, its first movement supplies the number,
    // dates, bank and value.
    const accounts::Movement& source = origin ? *origin : *cheques[i];
    balance = accounts::money(balance);
    // A cheque whose rounded balance is zero is not listed, but its movements still count in
    // out.movements.
    if (!balance.isZero()) {
      out.rows.push_back({source.numero, source.numChe, source.emision, source.vence, source.banco,
                          accounts::money(source.monto), balance, Number()});
      // valuesTotal adds each listed row's value, which is the source movement's rounded MONTO,
      // not its balance.
      out.valuesTotal = out.valuesTotal + out.rows.back().value;
    }
    i = j;
  }
  out.valuesTotal = accounts::money(out.valuesTotal);
  recumulate(out);
  return out;
}

void ORDENABRWCH(ChequeStatus& status, StatusOrder order) {
  auto byNumber = [](const ChequeStatusRow& a, const ChequeStatusRow& b) {
    return datastore::upperAscii(a.number) < datastore::upperAscii(b.number);
  };
  if (order == StatusOrder::Number) {
    std::stable_sort(status.rows.begin(), status.rows.end(), byNumber);
  } else {
    std::stable_sort(status.rows.begin(), status.rows.end(), [&](const ChequeStatusRow& a, const ChequeStatusRow& b) {
      // Rows with equal deposit dates fall back to number order. stable_sort keeps full ties in
      // their previous order.
      if (a.vence != b.vence) return a.vence < b.vence;
      return byNumber(a, b);
    });
  }
  recumulate(status);
}

std::string statusTitle(const ChequeKind& kind, const std::string& name, const std::string& code) {
  return kind.statusLead + datastore::trimBoth(name) + "  -  " + datastore::trimBoth(code);
}

}  // namespace orv::cheques
