// The compound index written by another xBase engine (clientes.cdx): the
// tag directory and headers read right, every tag traversed in both
// directions yields the listed record order, seeks find known keys, and the
// consistency check accepts every tag.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tables/cdx.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

// One row of the records listing. empresa is held in Windows-1252 so that it compares like the
// bytes in the index.
struct Client {
  bool deleted = false;
  std::string dpto, codigo, empresa;
  int dias = 0;
  double saldo = 0;
  std::string alta;  // YYYYMMDD
};

// UTF-8 (Latin-1 range only, as in the listing) to Windows-1252 bytes.
std::string toCp1252(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    // Lead bytes C2 and C3 carry the top two bits of a Latin-1 code point and the next byte the
    // low six: C3 89 gives (3<<6)|0x09 = 0xC9. Any other byte, a lead byte at the very end
    // included, is copied unchanged.
    if (c >= 0xC2 && c <= 0xC3 && i + 1 < s.size()) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(s[++i]) & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Counts years from March so that February ends the year and leap days fall last. For "20000101":
// a=1, yy=6799, mm=10, giving 1+306+2481635+1699-67+16-32045 = 2451545.
std::int32_t julianDay(const std::string& yyyymmdd) {
  int y = std::stoi(yyyymmdd.substr(0, 4)), m = std::stoi(yyyymmdd.substr(4, 2)), d = std::stoi(yyyymmdd.substr(6, 2));
  int a = (14 - m) / 12, yy = y + 4800 - a, mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

class CdxFixture : public ::testing::Test {
 protected:
  // The numeric and date tags are switched to their key types before any test reads them, so their
  // keys compare as bytes rather than by the character collation.
  void SetUp() override {
    dir_ = testing::fixturesDir();
    // GTEST_SKIP in SetUp also skips the test body, so the tests are skipped rather than failed
    // when no fixtures directory is found.
    if (dir_.empty()) GTEST_SKIP() << "fixtures absent";
    std::ifstream in(dir_ + "/clientes.records.tsv");
    std::string line;
    while (std::getline(in, line)) {
      std::vector<std::string> c;
      std::stringstream ss(line);
      std::string f;
      while (std::getline(ss, f, '\t')) c.push_back(f);
      Client r;
      // Columns by position: 0 record number, 1 deletion mark, then dpto, codigo and empresa at 2
      // to 4, dias at 6, saldo at 7 and alta at 8.
      r.deleted = c[1] == "*";
      r.dpto = c[2];
      r.codigo = c[3];
      r.empresa = toCp1252(c[4]);
      r.dias = std::stoi(c[6]);
      r.saldo = std::stod(c[7]);
      r.alta = c[8];
      // Keyed by record number, so clients_ iterates in record order and clients_[recno] looks up
      // what a cursor reports; an unknown record number would insert a default, non-deleted
      // Client.
      clients_[std::stoul(c[0])] = r;
    }
    auto f = CdxFile::open(dir_ + "/clientes.cdx", ShareMode::Shared);
    ASSERT_TRUE(f) << f.status().toString();
    cdx_ = std::move(*f);
    for (const char* n : {"Saldo", "DiasU"}) ASSERT_TRUE(cdx_->setKeyType(cdx_->findTag(n), KeyType::Numeric));
    ASSERT_TRUE(cdx_->setKeyType(cdx_->findTag("Alta"), KeyType::Date));
  }

  // Record numbers of one tag in listing order, read as whitespace-separated integers; a missing
  // file yields an empty vector.
  std::vector<std::uint32_t> listed(const std::string& tag) {
    std::ifstream in(dir_ + "/clientes.order." + tag + ".txt");
    std::vector<std::uint32_t> out;
    std::uint32_t r;
    while (in >> r) out.push_back(r);
    return out;
  }

  std::string dir_;
  std::map<std::uint32_t, Client> clients_;
  std::unique_ptr<CdxFile> cdx_;
};

TEST_F(CdxFixture, DirectoryAndHeadersReadRight) {
  auto tags = cdx_->tags();
  ASSERT_TRUE(tags) << tags.status().toString();
  struct Want {
    const char* name;
    const char* key;
    int len;
    bool forDeleted, unique, desc;
  };
  const Want want[] = {{"CODIGO", "CODIGO", 8, true, false, false},
                       {"EMPRESA", "EMPRESA", 40, true, false, false},
                       {"DEPCODI", "DPTO+CODIGO", 12, true, false, false},
                       {"ALTACOD", "DTOS(ALTA)+CODIGO", 16, true, false, false},
                       {"SALDO", "SALDO", 8, true, false, false},
                       {"ALTA", "ALTA", 8, true, false, true},
                       {"DIASU", "DIAS", 8, false, true, false}};
  // Tags are compared by position, so the directory must keep the order of the other engine's
  // file.
  ASSERT_EQ(tags->size(), std::size(want));
  for (std::size_t i = 0; i < tags->size(); ++i) {
    const TagInfo& t = (*tags)[i];
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.name, want[i].name);
    EXPECT_EQ(t.keyExpr, want[i].key);
    EXPECT_EQ(t.forExpr, want[i].forDeleted ? "!Deleted()" : "");
    EXPECT_EQ(t.keyLength, want[i].len);
    EXPECT_EQ(t.unique, want[i].unique);
    EXPECT_EQ(t.descending, want[i].desc);
  }
  // findTag ignores case and returns -1 for an unknown name.
  EXPECT_EQ(cdx_->findTag("depcodi"), 2);
  EXPECT_EQ(cdx_->findTag("nada"), -1);
  // Tag 5 is ALTA, whose type SetUp set to Date.
  EXPECT_EQ((*tags)[5].type, KeyType::Date);
}

// The listing hides deleted records; DiasU has no FOR condition and keeps
// the first record of each DIAS value, deleted or not.
TEST_F(CdxFixture, EveryTagTraversesInTheListedOrder) {
  // Names are given in mixed case and rely on findTag ignoring case.
  for (const char* name : {"Codigo", "Empresa", "DepCodi", "AltaCod", "Saldo", "Alta", "DiasU"}) {
    SCOPED_TRACE(name);
    const int tag = cdx_->findTag(name);
    auto c = cdx_->cursor(tag);
    ASSERT_TRUE(c);
    std::vector<std::uint32_t> forward, backward;
    Status st = c->first();
    ASSERT_TRUE(st) << st.toString();
    while (!c->eof()) {
      // Deleted records are dropped here to match the listing, since DiasU has no FOR condition
      // and may still hold them.
      if (!clients_[c->recno()].deleted) forward.push_back(c->recno());
      ASSERT_TRUE(c->next());
    }
    ASSERT_TRUE(c->last());
    // Walks from last back until bof, and the list is then reversed so it can be compared with the
    // forward one.
    while (!c->bof()) {
      if (!clients_[c->recno()].deleted) backward.push_back(c->recno());
      ASSERT_TRUE(c->prev());
    }
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, listed(name));
    EXPECT_EQ(backward, forward);
    std::size_t checked = 0;
    // checkTag counts every entry, deleted records included, so it sees at least as many as the
    // forward walk kept.
    ASSERT_TRUE(cdx_->checkTag(tag, [&](std::string_view, std::uint32_t) { ++checked; }));
    EXPECT_GE(checked, forward.size());
  }
}

// The same tags built by this engine from the listed records come out in
// the other engine's order (collation, numeric and date keys, descending,
// unique).
TEST_F(CdxFixture, OurBuildOfTheSameTagsKeepsTheirOrder) {
  // The tags are rebuilt in a fresh file by this engine's addTag from the listed records, not
  // copied from the fixture.
  testing::TestDir dir;
  auto ours = CdxFile::create(dir.file("clientes.cdx"), ShareMode::Exclusive);
  ASSERT_TRUE(ours);
  struct Def {
    const char* name;
    int len;
    KeyType type;
    bool unique, desc;
    std::function<std::string(const Client&)> key;
  };
  const Def defs[] = {
      {"Codigo", 8, KeyType::Character, false, false, [](const Client& c) { return c.codigo; }},
      {"Empresa", 40, KeyType::Character, false, false, [](const Client& c) { return c.empresa; }},
      {"DepCodi", 12, KeyType::Character, false, false, [](const Client& c) { return c.dpto + c.codigo; }},
      {"AltaCod", 16, KeyType::Character, false, false, [](const Client& c) { return c.alta + c.codigo; }},
      {"Saldo", 8, KeyType::Numeric, false, false, [](const Client& c) { return encodeNumericKey(c.saldo); }},
      {"Alta", 8, KeyType::Date, false, true, [](const Client& c) { return encodeDateKey(julianDay(c.alta)); }},
      {"DiasU", 8, KeyType::Numeric, true, false, [](const Client& c) { return encodeNumericKey(c.dias); }},
  };
  for (const Def& d : defs) {
    SCOPED_TRACE(d.name);
    TagInfo t;
    t.name = d.name;
    t.keyExpr = d.name;
    t.keyLength = d.len;
    t.type = d.type;
    t.unique = d.unique;
    t.descending = d.desc;
    // The feeder walks clients_ in ascending record number, so for the unique DiasU tag the
    // lowest-numbered record of each dias value is offered first.
    auto it = clients_.begin();
    ASSERT_TRUE((*ours)->addTag(t, [&](std::string& key, std::uint32_t& recno) {
      while (it != clients_.end() && it->second.deleted && !d.unique) ++it;  // FOR !Deleted()
      if (it == clients_.end()) return false;
      // Character keys are padded or cut to the tag length; numeric and date keys are already
      // eight-byte encodings and replace that result unchanged.
      key = encodeCharacterKey(d.key(it->second), d.len);
      if (d.type != KeyType::Character) key = d.key(it->second);
      recno = it->first;
      ++it;
      return true;
    }));
    // As in the fixture walk, deleted records are left out of the compared order.
    std::vector<std::uint32_t> order;
    auto c = (*ours)->cursor((*ours)->findTag(d.name));
    ASSERT_TRUE(c->first());
    while (!c->eof()) {
      if (!clients_[c->recno()].deleted) order.push_back(c->recno());
      ASSERT_TRUE(c->next());
    }
    EXPECT_EQ(order, listed(d.name));
  }
}

TEST_F(CdxFixture, KeysDecodeToTheRecordValues) {
  // Only the first 300 entries of each tag are decoded.
  auto c = cdx_->cursor(cdx_->findTag("Saldo"));
  ASSERT_TRUE(c->first());
  for (int n = 0; !c->eof() && n < 300; ++n) {
    // EXPECT_DOUBLE_EQ allows a few units in the last place, unlike the exact round trips in the
    // key tests.
    EXPECT_DOUBLE_EQ(decodeNumericKey(c->key()), clients_[c->recno()].saldo);
    ASSERT_TRUE(c->next());
  }
  c = cdx_->cursor(cdx_->findTag("Alta"));
  ASSERT_TRUE(c->first());
  for (int n = 0; !c->eof() && n < 300; ++n) {
    // Date keys decode to day numbers, compared with julianDay of the listed date.
    EXPECT_EQ(decodeDateKey(c->key()), julianDay(clients_[c->recno()].alta));
    ASSERT_TRUE(c->next());
  }
}

TEST_F(CdxFixture, SeeksFindKnownKeys) {
  const int codigo = cdx_->findTag("Codigo"), empresa = cdx_->findTag("Empresa"), saldo = cdx_->findTag("Saldo"),
            alta = cdx_->findTag("Alta"), depcodi = cdx_->findTag("DepCodi");
  int checked = 0;
  for (auto& [recno, r] : clients_) {
    // Every 37th live record is probed; the count checked after the loop makes sure more than 100
    // were.
    if (r.deleted || recno % 37 != 0) continue;
    ++checked;
    auto c = cdx_->cursor(codigo);
    // A plain seek on codigo must land on an entry whose whole key equals the code.
    ASSERT_TRUE(c->seek(r.codigo));
    EXPECT_TRUE(c->found());
    EXPECT_EQ(c->key(), r.codigo);
    c = cdx_->cursor(empresa);
    // gotoEntry pins the entry by key and record number, so a repeated company name cannot make
    // the check pass on another record.
    ASSERT_TRUE(c->gotoEntry(r.empresa, recno));
    EXPECT_TRUE(c->found()) << r.empresa;
    EXPECT_EQ(c->recno(), recno);
    c = cdx_->cursor(saldo);
    ASSERT_TRUE(c->gotoEntry(encodeNumericKey(r.saldo), recno));
    EXPECT_TRUE(c->found());
    c = cdx_->cursor(alta);
    ASSERT_TRUE(c->gotoEntry(encodeDateKey(julianDay(r.alta)), recno));
    EXPECT_TRUE(c->found());
    c = cdx_->cursor(depcodi);
    // The dpto+codigo pair is expected to lead to this very record.
    ASSERT_TRUE(c->seek(r.dpto + r.codigo));
    EXPECT_TRUE(c->found());
    EXPECT_EQ(c->recno(), recno);
  }
  EXPECT_GT(checked, 100);

  // A prefix seek on the leading field lands on its first entry, seekLast on its last.
  auto c = cdx_->cursor(depcodi);
  // "PROV" is shorter than the twelve-byte key, so seek matches it as a prefix of dpto.
  ASSERT_TRUE(c->seek("PROV"));
  ASSERT_TRUE(c->found());
  const std::uint32_t firstProv = c->recno();
  // The entry just before the first PROV entry must begin with CLIE, so the two departments are
  // adjacent in the tag.
  ASSERT_TRUE(c->prev());
  EXPECT_EQ(c->key().substr(0, 4), "CLIE");
  ASSERT_TRUE(c->seekLast("CLIE"));
  ASSERT_TRUE(c->found());
  ASSERT_TRUE(c->next());
  EXPECT_EQ(c->recno(), firstProv);
  // A prefix above every key lands at eof.
  ASSERT_TRUE(c->seek("ZZZZ"));
  EXPECT_FALSE(c->found());
  EXPECT_TRUE(c->eof());

  // The descending tag: seek gives the first entry in its order at or below the date.
  c = cdx_->cursor(alta);
  // In the descending tag the first entry holds the newest date.
  ASSERT_TRUE(c->first());
  const std::int32_t newest = decodeDateKey(c->key());
  // A date beyond every key is not found, and the cursor stops on the newest entry, the first at
  // or below it in descending order.
  ASSERT_TRUE(c->seek(encodeDateKey(newest + 100000)));
  EXPECT_FALSE(c->found());
  EXPECT_EQ(decodeDateKey(c->key()), newest);
  // Day 1 is below every stored date, so nothing lies at or below it and the cursor ends at eof.
  ASSERT_TRUE(c->seek(encodeDateKey(1)));
  EXPECT_TRUE(c->eof());
}

}  // namespace
}  // namespace orv::tables
