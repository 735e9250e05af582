// A production order: a quantity of a compound product made from its
// components. The program supplies the tables (production_tables.h), the
// number and the posting; three scripts of the library compute the rest:
//
//   "kb2produ"  run once per component of the product (ComInv on it): may
//               lower EXPRO, the production limit, from the stock of the
//               exit warehouse BODSA;
//   "kb0produ"  the production: appends the movements to the scratch table
//               PdtInv (component exits "SA", the product's entry "EN")
//               and fills the order record's buffers "M" + field of
//               kbProduc (MORDEN_PROD, MFECH_OP, ..., MOPER);
//   "kbllampr"  the printed order, for the order _NUM.
//
// Values the scripts read (declared process-wide by open()): _COD (the
// product, 20 characters), _CAN (quantity), _NUM (the order's number),
// _FEC (date), BODSA and BODEN (exit and entry warehouses), EXPRO (limit),
// XCOMPROBA (the number before _NUM), OP (1), OPCION (8), CCLIENTE,
// CVENDEDO, COPERARI (5 blanks each) and the flags ORDPROD, NUMPROD,
// AJPROD, MSALIDA, LESPRODFIN, LNOWAITCNT (.F.).
//
// produce() ("&Continuar"), in this order: the input checked; the limit
// worked out again; the next "OP" number taken under its sequence lock
// into _NUM and XCOMPROBA := the number before it; G_FECHA := _FEC; the
// scratch emptied, the order buffers blanked and "kb0produ" run; what it
// prepared checked (scratch_movements.h) and posted as one posting through
// the journal: the number, the order record in kbProduc, every movement in
// OrvTrInv and every stock row (exits at the average cost of the moment,
// taken under the row locks; the product's entry at their summed cost).
// Exits beyond the stock of their warehouse are refused under the locks.
// A missing script, a failing script line or a refused check stops the
// order with a message naming the problem: nothing is posted and the
// number is not taken.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "expr/value.h"
#include "production/logic/production_tables.h"
#include "reports/logic/script_runner.h"

namespace orv::datastore {
struct Session;
}

namespace orv::production {

inline constexpr const char* kLimitScript = "kb2produ";
inline constexpr const char* kProductionScript = "kb0produ";
inline constexpr const char* kListingScript = "kbllampr";
inline constexpr const char* kOrderSequence = "OP";
inline constexpr const char* kListQuestion = "Desea LISTAR la Orden de Producción ?";

// Runs a script of the library by name; the run says whether it was found
// and which lines failed.
using ScriptRunFn = std::function<reports::ScriptRun(const std::string& name)>;
// The library's scripts (or "PRUEBA\" + name while being edited), through a
// runner of their own over the session's program directory.
ScriptRunFn libraryScripts(datastore::Session& s);
// The failure of a script run as the user reads it; "" when it ran cleanly.
std::string scriptFailure(const std::string& name, const reports::ScriptRun& run);

struct OrderInput {
  std::string product;         // _COD
  expr::Number quantity;       // _CAN
  std::string exitWarehouse;   // BODSA
  std::string entryWarehouse;  // BODEN
  expr::Date date;             // _FEC
};

struct LimitResult {
  bool ok = false;      // every kb2produ run was clean
  expr::Number limit;   // EXPRO (0 when no script lowered it)
  std::string problem;  // why not ok
};

struct OrderResult {
  bool posted = false;
  std::string number;                 // when posted
  std::vector<std::string> problems;  // why not (already told to the user)
};

class ProductionOrder {
 public:
  // PRODUCCDLL's preparation: the sequences guard (ALERTDOC), the tables,
  // the script values with the screen's defaults. nullptr when refused
  // (told to the user).
  static std::unique_ptr<ProductionOrder> open(datastore::Session& s, ScriptRunFn scripts = {});
  ~ProductionOrder();
  ProductionOrder(const ProductionOrder&) = delete;
  ProductionOrder& operator=(const ProductionOrder&) = delete;

  datastore::Session& session() { return s_; }
  ProductionTables& tables() { return *tables_; }

  // The screen's defaults: product blank, quantity 1.00, the number the
  // order would get (the current number of "OP"), the working date
  // G_FECHA, both warehouses blank, limit 0.
  OrderInput defaults();
  // INICIDOC("OP").
  std::string proposedNumber();

  // Why `code` cannot be produced ("" when it can): not a product, not
  // compound, without components, or longer than the order table's code.
  std::string productProblem(const std::string& code);
  // The limit: EXPRO := 9999999999999, "kb2produ" once per component of
  // `code`, EXPRO := 0 when none lowered it.
  LimitResult computeLimit(const std::string& code, const std::string& exitWarehouse);

  // "&Continuar": see above. The problems are told to the user (one
  // message) before returning.
  OrderResult produce(const OrderInput& in);
  // "kbllampr" for the order `number` (_NUM := number), through the
  // program's EJECUTAR (the reports' runner and print job) when it is
  // registered. False when the script is missing or a line failed (told).
  bool list(const std::string& number);

 private:
  ProductionOrder(datastore::Session& s, ScriptRunFn scripts);
  OrderResult refuse(std::vector<std::string> problems);
  void setInputValues(const OrderInput& in);
  void blankOrderBuffers();

  datastore::Session& s_;
  ScriptRunFn scripts_;
  std::unique_ptr<ProductionTables> tables_;
};

}  // namespace orv::production
