// The F4 lookup (KBCONTRA) without its dialog: which input fields take part
// (by the variable they edit), which work area and columns the picker shows,
// where its list starts for the typed key, the incremental search of the
// picker (LOCALIZA), its order change (CAMBIATAG), and writing the picked
// code back. The dialog itself is a function the screens layer passes in.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::expr {
class Runtime;
}
namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}  // namespace orv::tables

namespace orv::shell {

enum class LookupGroup { None, Counterparty, Product, DocumentNumber };

// The group of a variable name (upper case): a name belongs to a group when
// it occurs within the group's list ("XCODPROV MCODPROV XCODIGO MCODIGO",
// "MNO_PARTE XNO_PARTE", "XNUMERO MNUMERO").
LookupGroup lookupGroupOf(std::string_view variable);

struct LookupColumn {
  std::string title;
  std::string field;
  int widthPx = 0;  // 0: from the title and values
};

std::vector<LookupColumn> lookupColumns(LookupGroup group);

// The order a field of the "Ordenar por:" list selects (CAMBIATAG):
// CODIGO 1, EMPRESA 2, NIT 4; NO_PARTE 1, DESCRIP 2, BARRAS 3; 0 for others.
int lookupOrderFor(LookupGroup group, std::string_view field);

// The alias of the work area the lookup lists: the suppliers (CALIPROV) in
// the purchase screen, the clients (CALICLIE) in the sales screen (by
// CFUNCION), the products (CALIINV); empty when none applies.
std::string lookupAlias(const expr::Runtime& rt, LookupGroup group);

// Positions the area for the key (steps "seek the code, else the nearest
// name, else the first name or tax id containing the key, else the top"):
// may leave the area in order 2. REQUIRES: the area in order 1.
void positionForKey(tables::WorkArea& area, LookupGroup group, const std::string& key);

// LOCALIZA: the first record, from the top, whose upper-cased `field`
// contains `text`; without a match the area returns to its record. True
// when found.
bool LOCALIZA(tables::WorkArea& area, const std::string& text, const std::string& field);

// The picker dialog: shows the area (positioned) with the columns and
// returns true when the user picked the current record.
using PickerFn = std::function<bool(tables::WorkArea& area, LookupGroup group,
                                    const std::vector<LookupColumn>& columns)>;

// One lookup per process at a time; F4 inside the picker does nothing.
class Lookup {
 public:
  // KBCONTRA for a field editing `variable` whose typed text is `keyText`.
  // Returns true when a row was picked and the variable (and MEMPRESA for
  // counterparties) was set. Does nothing when a lookup is running, the
  // variable belongs to no group, the group has no list or its work area
  // is not open.
  bool run(datastore::Session& s, const std::string& variable, const std::string& keyText, const PickerFn& picker);
  bool running() const { return running_; }

 private:
  bool running_ = false;
};

}  // namespace orv::shell
