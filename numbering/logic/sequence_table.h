// The company's sequence table OrvNuDoc opened for one operation, as every
// sequence routine does: under a fresh alias GETNEWALIAS("NuDc"), shared,
// with its index OrvNuDox.cdx; closed again and the previous work area
// selected when the object goes out of scope.
#pragma once

#include <string>
#include <string_view>

#include "datastore/logic/area_keeper.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::numbering {

// The path text of a company table variable ("ORVNUDOC") of the selected
// company, from its named value, or formed from G_CAMINO when undeclared.
std::string companyTablePath(datastore::Session& s, const char* tableVar);
std::string companyIndexPath(datastore::Session& s, const char* tableVar);

class SequenceTable {
 public:
  // Opens the table (ABRIR: a table held exclusively by another terminal
  // asks whether to retry; other failures are shown).
  explicit SequenceTable(datastore::Session& s);
  ~SequenceTable();
  SequenceTable(const SequenceTable&) = delete;
  SequenceTable& operator=(const SequenceTable&) = delete;

  bool isOpen() const { return area_ != nullptr; }
  tables::WorkArea& area() { return *area_; }  // REQUIRES: isOpen()

  // Positions on the first row (physical order) whose T_DOCUM begins with `code`.
  bool find(std::string_view code);
  // NUM_INI of the current row, as stored (padded).
  std::string currentNumber();

 private:
  datastore::Session& s_;
  datastore::AreaKeeper keep_;
  tables::WorkArea* area_ = nullptr;
};

}  // namespace orv::numbering
