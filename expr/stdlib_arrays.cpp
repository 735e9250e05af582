// Array functions: AADD ASIZE ASCAN ASORT ACLONE ADEL AINS AFILL ARRAY AEVAL
// ATAIL. Arrays are shared by reference. Code blocks passed to ASCAN, AEVAL
// and ASORT may change the array while it is walked: every step re-checks
// the bounds and works on copies of the elements.
#include <unordered_map>

#include "expr/args.h"
#include "expr/error.h"
#include "expr/eval.h"
#include "expr/stdlib.h"

namespace orv::expr {

namespace {

using Fn = Value (*)(Runtime&, std::vector<Value>&);

constexpr int kMaxCloneDepth = 256;

std::size_t checkedLength(Args& a, std::int64_t n) {
  if (n < 0) a.fail("la longitud no puede ser negativa");
  if (static_cast<std::uint64_t>(n) > kMaxArrayLength) a.fail("matriz demasiado grande");
  return static_cast<std::size_t>(n);
}

// The 0-based range [first, end) of an optional start and count (1-based start).
std::pair<std::size_t, std::size_t> range(Args& a, std::size_t startArg, std::size_t size) {
  std::int64_t start = a.integer(startArg, 1);
  if (start < 1) start = 1;
  std::size_t first = static_cast<std::size_t>(start - 1);
  if (first > size) first = size;
  std::size_t end = size;
  if (a.has(startArg + 1)) {
    std::int64_t n = a.integer(startArg + 1);
    end = n <= 0 ? first : std::min(size, first + static_cast<std::size_t>(n));
  }
  return {first, end};
}

Value fnAadd(Runtime&, std::vector<Value>& v) {
  Args a("AADD", v);
  const ArrayRef& arr = a.array(0);
  if (arr->size() >= kMaxArrayLength) a.fail("matriz demasiado grande");
  arr->push_back(a.at(1));
  return a.at(1);
}

Value fnAsize(Runtime&, std::vector<Value>& v) {
  Args a("ASIZE", v);
  const ArrayRef& arr = a.array(0);
  arr->resize(checkedLength(a, a.integer(1)));
  return v[0];
}

bool matches(Runtime& rt, const Value& probe, const Value& elem, std::size_t index) {
  if (probe.isBlock()) {
    Value r = rt.evalBlock(probe, {elem, Value(static_cast<std::int64_t>(index + 1))});
    return r.isLogical() && r.logical();
  }
  if (probe.isNil() || elem.isNil()) return probe.isNil() && elem.isNil();
  bool comparable = (probe.isText() && elem.isText()) || probe.type() == elem.type();
  if (!comparable || probe.isArray() || probe.isBlock()) return false;
  return valuesEqual(elem, probe, false);
}

// ASCAN(array, value or block [, start [, count]]) -> position or 0.
Value fnAscan(Runtime& rt, std::vector<Value>& v) {
  Args a("ASCAN", v);
  ArrayRef arr = a.array(0);
  Value probe = a.at(1);
  auto [first, end] = range(a, 2, arr->size());
  for (std::size_t i = first; i < end && i < arr->size(); ++i) {
    Value elem = (*arr)[i];
    if (matches(rt, probe, elem, i)) return Value(static_cast<std::int64_t>(i + 1));
  }
  return Value(0);
}

// Default order of ASORT: by type first, then by value (texts byte by byte in full).
bool defaultLess(const Value& x, const Value& y) {
  bool xt = x.isText(), yt = y.isText();
  if (xt && yt) return x.text() < y.text();
  if (x.type() != y.type() && !(xt && yt)) return static_cast<int>(x.type()) < static_cast<int>(y.type());
  switch (x.type()) {
    case Type::Numeric: return x.number() < y.number();
    case Type::Date: return x.date() < y.date();
    case Type::Logical: return !x.logical() && y.logical();
    default: return false;
  }
}

// A merge sort that stays within bounds whatever the comparison answers.
template <class Less>
void mergeSort(std::vector<Value>& items, Less&& less) {
  std::vector<Value> tmp(items.size());
  for (std::size_t width = 1; width < items.size(); width *= 2) {
    for (std::size_t lo = 0; lo < items.size(); lo += 2 * width) {
      std::size_t mid = std::min(lo + width, items.size()), hi = std::min(lo + 2 * width, items.size());
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) tmp[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
      while (i < mid) tmp[k++] = items[i++];
      while (j < hi) tmp[k++] = items[j++];
    }
    items.swap(tmp);
  }
}

// ASORT(array [, start [, count [, block]]]): the block answers .T. when its
// first argument goes before the second.
Value fnAsort(Runtime& rt, std::vector<Value>& v) {
  Args a("ASORT", v);
  ArrayRef arr = a.array(0);
  auto [first, end] = range(a, 1, arr->size());
  std::vector<Value> part(arr->begin() + static_cast<std::ptrdiff_t>(first),
                          arr->begin() + static_cast<std::ptrdiff_t>(end));
  if (a.has(3)) {
    Value block = a.block(3);
    mergeSort(part, [&](const Value& x, const Value& y) {
      Value r = rt.evalBlock(block, {x, y});
      return r.isLogical() && r.logical();
    });
  } else {
    mergeSort(part, defaultLess);
  }
  for (std::size_t k = 0; k < part.size() && first + k < arr->size(); ++k) (*arr)[first + k] = std::move(part[k]);
  return v[0];
}

Value cloneArray(Runtime& rt, const ArrayRef& src, std::unordered_map<const Array*, Value>& done, int depth) {
  if (depth > kMaxCloneDepth) raise("ACLONE: matriz demasiado anidada");
  auto it = done.find(src.get());
  if (it != done.end()) return it->second;
  Value copy = rt.newArray();
  done.emplace(src.get(), copy);
  Array items;
  items.reserve(src->size());
  for (std::size_t i = 0; i < src->size(); ++i) {
    Value elem = (*src)[i];
    items.push_back(elem.isArray() ? cloneArray(rt, elem.array(), done, depth + 1) : elem);
  }
  *copy.array() = std::move(items);
  return copy;
}

Value fnAclone(Runtime& rt, std::vector<Value>& v) {
  Args a("ACLONE", v);
  std::unordered_map<const Array*, Value> done;
  return cloneArray(rt, a.array(0), done, 0);
}

Value fnAdel(Runtime&, std::vector<Value>& v) {
  Args a("ADEL", v);
  const ArrayRef& arr = a.array(0);
  std::int64_t n = a.integer(1);
  if (n >= 1 && static_cast<std::uint64_t>(n) <= arr->size()) {
    arr->erase(arr->begin() + (n - 1));
    arr->push_back(Value());
  }
  return v[0];
}

Value fnAins(Runtime&, std::vector<Value>& v) {
  Args a("AINS", v);
  const ArrayRef& arr = a.array(0);
  std::int64_t n = a.integer(1);
  if (n >= 1 && static_cast<std::uint64_t>(n) <= arr->size()) {
    arr->pop_back();
    arr->insert(arr->begin() + (n - 1), Value());
  }
  return v[0];
}

Value fnAfill(Runtime&, std::vector<Value>& v) {
  Args a("AFILL", v);
  const ArrayRef& arr = a.array(0);
  auto [first, end] = range(a, 2, arr->size());
  for (std::size_t i = first; i < end; ++i) (*arr)[i] = a.at(1);
  return v[0];
}

Value makeArray(Runtime& rt, Args& a, std::size_t dim) {
  std::size_t n = checkedLength(a, a.integer(dim));
  Array items(n);
  if (dim + 1 < a.size()) {
    for (auto& item : items) item = makeArray(rt, a, dim + 1);
  }
  return rt.newArray(std::move(items));
}

// ARRAY(n1 [, n2 ...]): nested arrays of nil, at most kMaxArrayLength elements in all.
Value fnArray(Runtime& rt, std::vector<Value>& v) {
  Args a("ARRAY", v);
  if (v.empty()) a.wrongType(0, "numérico");
  std::uint64_t total = 1;
  for (std::size_t d = 0; d < v.size(); ++d) {
    total *= std::max<std::size_t>(checkedLength(a, a.integer(d)), 1);
    if (total > kMaxArrayLength) a.fail("matriz demasiado grande");
  }
  return makeArray(rt, a, 0);
}

Value fnAeval(Runtime& rt, std::vector<Value>& v) {
  Args a("AEVAL", v);
  ArrayRef arr = a.array(0);
  Value block = a.block(1);
  auto [first, end] = range(a, 2, arr->size());
  for (std::size_t i = first; i < end && i < arr->size(); ++i) {
    Value elem = (*arr)[i];
    rt.evalBlock(block, {elem, Value(static_cast<std::int64_t>(i + 1))});
  }
  return v[0];
}

Value fnAtail(Runtime&, std::vector<Value>& v) {
  Args a("ATAIL", v);
  const ArrayRef& arr = a.array(0);
  return arr->empty() ? Value() : arr->back();
}

}  // namespace

void registerArrayFunctions(FunctionRegistry& r) {
  const std::pair<const char*, Fn> fns[] = {
      {"AADD", fnAadd},   {"ASIZE", fnAsize}, {"ASCAN", fnAscan}, {"ASORT", fnAsort},
      {"ACLONE", fnAclone}, {"ADEL", fnAdel}, {"AINS", fnAins},   {"AFILL", fnAfill},
      {"ARRAY", fnArray}, {"AEVAL", fnAeval}, {"ATAIL", fnAtail},
  };
  for (const auto& [name, fn] : fns) r.add(name, fn);
}

}  // namespace orv::expr
