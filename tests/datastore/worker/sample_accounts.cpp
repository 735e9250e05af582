// The sample receipt posting, its rebuild and the check of the books.
#include "sample_accounts.h"

#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/program_setup.h"
#include "datastore/logic/record_locks.h"
#include "datastore/logic/sequence_number.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::datastore::sample {

using tables::Status;
using tables::WorkArea;

namespace {

std::string var(Session& s, const char* name) { return s.rt.vars().get(name).text(); }

expr::Value money(const std::string& text) { return expr::Value(*expr::Number::parse(text)); }

std::string textOf(WorkArea& a, const char* field) {
  auto v = a.get(field);
  return v && v->isText() ? trimRight(v->text()) : std::string();
}

expr::Number numberOf(WorkArea& a, const char* field) {
  auto v = a.get(field);
  return v && v->isNumber() ? v->number() : expr::Number();
}

// Opens a company table with its index under a fresh alias; nullptr on failure.
WorkArea* openWithIndex(Session& s, const char* prefix, const char* tableVar, const char* indexVar) {
  auto area = openTable(s, {GETNEWALIAS(s, prefix), var(s, tableVar), false, {var(s, indexVar)}, false});
  return area ? *area : nullptr;
}

Status lockWait(Session& s, WorkArea& a) {
  for (;;) {
    Status st = a.lockRecord();
    if (!st.isBusy()) return st;
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

Status addMovement(WorkArea& a, const char* numero, const char* amount, const char* balance) {
  ORV_RETURN_IF_ERROR(a.appendBlank());
  ORV_RETURN_IF_ERROR(a.put("CODIGO", expr::Value(kClient)));
  ORV_RETURN_IF_ERROR(a.put("TIP", expr::Value("FC")));
  ORV_RETURN_IF_ERROR(a.put("NUMERO", expr::Value(numero)));
  ORV_RETURN_IF_ERROR(a.put("EMISION", expr::Value(*expr::Date::fromYmd(2026, 11, 2))));
  ORV_RETURN_IF_ERROR(a.put("VENCE", expr::Value(*expr::Date::fromYmd(2026, 12, 2))));
  ORV_RETURN_IF_ERROR(a.put("MONTO", money(amount)));
  ORV_RETURN_IF_ERROR(a.put("DETALLE", expr::Value(std::string("Venta FC ") + numero)));
  ORV_RETURN_IF_ERROR(a.put("COMPROBA", expr::Value(std::string("FC") + numero)));
  ORV_RETURN_IF_ERROR(a.put("SLD_ACUM", money(balance)));
  return a.flush();
}

Status seedBooks(Session& s) {
  WorkArea* seq = openWithIndex(s, "NuDc", "ORVNUDOC", "ORVNUDOX");
  if (!seq) return Status::ioError("OrvNuDoc");
  AreaCloser closeSeq(s.ws, seq->number());
  auto copied = seq->appendFrom((s.programDir / "OrvNuDoc.dbf").string());
  if (!copied) return copied.status();
  WorkArea* movi = openWithIndex(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  if (!movi) return Status::ioError("OrvTrCob");
  AreaCloser closeMovi(s.ws, movi->number());
  ORV_RETURN_IF_ERROR(addMovement(*movi, "00000001", "600.00", "600.00"));
  ORV_RETURN_IF_ERROR(addMovement(*movi, "00000002", "400.00", "1000.00"));
  WorkArea* acc = openWithIndex(s, "AcCl", "ORVACCOB", "ORVACCX1");
  if (!acc) return Status::ioError("OrvAcCob");
  AreaCloser closeAcc(s.ws, acc->number());
  ORV_RETURN_IF_ERROR(acc->appendBlank());
  ORV_RETURN_IF_ERROR(acc->put("CODIGO", expr::Value(kClient)));
  ORV_RETURN_IF_ERROR(acc->put("DEBITO", money("1000.00")));
  ORV_RETURN_IF_ERROR(acc->put("SALDO", money("1000.00")));
  ORV_RETURN_IF_ERROR(acc->commit());
  ORV_RETURN_IF_ERROR(movi->commit());
  return seq->commit();
}

// SLD_ACUM of every movement of `code` from the first, under each row's lock.
Status runningBalances(Session& s, WorkArea& movi, const std::string& code, expr::Number* debit, expr::Number* credit) {
  ORV_RETURN_IF_ERROR(movi.setOrder("CodiNum"));
  auto hit = movi.seek(expr::Value(code));
  if (!hit) return hit.status();
  expr::Number sum;
  while (!movi.eof() && textOf(movi, "CODIGO") == code) {
    ORV_RETURN_IF_ERROR(lockWait(s, movi));
    const expr::Number amount = numberOf(movi, "MONTO");
    sum = sum + amount;
    if (amount.sign() > 0) *debit = *debit + amount;
    else *credit = *credit - amount;
    if (!(numberOf(movi, "SLD_ACUM") == sum)) ORV_RETURN_IF_ERROR(movi.put("SLD_ACUM", expr::Value(sum)));
    ORV_RETURN_IF_ERROR(movi.unlockAll());
    s.faults.point("write:balance");
    ORV_RETURN_IF_ERROR(movi.skip(1));
  }
  return Status::ok();
}

Status rebuildAccount(Session& s, const std::string& code) {
  AreaKeeper keep(s.ws);
  WorkArea* movi = openWithIndex(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  if (!movi) return Status::ioError("OrvTrCob");
  AreaCloser closeMovi(s.ws, movi->number());
  expr::Number debit, credit;
  ORV_RETURN_IF_ERROR(runningBalances(s, *movi, code, &debit, &credit));
  WorkArea* acc = openWithIndex(s, "AcCl", "ORVACCOB", "ORVACCX1");
  if (!acc) return Status::ioError("OrvAcCob");
  AreaCloser closeAcc(s.ws, acc->number());
  auto hit = acc->seek(expr::Value(code));
  if (!hit) return hit.status();
  if (!*hit) return Status::ok();
  ORV_RETURN_IF_ERROR(lockWait(s, *acc));
  ORV_RETURN_IF_ERROR(acc->put("DEBITO", expr::Value(debit)));
  ORV_RETURN_IF_ERROR(acc->put("CREDITO", expr::Value(credit)));
  ORV_RETURN_IF_ERROR(acc->put("SALDO", expr::Value(debit - credit)));
  ORV_RETURN_IF_ERROR(acc->unlockAll());
  return acc->commit();
}

}  // namespace

void selectCompany(Session& s, const std::string& terminal) {
  s.rt.vars().declarePublic("G_CAMINO", expr::Value("EMP00001\\"));
  s.rt.vars().declarePublic("USERTERMIN", expr::Value(terminal.empty() ? std::string() : terminal + "\\"));
  PUBLIBASES(s);
}

void createBooks(Session& s) {
  if (!initializeProgramDirectory(s)) throw std::runtime_error("initializeProgramDirectory");
  std::filesystem::create_directories(s.programDir / "EMP00001");
  selectCompany(s, "");
  ui::SilentProgress meter;
  PassOutcome a = INIBASES(s, meter);
  PassOutcome b = INDEXBASES(s, meter);
  if (!a.completed || !b.completed) throw std::runtime_error("company tables: " + a.error + b.error);
  Status st = seedBooks(s);
  if (!st) throw std::runtime_error(st.toString());
}

void registerRebuilds(Session& s) { s.rebuilds.add("cuenta-cliente", rebuildAccount); }

Status postReceipt(Session& s, const std::string& tag, const std::string& amount1, const std::string& amount2) {
  AreaKeeper keep(s.ws);
  WorkArea* movi = openWithIndex(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  WorkArea* acc = openWithIndex(s, "AcCl", "ORVACCOB", "ORVACCX1");
  if (!movi || !acc) return Status::ioError("tablas de cuentas");
  AreaCloser closeMovi(s.ws, movi->number());
  AreaCloser closeAcc(s.ws, acc->number());
  Posting p(s, "Recibo");
  const std::string number = trimRight(p.takeNumber("CI"));
  const expr::Value today(*expr::Date::fromYmd(2026, 12, 13));
  const std::pair<const char*, const std::string*> paid[] = {{"00000001", &amount1}, {"00000002", &amount2}};
  for (const auto& [doc, amount] : paid)
    p.append(movi->alias(), {{"CODIGO", kClient}, {"TIP", "FC"}, {"NUMERO", doc}, {"EMISION", today},
                             {"VENCE", today}, {"MONTO", expr::Value(money(*amount).number().negate())},
                             {"DETALLE", tag}, {"COMPROBA", "IN " + number}, {"NUM_CHE", "IN " + number},
                             {"SLD_ACUM", expr::Value(0), kDerived}});
  p.touch("cuenta-cliente", kClient);
  return p.run([&] {
    s.ws.select(acc->number());
    if (acc->seek(expr::Value(kClient)).isOk() && acc->found() && REC_LOCK(s, 0)) {
      const expr::Number credit = numberOf(*acc, "CREDITO") + money(amount1).number() + money(amount2).number();
      acc->put("CREDITO", expr::Value(credit));
      acc->put("SALDO", expr::Value(numberOf(*acc, "DEBITO") - credit));
      DESPROTEGER(s);
    }
    expr::Number debit, credit;
    Status st = runningBalances(s, *movi, kClient, &debit, &credit);
    if (!st) throw std::runtime_error(st.toString());
  });
}

int movementsTagged(Session& s, const std::string& tag) {
  AreaKeeper keep(s.ws);
  WorkArea* movi = openWithIndex(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  if (!movi) return -1;
  AreaCloser close(s.ws, movi->number());
  movi->setOrder(0);
  int n = 0;
  for (movi->goTop(); !movi->eof(); movi->skip(1))
    if (textOf(*movi, "DETALLE") == tag) ++n;
  return n;
}

std::string checkBooks(Session& s) {
  AreaKeeper keep(s.ws);
  std::string problems;
  WorkArea* movi = openWithIndex(s, "Movi", "ORVTRCOB", "ORVTRCX1");
  WorkArea* acc = openWithIndex(s, "AcCl", "ORVACCOB", "ORVACCX1");
  WorkArea* seq = openWithIndex(s, "NuDc", "ORVNUDOC", "ORVNUDOX");
  if (!movi || !acc || !seq) return "no se pudieron abrir las tablas\n";
  AreaCloser c1(s.ws, movi->number()), c2(s.ws, acc->number()), c3(s.ws, seq->number());
  movi->setOrder(0);
  auto physical = movi->countVisible();
  movi->setOrder("CodiNum");
  auto indexed = movi->countVisible();
  if (!physical || !indexed || *physical != *indexed)
    problems += "el índice CodiNum no cuenta los mismos movimientos que la tabla\n";
  std::map<std::string, std::array<expr::Number, 3>> sums;  // running, debit, credit
  std::map<std::string, std::set<std::string>> voucherTags;
  std::map<std::string, int> voucherRows;
  for (movi->goTop(); !movi->eof(); movi->skip(1)) {
    auto& sum = sums[textOf(*movi, "CODIGO")];
    const expr::Number amount = numberOf(*movi, "MONTO");
    sum[0] = sum[0] + amount;
    if (amount.sign() > 0) sum[1] = sum[1] + amount;
    else sum[2] = sum[2] - amount;
    if (!(numberOf(*movi, "SLD_ACUM") == sum[0]))
      problems += "SLD_ACUM del registro " + std::to_string(movi->recno()) + " es " +
                  numberOf(*movi, "SLD_ACUM").toString() + ", debería ser " + sum[0].toString() + "\n";
    const std::string voucher = textOf(*movi, "COMPROBA");
    if (voucher.rfind("IN ", 0) == 0) {
      voucherTags[voucher].insert(textOf(*movi, "DETALLE"));
      ++voucherRows[voucher];
    }
  }
  for (acc->goTop(); !acc->eof(); acc->skip(1)) {
    const auto& sum = sums[textOf(*acc, "CODIGO")];
    if (!(numberOf(*acc, "DEBITO") == sum[1]) || !(numberOf(*acc, "CREDITO") == sum[2]) ||
        !(numberOf(*acc, "SALDO") == sum[1] - sum[2]))
      problems += "acumulado de " + textOf(*acc, "CODIGO") + ": " + numberOf(*acc, "DEBITO").toString() + " / " +
                  numberOf(*acc, "CREDITO").toString() + " / " + numberOf(*acc, "SALDO").toString() + "\n";
  }
  long highest = 0;
  for (const auto& [voucher, tags] : voucherTags) {
    if (tags.size() != 1 || voucherRows[voucher] != 2) problems += "comprobante " + voucher + " repetido o incompleto\n";
    highest = std::max(highest, std::stol(voucher.substr(3)));
  }
  if (findSequenceRow(*seq, "CI") && std::stol(textOf(*seq, "NUM_INI")) <= highest)
    problems += "el consecutivo CI (" + textOf(*seq, "NUM_INI") + ") no pasó del último comprobante usado\n";
  return problems;
}

}  // namespace orv::datastore::sample
