// The tables a cheque screen works on (the register LSTCHEQUES and the
// chronology LSTCHECRONO): the kind's movements (order "CodiNum"), its
// accumulators and OrvClnt filtered on the kind's DPTO (order "Codigo"),
// each shared under a fresh alias, with the screen's named values in a
// scope of their own: CFUNCION ("VENTAS001" / "COMPRAS001", so F4 lists the
// right counterparties), CALICLIE / CALIPROV, CALIMOVI, CALIACUM; and the
// workstation's cheque file (CALICHEQ) in the screen's layout.
#pragma once

#include <memory>
#include <string>

#include "cheques/logic/cheque_file.h"
#include "cheques/logic/cheque_kind.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::cheques {

// The side panel's data of a counterparty.
struct PartyData {
  bool found = false;
  std::string code, name, nit, represent, contact, address, phones, city;
};

class ChequeTables {
 public:
  // Opens the tables and builds the cheque file (a progress window over
  // the session's Ui while it is built). nullptr when a table could not be
  // opened or the file could not be built (told to the user).
  static std::unique_ptr<ChequeTables> open(datastore::Session& s, const ChequeKind& kind, ChequeFileLayout layout);
  // Commits and closes everything, releases the field buffers and the scope.
  ~ChequeTables();
  ChequeTables(const ChequeTables&) = delete;
  ChequeTables& operator=(const ChequeTables&) = delete;

  datastore::Session& session() { return s_; }
  const ChequeKind& kind() const { return kind_; }
  tables::WorkArea& movements() { return *movi_; }
  tables::WorkArea& accumulators() { return *acum_; }
  tables::WorkArea& counterparties() { return *clients_; }
  ChequeFile& file() { return *file_; }

  // The counterparty of a code (seek in OrvClnt, the area left as it was).
  PartyData party(const std::string& code);
  // Its name ("" when it is not in the register).
  std::string partyName(const std::string& code);
  // The field buffers ("M" + field) from the counterparty of `code`
  // (blank when it is not in the register).
  void loadBuffers(const std::string& code);

 private:
  ChequeTables(datastore::Session& s, const ChequeKind& kind) : s_(s), kind_(kind) {}
  tables::WorkArea* openTable(const char* var, const char* indexVar, const char* prefix);

  datastore::Session& s_;
  const ChequeKind& kind_;
  tables::WorkArea* movi_ = nullptr;
  tables::WorkArea* acum_ = nullptr;
  tables::WorkArea* clients_ = nullptr;
  std::unique_ptr<ChequeFile> file_;
  bool scoped_ = false;
};

}  // namespace orv::cheques
