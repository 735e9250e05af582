// Script routines of locks, the semaphore, terminals, field buffers, the
// record writer and the shared dialogs.
#include "datastore/logic/field_buffers.h"
#include "datastore/logic/progress_dialog.h"
#include "datastore/logic/record_locks.h"
#include "datastore/logic/record_writer.h"
#include "datastore/logic/script_functions.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "datastore/logic/terminals.h"
#include "expr/args.h"
#include "ui/ui.h"

namespace orv::datastore::detail {

using expr::Args;
using expr::Value;

namespace {

// Wraps a routine that takes no arguments: script arguments are ignored and the result is nil; the
// lambda holds the Session by reference.
void addNoArgs(Session& s, const char* name, void (*fn)(Session&)) {
  s.rt.functions().add(name, [&s, fn](expr::Runtime&, std::vector<Value>&) {
    fn(s);
    return Value();
  });
}

void addLockFunctions(Session& s) {
  auto& r = s.rt.functions();
  r.add("REC_LOCK", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("REC_LOCK", v);
    // From scripts the default is 10 attempts when the first argument is missing or not a number;
    // an explicit 0 still waits without limit.
    return Value(REC_LOCK(s, a.has(0) && a.at(0).isNumber() ? static_cast<int>(a.integer(0)) : 10));
  });
  r.add("PROTEGER", [&s](expr::Runtime&, std::vector<Value>& v) {
    return Value(PROTEGER(s, static_cast<int>(Args("PROTEGER", v).integer(0, 0))));
  });
  addNoArgs(s, "DESPROTEGER", DESPROTEGER);
  r.add("SEMLOCK", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("SEMLOCK", v);
    // SEMLOCK defaults to 200 when the first argument is missing or not a number.
    return Value(SEMLOCK(s, a.has(0) && a.at(0).isNumber() ? static_cast<int>(a.integer(0)) : 200));
  });
  r.add("SEMUNLOCK", [&s](expr::Runtime&, std::vector<Value>& v) {
    SEMUNLOCK(s, static_cast<int>(Args("SEMUNLOCK", v).integer(0)));
    return Value();
  });
  r.add("SEMCHECK", [&s](expr::Runtime&, std::vector<Value>&) { return Value(SEMCHECK(s)); });
  r.add("VERIFUSUA", [&s](expr::Runtime&, std::vector<Value>&) { return Value(VERIFUSUA(s)); });
  addNoArgs(s, "GNEXIT", GNEXIT);
}

void addBufferFunctions(Session& s) {
  auto& r = s.rt.functions();
  addNoArgs(s, "INIC_VAR", INIC_VAR);
  addNoArgs(s, "IGUAL_VAR", IGUAL_VAR);
  addNoArgs(s, "REPL_VAR", REPL_VAR);
  addNoArgs(s, "LIB_VAR", LIB_VAR);
  r.add("AREG", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("AREG", v);
    // keepRecord is true whenever a second argument is passed, whatever its value, even .F.
    return Value(AREG(s, aregList(s, a.at(0)), v.size() > 1));
  });
  r.add("CHKDUP", [&s](expr::Runtime&, std::vector<Value>& v) {
    Args a("CHKDUP", v);
    // Without a label the message reads " ya existe".
    return Value(CHKDUP(s, a.at(0), a.has(1) ? a.text(1) : std::string()));
  });
  r.add("DUPLICA", [&s](expr::Runtime&, std::vector<Value>&) { return Value(DUPLICA(s)); });
}

void addDialogFunctions(Session& s) {
  auto& r = s.rt.functions();
  r.add("DECIS", [&s](expr::Runtime&, std::vector<Value>& v) {
    return Value(ui::DECIS(s.ui, Args("DECIS", v).text(0)));
  });
  r.add("PARE", [&s](expr::Runtime&, std::vector<Value>& v) {
    ui::PARE(s.ui, Args("PARE", v).text(0));
    return Value(0);
  });
  r.add("KBBELL", [&s](expr::Runtime&, std::vector<Value>&) {
    ui::KBBELL(s.ui);
    return Value();
  });
  // MSGMETER(block [, text, title]): the block gets the meter, the text line,
  // the dialog and the end flag; scripts have no handle on the first three
  // (nil) and the flag is .F. while the block runs. The maintenance passes
  // the block calls (INIBASES(), PACKBASES(), INDEXBASES()) move this
  // dialog's meter.
  r.add("MSGMETER", [&s](expr::Runtime& rt, std::vector<Value>& v) {
    Args a("MSGMETER", v);
    const Value block = a.block(0);
    return MSGMETER(
        s,
        [&](ui::Progress& meter) {
          // For the block's run, s.scriptMeter points at this dialog's meter; Restore's destructor
          // puts the previous one back even when evaluation leaves by an exception, so nested
          // MSGMETER calls get their outer meter back.
          ui::Progress* outer = s.scriptMeter;
          s.scriptMeter = &meter;
          struct Restore {
            Session& s;
            ui::Progress* outer;
            ~Restore() { s.scriptMeter = outer; }
          } restore{s, outer};
          // The block's four arguments: nil for the meter, text line and dialog, and .F. for the
          // end flag.
          return rt.evalBlock(block, {Value(), Value(), Value(), Value(false)});
        },
        a.has(1) ? a.text(1) : std::string("Procesando..."), a.has(2) ? a.text(2) : std::string("Por favor espere"));
  });
}

}  // namespace

// The lock, buffer and dialog routines are added in three groups to the runtime's function table.
void registerRecordFunctions(Session& s) {
  addLockFunctions(s);
  addBufferFunctions(s);
  addDialogFunctions(s);
}

}  // namespace orv::datastore::detail
