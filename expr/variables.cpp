// Public and private named values with nested private scopes.
#include "expr/error.h"
#include "expr/runtime.h"
#include "expr/utf8.h"

namespace orv::expr {

// Searches private scopes from the innermost outward, then the publics, so a private hides a
// public or outer private of the same name. The name must already be uppercase.
Value* Variables::lookup(std::string_view upperName) {
  for (auto s = privates_.rbegin(); s != privates_.rend(); ++s) {
    auto it = s->find(upperName);
    if (it != s->end()) return &it->second;
  }
  auto it = publics_.find(upperName);
  return it == publics_.end() ? nullptr : &it->second;
}

const Value* Variables::lookup(std::string_view upperName) const {
  return const_cast<Variables*>(this)->lookup(upperName);
}

bool Variables::exists(std::string_view name) const { return find(name) != nullptr; }

const Value* Variables::find(std::string_view name) const { return lookup(utf8::toUpper(name)); }

Value Variables::get(std::string_view name) const {
  if (const Value* v = find(name)) return *v;
  raise("Variable no existe: " + utf8::toUpper(name));
}

// Assigns to whichever binding lookup sees; a name with no binding becomes a new public.
void Variables::set(std::string_view name, Value value) {
  std::string upper = utf8::toUpper(name);
  if (Value* v = lookup(upper)) {
    *v = std::move(value);
    return;
  }
  publics_[upper] = std::move(value);
}

void Variables::declarePublic(std::string_view name, Value value) {
  publics_[utf8::toUpper(name)] = std::move(value);
}

// Without a pushed scope, an outermost private scope is created, which a later popScope also
// removes.
void Variables::declarePrivate(std::string_view name, Value value) {
  if (privates_.empty()) privates_.emplace_back();
  privates_.back()[utf8::toUpper(name)] = std::move(value);
}

// Erases only the innermost binding, so an outer private or public of the same name becomes
// visible again.
void Variables::release(std::string_view name) {
  std::string upper = utf8::toUpper(name);
  for (auto s = privates_.rbegin(); s != privates_.rend(); ++s) {
    if (s->erase(upper)) return;
  }
  publics_.erase(upper);
}

void Variables::pushScope() { privates_.emplace_back(); }

// Popping with no scope left does nothing.
void Variables::popScope() {
  if (!privates_.empty()) privates_.pop_back();
}

}  // namespace orv::expr
