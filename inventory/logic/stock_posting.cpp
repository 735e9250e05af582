// The stock side of a posting: row locks in code order, the lines moved in
// memory, the transactions through the journal, the rows written in run().
#include "inventory/logic/stock_posting.h"

#include <algorithm>
#include <ctime>
#include <deque>
#include <set>
#include <stdexcept>

#include "accounts/logic/record_wait.h"
#include "accounts/logic/recalculation.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/stock_recompute.h"
#include "inventory/logic/transaction.h"
#include "tables/work_area.h"

namespace orv::inventory {

using datastore::PostValue;
using expr::Number;
using expr::Value;
using tables::Status;

namespace {

void check(const Status& st) {
  if (!st) throw std::runtime_error(st.toString());
}

std::string stamp(std::chrono::system_clock::time_point t, const char* format) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// Locks the accumulation row of `key` and stands on it, re-reading it; the
// record number, 0 when the product has none (or its row went meanwhile).
std::uint32_t lockRow(datastore::Session& s, StockTables& t, const std::string& key) {
  tables::WorkArea& acum = t.accumulations();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const std::uint32_t recno = t.findAccumulation(key);
    if (!recno) return 0;
    if (!accounts::waitRecordLock(s, acum, recno)) return 0;
    if (acum.goTo(recno) && !acum.eof() && !acum.deleted()) {
      auto code = acum.get("NO_PARTE");
      if (code && code->isText() && productKey(code->text()) == key) return recno;
    }
    acum.unlockRecord(recno);  // deleted or renamed between the seek and the lock
  }
  return 0;
}

}  // namespace

StockPosting::StockPosting(datastore::Session& s, datastore::Posting& p)
    : s_(s), p_(p), tables_(std::make_unique<StockTables>(s)) {}

StockPosting::~StockPosting() {
  if (tables_->isOpen()) tables_->accumulations().unlockAll();
}

bool StockPosting::isOpen() const { return tables_->isOpen(); }

void StockPosting::add(const StockLine& line) { lines_.push_back({line, false}); }

void StockPosting::takeBack(std::uint32_t transactionRecno) { takeBacks_.push_back(transactionRecno); }

void StockPosting::addTransfer(const StockLine& line, const std::string& toWarehouse) {
  StockLine out = line;
  out.tipo = "TS";
  lines_.push_back({out, false});
  StockLine in = line;
  in.tipo = "TE";
  in.bod = toWarehouse;
  in.costAtAverage = false;
  lines_.push_back({in, true});
}

const StockRow* StockPosting::rowOf(const std::string& code) const {
  auto it = products_.find(productKey(code));
  return it == products_.end() || !it->second.recno ? nullptr : &it->second.row;
}

bool StockPosting::prepare() {
  if (prepared_) return true;
  prepared_ = true;
  if (!tables_->isOpen()) {
    // Names a table that is not open: the posting refuses to run.
    p_.append("(ORVTRINV)", {});
    return false;
  }
  tables::WorkArea& acum = tables_->accumulations();
  const StockRowFields fields(acum);
  for (const Pending& l : lines_) products_.emplace(productKey(l.line.noParte), Product{});
  // The transactions taken back, as recorded (a record already deleted is
  // no longer in the books: nothing to take back).
  tables::WorkArea& trans = tables_->transactions();
  const TransactionFields tf(trans);
  std::vector<Transaction> old;
  std::set<std::uint32_t> removed;
  for (std::uint32_t recno : takeBacks_) {
    if (removed.count(recno) || !trans.goTo(recno) || trans.eof() || trans.deleted()) continue;
    old.push_back(tf.read(trans));
    removed.insert(recno);
    products_.emplace(productKey(old.back().noParte), Product{});
  }
  // std::map walks the keys in order: every posting locks its rows in code order.
  for (auto& [key, product] : products_) {
    product.recno = lockRow(s_, *tables_, key);
    if (product.recno) product.row = fields.read(acum);
  }
  const std::string alias = tables_->transactionAlias();
  const auto now = s_.now();
  fecSys_ = stamp(now, "%Y%m%d");
  horSys_ = stamp(now, "%H:%M:%S");
  // A corrected document: every product of its old and new lines walked in
  // the order of the recomputation (date, then posting stamp), without the
  // old transactions and with the new lines at their date.
  const bool correction = correction_ || !takeBacks_.empty();
  std::map<std::string, std::deque<PostedLine>> walked;
  if (correction) {
    for (const Transaction& t : old) p_.remove(alias, t.recno);
    for (auto& [key, product] : products_) {
      p_.touch(kStockByDateRebuildKind, datastore::trimRight(key));
      struct Item {
        Transaction t;
        bool added = false;
      };
      std::vector<Item> seq;
      Status st = trans.setScope(Value(key), Value(key));
      if (st) st = trans.goTop();
      while (st && !trans.eof()) {
        Transaction x = tf.read(trans);
        if (!removed.count(x.recno)) seq.push_back({std::move(x), false});
        st = trans.skip(1);
      }
      trans.clearScope();
      if (!st) {
        p_.append("(ORVTRINV)", {});  // unreadable: the posting refuses to run
        return false;
      }
      for (const Pending& pending : lines_) {
        const StockLine& l = pending.line;
        if (productKey(l.noParte) != key) continue;
        Transaction n;
        n.tipo = l.tipo;
        n.numero = l.numero;
        n.provCli = l.provCli;
        n.noParte = l.noParte;
        n.bod = l.bod;
        n.fecTra = l.fecTra;
        n.cantidad = money(l.cantidad);
        n.costoTot = money(l.costoTot);
        n.preciTot = money(l.preciTot);
        n.fecSys = fecSys_;
        n.horSys = horSys_;
        auto at = std::find_if(seq.begin(), seq.end(), [&](const Item& i) { return i.t.fecTra > n.fecTra; });
        seq.insert(at, Item{std::move(n), true});
      }
      ProductRecompute walk;
      for (const Item& i : seq) {
        const Number cost = walk.step(i.t);
        const StockRow& row = walk.row();
        if (i.added) {
          PostedLine out;
          out.found = product.recno != 0;
          out.costoTot = cost;
          out.qexist = out.found ? row.qsaldo : money(Number());
          out.vexist = out.found ? row.vsaldo : money(Number());
          out.averageCost = row.cstPromd;
          walked[key].push_back(out);
        } else if (!(cost == i.t.costoTot && row.qsaldo == i.t.qexist && row.vsaldo == i.t.vexist)) {
          p_.rewrite(alias, i.t.recno,
                     {{"COSTO_TOT", Value(cost)}, {"QEXIST", Value(row.qsaldo)}, {"VEXIST", Value(row.vsaldo)}});
        }
      }
      if (product.recno) {
        product.row = walk.finalRow();
        product.moved = true;
      }
    }
  }
  for (const Pending& pending : lines_) {
    const StockLine& l = pending.line;
    const std::string key = productKey(l.noParte);
    Product& product = products_[key];
    PostedLine out;
    out.found = product.recno != 0;
    const Number qty = money(l.cantidad);
    if (correction && !walked[key].empty()) {
      out = walked[key].front();
      walked[key].pop_front();
    } else if (pending.transferEntry && !posted_.empty())
      out.costoTot = posted_.back().costoTot;
    else if (l.costAtAverage)
      out.costoTot = out.found ? costAtAverage(product.row, qty) : money(Number());
    else if (l.costFrom)
      out.costoTot = money(l.costFrom(posted_));
    else
      out.costoTot = money(l.costoTot);
    if (correction) {
      // Walked with the product's other transactions above.
    } else if (out.found) {
      StockMove m{l.tipo, l.numero, l.provCli, l.bod, l.fecTra, qty, out.costoTot, l.preciTot,
                  l.hasUnitCost, l.unitCost, l.hasUnitPrice, l.unitPrice};
      post(product.row, m);
      product.moved = true;
      out.qexist = product.row.qsaldo;
      out.vexist = product.row.vsaldo;
      out.averageCost = product.row.cstPromd;
    } else {
      out.qexist = money(Number());
      out.vexist = money(Number());
    }
    p_.append(alias, {{"PROV_CLI", Value(l.provCli)},
                      {"NO_PARTE", Value(l.noParte)},
                      {"DESCRIP", Value(l.descrip)},
                      {"TIPO", Value(l.tipo)},
                      {"NUMERO", Value(l.numero)},
                      {"FEC_TRA", Value(l.fecTra)},
                      {"CANTIDAD", Value(qty)},
                      {"COSTO_TOT", Value(out.costoTot)},
                      {"PRECI_TOT", Value(money(l.preciTot))},
                      {"IVA", Value(l.iva)},
                      {"DSCTO", Value(l.dscto)},
                      {"DSCTITEM", Value(l.dsctItem)},
                      {"BOD", Value(l.bod)},
                      {"QEXIST", Value(out.qexist)},
                      {"VEXIST", Value(out.vexist)},
                      {"FEC_SYS", Value(fecSys_)},
                      {"HOR_SYS", Value(horSys_)},
                      {"OBSERVAC", Value(l.observac)},
                      {"ORDEN_PROD", Value(l.ordenProd)},
                      {"TRNSF", Value(false)}});
    p_.touch(correction ? kStockByDateRebuildKind : kStockRebuildKind, datastore::trimRight(key));
    posted_.push_back(out);
  }
  for (const auto& [key, product] : products_)
    if (!product.recno) missing_.push_back(datastore::trimRight(key));
  return p_.status().isOk();
}

void StockPosting::apply() {
  if (!prepared_ || !tables_->isOpen()) return;
  tables::WorkArea& acum = tables_->accumulations();
  const StockRowFields fields(acum);
  for (const auto& [key, product] : products_) {
    if (!product.recno || !product.moved) continue;
    check(acum.goTo(product.recno));
    check(fields.write(acum, product.row));
    check(acum.flush());
  }
}

int StockPosting::reportMissing() {
  if (reported_) return 0;
  reported_ = true;
  for (std::size_t i = 0; i < missing_.size(); ++i) accounts::reportInconsistent(s_);
  return static_cast<int>(missing_.size());
}

}  // namespace orv::inventory
