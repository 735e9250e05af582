#include "inventory/logic/posted_document.h"

#include "accounts/logic/movement.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/document_values.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/logic/product_lookup.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::inventory {

using datastore::trimBoth;
using datastore::trimRight;
using expr::Number;
using expr::Value;
using tables::WorkArea;

namespace {

const Number kHundred = Number::fromInt(100);
const Number kOne = Number::fromInt(1);

std::string docKey(const std::string& tipo, const std::string& numero) {
  return datastore::padRight(trimRight(tipo), 2) + datastore::padRight(trimRight(numero), 8);
}

}  // namespace

bool goToPostedHeader(datastore::Session& s, WorkArea* h, std::uint32_t recno) {
  if (!h || !h->goTo(recno) || h->eof() || h->deleted()) {
    s.ui.message("La factura ya no está en los libros: otra estación de trabajo la modificó.", "Atención.....",
                 ui::Icon::Stop);
    return false;
  }
  return true;
}

PostedWalk walkPostedLines(datastore::Session& s, const std::string& type, const std::string& number,
                           const std::string& party, const std::function<bool(WorkArea&)>& each) {
  OpenedTable trans(s, "ORVTRINV", "ORVTRINX", "TrIv");
  if (!trans.isOpen() || !trans.setOrder("TipoNumero")) return PostedWalk::NotOpened;
  WorkArea& t = trans.area();
  const std::string key = docKey(type, number);
  auto hit = t.seek(Value(key));
  if (!hit) return PostedWalk::SeekFailed;
  for (tables::Status st = tables::Status::ok(); *hit && st && !t.eof(); st = t.skip(1)) {
    if (docKey(fieldText(t, "TIPO"), fieldText(t, "NUMERO")) != key) break;
    if (trimRight(fieldText(t, "PROV_CLI")) != trimRight(party)) continue;
    if (!each(t)) return PostedWalk::Stopped;
  }
  return PostedWalk::Done;
}

BufferLine postedLine(const WorkArea& t, const std::string& party, const std::string& number,
                      const expr::Date& issued, WorkArea* products) {
  BufferLine l;
  l.provCli = party;
  l.noParte = fieldText(t, "NO_PARTE");
  l.descrip = fieldText(t, "DESCRIP");
  l.cantidad = fieldNumber(t, "CANTIDAD");
  l.iva = fieldNumber(t, "IVA");
  l.bod = trimBoth(fieldText(t, "BOD"));
  l.dsctItem = fieldNumber(t, "DSCTITEM");
  l.numero = number;
  l.fecTra = issued;
  if (products && seekProductCode(*products, l.noParte)) {
    l.unidad = fieldText(*products, "UNIDAD");
    l.civa = fieldText(*products, "CIVA");
  }
  return l;
}

bool loadPostedLines(datastore::Session& s, LineBuffer& buffer, const PostedLines& doc, PostedTotals& totals) {
  OpenedTable products(s, "ORVPROD", "ORVPRODX", "Prod");
  if (products.isOpen()) products.setOrder("Codigo");
  WorkArea* catalog = products.isOpen() ? &products.area() : nullptr;
  Number gross, vat;
  const PostedWalk end = walkPostedLines(s, doc.type, doc.number, doc.party, [&](WorkArea& t) {
    BufferLine l = postedLine(t, doc.party, doc.number, doc.issued, catalog);
    if (!doc.costIsTotal) l.costoTot = fieldNumber(t, "COSTO_TOT");
    l.tipo = doc.type;
    l.dscto = doc.discountPercent;
    const Number lineDiscount = fieldNumber(t, "DSCTO");
    const Number keep = (kOne - lineDiscount / kHundred) * (kOne - l.dsctItem / kHundred);
    l.preciUni = l.cantidad.isZero() || keep.isZero()
                     ? Number::fromScaled(0, 2)
                     : ((fieldNumber(t, doc.totalField) / l.cantidad) / keep).round(2);
    l.preciTot = (l.preciUni * l.cantidad * (kOne - l.dsctItem / kHundred)).round(2);
    if (doc.costIsTotal) l.costoTot = l.preciTot;
    gross = gross + l.preciTot;
    vat = vat + (l.preciTot * l.iva / kHundred * (kOne - lineDiscount / kHundred)).round(2);
    return static_cast<bool>(buffer.append(l));
  });
  if (end == PostedWalk::NotOpened || end == PostedWalk::Stopped) return false;
  if (buffer.isOpen()) buffer.area().goTop();
  const Number& p = doc.discountPercent;
  totals.gross = gross.withScale(2);
  totals.discountPercent = p;
  totals.discount = (gross * p / kHundred).round(2).withScale(2);
  totals.net = (gross - totals.discount).withScale(2);
  totals.vat = vat.withScale(2);
  totals.total = (totals.net + totals.vat).withScale(2);
  return true;
}

PartyCard findPartyCard(datastore::Session& s, const std::string& code, const char* prefix, const char* missing) {
  PartyCard card;
  card.name = missing;
  OpenedTable parties(s, "ORVCLNT", "ORVCLNTX", prefix, true);
  if (parties.isOpen() && parties.setOrder("Codigo") && !trimBoth(code).empty()) {
    auto found = parties.area().seek(Value(accounts::codeKey(code)));
    if (found && *found) {
      WorkArea& c = parties.area();
      card.name = fieldText(c, "EMPRESA");
      card.nit = fieldText(c, "NIT");
      card.address = fieldText(c, "DIRECCION");
      card.phones = fieldText(c, "TELEFONOS");
      card.city = fieldText(c, "CIUDAD");
    }
  }
  return card;
}

void declarePartyCard(datastore::Session& s, const std::string& code, const PartyCard& card) {
  auto& vars = s.rt.vars();
  vars.declarePrivate("MCODIGO", Value(code));
  vars.declarePrivate("MEMPRESA", Value(card.name));
  vars.declarePrivate("MNIT", Value(card.nit));
  vars.declarePrivate("MDIRECCION", Value(card.address));
  vars.declarePrivate("MTELEFONOS", Value(card.phones));
  vars.declarePrivate("MCIUDAD", Value(card.city));
}

void declarePostedTotals(datastore::Session& s, const PostedTotals& totals) {
  auto& vars = s.rt.vars();
  vars.declarePrivate("NTOTFAC", Value(totals.gross));
  vars.declarePrivate("NTOTDSC", Value(totals.discount));
  vars.declarePrivate("NFACNET", Value(totals.net));
  vars.declarePrivate("NTOTIVA", Value(totals.vat));
  vars.declarePrivate("NSUMFAC", Value(totals.total));
}

}  // namespace orv::inventory
