// One row of the movement tables OrvTrCob / OrvTrPag as the accounts read
// it, and the small field readers the accounts share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"

namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

inline constexpr int kCodeWidth = 8;    // CODIGO
inline constexpr int kNumberWidth = 8;  // NUMERO

struct Movement {
  std::uint32_t recno = 0;
  std::string codigo;  // as stored, blank-padded
  std::string tip;
  std::string numero;
  expr::Date emision;
  expr::Date vence;
  expr::Number monto;
  std::string detalle;
  std::string comproba;
  std::string numChe;
  std::string banco;
  expr::Number sldAcum;
};

// Field readers: blank text, 0 and the empty date for a missing field or
// an unreadable value.
std::string textOf(const tables::WorkArea& a, std::string_view field);
expr::Number numberOf(const tables::WorkArea& a, std::string_view field);
expr::Date dateOf(const tables::WorkArea& a, std::string_view field);

// The current record of a movement table.
Movement readMovement(const tables::WorkArea& a);

// Every row the area shows (its order, scope and filter), from the top.
// The record pointer is put back where it was.
std::vector<Movement> readShownMovements(tables::WorkArea& a);

// A code or document number padded (or cut) to its field.
std::string codeKey(std::string_view code);
std::string numberKey(std::string_view number);

}  // namespace orv::accounts
