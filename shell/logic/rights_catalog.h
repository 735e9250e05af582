// The catalogue of gated entries (AELMENU, filled by PONEELMENU): one row per
// menu entry or button that a right string controls, with the label the
// rights editor shows, a seven-character code (group, subgroup, "T",
// position) and the name of its right string.
#pragma once

#include <string>
#include <vector>

namespace orv::expr {
class Runtime;
}

namespace orv::shell {

struct GatedEntry {
  std::string label;  // "Facturas de Ventas"
  std::string code;   // "0301T01"
  std::string right;  // "V03"
  int group() const;     // 1 .. 9
  int subgroup() const;  // 1 .. 8
  int position() const;  // 1-based position in the right string
};

const std::vector<GatedEntry>& rightsCatalog();

// The entries of one choice of the rights editor: choices 1 to 8 are the
// groups 01 to 08; choice 9 with category 1 to 8 the "Utilidades" subgroups.
std::vector<GatedEntry> catalogEntriesFor(int choice, int category);

// The labels of the nine group choices and of the eight "Utilidades" categories.
const std::vector<std::string>& rightsGroupChoices();
const std::vector<std::string>& utilityCategories();

// PONEELMENU: declares AELMENU in the runtime as an array of
// {label, code, right} rows.
void PONEELMENU(expr::Runtime& rt);

}  // namespace orv::shell
