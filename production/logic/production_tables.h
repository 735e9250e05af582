// The tables of the production orders (PRODUCCDLL's preparation), opened
// for one order screen or one headless order and closed again, exactly
// those and no other, when the object goes:
//
//   alias      table                                    order        access
//   CALIORDP   kbProduc.dbf, the orders (company)       Orden_Prod   read
//   CALIOPTR   OrvTrInv, the stock movements            TipoNumero   read
//   CALIOPAC   OrvAcInv, the stock accumulations        AcNoParte    read
//   CALIOPIN   OrvProd, the products                    Codigo       read
//   ComInv     OrvCompI, the components                 CodArtFin    read
//   PdtInv     OrvPdInv.dbf of the workstation, the     TipoNum      exclusive, written
//              scratch movements the scripts prepare
//
// The first four are fresh aliases kept in the named values of those names;
// ComInv and PdtInv are fixed. The scripts read the permanent tables and
// write only the scratch movements: the program posts what they prepare.
//
// The order table and its index kbProdx1.cdx are created when missing; the
// components are read through the company's own index of OrvCompI
// (OrvCmpIx.cdx, created when missing and never erased); the scratch
// movements (structure of OrvTrInv, index OrvPdInx.cdx on TIPO+NUMERO) are
// made afresh on opening and erased on closing.
#pragma once

#include <memory>
#include <string>

#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::production {

inline constexpr const char* kOrderFile = "kbProduc.dbf";
inline constexpr const char* kOrderIndexFile = "kbProdx1.cdx";
inline constexpr const char* kScratchFile = "OrvPdInv.dbf";
inline constexpr const char* kScratchIndexFile = "OrvPdInx.cdx";
inline constexpr const char* kScratchAlias = "PdtInv";
inline constexpr const char* kComponentAlias = "ComInv";

// kbProduc.dbf and its index in the company folder, each created when missing.
tables::Status ensureOrderTable(datastore::Session& s);
// The path text of the order table ("EMP00001\kbProduc.dbf").
std::string orderTablePath(datastore::Session& s);
std::string orderIndexPath(datastore::Session& s);

class ProductionTables {
 public:
  // Opens every table above; nullptr when one cannot be had (told to the
  // user, nothing left open).
  static std::unique_ptr<ProductionTables> open(datastore::Session& s);
  // Closes the areas it opened, erases the scratch movements and selects
  // the area that was selected before open().
  ~ProductionTables();
  ProductionTables(const ProductionTables&) = delete;
  ProductionTables& operator=(const ProductionTables&) = delete;

  tables::WorkArea& orders() { return *orders_; }
  tables::WorkArea& transactions() { return *transactions_; }
  tables::WorkArea& accumulations() { return *accumulations_; }
  tables::WorkArea& products() { return *products_; }
  tables::WorkArea& components() { return *components_; }
  tables::WorkArea& scratch() { return *scratch_; }

  // Empties the scratch movements.
  tables::Status clearScratch();
  // Limits ComInv to the components of `code` (its first one current);
  // false when it has none.
  bool limitComponents(const std::string& code);

 private:
  explicit ProductionTables(datastore::Session& s);
  tables::WorkArea* openArea(const std::string& alias, const std::string& file, const std::string& index,
                             const char* order, bool exclusive);

  datastore::Session& s_;
  int previousArea_ = 0;
  tables::WorkArea* orders_ = nullptr;
  tables::WorkArea* transactions_ = nullptr;
  tables::WorkArea* accumulations_ = nullptr;
  tables::WorkArea* products_ = nullptr;
  tables::WorkArea* components_ = nullptr;
  tables::WorkArea* scratch_ = nullptr;
  std::string scratchPath_, scratchIndexPath_;
  std::string failure_;
};

}  // namespace orv::production
