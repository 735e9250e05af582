// Reading and checking the scratch movements; CONTRPRTOP.
#include "production/logic/scratch_movements.h"

#include <algorithm>

#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/movement_types.h"
#include "inventory/logic/product_lookup.h"
#include "tables/work_area.h"

namespace orv::production {

using expr::Number;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

std::string text(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  // Empty text when the field is missing or not text.
  return v && v->isText() ? v->text() : std::string();
}

Number number(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  // A default Number when the field is missing or not numeric.
  return v && v->isNumber() ? v->number() : Number();
}

// TIPO and BOD are trimmed on both sides, NO_PARTE and DESCRIP only on the right; NUMERO, PROV_CLI
// and ORDEN_PROD stay as stored. A non-date FEC_TRA leaves the date empty, a non-logical TRNSF
// leaves it false.
ScratchMovement readRow(const WorkArea& a) {
  ScratchMovement m;
  m.recno = a.recno();
  m.tipo = datastore::trimBoth(text(a, "TIPO"));
  m.numero = text(a, "NUMERO");
  m.noParte = datastore::trimRight(text(a, "NO_PARTE"));
  m.provCli = text(a, "PROV_CLI");
  m.descrip = datastore::trimRight(text(a, "DESCRIP"));
  if (auto d = a.get("FEC_TRA"); d && d->isDate()) m.fecTra = d->date();
  m.cantidad = number(a, "CANTIDAD");
  m.costoTot = number(a, "COSTO_TOT");
  m.iva = number(a, "IVA");
  m.bod = datastore::trimBoth(text(a, "BOD"));
  m.ordenProd = text(a, "ORDEN_PROD");
  if (auto t = a.get("TRNSF"); t && t->isLogical()) m.trnsf = t->logical();
  return m;
}

// The key codes are compared by: trimmed and upper-cased in ASCII, so " abc" and "ABC " match.
std::string same(std::string_view code) { return datastore::upperAscii(datastore::trimBoth(code)); }

}  // namespace

std::vector<ScratchMovement> readScratch(WorkArea& scratch) {
  std::vector<ScratchMovement> out;
  // Order 0 walks the rows by record number, the order they were appended, not by TIPO+NUMERO; the
  // previous order is restored and the area put on its first row afterwards. A failing setOrder or
  // skip ends the walk with the rows read so far.
  const int order = scratch.order();
  Status st = scratch.setOrder(0);
  for (st = st ? scratch.goTop() : st; st && !scratch.eof(); st = scratch.skip(1))
    if (!scratch.deleted()) out.push_back(readRow(scratch));
  scratch.setOrder(order);
  scratch.goTop();
  return out;
}

std::vector<std::string> checkScratch(const std::vector<ScratchMovement>& moves, const ScratchCheck& check,
                                      WorkArea& products) {
  std::vector<std::string> problems;
  // With nothing prepared the other checks are pointless, so this is the only problem.
  if (moves.empty()) {
    problems.push_back("No se preparó ningún movimiento");
    return problems;
  }
  const std::string product = same(check.product);
  Number entered;
  bool exits = false, entries = false;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const ScratchMovement& m = moves[i];
    // Each problem names the movement by its 1-based position and code, e.g. the third row with
    // code ABC gives "Movimiento 3 (ABC): ".
    const std::string where = "Movimiento " + std::to_string(i + 1) + " (" + m.noParte + "): ";
    const bool entry = m.tipo == "EN";
    const bool exit = m.tipo == "SA";
    if (!entry && !exit) {
      problems.push_back(where + "el tipo \"" + m.tipo + "\" no es de producción (EN o SA)");
      // An unknown type skips the row's other checks, so it yields one problem only.
      continue;
    }
    if (m.noParte.empty() || !inventory::seekProductCode(products, m.noParte))
      problems.push_back(where + "el producto no existe");
    if (m.cantidad.sign() <= 0) problems.push_back(where + "la cantidad debe ser mayor que cero");
    if (inventory::warehouseIndex(m.bod) < 0) problems.push_back(where + "la bodega \"" + m.bod + "\" no existe");
    // The numbers are compared trimmed, so padding on either side does not matter.
    if (datastore::trimBoth(m.numero) != datastore::trimBoth(check.number))
      problems.push_back(where + "el número " + datastore::trimBoth(m.numero) + " no es el de la orden " +
                         datastore::trimBoth(check.number));
    if (m.fecTra.isEmpty()) problems.push_back(where + "falta la fecha");
    if (entry) {
      entries = true;
      if (same(m.noParte) != product) problems.push_back(where + "la entrada debe ser del producto " + check.product);
      // Only positive quantities are summed; zero or less is already reported above.
      if (m.cantidad.sign() > 0) entered = entered + m.cantidad;
    } else {
      exits = true;
      // An exit must match one of the product's components by the same() key.
      const bool component = std::any_of(check.components.begin(), check.components.end(),
                                         [&](const inventory::Component& c) { return same(c.code) == same(m.noParte); });
      if (!component) problems.push_back(where + "no es componente de " + check.product);
    }
  }
  if (!exits) problems.push_back("Falta la salida de los componentes (SA)");
  if (!entries) problems.push_back("Falta la entrada del producto (EN)");
  // Entries equal to the limit pass; e.g. limit 10.00 with entries 6 and 5 sums to 11.00 and is
  // refused.
  if (check.limit < entered)
    problems.push_back("Las entradas (" + entered.format(2) + ") superan el límite de producción (" +
                       check.limit.format(2) + ")");
  return problems;
}

tables::Result<int> CONTRPRTOP(WorkArea& scratch, const std::string& entryWarehouse) {
  // The snapshot: the rows to copy, read before the first append.
  std::vector<std::uint32_t> rows;
  ORV_RETURN_IF_ERROR(scratch.goTop());
  // The walk stops at the first row whose trimmed type is not "EN".
  while (!scratch.eof() && datastore::trimBoth(text(scratch, "TIPO")) == "EN") {
    rows.push_back(scratch.recno());
    ORV_RETURN_IF_ERROR(scratch.skip(1));
  }
  static const char* const kCopied[] = {"PROV_CLI", "NO_PARTE", "DESCRIP",  "NUMERO",  "FEC_TRA", "ORDEN_PROD",
                                        "CANTIDAD", "COSTO_TOT", "IVA",     "FEC_SYS", "HOR_SYS"};
  for (std::uint32_t recno : rows) {
    // The whole source row is read before appendBlank, because appending moves the area onto the
    // new row.
    ORV_RETURN_IF_ERROR(scratch.goTo(recno));
    std::vector<std::pair<const char*, Value>> values;
    for (const char* f : kCopied) {
      auto v = scratch.get(f);
      if (!v) return v.status();
      values.emplace_back(f, *v);
    }
    ORV_RETURN_IF_ERROR(scratch.appendBlank());
    for (const auto& [f, v] : values) ORV_RETURN_IF_ERROR(scratch.put(f, v));
    // TIPO, BOD and TRNSF are written after the copied fields and override what the source held.
    ORV_RETURN_IF_ERROR(scratch.put("TIPO", Value(std::string("EN"))));
    ORV_RETURN_IF_ERROR(scratch.put("BOD", Value(entryWarehouse)));
    ORV_RETURN_IF_ERROR(scratch.put("TRNSF", Value(true)));
  }
  ORV_RETURN_IF_ERROR(scratch.commit());
  ORV_RETURN_IF_ERROR(scratch.goTop());
  // The count of rows copied, e.g. two "EN" rows before the first "SA" give 2.
  return static_cast<int>(rows.size());
}

}  // namespace orv::production
