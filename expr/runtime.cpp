// The runtime: errors, the function registry, compiled expressions and the
// entry points that evaluate texts, calls and code blocks.
#include "expr/runtime.h"

#include <atomic>

#include "expr/deferred.h"
#include "expr/error.h"
#include "expr/eval.h"
#include "expr/parser.h"
#include "expr/stdlib.h"
#include "expr/utf8.h"

namespace orv::expr {

namespace {

std::string withPosition(const std::string& message, int position) {
  if (position <= 0) return message;
  return message + " (posición " + std::to_string(position) + ")";
}

std::uint64_t nextStamp() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}

}  // namespace

Error::Error(std::string message, int position)
    : std::runtime_error(withPosition(message, position)), message_(std::move(message)), position_(position) {}

void raise(std::string message, int position) { throw Error(std::move(message), position); }

void checkTextSize(std::size_t bytes) {
  if (bytes > kMaxTextBytes) raise("Cadena demasiado larga");
}

// ---- FunctionRegistry ----

FunctionRegistry::FunctionRegistry() : stamp_(nextStamp()) {}

void FunctionRegistry::add(std::string_view name, Function fn) {
  auto& slot = fns_[utf8::toUpper(name)];
  if (slot) replaced_.push_back(std::move(slot));  // compiled calls may still point at it
  slot = std::make_unique<Function>(std::move(fn));
  stamp_ = nextStamp();
}

const Function* FunctionRegistry::find(std::string_view name) const {
  auto it = fns_.find(utf8::toUpper(name));
  return it == fns_.end() ? nullptr : it->second.get();
}

std::vector<std::string> FunctionRegistry::names() const {
  std::vector<std::string> out;
  out.reserve(fns_.size());
  for (const auto& [name, fn] : fns_) out.push_back(name);
  return out;
}

// ---- Expression ----

struct Expression::Impl {
  std::shared_ptr<const ast::Program> program;
};

Expression::Expression() = default;
Expression::~Expression() = default;
Expression::Expression(Expression&&) noexcept = default;
Expression& Expression::operator=(Expression&&) noexcept = default;
Expression::Expression(const Expression&) = default;
Expression& Expression::operator=(const Expression&) = default;

Expression Expression::compile(std::string_view text) {
  Expression e;
  auto impl = std::make_shared<Impl>();
  impl->program = parseProgram(text);
  e.impl_ = std::move(impl);
  return e;
}

const std::string& Expression::text() const {
  static const std::string empty;
  return impl_ ? impl_->program->text : empty;
}

Value Expression::eval(Runtime& rt) const {
  if (!impl_) raise("Expresión vacía");
  detail::DepthGuard guard(rt.state(), 0);
  return ast::evalProgram(rt, impl_->program);
}

Value Expression::eval(Runtime& rt, FieldSource& current) const {
  if (!impl_) raise("Expresión vacía");
  detail::DepthGuard guard(rt.state(), 0);
  detail::AreaOverride area(rt.state(), &current);
  return ast::evalProgram(rt, impl_->program);
}

// ---- Runtime ----

Runtime::Runtime() : state_(std::make_unique<detail::RuntimeState>()) { registerStandardLibrary(*this); }

Runtime::~Runtime() {
  vars_ = Variables();
  keyed_.clear();
  state_->compiled.clear();
  collectCycles();
}

FieldSource* Runtime::currentArea() {
  if (state_->areaOverride) return state_->areaOverride;
  return workspace_ ? workspace_->currentArea() : nullptr;
}

void Runtime::setStepLimit(std::uint64_t steps) {
  state_->stepLimit = steps;
  state_->steps = 0;
}

Value Runtime::newArray(Array items) {
  if (items.size() > kMaxArrayLength) raise("Matriz demasiado grande");
  Value v = Value::array(std::move(items));
  state_->arrays.push_back(v.array());
  detail::maybeCollect(*state_);
  return v;
}

void Runtime::collectCycles() { detail::collectCycles(*state_); }

Value Runtime::evaluate(std::string_view text) {
  std::shared_ptr<const ast::Program> prog = detail::compileCached(*state_, text);
  detail::DepthGuard guard(*state_, 0);
  return ast::evalProgram(*this, prog);
}

Value Runtime::call(std::string_view name, std::vector<Value> args) {
  const Function* fn = functions_.find(name);
  if (!fn) raise("Función no existe: " + utf8::toUpper(name));
  state_->step();
  return (*fn)(*this, args);
}

Value Runtime::evalBlock(const Value& block, std::vector<Value> args) {
  if (!block.isBlock()) raise("Se esperaba un bloque de código");
  BlockRef keep = block.block();
  return callBlock(*this, *keep, args, 0);
}

}  // namespace orv::expr
