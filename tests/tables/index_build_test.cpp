// Index builds shared out between threads and memory-bounded groups, and bulk
// appends whose keys are added together: every tag must hold the same keys in
// the same order as a build by one thread with room for everything, the
// files must pass the integrity check, and the sort of fixed-width keys must
// agree with the key order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>

#include "cdx_test_support.h"
#include "expr/runtime.h"
#include "tables/cdx_format.h"
#include "tables/cdx_sort.h"
#include "tables/integrity.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using expr::Date;
using expr::Number;
using expr::Value;
using testing::Entry;
using testing::TestDir;

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every tag of an index file: name -> entries in storage order (the
// consistency check's walk, which fails the test on any damaged page).
// `types`: the tags whose keys are not character keys (the file does not say).
std::map<std::string, std::vector<Entry>> tagEntries(const std::string& cdxPath,
                                                     const std::map<std::string, KeyType>& types) {
  std::map<std::string, std::vector<Entry>> out;
  auto f = CdxFile::open(cdxPath, ShareMode::Shared);
  EXPECT_TRUE(f) << f.status().toString();
  if (!f) return out;
  auto tags = (*f)->tags();
  EXPECT_TRUE(tags);
  for (std::size_t i = 0; tags && i < tags->size(); ++i) {
    const std::string& name = (*tags)[i].name;
    if (auto t = types.find(name); t != types.end()) {
      EXPECT_TRUE((*f)->setKeyType(static_cast<int>(i), t->second));
    }
    out[name] = testing::checked(**f, static_cast<int>(i));
  }
  return out;
}

void expectIntact(expr::Runtime& rt, const std::string& table, const std::string& cdx) {
  IntegrityReport r;
  checkTable(rt, table, {cdx}, r);
  for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
}

// ---- the sort ------------------------------------------------------------

// Random keys with long shared beginnings, duplicates, blanks and accented
// letters, in any record order, through one chunk and through runs.
TEST(KeySort, AgreesWithTheKeyOrderInMemoryAndInRuns) {
  std::mt19937 rng(7);
  const char alphabet[] = "AB\xC1\xC9" "E Zaz09\xD1N";
  for (int keyLen : {1, 8, 13, 40}) {
    for (KeyType type : {KeyType::Character, KeyType::Numeric}) {
      if (type == KeyType::Numeric && keyLen != 8) continue;
      std::vector<Entry> in;
      for (std::uint32_t i = 0; i < 20000; ++i) {
        std::string k(static_cast<std::size_t>(keyLen), ' ');
        const int shared = static_cast<int>(rng() % (keyLen + 1));
        for (int b = 0; b < keyLen; ++b)
          k[b] = type == KeyType::Numeric ? static_cast<char>(rng() % 4 == 0 ? 0 : rng())
                 : b < shared ? 'P'
                              : alphabet[rng() % (sizeof alphabet - 1)];
        if (rng() % 5 == 0 && !in.empty()) k = in[rng() % in.size()].first;  // a duplicate
        in.emplace_back(k, rng() % 100000 + 1);
      }
      std::vector<Entry> expected = in;
      std::stable_sort(expected.begin(), expected.end(), testing::EntryLess{type});
      for (std::size_t memory : {std::size_t{64} << 20, std::size_t{100000}}) {
        SCOPED_TRACE(std::to_string(keyLen) + " bytes, " + std::to_string(memory) + " bytes of memory");
        cdx::KeySorter sorter(keyLen, memory,
                              cdx::orderFor(type == KeyType::Character ? cdx::kCharPad : cdx::kBinaryPad));
        for (const Entry& e : in)
          ASSERT_TRUE(sorter.add(reinterpret_cast<const std::uint8_t*>(e.first.data()), e.second));
        ASSERT_TRUE(sorter.finish());
        EXPECT_EQ(sorter.runs() > 1, memory < (std::size_t{1} << 20));
        std::vector<Entry> got;
        const std::uint8_t* k;
        std::uint32_t r;
        while (sorter.next(&k, &r)) got.emplace_back(std::string(reinterpret_cast<const char*>(k), keyLen), r);
        ASSERT_TRUE(sorter.status());
        EXPECT_EQ(got, expected);
      }
    }
  }
}

// ---- whole builds --------------------------------------------------------

// A generated table whose tags cover duplicates, a descending tag, a unique
// one, numeric and date keys, keys and conditions through the expression
// language (gathered on the calling thread), and deleted records.
class IndexBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = dir_.file("movs.dbf");
    cdx_ = dir_.file("movsx.cdx");
    ASSERT_TRUE(createTable(table_, {{"CODIGO", 'C', 6, 0},
                                     {"NOMBRE", 'C', 24, 0},
                                     {"MONTO", 'N', 12, 2},
                                     {"FECHA", 'D', 8, 0},
                                     {"ACTIVO", 'L', 1, 0}}));
  }

  WorkArea& open(ShareMode share, const char* alias = "MOVS", bool withIndex = true) {
    OpenOptions opt;
    opt.share = share;
    if (withIndex && std::filesystem::exists(cdx_)) opt.indexes = {cdx_};
    auto a = ws_.open(table_, alias, opt);
    EXPECT_TRUE(a) << a.status().toString();
    return **a;
  }

  static void putRow(WorkArea& a, std::uint32_t i) {
    static const char* const names[] = {"ÁLVAREZ", "alvarez", "ÑANDÚ", "NUÑEZ", "ÉCIJA", "ECHEVERRÍA", "", "ZAPATA"};
    const std::uint32_t h = i * 2654435761u;
    char code[8];
    std::snprintf(code, sizeof code, "C%05u", h % 700);  // many records per code
    ASSERT_TRUE(a.put("CODIGO", Value(code)));
    ASSERT_TRUE(a.put("NOMBRE", Value(std::string(names[h % 8]) + " " + std::to_string(h % 97))));
    ASSERT_TRUE(a.put("MONTO", Value(Number::fromScaled(static_cast<std::int64_t>(h % 200001) - 100000, 2))));
    if (h % 11 != 0) {
      ASSERT_TRUE(a.put("FECHA", Value(*Date::fromYmd(2020 + h % 5, 1 + h % 12, 1 + h % 28))));
    }
    ASSERT_TRUE(a.put("ACTIVO", Value(h % 3 != 0)));
  }

  void fill(WorkArea& a, std::uint32_t from, std::uint32_t to) {
    for (std::uint32_t i = from; i < to; ++i) {
      ASSERT_TRUE(a.appendBlank());
      putRow(a, i);
      if (i % 53 == 0) {
        ASSERT_TRUE(a.deleteRecord());
      }
    }
  }

  static std::vector<TagInfo> tags() {
    std::vector<TagInfo> t = {
        {"CODIGO", "CODIGO", "!Deleted()"},
        {"NOMBRED", "NOMBRE", "!Deleted()"},
        {"CODIGOU", "CODIGO", ""},
        {"MONTO", "MONTO", "!Deleted()"},
        {"FECHA", "FECHA", "!Deleted()"},
        {"NOMCOD", "UPPER(NOMBRE)+CODIGO", "!Deleted()"},
        {"ACTIVOS", "CODIGO+DTOS(FECHA)", "ACTIVO"},
        {"EXPR", "SUBSTR(NOMBRE,2,6)+STR(MONTO,12,2)", "!Deleted()"},
    };
    t[1].descending = true;
    t[2].unique = true;
    return t;
  }

  // Reindexes the table (in exclusive use) with these settings and returns
  // the file's bytes and every tag's entries.
  std::pair<std::string, std::map<std::string, std::vector<Entry>>> reindexWith(int threads, std::size_t memory) {
    ws_.settings().buildThreads = threads;
    ws_.settings().buildMemory = memory;
    WorkArea& a = open(ShareMode::Exclusive);
    EXPECT_TRUE(a.reindex());
    EXPECT_TRUE(ws_.close("MOVS"));
    EXPECT_FALSE(std::filesystem::exists(cdx_ + ".new"));
    return {fileBytes(cdx_), tagEntries(cdx_, kTypes)};
  }

  const std::map<std::string, KeyType> kTypes = {{"MONTO", KeyType::Numeric}, {"FECHA", KeyType::Date}};
  TestDir dir_;
  expr::Runtime rt_;
  Workspace ws_{rt_};
  std::string table_, cdx_;
};

TEST_F(IndexBuild, ThreadsAndMemoryLimitsLeaveTheSameTagsAsOneThread) {
  {
    WorkArea& a = open(ShareMode::Exclusive);
    fill(a, 0, 30000);
    ws_.settings().buildThreads = 1;
    Status st = a.createTags(cdx_, tags());
    ASSERT_TRUE(st) << st.toString();
    ASSERT_TRUE(ws_.close("MOVS"));
  }
  const auto [bytes, entries] = reindexWith(1, std::size_t{512} << 20);
  ASSERT_EQ(entries.size(), tags().size());
  EXPECT_EQ(entries.at("CODIGOU").size(), 700u);
  EXPECT_LT(entries.at("ACTIVOS").size(), entries.at("CODIGO").size());
  expectIntact(rt_, table_, cdx_);
  // Several threads; several groups; tags sorted in runs (1 MiB cannot hold
  // the keys of one tag of 30,000 records).
  for (auto [threads, memory] : {std::pair{2, std::size_t{512} << 20}, std::pair{4, std::size_t{3} << 20},
                                 std::pair{2, std::size_t{1} << 20}}) {
    SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(memory) + " bytes");
    const auto [b, e] = reindexWith(threads, memory);
    EXPECT_EQ(e, entries);
    EXPECT_TRUE(b == bytes) << "the file differs from the one-thread build";
    expectIntact(rt_, table_, cdx_);
  }
}

// The fixture's records (written by another engine) reindexed by several
// threads: the same keys in the same order as by one thread, the order the
// other engine's listing gives, and a sound file.
TEST_F(IndexBuild, TheFixtureReindexedByThreads) {
  const std::string fixtures = testing::fixturesDir();
  if (fixtures.empty()) GTEST_SKIP() << "fixtures absent";
  for (const char* f : {"clientes.dbf", "clientes.fpt"})
    std::filesystem::copy_file(fixtures + "/" + f, dir_.file(f));
  const std::string table = dir_.file("clientes.dbf"), cdx = dir_.file("propio.cdx");
  std::vector<TagInfo> defs = {{"Codigo", "CODIGO", "!Deleted()"}, {"Empresa", "EMPRESA", "!Deleted()"},
                               {"DepCodi", "DPTO+CODIGO", "!Deleted()"}, {"AltaCod", "DTOS(ALTA)+CODIGO", "!Deleted()"},
                               {"Saldo", "SALDO", "!Deleted()"}, {"Alta", "ALTA", "!Deleted()"},
                               {"DiasU", "DIAS", ""}};
  defs[5].descending = true;
  defs[6].unique = true;
  std::map<std::string, std::vector<Entry>> first;
  for (int threads : {1, 2, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    ws_.settings().buildThreads = threads;
    {
      OpenOptions opt;
      opt.share = ShareMode::Exclusive;
      opt.structuralIndex = false;
      if (threads > 1) opt.indexes = {cdx};
      auto a = ws_.open(table, "CLI", opt);
      ASSERT_TRUE(a) << a.status().toString();
      ASSERT_TRUE(threads == 1 ? (*a)->createTags(cdx, defs) : (*a)->reindex());
      if (threads == 1) {  // the listing of the other engine, deleted records hidden
        ASSERT_TRUE((*a)->setOrder("Empresa"));
        std::vector<std::uint32_t> order;
        for (Status s = (*a)->goTop(); s && !(*a)->eof(); s = (*a)->skip(1)) order.push_back((*a)->recno());
        std::ifstream in(fixtures + "/clientes.order.Empresa.txt");
        std::vector<std::uint32_t> listed;
        for (std::uint32_t r; in >> r;) listed.push_back(r);
        EXPECT_EQ(order, listed);
      }
      ASSERT_TRUE(ws_.close("CLI"));
    }
    auto entries = tagEntries(cdx, {{"SALDO", KeyType::Numeric}, {"ALTA", KeyType::Date}, {"DIASU", KeyType::Numeric}});
    ASSERT_EQ(entries.size(), defs.size());
    if (threads == 1) first = entries;
    EXPECT_EQ(entries, first);
    expectIntact(rt_, table, cdx);
  }
}

// A build that fails half-way (a key the expression language cannot
// compute) leaves the old index file whole and no file beside it.
TEST_F(IndexBuild, AFailedReindexLeavesTheOldFile) {
  {
    WorkArea& a = open(ShareMode::Exclusive);
    fill(a, 0, 2000);
    ASSERT_TRUE(a.createTags(cdx_, {{"CODIGO", "CODIGO", "!Deleted()"},
                                    {"PARTE", "STR(10/(LEN(TRIM(CODIGO))-5),10,2)", "!Deleted()"}}));
    ASSERT_TRUE(ws_.close("MOVS"));
  }
  const std::string before = fileBytes(cdx_);
  {  // a code of five letters, written without the index open: 10/0 when reindexed
    WorkArea& a = open(ShareMode::Exclusive, "MOVS", false);
    ASSERT_TRUE(a.goTo(5));
    ASSERT_TRUE(a.put("CODIGO", Value("ABCDE")));
    ASSERT_TRUE(ws_.close("MOVS"));
  }
  WorkArea& a = open(ShareMode::Exclusive);
  EXPECT_FALSE(a.reindex());
  ASSERT_TRUE(ws_.close("MOVS"));
  EXPECT_EQ(fileBytes(cdx_), before);
  EXPECT_FALSE(std::filesystem::exists(cdx_ + ".new"));
}

// ---- bulk appends ---------------------------------------------------------

// Appends under the table lock on a shared table: other areas (like other
// processes) see neither the records nor their keys until the lock goes,
// then both; whether the keys were inserted (few against the tag) or merged
// into trees written anew (many), every tag ends as a reindex makes it.
TEST_F(IndexBuild, AppendsUnderTheTableLockAppearWithTheirKeysAtTheUnlock) {
  {
    WorkArea& a = open(ShareMode::Exclusive);
    fill(a, 0, 20000);
    ASSERT_TRUE(a.createTags(cdx_, tags()));
    ASSERT_TRUE(ws_.close("MOVS"));
  }
  WorkArea& a = open(ShareMode::Shared, "A");
  WorkArea& b = open(ShareMode::Shared, "B");
  ASSERT_TRUE(b.setOrder("CODIGO"));
  std::uint32_t total = 20000;
  for (std::uint32_t batch : {500u, 6000u}) {  // inserted, then merged (at least an eighth of the table)
    SCOPED_TRACE(batch);
    ASSERT_TRUE(a.lockTable());
    for (std::uint32_t i = total; i < total + batch; ++i) {
      ASSERT_TRUE(a.appendBlank());
      putRow(a, i);
      ASSERT_TRUE(a.put("CODIGO", Value("N" + std::to_string(batch))));
    }
    ASSERT_TRUE(a.flush());
    EXPECT_EQ(*a.recCount(), total + batch);
    EXPECT_EQ(*b.recCount(), total);
    EXPECT_FALSE(*b.seek(Value("N" + std::to_string(batch))));
    ASSERT_TRUE(a.unlockAll());
    total += batch;
    EXPECT_EQ(*b.recCount(), total);
    ASSERT_TRUE(*b.seek(Value("N" + std::to_string(batch))));
    EXPECT_EQ(b.recno(), total - batch + 1);
  }
  ASSERT_TRUE(ws_.close("A"));
  ASSERT_TRUE(ws_.close("B"));
  expectIntact(rt_, table_, cdx_);
  const auto appended = tagEntries(cdx_, kTypes);
  const auto rebuilt = reindexWith(1, std::size_t{256} << 20).second;
  EXPECT_EQ(appended, rebuilt);
}

// An exclusive bulk load into an empty table ends with the tags a reindex
// would make (the load is reindexed at commit), and one into a large table
// adds its keys to the trees there.
TEST_F(IndexBuild, ExclusiveBulkLoadsEndAsAReindex) {
  WorkArea& a = open(ShareMode::Exclusive);
  ASSERT_TRUE(a.createTags(cdx_, tags()));
  fill(a, 0, 40000);
  ASSERT_TRUE(a.commit());
  fill(a, 40000, 41000);
  ASSERT_TRUE(ws_.close("MOVS"));
  expectIntact(rt_, table_, cdx_);
  const auto loaded = tagEntries(cdx_, kTypes);
  EXPECT_EQ(loaded, reindexWith(2, std::size_t{256} << 20).second);
}

}  // namespace
}  // namespace orv::tables
