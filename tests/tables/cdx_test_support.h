// Helpers of the compound index tests: whole-tag scans and an ordered model.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tables/cdx.h"

namespace orv::tables::testing {

using Entry = std::pair<std::string, std::uint32_t>;

// Tag order of (key, recno) entries for keys of `type`.
struct EntryLess {
  KeyType type = KeyType::Character;
  bool operator()(const Entry& a, const Entry& b) const {
    int c = compareKeys(type, a.first, b.first);
    if (c != 0) return c < 0;
    if (a.first.size() != b.first.size()) return a.first.size() < b.first.size();
    return a.second < b.second;
  }
};
using Model = std::multiset<Entry, EntryLess>;

// Every entry of the tag, walking forward (or backward, then reversed).
inline std::vector<Entry> scan(CdxFile& f, int tag, bool backward = false) {
  std::vector<Entry> out;
  auto c = f.cursor(tag);
  EXPECT_TRUE(c);
  if (!c) return out;
  Status s = backward ? c->last() : c->first();
  while (s && !(backward ? c->bof() : c->eof())) {
    out.emplace_back(std::string(c->key()), c->recno());
    s = backward ? c->prev() : c->next();
  }
  EXPECT_TRUE(s) << s.toString();
  if (backward) std::reverse(out.begin(), out.end());
  return out;
}

// The consistency check's entries (storage order); fails the test on a fault.
inline std::vector<Entry> checked(CdxFile& f, int tag) {
  std::vector<Entry> out;
  Status s = f.checkTag(tag, [&](std::string_view k, std::uint32_t r) { out.emplace_back(std::string(k), r); });
  EXPECT_TRUE(s) << s.toString();
  return out;
}

// A pull function for CdxFile::addTag over a vector.
inline auto feeder(const std::vector<Entry>& v) {
  return [&v, i = std::size_t{0}](std::string& key, std::uint32_t& recno) mutable {
    if (i == v.size()) return false;
    key = v[i].first;
    recno = v[i].second;
    ++i;
    return true;
  };
}

}  // namespace orv::tables::testing
