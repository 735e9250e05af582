// Table functions of the script language: opening and selecting areas,
// moving, reading and writing fields, orders, scopes, filters, locks and
// maintenance, each a thin call into the work-area API.
#include "tables/script_functions.h"

#include <algorithm>
#include <cctype>

#include "expr/runtime.h"
#include "tables/table_ops.h"
#include "tables/table_paths.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::tables {

namespace {

using expr::Value;
using Args = std::vector<Value>;

const Value& arg(const Args& a, std::size_t i) {
  static const Value nil;
  return i < a.size() ? a[i] : nil;
}

void check(const Status& s) {
  if (!s.isOk()) throw expr::Error(s.message());
}

template <typename T>
T checked(Result<T> r) {
  if (!r) throw expr::Error(r.status().message());
  return std::move(*r);
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string withExtension(std::string path, const char* ext) {
  auto slash = path.find_last_of('/');
  auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += ext;
  return path;
}

std::int64_t toInt(const Value& v, std::int64_t dflt) { return v.isNumber() ? v.number().toInt() : dflt; }
bool toBool(const Value& v, bool dflt) { return v.isLogical() ? v.logical() : dflt; }

// The elements of an array value (the member accessor, not the static maker).
const expr::Array& items(const Value& v) {
  constexpr auto get = static_cast<const expr::ArrayRef& (Value::*)() const>(&Value::array);
  return *(v.*get)();
}

class Fns {
 public:
  Fns(expr::Runtime& rt, Workspace& ws) : rt_(rt), ws_(ws) {}

  void add(const char* name, std::function<Value(Args&)> fn) const {
    rt_.functions().add(name, [fn](expr::Runtime&, Args& a) { return fn(a); });
  }
  // The area the functions act on: the one an alias->( ... ) names while
  // its expression runs, else the selected one.
  WorkArea* cur() const {
    if (auto* scoped = dynamic_cast<WorkArea*>(rt_.currentArea())) return scoped;
    return ws_.current();
  }
  WorkArea& need() const {
    WorkArea* a = cur();
    if (!a) throw expr::Error("no hay tabla abierta en el área de trabajo " + std::to_string(ws_.selected()));
    return *a;
  }
  // The area named by a number or alias argument; the current one when absent.
  WorkArea* areaOf(const Value& v) const {
    if (v.isNumber()) return ws_.area(static_cast<int>(v.number().toInt()));
    if (v.isText()) return ws_.find(v.text());
    return cur();
  }
  int orderOf(WorkArea& a, const Value& v) const {
    if (v.isNumber()) return static_cast<int>(v.number().toInt());
    if (v.isText()) {
      for (int i = 1; i <= a.orderCount(); ++i)
        if (upper(a.orderInfo(i)->tag.name) == upper(v.text())) return i;
      return -1;
    }
    return a.order();
  }
  int fieldArg(WorkArea& a, const Value& v) const {
    int n = static_cast<int>(toInt(v, 0));
    if (n < 1 || n > a.fieldCount()) throw expr::Error("número de campo fuera de rango: " + std::to_string(n));
    return n - 1;
  }

  expr::Runtime& rt_;
  Workspace& ws_;
};

void registerAreas(const Fns& f) {
  f.add("DBUSEAREA", [f](Args& a) {
    if (toBool(arg(a, 0), false)) f.ws_.select(0);
    else if (f.cur()) check(f.ws_.close(f.ws_.selected()));
    if (!arg(a, 2).isText()) throw expr::Error("DBUSEAREA: falta el nombre de la tabla");
    OpenOptions opt;
    opt.share = toBool(arg(a, 4), true) ? ShareMode::Shared : ShareMode::Exclusive;
    opt.readOnly = toBool(arg(a, 5), false);
    std::string alias = arg(a, 3).isText() ? arg(a, 3).text() : std::string();
    checked(f.ws_.open(withExtension(arg(a, 2).text(), ".dbf"), alias, opt, f.ws_.selected()));
    return Value(true);
  });
  f.add("DBCLOSEAREA", [f](Args&) { check(f.ws_.close(f.ws_.selected())); return Value(); });
  f.add("DBCLOSEALL", [f](Args&) { check(f.ws_.closeAll()); return Value(); });
  f.add("DBSELECTAREA", [f](Args& a) {
    const Value& v = arg(a, 0);
    bool ok = v.isNumber() ? f.ws_.select(static_cast<int>(v.number().toInt())) : v.isText() && f.ws_.select(v.text());
    if (!ok) throw expr::Error("DBSELECTAREA: no existe el área " + (v.isText() ? v.text() : std::string("?")));
    return Value();
  });
  f.add("SELECT", [f](Args& a) {
    if (a.empty() || !arg(a, 0).isText()) return Value(f.ws_.selected());
    WorkArea* w = f.ws_.find(arg(a, 0).text());
    return Value(w ? w->number() : 0);
  });
  f.add("ALIAS", [f](Args& a) {
    WorkArea* w = f.areaOf(arg(a, 0));
    return Value(w ? std::string(w->alias()) : std::string());
  });
  f.add("USED", [f](Args&) { return Value(f.cur() != nullptr); });
}

void registerMoves(const Fns& f) {
  f.add("DBGOTOP", [f](Args&) { check(f.need().goTop()); return Value(); });
  f.add("DBGOBOTTOM", [f](Args&) { check(f.need().goBottom()); return Value(); });
  f.add("DBGOTO", [f](Args& a) { check(f.need().goTo(static_cast<std::uint32_t>(toInt(arg(a, 0), 0)))); return Value(); });
  f.add("DBSKIP", [f](Args& a) { check(f.need().skip(toInt(arg(a, 0), 1))); return Value(); });
  f.add("DBSEEK", [f](Args& a) {
    return Value(checked(f.need().seek(arg(a, 0), toBool(arg(a, 1), false), toBool(arg(a, 2), false))));
  });
  f.add("FOUND", [f](Args&) { return Value(f.cur() && f.cur()->found()); });
  f.add("EOF", [f](Args&) { return Value(!f.cur() || f.cur()->eof()); });
  f.add("BOF", [f](Args&) { return Value(!f.cur() || f.cur()->bof()); });
  // These two answer for whatever the language sees as the current area:
  // during an index build or check that is the record being evaluated.
  f.rt_.functions().add("RECNO", [](expr::Runtime& rt, Args&) {
    auto* src = dynamic_cast<RecordSource*>(rt.currentArea());
    return Value(static_cast<std::int64_t>(src ? src->recordNumber() : 0));
  });
  f.rt_.functions().add("DELETED", [](expr::Runtime& rt, Args&) {
    auto* src = dynamic_cast<RecordSource*>(rt.currentArea());
    return Value(src != nullptr && src->isDeleted());
  });
  auto count = [f](Args&) { return Value(static_cast<std::int64_t>(f.cur() ? checked(f.cur()->recCount()) : 0)); };
  f.add("RECCOUNT", count);
  f.add("LASTREC", count);
}

void registerFields(const Fns& f) {
  f.add("FIELDGET", [f](Args& a) { return checked(f.need().get(f.fieldArg(f.need(), arg(a, 0)))); });
  f.add("FIELDPUT", [f](Args& a) {
    WorkArea& w = f.need();
    check(w.put(f.fieldArg(w, arg(a, 0)), arg(a, 1)));
    return arg(a, 1);
  });
  f.add("FIELDNAME", [f](Args& a) {
    WorkArea* w = f.cur();
    int n = static_cast<int>(toInt(arg(a, 0), 0));
    if (!w || n < 1 || n > w->fieldCount()) return Value(std::string());
    return Value(w->header().fields[static_cast<std::size_t>(n - 1)].desc.name);
  });
  f.add("FIELDPOS", [f](Args& a) {
    WorkArea* w = f.cur();
    if (!w || !arg(a, 0).isText()) return Value(0);
    return Value(w->fieldPos(arg(a, 0).text()) + 1);
  });
  f.add("FCOUNT", [f](Args&) { return Value(f.cur() ? f.cur()->fieldCount() : 0); });
  f.add("DBSTRUCT", [f](Args&) {
    expr::Array rows;
    if (f.cur())
      for (const auto& d : f.cur()->structure())
        rows.push_back(Value::array({Value(d.name), Value(std::string(1, d.type)), Value(d.width), Value(d.decimals)}));
    return Value::array(std::move(rows));
  });
  f.add("DBCREATE", [](Args& a) {
    if (!arg(a, 0).isText() || !arg(a, 1).isArray()) throw expr::Error("DBCREATE: se esperaba (archivo, estructura)");
    std::vector<FieldDescriptor> fields;
    for (const Value& row : items(arg(a, 1))) {
      if (!row.isArray() || items(row).size() < 3) throw expr::Error("DBCREATE: descriptor de campo inválido");
      const auto& r = items(row);
      FieldDescriptor d;
      d.name = r[0].isText() ? r[0].text() : std::string();
      d.type = r[1].isText() && !r[1].text().empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(r[1].text()[0]))) : '?';
      d.width = static_cast<int>(toInt(r[2], 0));
      d.decimals = r.size() > 3 ? static_cast<int>(toInt(r[3], 0)) : 0;
      fields.push_back(d);
    }
    check(createTable(withExtension(arg(a, 0).text(), ".dbf"), fields));
    return Value(true);
  });
}

void registerWrites(const Fns& f) {
  f.add("DBAPPEND", [f](Args&) {
    Status s = f.need().appendBlank();
    if (s.isBusy()) return Value(false);
    check(s);
    return Value(true);
  });
  f.add("DBDELETE", [f](Args&) { check(f.need().deleteRecord()); return Value(); });
  f.add("DBRECALL", [f](Args&) { check(f.need().recall()); return Value(); });
  f.add("DBCOMMIT", [f](Args&) { check(f.need().commit()); return Value(); });
  f.add("DBPACK", [f](Args&) { check(f.need().pack()); return Value(); });
  f.add("DBZAP", [f](Args&) { check(f.need().zap()); return Value(); });
  f.add("RLOCK", [f](Args& a) {
    Status s = f.need().lockRecord(static_cast<std::uint32_t>(toInt(arg(a, 0), 0)));
    if (s.isBusy()) return Value(false);
    check(s);
    return Value(true);
  });
  f.add("FLOCK", [f](Args&) {
    Status s = f.need().lockTable();
    if (s.isBusy()) return Value(false);
    check(s);
    return Value(true);
  });
  f.add("DBUNLOCK", [f](Args&) {
    if (f.cur()) check(f.cur()->unlockAll());
    return Value();
  });
}

void registerOrders(const Fns& f) {
  f.add("ORDCREATE", [f](Args& a) {
    WorkArea& w = f.need();
    TagInfo info;
    if (!arg(a, 2).isText()) throw expr::Error("ORDCREATE: falta la expresión de la clave");
    // Without a file name the tag goes to the structural index (the table's own name).
    std::string bag = arg(a, 0).isText() && !arg(a, 0).text().empty() ? withExtension(arg(a, 0).text(), ".cdx")
                                                                       : structuralIndexPathFor(w.path());
    info.name = arg(a, 1).isText() ? upper(arg(a, 1).text()) : std::string();
    if (info.name.empty()) info.name = upper(bag.substr(bag.find_last_of('/') + 1, 10));
    info.keyExpr = arg(a, 2).text();
    info.unique = toBool(arg(a, 4), false);
    if (arg(a, 5).isText()) info.forExpr = arg(a, 5).text();
    check(w.createTag(bag, info));
    return Value();
  });
  // ORDLISTADD(bag [, tag]) and DBSETINDEX(bag): opens an index file with
  // the table (all its tags, so that every one of them follows the writes).
  // Its first tag, or `tag`, becomes the controlling order when no order
  // was open before, or when `tag` is given.
  auto addBag = [f](const char* fn, Args& a) {
    WorkArea& w = f.need();
    if (!arg(a, 0).isText() || arg(a, 0).text().empty()) throw expr::Error(std::string(fn) + ": falta el archivo de índice");
    const int before = w.orderCount();
    const std::string bag = withExtension(arg(a, 0).text(), ".cdx");
    check(w.openIndex(bag));
    if (arg(a, 1).isText() && !arg(a, 1).text().empty()) {
      for (int i = 1; i <= w.orderCount(); ++i) {
        auto info = w.orderInfo(i);
        if (sameFile(info->bag, bag) && upper(info->tag.name) == upper(arg(a, 1).text())) {
          check(w.setOrder(i));
          return Value(true);
        }
      }
      throw expr::Error(std::string(fn) + ": no existe la etiqueta " + arg(a, 1).text() + " en " + bag);
    }
    if (before == 0 && w.orderCount() > 0) check(w.setOrder(1));
    return Value(true);
  };
  f.add("ORDLISTADD", [addBag](Args& a) { return addBag("ORDLISTADD", a); });
  f.add("DBSETINDEX", [addBag](Args& a) {
    Args one(a.begin(), a.begin() + std::min<std::size_t>(a.size(), 1));
    return addBag("DBSETINDEX", one);
  });
  // ORDLISTCLEAR(): closes the index files opened besides the structural one.
  f.add("ORDLISTCLEAR", [f](Args&) {
    if (f.cur()) check(f.cur()->clearOrderList());
    return Value();
  });
  f.add("ORDSETFOCUS", [f](Args& a) {
    WorkArea* w = f.cur();
    if (!w) return Value(std::string());
    std::string prev = w->order() > 0 ? w->orderInfo(w->order())->tag.name : std::string();
    if (!a.empty() && !arg(a, 0).isNil()) {
      int n = f.orderOf(*w, arg(a, 0));
      if (n < 0) throw expr::Error("ORDSETFOCUS: no existe la etiqueta " + arg(a, 0).text());
      check(w->setOrder(n));
    }
    return Value(prev);
  });
  f.add("ORDKEY", [f](Args& a) {
    WorkArea* w = f.cur();
    if (!w) return Value(std::string());
    int n = f.orderOf(*w, arg(a, 0));
    auto info = w->orderInfo(n);
    return Value(info ? info->tag.keyExpr : std::string());
  });
  f.add("ORDSCOPE", [f](Args& a) {
    WorkArea& w = f.need();
    int which = static_cast<int>(toInt(arg(a, 0), 0));
    std::optional<Value> v;
    if (a.size() > 1 && !arg(a, 1).isNil()) v = arg(a, 1);
    check(which == 0 ? w.setScopeTop(v) : w.setScopeBottom(v));
    return Value();
  });
  f.add("DBSETFILTER", [f](Args& a) {
    WorkArea& w = f.need();
    if (arg(a, 1).isText()) check(w.setFilter(arg(a, 1).text()));
    else if (arg(a, 0).isText()) check(w.setFilter(arg(a, 0).text()));
    else if (arg(a, 0).isBlock()) check(w.setFilterBlock(arg(a, 0)));
    else throw expr::Error("DBSETFILTER: falta la condición");
    return Value();
  });
  f.add("DBCLEARFILTER", [f](Args&) {
    if (f.cur()) check(f.cur()->setFilter(""));
    return Value();
  });
}

void registerEval(const Fns& f) {
  // DBEVAL(block, [for], [while], [next], [record], [rest])
  f.add("DBEVAL", [f](Args& a) {
    WorkArea& w = f.need();
    const Value &block = arg(a, 0), &forB = arg(a, 1), &whileB = arg(a, 2);
    std::int64_t next = toInt(arg(a, 3), -1);
    if (!block.isBlock()) throw expr::Error("DBEVAL: se esperaba un bloque de código");
    auto truthy = [&](const Value& b) {
      if (!b.isBlock()) return true;
      Value v = f.rt_.evalBlock(b, {});
      return v.isLogical() && v.logical();
    };
    if (arg(a, 4).isNumber()) {
      check(w.goTo(static_cast<std::uint32_t>(arg(a, 4).number().toInt())));
      if (!w.eof() && truthy(forB)) f.rt_.evalBlock(block, {});
      return Value();
    }
    if (!toBool(arg(a, 5), false) && next < 0 && !whileB.isBlock()) check(w.goTop());
    for (std::int64_t done = 0; !w.eof() && (next < 0 || done < next); ++done) {
      if (!truthy(whileB)) break;
      if (truthy(forB)) f.rt_.evalBlock(block, {});
      check(w.skip(1));
    }
    return Value();
  });
}

}  // namespace

void registerTableFunctions(expr::Runtime& rt, Workspace& ws) {
  Fns f(rt, ws);  // copied into every registered function
  registerAreas(f);
  registerMoves(f);
  registerFields(f);
  registerWrites(f);
  registerOrders(f);
  registerEval(f);
}

}  // namespace orv::tables
