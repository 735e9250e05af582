// INIC_VAR, IGUAL_VAR, REPL_VAR, LIB_VAR and the _ME structure.
#include "datastore/logic/field_buffers.h"

#include "datastore/logic/record_locks.h"
#include "datastore/logic/session.h"
#include "datastore/logic/structures.h"
#include "tables/field_codec.h"
#include "tables/work_area.h"

namespace orv::datastore {

namespace {

bool holdsStructure(const expr::Value* v) { return v && v->isArray() && !v->array()->empty(); }

// Yields no fields when _ME is missing, empty or not convertible to a structure.
std::vector<FieldDef> readMe(Session& s) {
  const expr::Value* me = s.rt.vars().find("_ME");
  if (!holdsStructure(me)) return {};
  auto fields = structureFromValue(*me);
  return fields ? *fields : std::vector<FieldDef>{};
}

// The buffer variable of field CODIGO is MCODIGO.
std::string bufferName(const std::string& field) { return "M" + field; }

}  // namespace

std::vector<FieldDef> bufferStructure(Session& s) {
  // _ME is declared from the current area only when absent. An existing _ME is kept even if
  // another area is now current, and readMe then reports that earlier structure.
  if (!holdsStructure(s.rt.vars().find("_ME"))) {
    tables::WorkArea* a = s.ws.current();
    if (!a) return {};
    s.rt.vars().declarePublic("_ME", structureValue(toFieldDefs(a->structure())));
  }
  return readMe(s);
}

void INIC_VAR(Session& s) {
  tables::WorkArea* a = s.ws.current();
  if (!a) return;
  bufferStructure(s);
  for (const tables::FieldDescriptor& d : a->structure()) {
    expr::Value v = tables::blankValue(d);
    // Memo buffers start as a single blank, and numerics start as zero carrying the field's
    // decimals.
    if (d.type == 'M') v = expr::Value(" ");
    if (d.type == 'N') v = expr::Value(expr::Number::fromScaled(0, d.decimals));
    s.rt.vars().declarePublic(bufferName(d.name), v);
  }
}

void IGUAL_VAR(Session& s) {
  tables::WorkArea* a = s.ws.current();
  if (!a) return;
  bufferStructure(s);
  const auto fields = a->structure();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto v = a->get(static_cast<int>(i));
    // A field that cannot be read falls back to its blank value, and memos are copied as plain
    // text.
    expr::Value value = v ? *v : tables::blankValue(fields[i]);
    if (value.type() == expr::Type::Memo) value = expr::Value(value.text());
    s.rt.vars().declarePublic(bufferName(fields[i].name), value);
  }
}

void REPL_VAR(Session& s) {
  tables::WorkArea* a = s.ws.current();
  if (!a) return;
  // PROTEGER and DESPROTEGER bracket the writes. At end of file nothing is written, but the unlock
  // still runs.
  PROTEGER(s, 0);
  if (!a->eof()) {
    for (const FieldDef& f : readMe(s)) {
      const expr::Value* v = s.rt.vars().find(bufferName(f.name));
      // Fields named in _ME that lack a buffer variable or are missing from this area are skipped.
      // A failed put is logged and shown, and the loop goes on with the next field.
      if (!v || a->fieldPos(f.name) < 0) continue;
      tables::Status st = a->put(f.name, *v);
      if (!st) {
        s.log.error("REPL_VAR " + std::string(a->alias()) + "." + f.name, st.toString());
        s.ui.message("No se pudo grabar el campo " + f.name + ";" + st.toString(), "Error.....", ui::Icon::Stop);
      }
    }
  }
  DESPROTEGER(s);
}

void LIB_VAR(Session& s) {
  // Memo buffers are not released, so they stay declared.
  for (const FieldDef& f : readMe(s))
    if (f.type != 'M') s.rt.vars().release(bufferName(f.name));
}

}  // namespace orv::datastore
