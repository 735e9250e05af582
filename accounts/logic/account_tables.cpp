// Opening and closing the tables of one kind of account.
#include "accounts/logic/account_tables.h"

#include "accounts/logic/movement.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/session.h"
#include "tables/work_area.h"

namespace orv::accounts {

using tables::Status;

std::string pathVariable(datastore::Session& s, const char* name) {
  const expr::Value* v = s.rt.vars().find(name);
  return (v && v->isText()) ? v->text() : std::string();
}

AccountTables::AccountTables(datastore::Session& s, const AccountKind& kind, bool quiet)
    : s_(s), kind_(kind), quiet_(quiet) {
  datastore::AreaKeeper keep(s_.ws);
  movements_ = openOne(kind.movementVar, kind.movementIndexVar, isClients(kind) ? "TrCb" : "TrPg", movementAlias_);
  if (movements_) status_ = movements_->setOrder("CodiNum");
  if (status_) accumulators_ =
      openOne(kind.accumulatorVar, kind.accumulatorIndexVar, isClients(kind) ? "AcCb" : "AcPg", accumulatorAlias_);
  if (status_ && accumulators_) status_ = accumulators_->setOrder(kind.accumulatorTag);
  if (!status_ && !quiet_ && movements_ && accumulators_)
    s_.ui.message(status_.toString(), "Error.....", ui::Icon::Stop);
}

AccountTables::~AccountTables() {
  if (accumulators_) s_.ws.close(accumulators_->number());
  if (movements_) s_.ws.close(movements_->number());
}

tables::WorkArea* AccountTables::openOne(const char* var, const char* indexVar, const char* prefix,
                                         std::string& alias) {
  alias = datastore::GETNEWALIAS(s_, prefix);
  const std::string file = pathVariable(s_, var);
  const std::string index = pathVariable(s_, indexVar);
  if (quiet_) {
    datastore::OpenRequest req{alias, file, false, {index}, false};
    auto area = datastore::openTable(s_, req);
    if (!area) {
      status_ = area.status();
      return nullptr;
    }
    return *area;
  }
  if (!datastore::ABRIR(s_, alias, file, "S", {index})) {
    status_ = Status::ioError("no se pudo abrir " + file);
    return nullptr;
  }
  return s_.ws.find(alias);
}

std::uint32_t AccountTables::findAccumulator(const std::string& code) {
  if (!accumulators_) return 0;
  auto hit = accumulators_->seek(expr::Value(codeKey(code)));
  return (hit && *hit) ? accumulators_->recno() : 0;
}

}  // namespace orv::accounts
