// The product register behind the product list (LSTPRODUC) and the product
// card (DATOSPRODUCT): its tables, the display values of the current
// product, the order box, the search, the guarded deletion, the card's
// field buffers, the duplicate-code check and saving (GRABAPROD).
//
// Named values while the register is open (privates of a scope of its
// own): CALIINV (products; the F4 picker and BUSNOMIN list it), CALIACIN
// (accumulations), CALITRIN (kardex transactions), CALIESTA (statistics
// transactions), CALIPRPV (purchase prices), CALILINE (lines), CALITERC
// (counterparties, for names).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expr/value.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

class OpenedTable;

inline constexpr const char* kEmptyLines =
    "Debe inicializar archivo de Líneas de Productos\r\nPor favor vaya a sección Utilidades-Bases de Soporte";
inline constexpr const char* kProductCodeExists = "Código ya existe";
inline constexpr const char* kProductCodeEmpty = "Debe digitar el código del producto.";

// Whether `code` (upper case, trailing blanks ignored) belongs to a product
// other than record `lreg` (-1: any), sought in code order whatever order
// the area shows. The area's order and record are left as they were.
bool productCodeTaken(tables::WorkArea& products, const std::string& code, long lreg);

// GRABAPROD(mode): the card's buffers ("M" + field; MSERIADO and
// MCOMPUESTO as "S"/"N") into a new product (mode 'N') or into record LREG
// (mode 'M'), and an OrvAcInv row for the code when it has none, as one
// posting. The code is checked again while the product table is locked, so
// two workstations cannot create the same code ("Código ya existe"). On
// success `products` stands on the saved product. A code changed on an
// existing product is not carried to its earlier transactions nor to its
// former accumulation row.
bool GRABAPROD(datastore::Session& s, char mode, tables::WorkArea& products, tables::WorkArea& accumulations);

class ProductRegister {
 public:
  // LSTPRODUC's opening: the seven tables shared under fresh aliases (two
  // views of OrvTrInv in Control1 order), then the lines read into the
  // card's lists. nullptr when a table could not be opened, or when there
  // are no lines (after "Debe inicializar archivo de Líneas de Productos
  // ..." titled "Atención.....!"). Stands on the first product (code order).
  static std::unique_ptr<ProductRegister> open(datastore::Session& s);
  ~ProductRegister();
  ProductRegister(const ProductRegister&) = delete;
  ProductRegister& operator=(const ProductRegister&) = delete;

  datastore::Session& session() { return s_; }
  tables::WorkArea& products();
  tables::WorkArea& accumulations();
  tables::WorkArea& kardex();
  tables::WorkArea& statistics();
  tables::WorkArea& prices();
  tables::WorkArea& lines();
  tables::WorkArea& counterparties();

  // The lines in OrvLinea order: names, and (ORDL, DESCRIP) pairs.
  const std::vector<std::string>& lineNames() const { return lineNames_; }
  const std::vector<std::pair<std::string, std::string>>& linePairs() const { return linePairs_; }
  // The name of a line key (trimmed comparison); "" when none matches.
  std::string lineName(const std::string& key) const;
  // Reads the lines again (after the line register changed them).
  void reloadLines();

  // The current product's code ("" past the end).
  std::string currentCode();
  // The display values of the current row: the product's buffers, CNOMLINEA
  // (its line's name), MEXISBD1 ... MEXISBD0, NSALDO (their sum), MULTCMP,
  // MPREULTCM, MULTVTA, MPREULTVT from its accumulation row (zero when none).
  void loadDisplayValues();

  // The order box ("Código", "Descripción"): the tag selected, 0 unchanged.
  int setOrder(const std::string& label);
  // "B&uscar": field "Código" or "Descripción", text contained (upper case).
  bool search(const std::string& label, const std::string& text);
  static const std::vector<std::string>& searchFields();
  static const std::vector<std::string>& searchLabels();
  // "&Borrar": refused when the product has transactions; asks; deletes the
  // product and its accumulation row as one posting.
  bool remove();
  // Whether the product has any transaction.
  bool hasTransactions(const std::string& code);

  // The card's buffers: mode 'N' blank with MCIVA "A", MSERIADO and
  // MCOMPUESTO "N", MLINE the first line's key, LREG -1; mode 'M' from the
  // current product, LREG its record number.
  void prepareCard(char mode);
  // "Ficha de Inventario - " + description + " - " + code.
  std::string cardTitle() const;
  // The code field's check: not empty, not another product's.
  bool validateCode(const std::string& code);
  bool save(char mode);

 private:
  explicit ProductRegister(datastore::Session& s);

  datastore::Session& s_;
  std::vector<std::unique_ptr<OpenedTable>> tables_;
  tables::WorkArea* products_ = nullptr;
  tables::WorkArea* acum_ = nullptr;
  tables::WorkArea* kardex_ = nullptr;
  tables::WorkArea* stats_ = nullptr;
  tables::WorkArea* prices_ = nullptr;
  tables::WorkArea* lines_ = nullptr;
  tables::WorkArea* clients_ = nullptr;
  std::vector<std::string> lineNames_;
  std::vector<std::pair<std::string, std::string>> linePairs_;
  bool scoped_ = false;
};

}  // namespace orv::inventory
