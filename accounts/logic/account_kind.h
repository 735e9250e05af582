// The two kinds of account: receivables of clients ("CLIE") and payables of
// suppliers ("PROV"). Everything that differs between them lives here: the
// tables and their path variables, the sequence of their vouchers, how a
// signed MONTO splits into DEBITO and CREDITO, and how amounts are shown.
#pragma once

#include <string>
#include <string_view>

#include "expr/value.h"

namespace orv::accounts {

enum class Side { Clients, Suppliers };

struct AccountKind {
  Side side;
  const char* dpto;                // "CLIE" / "PROV" (OrvClnt.DPTO)
  const char* movementVar;         // "ORVTRCOB" / "ORVTRPAG"
  const char* movementIndexVar;    // "ORVTRCX1" / "ORVTRPX1"
  const char* accumulatorVar;      // "ORVACCOB" / "ORVACPAG"
  const char* accumulatorIndexVar; // "ORVACCX1" / "ORVACPX1"
  const char* accumulatorTag;      // "AcCodClie" / "AcCodProv"
  const char* sequence;            // voucher sequence "CI" / "CE"
  const char* voucherPrefix;       // "IN " / "EG "
  const char* invoiceType;         // "FC" / "CC"
  const char* rebuildKind;         // the posting journal's accumulator kind
  const char* rightsGroup;         // "V01" / "V04"
  const char* function;            // CFUNCION: "VENTAS001" / "COMPRAS001"
  const char* aliasVar;            // "CALICLIE" / "CALIPROV"
  const char* registerTitle;       // "Información Clientes/Cobros" ...
  const char* recalcLabel;         // "Deudores" / "Acreedores"
  const char* paymentWord;         // "cobro" / "pago"
};

const AccountKind& clientAccounts();
const AccountKind& supplierAccounts();
// "CLIE" or "PROV" (case and blanks ignored); nullptr for any other text.
const AccountKind* accountKindOf(std::string_view dpto);

inline bool isClients(const AccountKind& k) { return k.side == Side::Clients; }

// What one movement adds to its accumulator row: clients put a positive
// MONTO under DEBITO and a negative one (negated) under CREDITO; suppliers
// the other way round. SALDO is always DEBITO - CREDITO.
struct DebitCredit {
  expr::Number debit;
  expr::Number credit;
};
DebitCredit accumulatorShare(const AccountKind& kind, const expr::Number& monto);

// The statement's columns: clients show a positive MONTO as "Débito" and a
// negative one (negated) as "Crédito"; suppliers the reverse, and their
// running balance negated so that what we owe reads positive.
expr::Number shownDebit(const AccountKind& kind, const expr::Number& monto);
expr::Number shownCredit(const AccountKind& kind, const expr::Number& monto);
expr::Number shownBalance(const AccountKind& kind, const expr::Number& balance);

// Money as stored: two decimals, exactly.
expr::Number money(const expr::Number& n);

}  // namespace orv::accounts
