// Helpers of the expression-language tests: an in-memory work area, a
// workspace over several of them, and a compact text form of values
// ("C:abc", "N:12.50", "D:01-02-2024", "L:.T.", "U", "A:{N:1,C:x}").
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "expr/number_text.h"
#include "expr/runtime.h"

namespace orv::expr::test {

class MemoryArea final : public FieldSource {
 public:
  MemoryArea(std::string alias, std::vector<std::pair<std::string, Value>> fields)
      : alias_(std::move(alias)), fields_(std::move(fields)) {}

  std::string_view alias() const override { return alias_; }
  int fieldIndex(std::string_view upperName) const override {
    ++lookups;
    for (std::size_t i = 0; i < fields_.size(); ++i)
      if (fields_[i].first == upperName) return static_cast<int>(i);
    return -1;
  }
  Value getField(int index) const override { return fields_[static_cast<std::size_t>(index)].second; }
  void putField(int index, const Value& value) override {
    Value& f = fields_[static_cast<std::size_t>(index)].second;
    if (f.type() != value.type()) throw Error("Tipo de dato incorrecto para el campo " + fields_[static_cast<std::size_t>(index)].first);
    f = value;
  }
  std::uint64_t layoutId() const override { return layout_; }

  // Changes the field list (a different table in the same work area).
  void relayout(std::vector<std::pair<std::string, Value>> fields, std::uint64_t layout) {
    fields_ = std::move(fields);
    layout_ = layout;
  }
  const Value& field(const std::string& name) const {
    for (const auto& f : fields_)
      if (f.first == name) return f.second;
    static const Value nil;
    return nil;
  }

  mutable int lookups = 0;

 private:
  std::string alias_;
  std::vector<std::pair<std::string, Value>> fields_;
  std::uint64_t layout_ = 1000 + reinterpret_cast<std::uintptr_t>(this);
};

class MemoryWorkspace final : public Workspace {
 public:
  FieldSource* currentArea() override { return current; }
  FieldSource* areaByAlias(std::string_view alias) override {
    for (MemoryArea* a : areas) {
      std::string_view x = a->alias();
      if (x.size() != alias.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(x[i])) != std::toupper(static_cast<unsigned char>(alias[i]))) same = false;
      if (same) return a;
    }
    return nullptr;
  }
  std::vector<MemoryArea*> areas;
  MemoryArea* current = nullptr;
};

inline std::string describe(const Value& v, int depth = 0) {
  std::string t(1, typeLetter(v.type()));
  switch (v.type()) {
    case Type::Nil: return "U";
    case Type::Array: {
      if (depth > 4) return "A:{...}";
      std::string s = "A:{";
      for (std::size_t i = 0; i < v.array()->size(); ++i) {
        if (i) s += ",";
        s += describe((*v.array())[i], depth + 1);
      }
      return s + "}";
    }
    case Type::Block: return "B";
    default: return t + ":" + displayText(v);
  }
}

}  // namespace orv::expr::test
