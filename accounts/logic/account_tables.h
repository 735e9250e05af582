// The tables of one kind of account opened for a piece of work: the
// movements in order "CodiNum" and the accumulators in their code order,
// each shared under a fresh alias through the open routine, closed again
// when the object goes. Postings, recalculations and the purge work on
// tables of their own, so the order, scope and date filter of the tables a
// screen shows never change what they read.
#pragma once

#include <cstdint>
#include <string>

#include "accounts/logic/account_kind.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::accounts {

class AccountTables {
 public:
  // `quiet`: failures are returned, never shown (the journal's rebuilds).
  AccountTables(datastore::Session& s, const AccountKind& kind, bool quiet = false);
  ~AccountTables();
  AccountTables(const AccountTables&) = delete;
  AccountTables& operator=(const AccountTables&) = delete;

  bool isOpen() const { return status_.isOk() && movements_ && accumulators_; }
  const tables::Status& status() const { return status_; }
  const AccountKind& kind() const { return kind_; }

  tables::WorkArea& movements() { return *movements_; }
  tables::WorkArea& accumulators() { return *accumulators_; }
  const std::string& movementAlias() const { return movementAlias_; }
  const std::string& accumulatorAlias() const { return accumulatorAlias_; }

  // The accumulator row of a code: its record number, 0 when there is none.
  std::uint32_t findAccumulator(const std::string& code);

 private:
  tables::WorkArea* openOne(const char* var, const char* indexVar, const char* prefix, std::string& alias);

  datastore::Session& s_;
  const AccountKind& kind_;
  bool quiet_;
  tables::Status status_;
  tables::WorkArea* movements_ = nullptr;
  tables::WorkArea* accumulators_ = nullptr;
  std::string movementAlias_;
  std::string accumulatorAlias_;
};

// The text of a path variable ("ORVTRCOB"), "" when it is not set.
std::string pathVariable(datastore::Session& s, const char* name);

}  // namespace orv::accounts
