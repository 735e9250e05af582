// The two small registers behind the point of sale: the cashiers
// ("Personal de Caja": rows of the counterparty register OrvClnt whose DPTO
// is "CAJA") and the payment issuers ("Emisores de Pago": OrvEmisr in the
// program folder, banks "BC" and card issuers "TC", one list for every
// company). The browse screens (FICHCAJVEN, FICHEMISPG) and the scripts
// both work through these classes.
//
//   auto reg = CashierRegister::open(s);          // OrvClnt shared, filtered on "CAJA"
//   reg->DATOSVENDD('N');                         // the form values blank (or 'M': the current row's)
//   vars MCODIGO := "CAJ01"; MEMPRESA := "ANA"   // as the form fills them
//   reg->GRABAVEND('N');                          // one append with every field; code checked again
//   reg->BORRAVEND();                             // "Seguro desea borrar ficha de la Base de Datos ?"
//
// Rules:
// - A new cashier is ONE append of the whole row through the posting
//   journal (never a blank row filled later). The code is checked unique
//   among the cashier rows of the whole register while the register is
//   locked, so two workstations cannot save the same code; a client or
//   supplier may share it.
// - Modifying with no row to modify does nothing and says so.
// - An issuer is saved the same way: TIPO "BC" (kind 1, bank) or "TC"
//   (kind 2, card), EMISOR upper case.
#pragma once

#include <memory>
#include <string>

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::sales {

inline constexpr const char* kCashierDpto = "CAJA";
inline constexpr const char* kNothingToModify = "No hay fichas para modificar.";

class CashierRegister {
 public:
  static std::unique_ptr<CashierRegister> open(datastore::Session& s);
  ~CashierRegister();
  CashierRegister(const CashierRegister&) = delete;
  CashierRegister& operator=(const CashierRegister&) = delete;

  tables::WorkArea& area();
  bool empty();
  // DATOSVENDD(mode): the form values MCODIGO MEMPRESA MNIT MDIRECCION
  // MTELEFONOS MCIUDAD MTEXTO, blank ('N') or from the current row ('M';
  // false after kNothingToModify when there is none). The form's title.
  bool DATOSVENDD(char mode);
  std::string title(char mode);
  // The code field left: false after a message when empty or taken by
  // another cashier.
  bool codeLeft();
  // GRABAVEND(mode): saves; the area stands on the row saved.
  bool GRABAVEND(char mode);
  // BORRAVEND: asks, deletes the current row, steps back one row.
  bool BORRAVEND();

 private:
  explicit CashierRegister(datastore::Session& s) : s_(s) {}
  datastore::Session& s_;
  std::string alias_;
  long editing_ = -1;  // the record being modified
};

class IssuerRegister {
 public:
  static std::unique_ptr<IssuerRegister> open(datastore::Session& s);
  ~IssuerRegister();
  IssuerRegister(const IssuerRegister&) = delete;
  IssuerRegister& operator=(const IssuerRegister&) = delete;

  tables::WorkArea& area();
  bool empty();
  // DATOSEMISPG(mode): MEMISOR and the kind (1 bank, 2 card) into NTIPOEMIS;
  // false after kNothingToModify when modifying nothing.
  bool DATOSEMISPG(char mode);
  std::string title(char mode);
  // GRABAEMISPG(mode, kind): kind 1 bank "BC", 2 card "TC".
  bool GRABAEMISPG(char mode, int kind);
  bool BORRAEMISPG();

 private:
  explicit IssuerRegister(datastore::Session& s) : s_(s) {}
  datastore::Session& s_;
  std::string alias_;
  long editing_ = -1;
};

// Registers GRABAVEND(mode), BORRAVEND(code), GRABAEMISPG(mode, kind),
// BORRAEMISPG(kind, name) for scripts: each opens its register, saves the
// field buffers (mode "M": the row of code MCODIGO / of the issuer MEMISOR
// of that kind) and closes it.
void registerCashierFunctions(datastore::Session& s);

}  // namespace orv::sales
