// The run-time of the expression language: errors, the seam to the table
// engine (fields of work areas), named values, the keyed store, the function
// registry, and compiled expressions.
//
// One Runtime exists per process (the program creates it at start and passes
// it to every subsystem); tests create as many as they like. Subsystems add
// their routines to the registry under the system's own names so that print
// actions and scripts can call them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "expr/value.h"

namespace orv::expr {

// Every syntax and run-time error of the language. `position` is the 1-based
// character position in the expression text (0 when unknown).
class Error : public std::runtime_error {
 public:
  Error(std::string message, int position = 0);
  const std::string& message() const { return message_; }
  int position() const { return position_; }

 private:
  std::string message_;
  int position_;
};

// One work area as the language sees it: its fields by name and position.
// The table engine implements it; tests use a small in-memory record.
class FieldSource {
 public:
  virtual ~FieldSource() = default;
  virtual std::string_view alias() const = 0;
  // Index of the field with this upper-case name, or -1.
  virtual int fieldIndex(std::string_view upperName) const = 0;
  virtual Value getField(int index) const = 0;
  // Throws expr::Error when the value does not fit the field or the record is not writable.
  virtual void putField(int index, const Value& value) = 0;
  // Changes whenever the set or order of fields changes, so compiled
  // expressions may cache field positions per layout. Two sources that
  // report the same id must have the same fields in the same order (a
  // process-wide counter or a hash of the field list both serve).
  virtual std::uint64_t layoutId() const = 0;
};

// The open work areas of the process.
class Workspace {
 public:
  virtual ~Workspace() = default;
  virtual FieldSource* currentArea() = 0;                     // nullptr when none is selected
  virtual FieldSource* areaByAlias(std::string_view alias) = 0;  // case-insensitive; nullptr when none
};

class Runtime;
// A registered routine. Arguments arrive by value; missing trailing arguments
// are simply absent (args.size() tells). Errors are raised as expr::Error.
using Function = std::function<Value(Runtime& rt, std::vector<Value>& args)>;

class FunctionRegistry {
 public:
  FunctionRegistry();
  FunctionRegistry(const FunctionRegistry&) = delete;
  FunctionRegistry& operator=(const FunctionRegistry&) = delete;

  // Names are case-insensitive; registering an existing name replaces it.
  void add(std::string_view name, Function fn);
  const Function* find(std::string_view name) const;  // nullptr when unknown
  bool contains(std::string_view name) const { return find(name) != nullptr; }
  std::vector<std::string> names() const;

  // Process-unique and new after every add(): compiled calls cache the
  // function they resolved under this stamp. Pointers returned by find()
  // stay valid for the registry's lifetime, even after a replacement.
  std::uint64_t stamp() const { return stamp_; }

 private:
  std::unordered_map<std::string, std::unique_ptr<Function>> fns_;
  std::vector<std::unique_ptr<Function>> replaced_;
  std::uint64_t stamp_;
};

// Process-wide (public) and private named values. Names are case-insensitive.
// Private values belong to the innermost open scope and hide publics of the
// same name until the scope closes. A private declared while no scope is open
// goes to an outermost scope that stays until popScope() closes it.
class Variables {
 public:
  bool exists(std::string_view name) const;
  const Value* find(std::string_view name) const;  // nullptr when undeclared
  Value get(std::string_view name) const;          // throws expr::Error when undeclared
  // Assigns an existing private or public, else creates a public.
  void set(std::string_view name, Value value);
  void declarePublic(std::string_view name, Value value = Value(false));
  void declarePrivate(std::string_view name, Value value = Value());
  void release(std::string_view name);
  void pushScope();
  void popScope();  // releases the privates of the innermost scope
  int scopeDepth() const { return static_cast<int>(privates_.size()); }

  // REQUIRES: `upperName` is already upper case (the evaluator's fast path).
  Value* lookup(std::string_view upperName);
  const Value* lookup(std::string_view upperName) const;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using Map = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;
  Map publics_;
  std::vector<Map> privates_;
};

// A compiled expression: compile once, evaluate many times.
//
// Names: a block parameter first, then a field of the current work area,
// then a named value (private or public); an unknown name raises
// "Variable no existe: NAME". M->name reads named values only, alias->field
// a field of that area. Assigning to a name writes the field when the
// current area has one of that name; otherwise it assigns the existing
// private or public, and creates a public when there is none (xBase would
// create a private of the running procedure; scripts here have no
// procedures). Functions are looked up by name once and cached until the
// registry changes; field positions are cached per layoutId().
class Expression {
 public:
  Expression();
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;
  Expression(const Expression&);
  Expression& operator=(const Expression&);

  // Throws expr::Error with the position of the fault.
  static Expression compile(std::string_view text);

  const std::string& text() const;
  // Evaluates with the runtime's workspace supplying the current work area.
  Value eval(Runtime& rt) const;
  // Evaluates with `current` as the current work area (index keys, filters).
  Value eval(Runtime& rt, FieldSource& current) const;

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

namespace detail {
struct RuntimeState;  // evaluation state private to the language (eval.h)
}

// Not thread-safe: one thread uses a Runtime at a time. Compiled expressions
// may be shared between threads that each use their own Runtime.
class Runtime {
 public:
  Runtime();  // with the standard library registered
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Variables& vars() { return vars_; }
  FunctionRegistry& functions() { return functions_; }
  void setWorkspace(Workspace* ws) { workspace_ = ws; }
  Workspace* workspace() const { return workspace_; }

  // Compiles and evaluates a text (macro expansion, EVALUA). Compiled texts are cached.
  Value evaluate(std::string_view text);
  // Calls a registered routine by name; throws expr::Error when unknown.
  Value call(std::string_view name, std::vector<Value> args);
  // Evaluates a code block with the given parameters.
  Value evalBlock(const Value& block, std::vector<Value> args);

  // The keyed store of ESTATICA (names upper-cased).
  std::map<std::string, Value>& keyedStore() { return keyed_; }

  // The work area field names resolve against: the one passed to
  // Expression::eval while it runs, else the workspace's current area.
  FieldSource* currentArea();
  // Limits the calls, block evaluations and loop turns of the runtime's
  // life (0, the default, is no limit); past it evaluation raises
  // "Límite de ejecución excedido". For untrusted input such as fuzzing.
  void setStepLimit(std::uint64_t steps);
  // A new array, tracked so that arrays and blocks referring to each other
  // in a cycle are reclaimed (collectCycles, and when the runtime ends).
  Value newArray(Array items = Array());
  // Frees arrays and block frames that only keep each other alive.
  void collectCycles();

  detail::RuntimeState& state() { return *state_; }

 private:
  std::unique_ptr<detail::RuntimeState> state_;
  Variables vars_;
  FunctionRegistry functions_;
  Workspace* workspace_ = nullptr;
  std::map<std::string, Value> keyed_;
};

}  // namespace orv::expr
