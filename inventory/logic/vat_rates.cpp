// VAT rates: the class rule, OrvIVA.mem, ACTUAIVAS.
#include "inventory/logic/vat_rates.h"

#include <filesystem>

#include "accounts/logic/record_wait.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/progress_pacer.h"
#include "numbering/logic/mem_file.h"
#include "tables/work_area.h"

namespace orv::inventory {

using expr::Number;
using expr::Value;
using tables::Status;

namespace {

Number rateValue(const expr::Runtime& rt, const char* name) {
  const Value* v = const_cast<expr::Runtime&>(rt).vars().find(name);
  return (v && v->isNumber()) ? v->number() : Number::fromScaled(0, 2);
}

Number percent(const Number& n) { return n.round(2).withScale(2); }

// The rate of a class among `rates` (A to D), 0 for any other class.
Number rateFrom(const VatRates& rates, std::string_view vatClass) {
  const std::string c = datastore::upperAscii(datastore::trimBoth(vatClass));
  if (c.size() == 1 && c[0] >= 'A' && c[0] <= 'D') return rates[static_cast<std::size_t>(c[0] - 'A')];
  return Number::fromScaled(0, 2);
}

}  // namespace

Number rateOfClass(const expr::Runtime& rt, std::string_view vatClass) {
  return rateFrom(currentRates(rt), vatClass);
}

VatRates currentRates(const expr::Runtime& rt) {
  VatRates r;
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = percent(rateValue(rt, kVatNames[i]));
  return r;
}

void setRates(expr::Runtime& rt, const VatRates& rates) {
  for (std::size_t i = 0; i < rates.size(); ++i) rt.vars().set(kVatNames[i], Value(percent(rates[i])));
}

tables::Result<std::string> vatFilePath(datastore::Session& s) {
  auto p = datastore::resolvePath(s, s.companyFolder() + kVatFileName);
  if (!p) return p.status();
  return p->string();
}

Status loadVatRates(datastore::Session& s) {
  auto path = vatFilePath(s);
  if (!path) return path.status();
  std::error_code ec;
  if (!std::filesystem::exists(*path, ec)) return Status::notFound(*path + " no existe");
  auto values = numbering::readMemFile(*path);
  if (!values) return Status::corruption(values.status().message());
  VatRates rates = currentRates(s.rt);
  for (std::size_t i = 0; i < rates.size(); ++i) {
    const Value* v = numbering::findMemValue(*values, kVatNames[i]);
    if (!v) continue;
    if (!v->isNumber()) return Status::corruption(*path + ": " + kVatNames[i] + " no es un número");
    rates[i] = v->number();
  }
  setRates(s.rt, rates);
  return Status::ok();
}

Status saveVatRates(datastore::Session& s) {
  auto path = vatFilePath(s);
  if (!path) return path.status();
  const VatRates rates = currentRates(s.rt);
  numbering::MemValues values;
  for (std::size_t i = 0; i < rates.size(); ++i) values.emplace_back(kVatNames[i], Value(rates[i]));
  return numbering::writeMemFile(*path, values);
}

VatRates prepareVatTable(datastore::Session& s) {
  Status st = loadVatRates(s);
  if (st.isNotFound()) {
    setRates(s.rt, VatRates{});
  } else if (!st) {
    s.log.error(kVatFileName, st.toString());
    s.ui.message("No se pudo leer la tabla de IVAs (" + std::string(kVatFileName) + "):;" + st.message() +
                     ";Se muestran las tasas en uso.",
                 "Atención.....", ui::Icon::Warning);
  }
  return currentRates(s.rt);
}

bool acceptVatTable(datastore::Session& s, const VatRates& rates, bool updateProducts) {
  setRates(s.rt, rates);
  Status st = saveVatRates(s);
  if (!st) {
    s.log.error(kVatFileName, st.toString());
    s.ui.message("No se pudo grabar la tabla de IVAs;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  if (updateProducts) ACTUAIVAS(s);
  return true;
}

VatUpdate updateProductRates(datastore::Session& s, ui::Progress* meter) {
  VatUpdate out;
  OpenedTable products(s, "ORVPROD", "ORVPRODX", "Prod", true);
  if (!products.isOpen()) {
    out.status = products.status().isOk() ? Status::ioError("no se pudo abrir la tabla de productos") : products.status();
    return out;
  }
  tables::WorkArea& a = products.area();
  out.status = a.setOrder("Codigo");
  const int civa = a.fieldPos("CIVA");
  const int iva = a.fieldPos("IVA");
  if (out.status && (civa < 0 || iva < 0)) out.status = Status::invalid("la tabla de productos no tiene CIVA e IVA");
  auto total = a.recCount();
  ProgressPacer pacer(meter);
  pacer.setTotal(total ? static_cast<long>(*total) : 0);
  const VatRates rates = currentRates(s.rt);
  if (out.status) out.status = a.goTop();
  while (out.status && !a.eof()) {
    auto cls = a.get(civa);
    auto now = a.get(iva);
    const Number rate = rateFrom(rates, cls && cls->isText() ? cls->text() : std::string());
    if (!(now && now->isNumber() && now->number() == rate)) {
      const std::uint32_t recno = a.recno();
      if (!accounts::waitRecordLock(s, a, recno)) {
        out.status = Status::ioError(std::string(a.alias()) + ": no se pudo bloquear el registro " + std::to_string(recno));
        break;
      }
      out.status = a.put(iva, Value(rate));
      if (out.status) out.status = a.unlockRecord(recno);
      ++out.changed;
    }
    ++out.products;
    pacer.step();
    if (out.status) out.status = a.skip(1);
  }
  if (out.status) out.status = a.commit();
  pacer.finish();
  return out;
}

bool ACTUAIVAS(datastore::Session& s) {
  VatUpdate r;
  s.ui.runWithProgress("Procesando información. Por favor espere", "Procesando datos",
                       [&](ui::Progress& meter) { r = updateProductRates(s, &meter); });
  if (!r.status) {
    s.log.error("ACTUAIVAS", r.status.toString());
    s.ui.message("No se pudo actualizar el IVA de los productos;" + r.status.toString(), "Error.....",
                 ui::Icon::Stop);
    return false;
  }
  return true;
}

}  // namespace orv::inventory
