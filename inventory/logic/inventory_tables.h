// Opening the inventory's company tables for one piece of work, each shared
// under a fresh alias through the open routine and closed again when the
// object goes: the accumulations (OrvAcInv, order AcNoParte) and the
// transactions (OrvTrInv, order Control1), and single tables by their path
// variables. Postings, rebuilds, the recomputation and the lookups work on
// tables of their own, so what a screen shows (its order, scope, filter)
// never changes what they read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

inline constexpr int kProductCodeWidth = 20;  // NO_PARTE
// A product code as stored: upper case is the caller's business; padded or cut to 20.
std::string productKey(std::string_view code);

// The text of a path variable ("ORVACINV"), "" when it is not set.
std::string pathVariable(datastore::Session& s, const char* name);

// One table opened shared under GETNEWALIAS(prefix), closed by the destructor.
class OpenedTable {
 public:
  // `quiet`: failures are returned, never shown (the journal's rebuilds,
  // headless checks). Otherwise ABRIR's messages apply.
  OpenedTable(datastore::Session& s, const char* tableVar, const char* indexVar, const char* prefix,
              bool quiet = false);
  ~OpenedTable();
  OpenedTable(const OpenedTable&) = delete;
  OpenedTable& operator=(const OpenedTable&) = delete;

  bool isOpen() const { return area_ != nullptr && status_.isOk(); }
  const tables::Status& status() const { return status_; }
  tables::WorkArea& area() { return *area_; }
  const std::string& alias() const { return alias_; }
  // Sets the controlling order; the status records a failure.
  bool setOrder(std::string_view tag);

 private:
  datastore::Session& s_;
  tables::WorkArea* area_ = nullptr;
  std::string alias_;
  tables::Status status_;
};

// The stock tables of a posting, a rebuild or a recomputation.
class StockTables {
 public:
  StockTables(datastore::Session& s, bool quiet = false);
  bool isOpen() const { return acum_.isOpen() && trans_.isOpen(); }
  tables::Status status() const { return acum_.isOpen() ? trans_.status() : acum_.status(); }

  tables::WorkArea& accumulations() { return acum_.area(); }   // order AcNoParte
  tables::WorkArea& transactions() { return trans_.area(); }   // order Control1
  const std::string& accumulationAlias() const { return acum_.alias(); }
  const std::string& transactionAlias() const { return trans_.alias(); }

  // The accumulation row of a product: its record number, 0 when none.
  std::uint32_t findAccumulation(std::string_view code);

 private:
  OpenedTable acum_;
  OpenedTable trans_;
};

}  // namespace orv::inventory
