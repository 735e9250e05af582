// Values: construction, typed access, EMPTY() and the xBase comparison rules.
#include <vector>

#include "expr/deferred.h"
#include "expr/error.h"
#include "expr/value.h"

namespace orv::expr {

namespace detail {

namespace {

// One queued release: the object and the function that destroys it. The pair is kept type-erased
// so any shared payload can wait in the same queue.
struct Pending {
  void* p;
  void (*destroy)(void*);
};

// Values released while the thread's queue is already gone (static objects
// destroyed at exit) are deleted directly.
thread_local bool tQueueGone = false;
// True while the outermost deferredDelete on this thread is draining the queue. Calls made from
// inside a destroy then only push and return.
thread_local bool tRunning = false;

// The destructor marks the queue gone, so deferredDelete stops touching the destroyed vector
// during thread teardown.
struct Queue {
  std::vector<Pending> items;
  ~Queue() { tQueueGone = true; }
};
thread_local Queue tQueue;

}  // namespace

// Turns recursive release into a loop over a per-thread stack that only the outermost call drains,
// so stack depth stays flat however deep values nest. Destroying A, which holds B, pushes B; the
// loop pops it, and B's destroy pushes C for the same loop.
void deferredDelete(void* p, void (*destroy)(void*)) {
  if (tQueueGone) {
    destroy(p);
    return;
  }
  tQueue.items.push_back({p, destroy});
  if (tRunning) return;
  tRunning = true;
  while (!tQueue.items.empty()) {
    // The entry is copied and popped before destroy runs, because destroy may push onto items and
    // reallocate the vector.
    Pending next = tQueue.items.back();
    tQueue.items.pop_back();
    next.destroy(next.p);  // nested releases only queue themselves
  }
  tRunning = false;
}

}  // namespace detail

char typeLetter(Type t) {
  switch (t) {
    case Type::Nil: return 'U';
    case Type::Character: return 'C';
    case Type::Numeric: return 'N';
    case Type::Date: return 'D';
    case Type::Logical: return 'L';
    case Type::Array: return 'A';
    case Type::Block: return 'B';
    case Type::Memo: return 'M';
  }
  return 'U';
}

static const char* typeName(Type t) {
  switch (t) {
    case Type::Nil: return "nulo";
    case Type::Character: return "carácter";
    case Type::Numeric: return "numérico";
    case Type::Date: return "fecha";
    case Type::Logical: return "lógico";
    case Type::Array: return "matriz";
    case Type::Block: return "bloque de código";
    case Type::Memo: return "memo";
  }
  return "?";
}

[[noreturn]] static void wrongType(Type want, Type have) {
  raise(std::string("Tipo de dato incorrecto: se esperaba ") + typeName(want) + " y se encontró " +
        typeName(have));
}

// A memo is a Character value retagged, so it keeps the string alternative and text() and isText()
// accept it.
Value Value::memo(std::string text) {
  Value v(std::move(text));
  v.type_ = Type::Memo;
  return v;
}

Value Value::array(Array items) { return Value(detail::makeShared<Array>(std::move(items))); }

const std::string& Value::text() const {
  if (!isText()) wrongType(Type::Character, type_);
  return std::get<std::string>(v_);
}

std::string& Value::text() {
  if (!isText()) wrongType(Type::Character, type_);
  return std::get<std::string>(v_);
}

const Number& Value::number() const {
  if (type_ != Type::Numeric) wrongType(Type::Numeric, type_);
  return std::get<Number>(v_);
}

Date Value::date() const {
  if (type_ != Type::Date) wrongType(Type::Date, type_);
  return std::get<Date>(v_);
}

bool Value::logical() const {
  if (type_ != Type::Logical) wrongType(Type::Logical, type_);
  return std::get<bool>(v_);
}

const ArrayRef& Value::array() const {
  if (type_ != Type::Array) wrongType(Type::Array, type_);
  return std::get<ArrayRef>(v_);
}

const BlockRef& Value::block() const {
  if (type_ != Type::Block) wrongType(Type::Block, type_);
  return std::get<BlockRef>(v_);
}

// Text counts as empty when it holds only spaces, tabs, CR or LF, so both a zero-length text and
// one of blanks is empty. A code block is never empty.
bool Value::isEmpty() const {
  switch (type_) {
    case Type::Nil: return true;
    case Type::Character:
    case Type::Memo:
      return std::get<std::string>(v_).find_first_not_of(" \t\r\n") == std::string::npos;
    case Type::Numeric: return std::get<Number>(v_).isZero();
    case Type::Date: return std::get<Date>(v_).isEmpty();
    case Type::Logical: return !std::get<bool>(v_);
    case Type::Array: return std::get<ArrayRef>(v_)->empty();
    case Type::Block: return false;
  }
  return true;
}

const char* typeNameOf(Type t) { return typeName(t); }

// Compares bytes and reduces the result to -1, 0 or 1. Without exact, only the first b.size()
// bytes of a take part: "ABCD" against "AB" gives 0, while "AB" against "ABCD" gives -1 because a
// is shorter. With exact, "AB " against "AB" gives 1.
static int compareText(const std::string& a, const std::string& b, bool exact) {
  if (!exact) {
    if (b.empty()) return 0;
    int c = a.compare(0, b.size(), b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Character and memo mix freely as text; any other pair of different kinds raises. Dates order by
// Julian day and logicals put .F. before .T.; arrays and blocks cannot be ordered and raise.
int compareValues(const Value& a, const Value& b, bool exact) {
  if (a.isText() && b.isText()) return compareText(a.text(), b.text(), exact);
  if (a.type() != b.type()) {
    raise(std::string("No se pueden comparar valores de tipo ") + typeName(a.type()) + " y " +
          typeName(b.type()));
  }
  switch (a.type()) {
    case Type::Nil: return 0;
    case Type::Numeric: return a.number().compare(b.number());
    case Type::Date: {
      auto d = a.date().julian() - b.date().julian();
      return d < 0 ? -1 : (d > 0 ? 1 : 0);
    }
    case Type::Logical: return static_cast<int>(a.logical()) - static_cast<int>(b.logical());
    default: raise(std::string("No se pueden ordenar valores de tipo ") + typeName(a.type()));
  }
}

// Nil is tested first, so nil against any other kind gives false instead of the type error of
// compareValues. Arrays and blocks are equal only when both refer to the same shared object, and
// only with exact.
bool valuesEqual(const Value& a, const Value& b, bool exact) {
  if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
  if (a.isArray() && b.isArray()) {
    if (!exact) raise("Las matrices sólo se comparan con ==");
    return a.array() == b.array();
  }
  if (a.isBlock() && b.isBlock()) {
    if (!exact) raise("Los bloques de código sólo se comparan con ==");
    return a.block() == b.block();
  }
  return compareValues(a, b, exact) == 0;
}

}  // namespace orv::expr
