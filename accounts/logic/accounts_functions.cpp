// Registration of the accounts' routines and journal rebuilds.
#include "accounts/logic/accounts_functions.h"

#include <algorithm>
#include <cctype>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/list_helpers.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/open_documents.h"
#include "accounts/logic/other_movements.h"
#include "accounts/logic/print_actions.h"
#include "accounts/logic/purge.h"
#include "accounts/logic/recalculation.h"
#include "accounts/logic/receipts.h"
#include "datastore/logic/session.h"
#include "expr/args.h"
#include "tables/work_area.h"

namespace orv::accounts {

const AccountKind& kindArg(expr::Args& args, std::size_t i) {
  const AccountKind* k = accountKindOf(args.has(i) ? args.text(i) : std::string());
  if (!k) args.fail(std::string(args.name()) + ": el tipo debe ser \"CLIE\" o \"PROV\"");
  return *k;
}

std::vector<std::string> textList(expr::Args& args, std::size_t i) {
  std::vector<std::string> out;
  for (const expr::Value& v : *args.array(i)) out.push_back(v.isText() ? v.text() : std::string());
  return out;
}

namespace {

using expr::Args;
using expr::Value;

tables::WorkArea& areaArg(datastore::Session& s, Args& args, std::size_t i) {
  tables::WorkArea* a = s.ws.find(args.text(i));
  if (!a) args.fail(std::string(args.name()) + ": no hay una tabla abierta con el alias " + args.text(i));
  return *a;
}

Value entryValue(const OpenDocument& d) {
  return Value::array({Value(false), Value(d.label), Value(d.emision), Value(d.vence), Value(d.value),
                       Value(d.balance), Value(d.cumulative), Value(d.numChe)});
}

Value summaryValue(const AccountSummary& sum) {
  expr::Array entries, keys;
  for (const OpenDocument& d : sum.open) {
    entries.push_back(entryValue(d));
    keys.push_back(Value(d.key));
  }
  return Value::array({Value::array(std::move(entries)), Value::array(std::move(keys)), Value(sum.debits),
                       Value(sum.credits), Value(sum.lastBalance)});
}

// The open documents of all the code's movements.
AccountSummary summaryOfCode(datastore::Session& s, const AccountKind& kind, const std::string& code) {
  AccountTables t(s, kind);
  if (!t.isOpen()) return {};
  tables::WorkArea& movi = t.movements();
  movi.setScope(Value(codeKey(code)), Value(codeKey(code)));
  return SUMMOVI(kind, readShownMovements(movi));
}

std::vector<PaymentRow> paymentRows(Args& args, std::size_t i, expr::Date date) {
  std::vector<PaymentRow> rows;
  for (const Value& row : *args.array(i)) {
    if (!row.isArray() || row.array()->size() < 2) args.fail("ACTFILECLI: cada fila debe ser {documento, valor}");
    const Value& doc = (*row.array())[0];
    const Value& amount = (*row.array())[1];
    if (!doc.isText() || !amount.isNumber()) args.fail("ACTFILECLI: cada fila debe ser {documento, valor}");
    rows.push_back({doc.text(), expr::Number(), amount.number(), date, std::string()});
  }
  return rows;
}

void registerMovementRoutines(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("SUMMOVI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("SUMMOVI", a);
    const AccountKind& kind = kindArg(args, 0);
    const Value* alias = ss->rt.vars().find("CALIMOVI");
    tables::WorkArea* movi = alias && alias->isText() ? ss->ws.find(alias->text()) : nullptr;
    if (!movi) args.fail("SUMMOVI: no hay tabla de movimientos abierta (CALIMOVI)");
    return summaryValue(SUMMOVI(kind, readShownMovements(*movi)));
  });
  f.add("ACTFILECLI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTFILECLI", a);
    const AccountKind& kind = kindArg(args, 0);
    const expr::Date date = args.has(4) ? args.date(4) : expr::Date::today();
    ReceiptRequest r{args.text(1), paymentRows(args, 2, date), args.has(3) ? args.text(3) : std::string(), date};
    auto voucher = postReceipt(*ss, kind, r);
    return Value(voucher ? *voucher : std::string());
  });
  f.add("GRABAOTRMOVS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABAOTRMOVS", a);
    const AccountKind& kind = kindArg(args, 0);
    const std::string code = args.text(1);
    OtherMovement m;
    m.kind = static_cast<OtherKind>(std::clamp<std::int64_t>(args.integer(2, 1), 1, 3));
    m.noteNumber = args.has(3) ? args.text(3) : std::string();
    m.appliesTo = args.has(4) ? args.text(4) : std::string();
    m.emision = args.has(5) ? (args.at(5).isDate() ? args.at(5).date().dtoc() : args.text(5)) : std::string();
    m.vence = args.has(6) ? (args.at(6).isDate() ? args.at(6).date().dtoc() : args.text(6)) : std::string();
    m.detail = args.has(7) ? args.text(7) : std::string();
    m.value = args.has(8) ? args.number(8) : expr::Number();
    return Value(GRABAOTRMOVS(*ss, kind, code, m, summaryOfCode(*ss, kind, code)));
  });
  f.add("DELPAGADOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("DELPAGADOS", a);
    return Value(static_cast<std::int64_t>(DELPAGADOS(*ss, kindArg(args, 0), args.text(1))));
  });
  f.add("ACTUSLDCLI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTUSLDCLI", a);
    return Value(ACTUSLDCLI(*ss, kindArg(args, 0), args.text(1)));
  });
  f.add("ACTUSALDOS", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("ACTUSALDOS", a);
    return Value(ACTUSALDOS(*ss, kindArg(args, 0)));
  });
  // DATADICCLI([alias]): the voucher of the current movement (CALIMOVI by default).
  f.add("DATADICCLI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("DATADICCLI", a);
    const Value* movi = ss->rt.vars().find("CALIMOVI");
    const std::string alias = args.has(0) ? args.text(0) : (movi && movi->isText() ? movi->text() : std::string());
    tables::WorkArea* area = ss->ws.find(alias);
    if (!area) args.fail("DATADICCLI: no hay tabla de movimientos abierta");
    return Value(DATADICCLI(*ss, *area));
  });
  f.add("RECALSALDO", [ss](expr::Runtime&, std::vector<Value>&) { return Value(RECALSALDO(*ss)); });
}

void registerRegisterRoutines(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  f.add("GRABACLI", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("GRABACLI", a);
    const char mode = args.text(0).empty() ? 'N' : static_cast<char>(std::toupper(args.text(0)[0]));
    return Value(GRABACLI(*ss, mode, areaArg(*ss, args, 1), areaArg(*ss, args, 2)));
  });
  f.add("BORRAFICHA", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BORRAFICHA", a);
    tables::WorkArea& master = areaArg(*ss, args, 0);
    const std::string kind = args.has(1) ? args.text(1) : std::string();
    DeletionGuard g;
    g.master = &master;
    if (args.has(2)) g.accumulators = &areaArg(*ss, args, 2);
    if (kind == "CLIPROV") {
      const Value* movi = ss->rt.vars().find("CALIMOVI");
      g.transactions = args.has(3) ? &areaArg(*ss, args, 3)
                                   : (movi && movi->isText() ? ss->ws.find(movi->text()) : nullptr);
      g.transactionsOrder = "CodiNum";
      g.code = textOf(master, "CODIGO");
    } else if (kind == "INVENT") {
      g.transactions = args.has(3) ? &areaArg(*ss, args, 3) : nullptr;
      g.transactionsOrder = "ProdFecTra";
      g.code = textOf(master, "NO_PARTE");
    } else {
      g.accumulators = nullptr;
    }
    if (!kind.empty() && !g.transactions) args.fail("BORRAFICHA: no hay tabla de transacciones abierta");
    return Value(BORRAFICHA(*ss, g));
  });
  f.add("COMBO1INDEX", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("COMBO1INDEX", a);
    return Value(static_cast<std::int64_t>(COMBO1INDEX(areaArg(*ss, args, 0), args.text(2), args.text(1))));
  });
  f.add("BUSCA2", [ss](expr::Runtime&, std::vector<Value>& a) {
    Args args("BUSCA2", a);
    return Value(BUSCA2(areaArg(*ss, args, 0), textList(args, 1), textList(args, 2), args.text(3),
                        args.has(4) ? args.text(4) : std::string()));
  });
}

}  // namespace

void registerAccountRebuilds(datastore::Session& s) {
  s.rebuilds.add(clientAccounts().rebuildKind, [](datastore::Session& ss, const std::string& code) {
    return rebuildAccount(ss, clientAccounts(), code);
  });
  s.rebuilds.add(supplierAccounts().rebuildKind, [](datastore::Session& ss, const std::string& code) {
    return rebuildAccount(ss, supplierAccounts(), code);
  });
}

void registerAccountsFunctions(datastore::Session& s) {
  registerAccountRebuilds(s);
  registerMovementRoutines(s);
  registerRegisterRoutines(s);
}

}  // namespace orv::accounts
