// Evaluation of the syntax tree: names and fields, macros, subscripts,
// calls, operators, assignments and code blocks.
#include "expr/eval.h"

#include <new>

#include "expr/deferred.h"
#include "expr/error.h"
#include "expr/operators.h"
#include "expr/parser.h"
#include "expr/utf8.h"

namespace orv::expr {

namespace detail {

namespace {
// DepthGuard checks both limits, so whichever is reached first raises; the stack budget is
// measured from the frame of the outermost guard.
constexpr int kMaxDepth = 200;                    // nested evaluations
constexpr std::ptrdiff_t kStackBudget = 1 << 20;  // bytes of stack they may use
// When the cache reaches this size, compileCached() empties it completely rather than evicting
// single entries.
constexpr std::size_t kMaxCompiled = 512;         // cached macro texts per runtime
}  // namespace

// Raised with position 0, so the error carries no character position unless a caller adds one.
void RuntimeState::raiseStepLimit() { raise("Límite de ejecución excedido"); }

DepthGuard::DepthGuard(RuntimeState& st, int pos) : st_(st) {
  // The address of this constructor's frame; stackBase - here is the stack used since the
  // outermost guard when the stack grows downward.
  const char* here = static_cast<const char*>(__builtin_frame_address(0));
  // The outermost guard only records the base and never raises; nested guards check against it.
  if (st.depth == 0) {
    st.stackBase = here;
  } else if (st.depth >= kMaxDepth || st.stackBase - here > kStackBudget) {
    // Raising before ++depth keeps the count balanced: a constructor that throws never runs the
    // destructor, so no decrement follows.
    raise("Anidamiento excesivo de evaluaciones (macros, bloques de código o EVALUA)", pos);
  }
  ++st.depth;
}

// A hit returns the shared Program itself, so holders keep it alive even after the cache is
// cleared.
std::shared_ptr<const ast::Program> compileCached(RuntimeState& st, std::string_view text) {
  auto it = st.compiled.find(std::string(text));
  if (it != st.compiled.end()) return it->second;
  // parseProgram may raise; nothing is cached then, so a faulty text is parsed again on each use.
  std::shared_ptr<const ast::Program> prog = parseProgram(text);
  // Clearing before inserting keeps the map at no more than kMaxCompiled entries; it only drops
  // the cache's own references.
  if (st.compiled.size() >= kMaxCompiled) st.compiled.clear();
  st.compiled.emplace(std::string(text), prog);
  return prog;
}

}  // namespace detail

namespace ast {

namespace {

using detail::DepthGuard;

// Adds `pos` to errors raised without one (by number operations, fields, functions).
template <class F>
auto at(int pos, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Error& e) {
    // An error that already has a position passes through unchanged, so the innermost known
    // position wins.
    if (e.position() != 0) throw;
    raise(e.message(), pos);
  } catch (const std::bad_alloc&) {
    // An allocation failure inside the body becomes an Error carrying `pos`.
    raise("Memoria insuficiente", pos);
  }
}

// One entry per node, keyed by the area's layout id: a node evaluated against areas of the same
// layout skips fieldIndex(), and another layout overwrites the entry. A negative index, meaning no
// such field, is cached too.
int cachedField(const KeyedCache<int>& cache, FieldSource& fs, const std::string& name) {
  std::uint64_t layout = fs.layoutId();
  if (auto idx = cache.get(layout)) return *idx;
  int idx = fs.fieldIndex(name);
  cache.put(layout, idx);
  return idx;
}

// Case-insensitive for ASCII letters only; any other byte, including UTF-8 multibyte bytes, must
// match exactly.
bool sameAlias(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    char x = a[k], y = b[k];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Strips spaces only, not tabs; an empty or all-space text becomes empty.
std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The text of a macro: literal parts and the trimmed values of the named variables.
std::string expand(EvalCtx& cx, const std::vector<MacroPart>& parts, int pos) {
  std::string text;
  for (const auto& p : parts) {
    if (!p.isVariable) {
      text += p.text;
      continue;
    }
    // Variables are looked up on every evaluation, so one macro node can yield a different text
    // each time.
    const Value* v = cx.rt.vars().lookup(p.text);
    if (!v) raise("Variable no existe: " + p.text, pos);
    if (!v->isText()) raise("La macro &" + p.text + " debe ser de tipo carácter", pos);
    text += trimmed(v->text());
  }
  return text;
}

// The work area named by an alias node (alias text or an expression yielding it).
FieldSource& areaFor(EvalCtx& cx, const std::string& alias, const Node* aliasExpr, int pos) {
  std::string name = alias;
  if (const auto* m = dynamic_cast<const Macro*>(aliasExpr)) {
    name = expand(cx, m->parts, pos);  // &calias->field: the text is the alias itself
  } else if (aliasExpr) {
    // Any other alias expression is evaluated each time and must give text.
    Value v = aliasExpr->eval(cx);
    if (!v.isText()) raise("El alias debe ser de tipo carácter", pos);
    name = trimmed(v.text());
  }
  // Compared exactly, so only the upper-case spelling selects the current area.
  if (name == "FIELD") {
    if (FieldSource* fs = cx.rt.currentArea()) return *fs;
    raise("No hay área de trabajo seleccionada", pos);
  }
  // The current area is tried before the workspace and matches regardless of ASCII case.
  FieldSource* cur = cx.rt.currentArea();
  if (cur && sameAlias(cur->alias(), name)) return *cur;
  if (Workspace* ws = cx.rt.workspace())
    if (FieldSource* fs = ws->areaByAlias(name)) return *fs;
  raise("Alias no existe: " + name, pos);
}

std::shared_ptr<const Program> compileMacro(EvalCtx& cx, const std::string& text, int pos) {
  try {
    return detail::compileCached(cx.st, text);
  } catch (const Error& e) {
    // The position inside the macro text is replaced by the macro's position, and the text is
    // quoted in the message.
    raise("Error en la macro \"" + text + "\": " + e.message(), pos);
  }
}

// Runs `f` on a macro's program in a fresh context; errors take the macro's position.
template <class F>
Value runMacro(EvalCtx& cx, const std::string& text, int pos, F&& f) {
  // Compiled before the guard is taken, so a parse error never counts toward nesting.
  std::shared_ptr<const Program> prog = compileMacro(cx, text, pos);
  DepthGuard guard(cx.st, pos);
  // The inner context has no frame, so the caller's block parameters are not visible to the
  // macro's code; `prog` lives in this frame and outlives the evaluation that points at it.
  EvalCtx inner{cx.rt, cx.st, nullptr, &prog};
  try {
    return f(inner, *prog->root);
  } catch (const Error& e) {
    // Every error raised inside, even one with its own position, is reported at the macro's
    // position.
    raise(e.message(), pos);
  }
}

Value macroValue(EvalCtx& cx, const std::string& text, int pos) {
  return runMacro(cx, text, pos, [](EvalCtx& in, const Node& root) { return root.eval(in); });
}

void macroStore(EvalCtx& cx, const std::string& text, int pos, Value v) {
  runMacro(cx, text, pos, [&](EvalCtx& in, const Node& root) {
    // The macro text must itself be an assignable expression, such as a name or subscript; the
    // store then runs in the macro's context.
    if (!root.assignable()) raise("No se puede asignar a la macro \"" + text + "\"", pos);
    root.store(in, std::move(v));
    return Value();
  });
}

// Unlike &name, the text of &( ) is used as it is, without trimming.
std::string macroText(EvalCtx& cx, const Node& textNode, int pos) {
  Value t = textNode.eval(cx);
  if (!t.isText()) raise("La macro &( ) debe ser de tipo carácter", pos);
  return t.text();
}

bool logicalOperand(const Value& v, const char* what, int pos) {
  if (!v.isLogical()) raise(std::string("Se esperaba un valor lógico en ") + what, pos);
  return v.logical();
}

ArrayRef arrayOperand(const Value& v, int pos) {
  if (!v.isArray()) raise("No es una matriz", pos);
  return v.array();
}

// One-based: for a 3-element array, 1 maps to slot 0 and 3 to slot 2, while 0, negatives and 4
// raise. The unsigned cast happens only after i >= 1 is known.
std::size_t subscriptIndex(const Value& v, const Array& a, int pos) {
  if (!v.isNumber()) raise("El índice de la matriz debe ser numérico", pos);
  std::int64_t i = v.number().toInt();
  if (i < 1 || static_cast<std::uint64_t>(i) > a.size())
    raise("Índice fuera de rango: " + std::to_string(i), pos);
  return static_cast<std::size_t>(i - 1);
}

// One argument vector from the runtime's pool per call depth, so calls allocate nothing.
class ArgSlot {
 public:
  // A call at depth d uses argPool[d]; nested calls made while its arguments are evaluated take
  // d+1 and above. The pool is a deque, so adding a slot leaves the references held by outer calls
  // valid.
  explicit ArgSlot(detail::RuntimeState& st) : st_(st), args_(acquire(st)) {}
  ~ArgSlot() {
    // Clearing keeps the vector's capacity for the next call at this depth. Slots are released in
    // reverse order of acquisition, which scope nesting ensures.
    args_.clear();
    --st_.argDepth;
  }
  std::vector<Value>& args() { return args_; }

 private:
  static std::vector<Value>& acquire(detail::RuntimeState& st) {
    if (st.argDepth == st.argPool.size()) st.argPool.emplace_back();
    return st.argPool[st.argDepth++];
  }
  detail::RuntimeState& st_;
  std::vector<Value>& args_;
};

}  // namespace

void Node::store(EvalCtx&, Value) const { raise("No se puede asignar a esta expresión", pos()); }

Value Literal::eval(EvalCtx&) const { return value; }

Value ArrayLiteral::eval(EvalCtx& cx) const {
  Array a;
  a.reserve(items.size());
  for (const auto& n : items) a.push_back(n->eval(cx));
  return cx.rt.newArray(std::move(a));
}

Value BlockLiteral::eval(EvalCtx& cx) const {
  // The tracked flag registers the enclosing frame with the collector only once, the first time a
  // block captures it.
  if (cx.frame && !cx.frame->tracked) {
    cx.frame->tracked = true;
    cx.st.frames.push_back(cx.frame);
  }
  // The block shares ownership of the whole program, so its node pointer stays valid for as long
  // as the block lives.
  auto b = detail::makeShared<CodeBlock>(*cx.program, this, cx.frame);
  cx.st.blocks.push_back(b);
  detail::maybeCollect(cx.st);
  return Value(BlockRef(std::move(b)));
}

// Walks `depth` parents from the innermost frame. Precondition: the chain has that many parents,
// and the target frame has more than `slot` slots.
static Frame& frameAt(EvalCtx& cx, int depth) {
  Frame* f = cx.frame.get();
  for (int d = 0; d < depth; ++d) f = f->parent.get();
  return *f;
}

Value Local::eval(EvalCtx& cx) const { return frameAt(cx, depth).slots[slot]; }
void Local::store(EvalCtx& cx, Value v) const { frameAt(cx, depth).slots[slot] = std::move(v); }

Value Name::eval(EvalCtx& cx) const {
  // A field of the current area shadows a variable of the same name; an index below 0 falls
  // through to the variables.
  if (FieldSource* fs = cx.rt.currentArea()) {
    int idx = cachedField(fieldIndex, *fs, name);
    if (idx >= 0) return at(pos(), [&] { return fs->getField(idx); });
  }
  if (const Value* v = cx.rt.vars().lookup(name)) return *v;
  raise("Variable no existe: " + name, pos());
}

// A field of the current area is written; otherwise the named value is
// assigned, and created as a public when it does not exist yet.
void Name::store(EvalCtx& cx, Value v) const {
  if (FieldSource* fs = cx.rt.currentArea()) {
    int idx = cachedField(fieldIndex, *fs, name);
    if (idx >= 0) {
      at(pos(), [&] { fs->putField(idx, v); });
      return;
    }
  }
  cx.rt.vars().set(name, std::move(v));
}

// Unlike Name, fields are never consulted.
Value Memvar::eval(EvalCtx& cx) const {
  if (const Value* v = cx.rt.vars().lookup(name)) return *v;
  raise("Variable no existe: " + name, pos());
}

void Memvar::store(EvalCtx& cx, Value v) const { cx.rt.vars().set(name, std::move(v)); }

Value AliasField::eval(EvalCtx& cx) const {
  FieldSource& fs = areaFor(cx, alias, aliasExpr.get(), pos());
  int idx = cachedField(fieldIndex, fs, field);
  // The message uses the alias as the area reports it, not as written.
  if (idx < 0) raise("Campo no existe: " + std::string(fs.alias()) + "->" + field, pos());
  return at(pos(), [&] { return fs.getField(idx); });
}

void AliasField::store(EvalCtx& cx, Value v) const {
  FieldSource& fs = areaFor(cx, alias, aliasExpr.get(), pos());
  int idx = cachedField(fieldIndex, fs, field);
  if (idx < 0) raise("Campo no existe: " + std::string(fs.alias()) + "->" + field, pos());
  at(pos(), [&] { fs.putField(idx, v); });
}

Value AliasScope::eval(EvalCtx& cx) const {
  FieldSource& fs = areaFor(cx, alias, aliasExpr.get(), pos());
  // The previous override is restored by the destructor when the body returns or throws.
  detail::AreaOverride scope(cx.st, &fs);
  return body->eval(cx);
}

// Both eval and store expand the macro anew, so the variables are read again each time.
Value Macro::eval(EvalCtx& cx) const { return macroValue(cx, expand(cx, parts, pos()), pos()); }
void Macro::store(EvalCtx& cx, Value v) const { macroStore(cx, expand(cx, parts, pos()), pos(), std::move(v)); }

Value MacroExpr::eval(EvalCtx& cx) const { return macroValue(cx, macroText(cx, *text, pos()), pos()); }
void MacroExpr::store(EvalCtx& cx, Value v) const {
  macroStore(cx, macroText(cx, *text, pos()), pos(), std::move(v));
}

Value Subscript::eval(EvalCtx& cx) const {
  // The base is evaluated before the index, and the range is checked against the array's size only
  // after the index has been evaluated.
  ArrayRef a = arrayOperand(base->eval(cx), pos());
  Value i = index->eval(cx);
  return (*a)[subscriptIndex(i, *a, pos())];
}

void Subscript::store(EvalCtx& cx, Value v) const {
  // In an assignment, the value has already been computed by Assign before the base and index are
  // evaluated here.
  ArrayRef a = arrayOperand(base->eval(cx), pos());
  Value i = index->eval(cx);
  (*a)[subscriptIndex(i, *a, pos())] = std::move(v);
}

Value Call::eval(EvalCtx& cx) const {
  const Function* fn = nullptr;
  const FunctionRegistry& reg = cx.rt.functions();
  std::string dynamicName;
  // A name containing a macro is expanded, upper-cased and looked up on every call, never cached.
  if (!macroName.empty()) {
    dynamicName = utf8::toUpper(expand(cx, macroName, pos()));
    fn = reg.find(dynamicName);
  } else if (auto hit = resolved.get(reg.stamp())) {
    fn = *hit;
  } else {
    fn = reg.find(name);
    if (fn) resolved.put(reg.stamp(), fn);
  }
  if (!fn) raise("Función no existe: " + (macroName.empty() ? name : dynamicName), pos());
  // Counted before the arguments are evaluated, so calls nested in the arguments count after this
  // one.
  cx.st.step();
  ArgSlot slot(cx.st);
  std::vector<Value>& a = slot.args();
  // Null argument nodes become nil values, which keeps later arguments at their places.
  for (const auto& n : args) a.push_back(n ? n->eval(cx) : Value());
  // Errors keep their position or get the call's position through at(); any other standard
  // exception becomes an Error with its what() text at the call's position.
  try {
    return at(pos(), [&] { return (*fn)(cx.rt, a); });
  } catch (const Error&) {
    throw;
  } catch (const std::exception& e) {
    raise(e.what(), pos());
  }
}

Value Conditional::eval(EvalCtx& cx) const {
  bool c = logicalOperand(cond->eval(cx), "IIF", pos());
  const NodePtr& branch = c ? then : otherwise;
  // Only the chosen branch is evaluated, and a missing branch gives nil.
  return branch ? branch->eval(cx) : Value();
}

Value Unary::eval(EvalCtx& cx) const {
  Value v = operand->eval(cx);
  if (op == Op::Not) return Value(!logicalOperand(v, ".NOT.", pos()));
  // Unary plus returns the operand unchanged, but it must still be a number.
  if (!v.isNumber()) raise(std::string("Se esperaba un valor numérico en el signo ") + (op == Op::Neg ? "-" : "+"), pos());
  return op == Op::Neg ? Value(at(pos(), [&] { return v.number().negate(); })) : v;
}

Value Binary::eval(EvalCtx& cx) const {
  Value l = left->eval(cx);
  Value r = right->eval(cx);
  return applyBinary(op, l, r, pos());
}

Value Sum::eval(EvalCtx& cx) const {
  Value acc = terms[0]->eval(cx);
  // opPos[k-1] is the position of the operator before term k, so an error while adding the third
  // term points at the second operator.
  for (std::size_t k = 1; k < terms.size(); ++k) addInto(acc, terms[k]->eval(cx), opPos[k - 1]);
  return acc;
}

Value Logical::eval(EvalCtx& cx) const {
  const char* what = isAnd ? ".AND." : ".OR.";
  bool l = logicalOperand(left->eval(cx), what, pos());
  // For .AND. a false left side returns false, and for .OR. a true one returns true; the right
  // side is then never evaluated.
  if (l != isAnd) return Value(l);  // short circuit
  return Value(logicalOperand(right->eval(cx), what, pos()));
}

Value Sequence::eval(EvalCtx& cx) const {
  Value last;
  for (const auto& n : items) last = n->eval(cx);
  return last;
}

Value Assign::eval(EvalCtx& cx) const {
  // The right side is evaluated first. A compound operator then evaluates the target to read it
  // and again to store it, so a subscript's index expression runs twice.
  Value v = value->eval(cx);
  if (op != BinOp::None) {
    Value cur = target->eval(cx);
    if (op == BinOp::Add) {
      addInto(cur, v, pos());
      v = std::move(cur);
    } else {
      v = applyBinary(op, cur, v, pos());
    }
  }
  target->store(cx, v);
  return v;
}

Value IncDec::eval(EvalCtx& cx) const {
  Value cur = target->eval(cx);
  Value next;
  // Numbers step by delta, and dates move by delta days.
  if (cur.isNumber()) {
    next = at(pos(), [&] { return Value(cur.number() + Number::fromInt(delta)); });
  } else if (cur.isDate()) {
    next = at(pos(), [&] { return Value(cur.date().plusDays(delta)); });
  } else {
    raise(std::string("Se esperaba un valor numérico en ") + (delta > 0 ? "++" : "--"), pos());
  }
  target->store(cx, next);
  // The prefix form returns the new value, and the postfix form the old one.
  return prefix ? next : cur;
}

Value evalProgram(Runtime& rt, const std::shared_ptr<const Program>& prog) {
  // There is no frame, so block parameters are not visible at the top level.
  EvalCtx cx{rt, rt.state(), nullptr, &prog};
  return prog->root->eval(cx);
}

}  // namespace ast

Value callBlock(Runtime& rt, const CodeBlock& block, std::vector<Value>& args, int pos) {
  detail::RuntimeState& st = rt.state();
  st.step();
  detail::DepthGuard guard(st, pos);
  std::shared_ptr<Frame> frame = block.env;
  // A block without parameters runs directly in its enclosing frame. Otherwise a fresh frame
  // receives the arguments, which are moved out of `args`; extra arguments are ignored and missing
  // ones stay nil.
  if (block.node->params > 0) {
    frame = detail::makeShared<Frame>();
    frame->slots.resize(static_cast<std::size_t>(block.node->params));
    for (std::size_t k = 0; k < args.size() && k < frame->slots.size(); ++k) frame->slots[k] = std::move(args[k]);
    frame->parent = block.env;
  }
  // The local copy keeps the program alive and gives the context a stable address to point at.
  std::shared_ptr<const ast::Program> prog = block.program;
  ast::EvalCtx cx{rt, st, std::move(frame), &prog};
  Value result;
  // The result is the value of the last body expression; an empty body gives nil.
  for (const auto& n : block.node->body) result = n->eval(cx);
  return result;
}

}  // namespace orv::expr
