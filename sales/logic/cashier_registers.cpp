// The cashiers and the payment issuers: forms, saving, deleting.
#include "sales/logic/cashier_registers.h"

#include <thread>

#include "accounts/logic/account_tables.h"
#include "accounts/logic/counterparty_register.h"
#include "accounts/logic/movement.h"
#include "accounts/logic/record_wait.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "expr/args.h"
#include "expr/runtime.h"
#include "expr/utf8.h"
#include "tables/work_area.h"
#include "ui/ui.h"

namespace orv::sales {

using datastore::PostValue;
using datastore::trimBoth;
using datastore::trimRight;
using expr::Value;
using tables::Status;
using tables::WorkArea;

namespace {

const char* const kCashierFields[] = {"CODIGO", "EMPRESA", "NIT", "DIRECCION", "TELEFONOS", "CIUDAD", "TEXTO"};

std::string fieldText(const WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && (v->isText() || v->type() == expr::Type::Memo)) ? v->text() : std::string();
}

std::string varText(datastore::Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return (v && (v->isText() || v->type() == expr::Type::Memo)) ? v->text() : std::string();
}

void setVar(datastore::Session& s, const char* name, Value v) {
  if (s.rt.vars().find(name))
    s.rt.vars().set(name, std::move(v));
  else
    s.rt.vars().declarePublic(name, std::move(v));
}

Status waitTableLock(datastore::Session& s, WorkArea& a) {
  for (;;) {
    Status st = a.lockTable();
    if (!st.isBusy()) return st;
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

std::string openArea(datastore::Session& s, const char* var, const char* indexVar, const char* prefix,
                     const char* tag, const char* filter) {
  datastore::AreaKeeper keep(s.ws);
  const std::string alias = datastore::GETNEWALIAS(s, prefix);
  if (!datastore::ABRIR(s, alias, accounts::pathVariable(s, var), "S", {accounts::pathVariable(s, indexVar)}))
    return {};
  WorkArea* a = s.ws.find(alias);
  Status st = a->setOrder(tag);
  if (st && filter) st = a->setFilter(filter);
  if (st) st = a->goTop();
  if (!st) {
    s.ui.message("No se pudo preparar " + alias + ";" + st.toString(), "Error.....", ui::Icon::Stop);
    s.ws.close(a->number());
    return {};
  }
  return alias;
}

// Asks and deletes the current row of `a`, then steps back one row.
bool deleteCurrent(datastore::Session& s, WorkArea& a) {
  if (a.eof() || a.recno() == 0) return false;
  ui::KBBELL(s.ui);
  if (s.ui.ask(accounts::kDeleteQuestion, "Atención.....", {"Si", "No"}, ui::Icon::Question) != 0) return false;
  const std::uint32_t recno = a.recno();
  if (!accounts::waitRecordLock(s, a, recno)) return false;
  Status st = a.deleteRecord();
  a.unlockRecord(recno);
  if (!st) {
    s.ui.message("No se pudo borrar la ficha;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  a.skip(-1);
  if (a.bof() || a.eof()) a.goTop();
  return true;
}

bool isEmpty(WorkArea& a) {
  const std::uint32_t recno = a.recno();
  a.goTop();
  const bool none = a.eof();
  if (recno && !none) a.goTo(recno);
  return none;
}

}  // namespace

// --- cashiers --------------------------------------------------------------------

std::unique_ptr<CashierRegister> CashierRegister::open(datastore::Session& s) {
  std::unique_ptr<CashierRegister> r(new CashierRegister(s));
  r->alias_ = openArea(s, "ORVCLNT", "ORVCLNTX", "Caja", "Codigo", "DPTO = \"CAJA\"");
  if (r->alias_.empty()) return nullptr;
  return r;
}

CashierRegister::~CashierRegister() {
  if (WorkArea* a = s_.ws.find(alias_)) s_.ws.close(a->number());
}

WorkArea& CashierRegister::area() { return *s_.ws.find(alias_); }

bool CashierRegister::empty() { return isEmpty(area()); }

bool CashierRegister::DATOSVENDD(char mode) {
  WorkArea& a = area();
  const bool modify = mode == 'M' || mode == 'm';
  if (modify && (a.eof() || a.recno() == 0 || empty())) {
    ui::PARE(s_.ui, kNothingToModify);
    return false;
  }
  editing_ = modify ? static_cast<long>(a.recno()) : -1;
  for (const char* f : kCashierFields)
    setVar(s_, ("M" + std::string(f)).c_str(), Value(modify ? fieldText(a, f) : std::string()));
  return true;
}

std::string CashierRegister::title(char mode) {
  if (mode != 'M' && mode != 'm') return "Creación de Ficha";
  return "Modificación Ficha de " + trimBoth(varText(s_, "MEMPRESA")) + "   -   " + trimBoth(varText(s_, "MCODIGO"));
}

bool CashierRegister::codeLeft() {
  const std::string code = expr::utf8::toUpper(trimBoth(varText(s_, "MCODIGO")));
  if (code.empty()) {
    ui::PARE(s_.ui, accounts::kCodeEmpty);
    return false;
  }
  if (accounts::codeIsTaken(area(), kCashierDpto, code, editing_)) {
    s_.ui.message(accounts::kCodeExists, "Atención.....!!!", ui::Icon::Stop);
    return false;
  }
  return true;
}

bool CashierRegister::GRABAVEND(char mode) {
  WorkArea& a = area();
  const bool modify = mode == 'M' || mode == 'm';
  if (modify && editing_ <= 0) {
    ui::PARE(s_.ui, kNothingToModify);
    return false;
  }
  const std::string code = expr::utf8::toUpper(trimBoth(varText(s_, "MCODIGO")));
  if (code.empty()) {
    ui::PARE(s_.ui, accounts::kCodeEmpty);
    return false;
  }
  // Checked again under the register's lock: another workstation may have
  // saved the same code since the field was left.
  Status st = waitTableLock(s_, a);
  if (st && accounts::codeIsTaken(a, kCashierDpto, code, modify ? editing_ : -1)) {
    a.unlockAll();
    s_.ui.message(accounts::kCodeExists, "Atención.....!!!", ui::Icon::Stop);
    return false;
  }
  std::vector<PostValue> values = {{"CODIGO", Value(code)}, {"DPTO", Value(std::string(kCashierDpto))}};
  for (const char* f : kCashierFields) {
    if (std::string(f) == "CODIGO") continue;
    std::string v = varText(s_, ("M" + std::string(f)).c_str());
    if (std::string(f) != "TEXTO") v = expr::utf8::toUpper(v);
    values.emplace_back(f, Value(v));
  }
  datastore::Posting p(s_, "Ficha de cajero");
  if (st) {
    if (modify)
      p.rewrite(a.alias(), static_cast<std::uint32_t>(editing_), std::move(values));
    else
      p.append(a.alias(), std::move(values));
    st = p.run();
  }
  a.unlockAll();
  if (!st) {
    s_.ui.message("No se pudo grabar la ficha;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  const std::vector<std::uint32_t> added = p.appendedRecords(a.alias());
  if (!modify && !added.empty()) a.goTo(added.front());
  else if (modify) a.goTo(static_cast<std::uint32_t>(editing_));
  editing_ = -1;
  return true;
}

bool CashierRegister::BORRAVEND() { return deleteCurrent(s_, area()); }

// --- payment issuers --------------------------------------------------------------------

std::unique_ptr<IssuerRegister> IssuerRegister::open(datastore::Session& s) {
  std::unique_ptr<IssuerRegister> r(new IssuerRegister(s));
  r->alias_ = openArea(s, "ORVEMISR", "ORVEMISX", "Emis", "TipEmis", nullptr);
  if (r->alias_.empty()) return nullptr;
  return r;
}

IssuerRegister::~IssuerRegister() {
  if (WorkArea* a = s_.ws.find(alias_)) s_.ws.close(a->number());
}

WorkArea& IssuerRegister::area() { return *s_.ws.find(alias_); }

bool IssuerRegister::empty() { return isEmpty(area()); }

bool IssuerRegister::DATOSEMISPG(char mode) {
  WorkArea& a = area();
  const bool modify = mode == 'M' || mode == 'm';
  if (modify && (a.eof() || a.recno() == 0 || empty())) {
    ui::PARE(s_.ui, kNothingToModify);
    return false;
  }
  editing_ = modify ? static_cast<long>(a.recno()) : -1;
  setVar(s_, "MEMISOR", Value(modify ? fieldText(a, "EMISOR") : std::string()));
  setVar(s_, "NTIPOEMIS", Value(modify && trimBoth(fieldText(a, "TIPO")) == "TC" ? 2 : 1));
  return true;
}

std::string IssuerRegister::title(char mode) {
  if (mode != 'M' && mode != 'm') return "Creación de Ficha Emisor de Pago";
  return "Modificación Ficha de " + trimBoth(varText(s_, "MEMISOR"));
}

bool IssuerRegister::GRABAEMISPG(char mode, int kind) {
  WorkArea& a = area();
  const bool modify = mode == 'M' || mode == 'm';
  if (modify && editing_ <= 0) {
    ui::PARE(s_.ui, kNothingToModify);
    return false;
  }
  const std::string name = expr::utf8::toUpper(trimBoth(varText(s_, "MEMISOR")));
  if (name.empty()) {
    ui::PARE(s_.ui, "Debe digitar el nombre del emisor.");
    return false;
  }
  std::vector<PostValue> values = {{"TIPO", Value(std::string(kind == 2 ? "TC" : "BC"))}, {"EMISOR", Value(name)}};
  datastore::Posting p(s_, "Emisor de pago");
  if (modify)
    p.rewrite(a.alias(), static_cast<std::uint32_t>(editing_), std::move(values));
  else
    p.append(a.alias(), std::move(values));
  Status st = p.run();
  if (!st) {
    s_.ui.message("No se pudo grabar el emisor;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  const std::vector<std::uint32_t> added = p.appendedRecords(a.alias());
  if (!modify && !added.empty()) a.goTo(added.front());
  else if (modify) a.goTo(static_cast<std::uint32_t>(editing_));
  editing_ = -1;
  return true;
}

bool IssuerRegister::BORRAEMISPG() { return deleteCurrent(s_, area()); }

// --- routines by name ----------------------------------------------------------------------

void registerCashierFunctions(datastore::Session& s) {
  auto& f = s.rt.functions();
  datastore::Session* ss = &s;
  auto modeOf = [](expr::Args& args) {
    const std::string m = args.has(0) && args.at(0).isText() ? datastore::upperAscii(trimBoth(args.at(0).text())) : "N";
    return m == "M" ? 'M' : 'N';
  };
  f.add("GRABAVEND", [ss, modeOf](expr::Runtime&, std::vector<Value>& v) {
    expr::Args args("GRABAVEND", v);
    const char mode = modeOf(args);
    auto reg = CashierRegister::open(*ss);
    if (!reg) return Value(false);
    if (mode == 'M') {
      // The cashier of code MCODIGO, with the field buffers as they are.
      WorkArea& a = reg->area();
      const std::string code = expr::utf8::toUpper(trimBoth(varText(*ss, "MCODIGO")));
      auto hit = a.seek(Value(accounts::codeKey(code)));
      if (!hit || !*hit) {
        ui::PARE(ss->ui, kNothingToModify);
        return Value(false);
      }
      std::vector<std::pair<std::string, Value>> typed;
      for (const char* name : kCashierFields) {
        const std::string var = "M" + std::string(name);
        typed.emplace_back(var, Value(varText(*ss, var.c_str())));
      }
      reg->DATOSVENDD('M');
      for (auto& [var, value] : typed) setVar(*ss, var.c_str(), value);
    } else {
      std::vector<std::pair<std::string, Value>> typed;
      for (const char* name : kCashierFields) {
        const std::string var = "M" + std::string(name);
        typed.emplace_back(var, Value(varText(*ss, var.c_str())));
      }
      reg->DATOSVENDD('N');
      for (auto& [var, value] : typed) setVar(*ss, var.c_str(), value);
    }
    return Value(reg->GRABAVEND(mode));
  });
  f.add("BORRAVEND", [ss](expr::Runtime&, std::vector<Value>& v) {
    expr::Args args("BORRAVEND", v);
    auto reg = CashierRegister::open(*ss);
    if (!reg) return Value(false);
    const std::string code = args.has(0) && args.at(0).isText() ? args.at(0).text() : varText(*ss, "MCODIGO");
    auto hit = reg->area().seek(Value(accounts::codeKey(expr::utf8::toUpper(trimBoth(code)))));
    if (!hit || !*hit) return Value(false);
    return Value(reg->BORRAVEND());
  });
  f.add("GRABAEMISPG", [ss, modeOf](expr::Runtime&, std::vector<Value>& v) {
    expr::Args args("GRABAEMISPG", v);
    const char mode = modeOf(args);
    const int kind = args.has(1) && args.at(1).isNumber() ? static_cast<int>(args.at(1).number().toInt()) : 1;
    auto reg = IssuerRegister::open(*ss);
    if (!reg) return Value(false);
    const Value typed = Value(varText(*ss, "MEMISOR"));
    if (mode == 'M') {
      WorkArea& a = reg->area();
      const std::string key = std::string(kind == 2 ? "TC" : "BC") +
                              datastore::padRight(expr::utf8::toUpper(trimBoth(typed.text())), 30);
      auto hit = a.seek(Value(key));
      if (!hit || !*hit) {
        ui::PARE(ss->ui, kNothingToModify);
        return Value(false);
      }
    }
    reg->DATOSEMISPG(mode);
    setVar(*ss, "MEMISOR", typed);
    return Value(reg->GRABAEMISPG(mode, kind));
  });
  f.add("BORRAEMISPG", [ss](expr::Runtime&, std::vector<Value>& v) {
    expr::Args args("BORRAEMISPG", v);
    const int kind = args.has(0) && args.at(0).isNumber() ? static_cast<int>(args.at(0).number().toInt()) : 1;
    const std::string name = args.has(1) && args.at(1).isText() ? args.at(1).text() : varText(*ss, "MEMISOR");
    auto reg = IssuerRegister::open(*ss);
    if (!reg) return Value(false);
    const std::string key =
        std::string(kind == 2 ? "TC" : "BC") + datastore::padRight(expr::utf8::toUpper(trimBoth(name)), 30);
    auto hit = reg->area().seek(Value(key));
    if (!hit || !*hit) return Value(false);
    return Value(reg->BORRAEMISPG());
  });
}

}  // namespace orv::sales
