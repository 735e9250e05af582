// Typed access to the arguments of a registered routine.
#include "expr/args.h"

#include "expr/error.h"

namespace orv::expr {

Value& Args::at(std::size_t i) {
  if (i < v_.size()) return v_[i];
  nil_ = Value();
  return nil_;
}

void Args::wrongType(std::size_t i, const char* expected) const {
  raise(std::string(fn_) + ": el argumento " + std::to_string(i + 1) + " debe ser de tipo " + expected);
}

void Args::fail(const std::string& message) const { raise(std::string(fn_) + ": " + message); }

const std::string& Args::text(std::size_t i) {
  if (i >= v_.size() || !v_[i].isText()) wrongType(i, "carácter");
  return v_[i].text();
}

const Number& Args::number(std::size_t i) {
  if (i >= v_.size() || !v_[i].isNumber()) wrongType(i, "numérico");
  return v_[i].number();
}

std::int64_t Args::integer(std::size_t i) { return number(i).toInt(); }

std::int64_t Args::integer(std::size_t i, std::int64_t fallback) { return has(i) ? integer(i) : fallback; }

Date Args::date(std::size_t i) {
  if (i >= v_.size() || !v_[i].isDate()) wrongType(i, "fecha");
  return v_[i].date();
}

bool Args::logical(std::size_t i) {
  if (i >= v_.size() || !v_[i].isLogical()) wrongType(i, "lógico");
  return v_[i].logical();
}

const ArrayRef& Args::array(std::size_t i) {
  if (i >= v_.size() || !v_[i].isArray()) wrongType(i, "matriz");
  return v_[i].array();
}

const Value& Args::block(std::size_t i) {
  if (i >= v_.size() || !v_[i].isBlock()) wrongType(i, "bloque de código");
  return v_[i];
}

}  // namespace orv::expr
