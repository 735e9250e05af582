// The list helpers the register screens share (counterparties here,
// products and the lookup picker elsewhere): the order switch of the order
// box (COMBO1INDEX) and the search of the search dialog (BUSCA2).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

// The order labels of the order box: "Código", "Empresa", "Representante"
// for "CLIE"/"PROV"; "Código", "Descripción" for "INVE".
std::vector<std::string> orderLabels(std::string_view kind);

// The tag position a label selects (1, 2, 3 for counterparties; 1, 2 for
// products); 0 for an unknown kind or label.
int orderForLabel(std::string_view kind, std::string_view label);

// COMBO1INDEX: selects the label's order and returns to the record that was
// current. Returns the tag position selected, 0 when nothing changed.
int COMBO1INDEX(tables::WorkArea& area, std::string_view kind, std::string_view label);

inline constexpr long kSearchLimit = 100000;

// BUSCA2: looks for the first row, from the current one (included) onward
// in the area's order, scope and filter, whose field contains `text`
// (upper-cased and trimmed): a character field upper-cased, a date field
// shown as DD-MM-YYYY; at most 100 000 rows; then again from the first
// row. Without a match, or for a field of another type, the area returns to
// its record. True when found (the area stands on the row found).
bool BUSCA2(tables::WorkArea& area, std::string_view field, std::string_view text);

// The search over labelled fields: the field at the position of `label` in
// `labels`. False when the label is not in the list.
bool BUSCA2(tables::WorkArea& area, const std::vector<std::string>& fields, const std::vector<std::string>& labels,
            std::string_view label, std::string_view text);

}  // namespace orv::accounts
