// The product lines (OrvLinea: ORDL, DESCRIP) behind BROWSELINEAS and its
// entry dialog DATOSLINEAS: the table in key order, the key check, saving
// and deleting, each as one posting. Products that use a deleted line keep
// its key.
#pragma once

#include <memory>
#include <string>

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

class OpenedTable;

inline constexpr const char* kLineKeyExists = "Clave ya existe";
inline constexpr const char* kLineKeyEmpty = "Debe digitar la clave de la línea.";

class LineRegister {
 public:
  // OrvLinea shared under a fresh alias, order OrdLinea, on its first row.
  // nullptr when it could not be opened (told).
  static std::unique_ptr<LineRegister> open(datastore::Session& s);
  ~LineRegister();
  LineRegister(const LineRegister&) = delete;
  LineRegister& operator=(const LineRegister&) = delete;

  datastore::Session& session() { return s_; }
  tables::WorkArea& lines();

  // The dialog's values MORDL and MDESCRIP: blank (mode 'N', LREG -1) or
  // from the current row (mode 'M', LREG its record number).
  void prepare(char mode);
  // The key field: not empty, not another row's ("Clave ya existe").
  bool validateKey(const std::string& key);
  // DATOSLINEAS's "&Aceptar": a new row (mode 'N') or record LREG, the key
  // checked again under the table lock; stands on the row saved.
  bool save(char mode);
  // "&Borrar": asks "Seguro desea borrar ficha de la Base de Datos ?", then
  // deletes the current row. True when deleted.
  bool remove();

 private:
  explicit LineRegister(datastore::Session& s);
  datastore::Session& s_;
  std::unique_ptr<OpenedTable> table_;
};

}  // namespace orv::inventory
