// COMBO1INDEX and BUSCA2.
#include "accounts/logic/list_helpers.h"

#include "datastore/logic/text_util.h"
#include "expr/utf8.h"
#include "tables/work_area.h"

namespace orv::accounts {

// The kind is trimmed and upper-cased, so " clie" gives the counterparty labels; any other kind
// gives an empty list, so every label maps to 0.
std::vector<std::string> orderLabels(std::string_view kind) {
  const std::string k = datastore::upperAscii(datastore::trimBoth(kind));
  if (k == "INVE") return {"Código", "Descripción"};
  if (k == "CLIE" || k == "PROV") return {"Código", "Empresa", "Representante"};
  return {};
}

int orderForLabel(std::string_view kind, std::string_view label) {
  const std::vector<std::string> labels = orderLabels(kind);
  const std::string wanted = datastore::trimBoth(label);
  // Exact match after trimming; the position is 1-based: "Empresa" gives 2.
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == wanted) return static_cast<int>(i + 1);
  return 0;
}

int COMBO1INDEX(tables::WorkArea& area, std::string_view kind, std::string_view label) {
  const int order = orderForLabel(kind, label);
  if (order == 0) return 0;
  const std::uint32_t recno = area.recno();
  const bool atEnd = area.eof();
  if (!area.setOrder(order)) return 0;
  // Goes back to the record that was current; a pointer past the end stays wherever the new order
  // leaves it.
  if (!atEnd) area.goTo(recno);
  return order;
}

namespace {

enum class Match { Yes, No, Unsearchable };

// Character and memo fields are upper-cased and searched for the text; dates are searched in their
// dtoc form; any other type is unsearchable and ends the scan at once.
Match matches(const tables::WorkArea& area, int field, const std::string& text) {
  auto v = area.get(field);
  if (!v) return Match::No;
  if (v->type() == expr::Type::Character || v->type() == expr::Type::Memo)
    return expr::utf8::toUpper(v->text()).find(text) != std::string::npos ? Match::Yes : Match::No;
  if (v->isDate()) return v->date().dtoc().find(text) != std::string::npos ? Match::Yes : Match::No;
  return Match::Unsearchable;
}

// From the current row onward; true when a row matched (the area stands on it).
bool scan(tables::WorkArea& area, int field, const std::string& text, long& budget) {
  // The budget counts rows examined in this pass; at kSearchLimit (100000) rows the scan gives up.
  while (!area.eof() && budget-- > 0) {
    const Match m = matches(area, field, text);
    if (m == Match::Yes) return true;
    if (m == Match::Unsearchable) return false;
    if (!area.skip(1)) return false;
  }
  return false;
}

}  // namespace

bool BUSCA2(tables::WorkArea& area, std::string_view field, std::string_view text) {
  const int pos = area.fieldPos(field);
  const std::uint32_t recno = area.recno();
  const bool atEnd = area.eof();
  const std::string wanted = expr::utf8::toUpper(datastore::trimBoth(text));
  if (pos >= 0) {
    long budget = kSearchLimit;
    if (scan(area, pos, wanted, budget)) return true;
    budget = kSearchLimit;
    // The second pass starts again from the top with a fresh budget, so up to 2 × kSearchLimit
    // rows can be examined.
    if (area.goTop() && scan(area, pos, wanted, budget)) return true;
  }
  // No match: past the end stays past the end; otherwise the area goes back to the starting
  // record.
  if (atEnd) {
    if (area.goBottom()) area.skip(1);
  } else {
    area.goTo(recno);
  }
  return false;
}

bool BUSCA2(tables::WorkArea& area, const std::vector<std::string>& fields, const std::vector<std::string>& labels,
            std::string_view label, std::string_view text) {
  // Only the first min(labels, fields) pairs are looked at; the first label equal to the trimmed
  // label picks the field.
  for (std::size_t i = 0; i < labels.size() && i < fields.size(); ++i)
    if (labels[i] == datastore::trimBoth(label)) return BUSCA2(area, fields[i], text);
  return false;
}

}  // namespace orv::accounts
