// The receivable and payable kinds and their sign rules.
#include "accounts/logic/account_kind.h"

#include "datastore/logic/text_util.h"

namespace orv::accounts {

using expr::Number;

const AccountKind& clientAccounts() {
  static const AccountKind k{Side::Clients,  "CLIE",       "ORVTRCOB",   "ORVTRCX1",
                             "ORVACCOB",     "ORVACCX1",   "AcCodClie",  "CI",
                             "IN ",          "FC",         "cuenta-cliente", "V01",
                             "VENTAS001",    "CALICLIE",   "Información Clientes/Cobros",
                             "Deudores",     "cobro"};
  return k;
}

const AccountKind& supplierAccounts() {
  static const AccountKind k{Side::Suppliers, "PROV",       "ORVTRPAG",   "ORVTRPX1",
                             "ORVACPAG",      "ORVACPX1",   "AcCodProv",  "CE",
                             "EG ",           "CC",         "cuenta-proveedor", "V04",
                             "COMPRAS001",    "CALIPROV",   "Información Proveedores/Pagos",
                             "Acreedores",    "pago"};
  return k;
}

const AccountKind* accountKindOf(std::string_view dpto) {
  const std::string d = datastore::upperAscii(datastore::trimBoth(dpto));
  if (d == "CLIE") return &clientAccounts();
  if (d == "PROV") return &supplierAccounts();
  return nullptr;
}

DebitCredit accumulatorShare(const AccountKind& kind, const Number& monto) {
  const Number positive = monto.sign() > 0 ? monto : Number();
  const Number negative = monto.sign() < 0 ? monto.negate() : Number();
  if (isClients(kind)) return {positive, negative};
  return {negative, positive};
}

Number shownDebit(const AccountKind& kind, const Number& monto) { return accumulatorShare(kind, monto).debit; }

Number shownCredit(const AccountKind& kind, const Number& monto) { return accumulatorShare(kind, monto).credit; }

Number shownBalance(const AccountKind& kind, const Number& balance) {
  return isClients(kind) ? balance : balance.negate();
}

Number money(const Number& n) { return n.round(2).withScale(2); }

}  // namespace orv::accounts
