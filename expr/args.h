// Argument checking for registered routines: typed access to the arguments
// of one call with the Spanish message every routine gives on a wrong type,
// e.g. "SUBSTR: el argumento 1 debe ser de tipo carácter".
#pragma once

#include <string>
#include <vector>

#include "expr/runtime.h"

namespace orv::expr {

class Args {
 public:
  Args(const char* function, std::vector<Value>& values) : fn_(function), v_(values) {}

  std::size_t size() const { return v_.size(); }
  // Present and not nil.
  bool has(std::size_t i) const { return i < v_.size() && !v_[i].isNil(); }
  Value& at(std::size_t i);  // nil for a missing argument

  const std::string& text(std::size_t i);
  const Number& number(std::size_t i);
  std::int64_t integer(std::size_t i);
  std::int64_t integer(std::size_t i, std::int64_t fallback);
  Date date(std::size_t i);
  bool logical(std::size_t i);
  const ArrayRef& array(std::size_t i);
  const Value& block(std::size_t i);

  [[noreturn]] void wrongType(std::size_t i, const char* expected) const;
  [[noreturn]] void fail(const std::string& message) const;
  const char* name() const { return fn_; }

 private:
  const char* fn_;
  std::vector<Value>& v_;
  Value nil_;
};

}  // namespace orv::expr
