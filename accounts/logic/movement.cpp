// Reading movement rows.
#include "accounts/logic/movement.h"

#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::accounts {

// A missing field or a value of another type gives "", so the readers never fail.
std::string textOf(const tables::WorkArea& a, std::string_view field) {
  auto v = a.get(field);
  return (v && v->isText()) ? v->text() : std::string();
}

expr::Number numberOf(const tables::WorkArea& a, std::string_view field) {
  auto v = a.get(field);
  return (v && v->isNumber()) ? v->number() : expr::Number();
}

expr::Date dateOf(const tables::WorkArea& a, std::string_view field) {
  auto v = a.get(field);
  return (v && v->isDate()) ? v->date() : expr::Date();
}

// Each field is read by name; a missing one keeps its default.
Movement readMovement(const tables::WorkArea& a) {
  Movement m;
  m.recno = a.recno();
  m.codigo = textOf(a, "CODIGO");
  m.tip = textOf(a, "TIP");
  m.numero = textOf(a, "NUMERO");
  m.emision = dateOf(a, "EMISION");
  m.vence = dateOf(a, "VENCE");
  m.monto = numberOf(a, "MONTO");
  m.detalle = textOf(a, "DETALLE");
  m.comproba = textOf(a, "COMPROBA");
  m.numChe = textOf(a, "NUM_CHE");
  m.banco = textOf(a, "BANCO");
  m.sldAcum = numberOf(a, "SLD_ACUM");
  return m;
}

std::vector<Movement> readShownMovements(tables::WorkArea& a) {
  const std::uint32_t was = a.recno();
  const bool wasEof = a.eof();
  std::vector<Movement> out;
  // Starts from the top, which moves the pointer; stops at the end or at the first failing step.
  for (tables::Status st = a.goTop(); st && !a.eof(); st = a.skip(1)) out.push_back(readMovement(a));
  if (!wasEof) {
    a.goTo(was);
  } else if (a.goBottom()) {
    a.skip(1);
  }
  return out;
}

// Trailing blanks dropped, then padded to kCodeWidth: "A1  " becomes "A1" + 6 blanks, the form
// stored codes and seek keys share.
std::string codeKey(std::string_view code) { return datastore::padRight(datastore::trimRight(code), kCodeWidth); }

std::string numberKey(std::string_view number) {
  return datastore::padRight(datastore::trimRight(number), kNumberWidth);
}

}  // namespace orv::accounts
