// The components of composite products (OrvCompI: CODART the composite
// product, NO_PARTE the component, CANTIDAD), read by the production
// orders, and the editing of one product's list behind CARGACOMP: the rows
// copied into the workstation's work table "KBINV31.dbf" (open exclusively
// as "BUFFERCOMP"), edited there, then put back in place of the product's
// former rows as one posting.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

struct Component {
  std::string code;       // NO_PARTE of the component
  expr::Number quantity;  // CANTIDAD (3 decimals)
};

// OrvCompI and its index "OrvCmpIx.cdx" (tag CodArtFin on CODART) in the
// company folder, each created when missing.
tables::Status ensureComponentTable(datastore::Session& s);

// The components of `code` in the order they were entered; empty when the
// product has none (or the company has no component table).
tables::Result<std::vector<Component>> readComponents(datastore::Session& s, const std::string& code);

// The component list of `code` replaced by `rows` as one posting, without
// the editor (scripts, GRABACOMP). Refused with a message naming the
// problem when the product does not exist, a component does not exist or
// is the product itself, or a quantity is not above zero.
bool saveComponents(datastore::Session& s, const std::string& code, const std::vector<Component>& rows);

class ComponentEditing {
 public:
  // Copies the product's rows into a fresh work table and opens it
  // exclusively as "BUFFERCOMP" (selected). nullptr when the tables could
  // not be made or opened (told to the user).
  static std::unique_ptr<ComponentEditing> open(datastore::Session& s, const std::string& code);
  // Closes and erases the work table; the work area selected before open()
  // is selected again.
  ~ComponentEditing();
  ComponentEditing(const ComponentEditing&) = delete;
  ComponentEditing& operator=(const ComponentEditing&) = delete;

  tables::WorkArea& work();
  const std::string& code() const { return code_; }
  // CODART := the product on every row, then the product's rows of OrvCompI
  // replaced by the work table's rows (those naming a component), as one
  // posting. False when it could not be written (told; nothing changed).
  bool save();

 private:
  ComponentEditing(datastore::Session& s, std::string code) : s_(s), code_(std::move(code)) {}
  datastore::Session& s_;
  std::string code_;
  std::string workPath_;
  tables::WorkArea* work_ = nullptr;
  int previousArea_ = 0;
};

}  // namespace orv::inventory
