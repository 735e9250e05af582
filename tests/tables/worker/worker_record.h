// The rows the multi-process workers write, and the checksum that shows a
// row was written whole (a torn record would not match its CHECK field).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "expr/value.h"

namespace orv::tables::testing {

struct WorkerRow {
  std::string tipo;     // "W" + worker id
  std::string numero;   // iteration, 6 digits
  std::string noParte;  // 10 characters
  expr::Date fecha;
  std::string nota;     // memo of varying length

  static WorkerRow make(int id, int i, std::uint32_t seed) {
    char num[16];
    std::snprintf(num, sizeof num, "%06d", i);
    return rewrite("W" + std::to_string(id), num, seed);
  }

  // The same record (tipo, numero) with new contents.
  static WorkerRow rewrite(std::string tipo, std::string numero, std::uint32_t seed) {
    WorkerRow r;
    r.tipo = std::move(tipo);
    r.numero = std::move(numero);
    char part[16];
    std::snprintf(part, sizeof part, "P%09u", seed % 1000u);
    r.noParte = part;
    r.fecha = *expr::Date::fromYmd(2024, 1 + static_cast<int>(seed % 12), 1 + static_cast<int>(seed % 28));
    r.nota = "nota " + r.tipo + r.numero + " " + std::string(seed % 300, static_cast<char>('a' + seed % 26));
    return r;
  }

  std::string check() const { return checkOf(tipo, numero, noParte, fecha.dtos(), nota); }

  static std::string checkOf(const std::string& tipo, const std::string& numero, const std::string& parte,
                             const std::string& dtos, const std::string& nota) {
    std::uint32_t h = 2166136261u;
    for (const std::string* s : {&tipo, &numero, &parte, &dtos, &nota})
      for (unsigned char c : *s) h = (h ^ c) * 16777619u;
    char out[16];
    std::snprintf(out, sizeof out, "%08X", h);
    return out;
  }
};

}  // namespace orv::tables::testing
