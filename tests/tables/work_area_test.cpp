// Work areas over real files: values and their conversions, orders and
// seeks, scopes and filters, hidden deleted records, pack and zap, append
// from and copy to, and the write and lock rules between two areas (two
// open file descriptions conflict like two processes).
#include <gtest/gtest.h>

#include <filesystem>

#include "expr/runtime.h"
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
using testing::TestDir;

Value num(const char* text) { return Value(*Number::parse(text)); }
Value day(int y, int m, int d) { return Value(*Date::fromYmd(y, m, d)); }

std::string text(WorkArea& a, const char* field) {
  auto v = a.get(field);
  EXPECT_TRUE(v) << v.status().toString();
  return v ? v->text() : std::string();
}

class WorkAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.file("trinv.dbf");
    cdx_ = dir_.file("trinvx.cdx");
    ASSERT_TRUE(createTable(path_, {{"TIPO", 'C', 2, 0},
                                    {"NUMERO", 'C', 6, 0},
                                    {"NOMBRE", 'C', 10, 0},
                                    {"MONTO", 'N', 10, 2},
                                    {"FEC_TRA", 'D', 8, 0},
                                    {"ACTIVO", 'L', 1, 0},
                                    {"NOTA", 'M', 10, 0}}));
  }

  WorkArea& open(const char* alias = "TR", ShareMode share = ShareMode::Shared, bool withIndex = false) {
    OpenOptions opt;
    opt.share = share;
    if (withIndex) opt.indexes = {cdx_};
    auto a = ws_.open(path_, alias, opt);
    EXPECT_TRUE(a) << a.status().toString();
    return **a;
  }

  // Appends rows (tipo, numero, monto, day of January 2024) and unlocks.
  void fill(WorkArea& a, const std::vector<std::tuple<const char*, const char*, const char*, int>>& rows) {
    for (const auto& [tipo, numero, monto, d] : rows) {
      ASSERT_TRUE(a.appendBlank());
      ASSERT_TRUE(a.put("TIPO", Value(tipo)));
      ASSERT_TRUE(a.put("NUMERO", Value(numero)));
      ASSERT_TRUE(a.put("MONTO", num(monto)));
      ASSERT_TRUE(a.put("FEC_TRA", day(2024, 1, d)));
    }
    ASSERT_TRUE(a.unlockAll());
  }

  void makeTags(WorkArea& a) {
    ASSERT_TRUE(a.createTag(cdx_, {"TIPONUMERO", "TIPO+NUMERO", "!Deleted()"}));
    ASSERT_TRUE(a.createTag(cdx_, {"FECTRA", "dtos(FEC_TRA)", "!Deleted()"}));
    ASSERT_TRUE(a.createTag(cdx_, {"MONTO", "MONTO", "!Deleted()"}));
    ASSERT_TRUE(a.createTag(cdx_, {"NOMBRE", "UPPER(NOMBRE)", ""}));
  }

  // Record numbers in the controlling order, from the top.
  std::vector<std::uint32_t> walk(WorkArea& a) {
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(a.goTop());
    while (!a.eof()) {
      out.push_back(a.recno());
      EXPECT_TRUE(a.skip(1));
    }
    return out;
  }

  std::vector<std::uint32_t> walkBack(WorkArea& a) {
    std::vector<std::uint32_t> out;
    EXPECT_TRUE(a.goBottom());
    while (!a.eof() && !a.bof()) {
      out.push_back(a.recno());
      EXPECT_TRUE(a.skip(-1));
    }
    return out;
  }

  void expectIntact() {
    IntegrityReport r;
    checkTable(rt_, path_, {cdx_}, r);
    for (const auto& i : r.issues) ADD_FAILURE() << i.file << ": " << i.message;
  }

  TestDir dir_;
  expr::Runtime rt_;
  Workspace ws_{rt_};
  std::string path_, cdx_;
};

TEST_F(WorkAreaTest, ValuesRoundTripThroughTheFields) {
  WorkArea& a = open();
  ASSERT_TRUE(a.appendBlank());
  ASSERT_TRUE(a.put("NOMBRE", Value("Ñandú y Cía")));  // 11 characters: cut to the width
  ASSERT_TRUE(a.put("MONTO", num("1234.565")));          // half away from zero
  ASSERT_TRUE(a.put("FEC_TRA", day(2024, 2, 29)));
  ASSERT_TRUE(a.put("ACTIVO", Value(true)));
  ASSERT_TRUE(a.put("NOTA", Value("una nota con ñ y €")));
  ASSERT_TRUE(a.appendBlank());
  ASSERT_TRUE(a.put("MONTO", num("-0.005")));
  ASSERT_TRUE(a.unlockAll());
  ASSERT_TRUE(a.goTo(1));
  EXPECT_EQ(text(a, "NOMBRE"), "Ñandú y Cí");
  EXPECT_EQ(a.get("MONTO")->number().format(2), "1234.57");
  EXPECT_EQ(a.get("FEC_TRA")->date().dtos(), "20240229");
  EXPECT_TRUE(a.get("ACTIVO")->logical());
  EXPECT_EQ(text(a, "NOTA"), "una nota con ñ y €");
  ASSERT_TRUE(a.goTo(2));
  EXPECT_EQ(a.get("MONTO")->number().format(2), "-0.01");
  EXPECT_TRUE(a.get("FEC_TRA")->date().isEmpty());
  EXPECT_EQ(text(a, "NOTA"), "");
  EXPECT_EQ(*a.recCount(), 2u);
}

TEST_F(WorkAreaTest, ValuesThatCannotBeStoredAreErrorsNamingTheField) {
  WorkArea& a = open();
  ASSERT_TRUE(a.appendBlank());
  struct Case {
    const char* field;
    Value v;
    const char* mentions;
  } cases[] = {
      {"NOMBRE", Value("Ωmega"), "NOMBRE"},
      {"NOTA", Value("₽"), "NOTA"},
      {"MONTO", num("12345678.9"), "MONTO"},  // 11 characters in a width of 10
      {"MONTO", Value("12"), "MONTO"},
      {"FEC_TRA", Value(true), "FEC_TRA"},
  };
  for (const auto& c : cases) {
    Status s = a.put(c.field, c.v);
    EXPECT_EQ(s.code(), Status::Code::Invalid) << c.field;
    EXPECT_NE(s.message().find(c.mentions), std::string::npos) << s.message();
  }
  EXPECT_TRUE(a.put("MONTO", num("-999999.99")));  // exactly fills the width
  EXPECT_EQ(a.put("NOEXISTE", Value("x")).code(), Status::Code::Invalid);
}

TEST_F(WorkAreaTest, MemosGrowIntoNewBlocksAndReuseTheirOwn) {
  WorkArea& a = open();
  ASSERT_TRUE(a.appendBlank());
  ASSERT_TRUE(a.put("NOTA", Value(std::string(40, 'a'))));
  ASSERT_TRUE(a.unlockAll());
  auto block = [&] {
    std::string r;
    EXPECT_TRUE(a.dbf().readRecord(1, r));
    return *memoBlockOf(a.header(), a.header().fields[6], r, a.path());
  };
  std::uint32_t first = block();
  ASSERT_TRUE(a.put("NOTA", Value(std::string(50, 'b'))));  // still one block
  ASSERT_TRUE(a.unlockAll());
  EXPECT_EQ(block(), first);
  ASSERT_TRUE(a.put("NOTA", Value(std::string(500, 'c'))));
  ASSERT_TRUE(a.unlockAll());
  EXPECT_GT(block(), first);
  ASSERT_TRUE(a.goTo(1));
  EXPECT_EQ(text(a, "NOTA"), std::string(500, 'c'));
}

TEST_F(WorkAreaTest, OrdersSeeksAndScopes) {
  WorkArea& a = open();
  makeTags(a);
  fill(a, {{"FC", "000003", "30.00", 5}, {"FE", "000001", "-5.50", 2}, {"FC", "000001", "12.00", 9},
           {"IE", "000002", "0.00", 1}, {"FC", "000002", "100.25", 3}});
  ASSERT_TRUE(a.setOrder("TipoNumero"));
  EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{3, 5, 1, 2, 4}));
  EXPECT_EQ(walkBack(a), (std::vector<std::uint32_t>{4, 2, 1, 5, 3}));
  ASSERT_TRUE(a.setOrder(2));
  EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{4, 2, 5, 1, 3}));
  ASSERT_TRUE(a.setOrder("MONTO"));
  EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{2, 4, 3, 1, 5}));

  ASSERT_TRUE(a.setOrder(1));
  EXPECT_TRUE(*a.seek(Value("FC000002")));
  EXPECT_EQ(a.recno(), 5u);
  EXPECT_TRUE(*a.seek(Value("FE")));  // a leading part
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_TRUE(*a.seek(Value("FC"), false, true));  // the last FC
  EXPECT_EQ(a.recno(), 1u);
  EXPECT_FALSE(*a.seek(Value("FD")));
  EXPECT_TRUE(a.eof());
  EXPECT_FALSE(*a.seek(Value("FD"), true));  // soft: the next one
  EXPECT_FALSE(a.eof());
  EXPECT_EQ(a.recno(), 2u);
  EXPECT_FALSE(*a.seek(Value("ZZ"), true));
  EXPECT_TRUE(a.eof());
  EXPECT_EQ(a.recno(), 6u);  // LASTREC() + 1

  ASSERT_TRUE(a.setOrder("MONTO"));
  EXPECT_TRUE(*a.seek(num("12")));
  EXPECT_EQ(a.recno(), 3u);
  ASSERT_TRUE(a.setOrder("FECTRA"));
  EXPECT_TRUE(*a.seek(Value("20240103")));
  EXPECT_EQ(a.recno(), 5u);

  ASSERT_TRUE(a.setOrder(1));
  ASSERT_TRUE(a.setScope(Value("FC"), Value("FC")));
  EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{3, 5, 1}));
  EXPECT_EQ(walkBack(a), (std::vector<std::uint32_t>{1, 5, 3}));
  EXPECT_EQ(*a.countVisible(), 3u);
  EXPECT_FALSE(*a.seek(Value("IE")));
  ASSERT_TRUE(a.setScope(Value("FE"), std::nullopt));
  EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{2, 4}));
  a.clearScope();
  ASSERT_TRUE(a.setFilter("MONTO > 10"));
  EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{3, 5, 1}));
  ASSERT_TRUE(a.setFilter(""));
  EXPECT_EQ(*a.countVisible(), 5u);
  expectIntact();
}

TEST_F(WorkAreaTest, DeletedRecordsAreHiddenEverywhereAndPackRemovesThem) {
  WorkArea* p = &open("TR", ShareMode::Exclusive);
  // The check opens the table itself: close the exclusive area around it.
  auto recheck = [&] {
    ASSERT_TRUE(ws_.close("TR"));
    expectIntact();
    p = &open("TR", ShareMode::Exclusive, true);
  };
  WorkArea& a0 = *p;
  makeTags(a0);
  fill(a0, {{"FC", "000001", "1", 1}, {"FC", "000002", "2", 2}, {"FC", "000003", "3", 3}, {"FC", "000004", "4", 4}});
  for (std::uint32_t r = 1; r <= 4; ++r) {
    ASSERT_TRUE(p->goTo(r));
    ASSERT_TRUE(p->put("NOTA", Value(std::string(200, static_cast<char>('a' + r)))));
  }
  ASSERT_TRUE(p->goTo(2));
  ASSERT_TRUE(p->deleteRecord());
  EXPECT_TRUE(p->deleted());
  ASSERT_TRUE(p->setOrder(1));
  EXPECT_FALSE(*p->seek(Value("FC000002")));
  EXPECT_EQ(walk(*p), (std::vector<std::uint32_t>{1, 3, 4}));
  EXPECT_EQ(walkBack(*p), (std::vector<std::uint32_t>{4, 3, 1}));
  ASSERT_TRUE(p->setOrder(0));
  EXPECT_EQ(walk(*p), (std::vector<std::uint32_t>{1, 3, 4}));
  EXPECT_EQ(*p->countVisible(), 3u);
  EXPECT_EQ(*p->recCount(), 4u);
  EXPECT_EQ(*p->copyTo(dir_.file("copia.dbf")), 3u);
  recheck();

  ASSERT_TRUE(p->goTo(2));
  ASSERT_TRUE(p->recall());
  ASSERT_TRUE(p->setOrder(1));
  EXPECT_TRUE(*p->seek(Value("FC000002")));
  ASSERT_TRUE(p->deleteRecord());
  recheck();

  auto memoSize = [&] { return std::filesystem::file_size(dir_.file("trinv.fpt")); };
  auto before = memoSize();
  ASSERT_TRUE(p->pack());
  EXPECT_LT(memoSize(), before);
  EXPECT_EQ(*p->recCount(), 3u);
  ASSERT_TRUE(p->setOrder(1));
  EXPECT_EQ(walk(*p), (std::vector<std::uint32_t>{1, 2, 3}));
  ASSERT_TRUE(p->goTo(2));
  EXPECT_EQ(text(*p, "NUMERO"), "000003");
  EXPECT_EQ(text(*p, "NOTA"), std::string(200, 'd'));
  recheck();

  ASSERT_TRUE(p->zap());
  EXPECT_EQ(*p->recCount(), 0u);
  EXPECT_TRUE(p->eof() && p->bof());
  recheck();
}

TEST_F(WorkAreaTest, AppendFromMatchesFieldsByNameAndSkipsDeleted) {
  std::string src = dir_.file("origen.dbf");
  ASSERT_TRUE(createTable(src, {{"NUMERO", 'C', 8, 0}, {"OTRO", 'C', 3, 0}, {"MONTO", 'N', 12, 3}, {"NOTA", 'M', 10, 0}}));
  {
    auto s = ws_.open(src, "ORIGEN");
    ASSERT_TRUE(s);
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE((*s)->appendBlank());
      ASSERT_TRUE((*s)->put("NUMERO", Value("N" + std::to_string(i))));
      ASSERT_TRUE((*s)->put("MONTO", Value(Number::fromScaled(i * 1005, 3))));
      ASSERT_TRUE((*s)->put("NOTA", Value("memo " + std::to_string(i))));
    }
    ASSERT_TRUE((*s)->goTo(2));
    ASSERT_TRUE((*s)->deleteRecord());
    ASSERT_TRUE(ws_.close("ORIGEN"));
  }
  WorkArea& a = open("TR", ShareMode::Shared);
  makeTags(a);
  auto n = a.appendFrom(src);
  ASSERT_TRUE(n) << n.status().toString();
  EXPECT_EQ(*n, 2u);
  ASSERT_TRUE(a.setOrder(0));
  ASSERT_TRUE(a.goTo(2));
  EXPECT_EQ(text(a, "NUMERO"), "N3    ");
  EXPECT_EQ(a.get("MONTO")->number().format(2), "3.02");  // 3.015 rounded to the field
  EXPECT_EQ(text(a, "NOTA"), "memo 3");
  EXPECT_TRUE(a.lockedRecords().empty());
  expectIntact();

  ASSERT_TRUE(a.copyStructure(dir_.file("vacia.dbf")));
  auto v = ws_.open(dir_.file("vacia.dbf"), "VACIA");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)->structure(), a.structure());
  EXPECT_EQ(*(*v)->recCount(), 0u);
}

TEST_F(WorkAreaTest, WritesNeedTheRecordLockAndLockingRereads) {
  WorkArea& a = open("A", ShareMode::Shared, false);
  fill(a, {{"FC", "000001", "1", 1}, {"FC", "000002", "2", 2}});
  WorkArea& b = open("B");
  ASSERT_TRUE(a.goTo(1));
  ASSERT_TRUE(b.goTo(1));
  ASSERT_TRUE(a.lockRecord());
  EXPECT_TRUE(b.lockRecord().isBusy());
  EXPECT_TRUE(b.put("NOMBRE", Value("B")).isBusy());  // the automatic lock is refused too
  EXPECT_TRUE(b.lockTable().isBusy());
  ASSERT_TRUE(a.put("NOMBRE", Value("A")));
  EXPECT_EQ(a.lockedRecords(), std::vector<std::uint32_t>{1});
  ASSERT_TRUE(a.unlockAll());  // writes, then releases
  EXPECT_TRUE(a.lockedRecords().empty());
  EXPECT_EQ(text(b, "NOMBRE"), "          ");  // b's buffer is stale...
  ASSERT_TRUE(b.lockRecord());
  EXPECT_EQ(text(b, "NOMBRE"), "A         ");  // ...until its lock re-reads the record
  ASSERT_TRUE(b.unlockAll());

  ASSERT_TRUE(b.goTo(2));
  ASSERT_TRUE(b.put("NOMBRE", Value("auto")));  // automatic lock, held until written
  EXPECT_TRUE(b.isLocked(2));
  ASSERT_TRUE(a.goTo(2));
  EXPECT_TRUE(a.lockRecord().isBusy());
  ASSERT_TRUE(b.skip(-1));  // leaving the record writes it and drops the automatic lock
  EXPECT_FALSE(b.isLocked(2));
  ASSERT_TRUE(a.lockRecord());
  EXPECT_EQ(text(a, "NOMBRE"), "auto      ");
  ASSERT_TRUE(a.unlockAll());

  ASSERT_TRUE(a.lockTable());
  EXPECT_TRUE(b.lockRecord(1).isBusy());
  ASSERT_TRUE(a.unlockAll());
  EXPECT_TRUE(b.lockRecord(1));
}

TEST_F(WorkAreaTest, ExclusiveAndSharedOpensRefuseEachOther) {
  open("S1");
  OpenOptions ex;
  ex.share = ShareMode::Exclusive;
  auto e = ws_.open(path_, "E1", ex);
  ASSERT_FALSE(e);
  EXPECT_TRUE(e.status().isBusy());
  ASSERT_TRUE(ws_.close("S1"));
  auto e2 = ws_.open(path_, "E2", ex);
  ASSERT_TRUE(e2);
  auto s = ws_.open(path_, "S2");
  ASSERT_FALSE(s);
  EXPECT_TRUE(s.status().isBusy());
  auto dup = ws_.open(path_, "e2");
  EXPECT_EQ(dup.status().code(), Status::Code::Invalid);  // alias in use
  auto missing = ws_.open(dir_.file("nada.dbf"), "NADA");
  EXPECT_TRUE(missing.status().isNotFound());
}

TEST_F(WorkAreaTest, KeysFollowEveryChangeAndTheCheckFindsDamage) {
  WorkArea& a = open("TR", ShareMode::Shared);
  makeTags(a);
  fill(a, {{"FC", "000001", "1", 1}, {"FC", "000002", "2", 2}, {"FE", "000003", "3", 3}});
  ASSERT_TRUE(a.setOrder(1));
  ASSERT_TRUE(*a.seek(Value("FC000002")));
  ASSERT_TRUE(a.put("TIPO", Value("ZZ")));
  ASSERT_TRUE(a.put("NOMBRE", Value("beta")));
  ASSERT_TRUE(a.skip(-1));  // moves from the record's new place
  EXPECT_EQ(a.recno(), 3u);
  EXPECT_EQ(walk(a), (std::vector<std::uint32_t>{1, 3, 2}));
  ASSERT_TRUE(a.setOrder("NOMBRE"));
  ASSERT_TRUE(*a.seek(Value("BETA")));
  expectIntact();

  // Damage: change a key byte of record 1 behind the engine's back.
  std::string rec;
  ASSERT_TRUE(a.dbf().readRecord(1, rec));
  rec[1] = 'X';
  ASSERT_TRUE(a.dbf().lockRecord(1));
  ASSERT_TRUE(a.dbf().writeRecord(1, rec));
  IntegrityReport r;
  checkTable(rt_, path_, {cdx_}, r);
  ASSERT_FALSE(r.ok());
  bool named = false;
  for (const auto& i : r.issues) named |= i.message.find("TIPONUMERO") != std::string::npos;
  EXPECT_TRUE(named);
}

// An exclusive bulk load keeps keys back and inserts them in key order; every
// read, change and close in between must still see a consistent index.
TEST_F(WorkAreaTest, BulkLoadsKeepIndexesConsistentAcrossReadsAndChanges) {
  WorkArea* a = &open("TR", ShareMode::Exclusive);
  makeTags(*a);
  ASSERT_TRUE(a->setOrder("TIPONUMERO"));
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(a->appendBlank());
    char num[8];
    std::snprintf(num, sizeof num, "%06d", 60 - i);
    ASSERT_TRUE(a->put("TIPO", Value(i % 2 ? "FC" : "FE")));
    ASSERT_TRUE(a->put("NUMERO", Value(num)));
    ASSERT_TRUE(a->put("NOMBRE", Value("n" + std::to_string(i))));
    if (i == 30) {  // a seek in the middle of the load finds what was appended before it
      EXPECT_TRUE(*a->seek(Value("FE000060")));
      EXPECT_EQ(a->recno(), 1u);
      EXPECT_EQ(*a->countVisible(), 31u);
    }
  }
  std::uint32_t last = a->recno();
  ASSERT_TRUE(a->skip(1));  // from the last appended record (FC000001), in key order
  EXPECT_EQ(a->recno(), last - 2);
  ASSERT_TRUE(a->goTo(40));
  ASSERT_TRUE(a->put("TIPO", Value("ZZ")));  // a key appended in this session changes
  ASSERT_TRUE(a->goTo(41));
  ASSERT_TRUE(a->deleteRecord());
  ASSERT_TRUE(a->goBottom());
  EXPECT_EQ(a->recno(), 40u);
  EXPECT_EQ(*a->countVisible(), 59u);
  ASSERT_TRUE(ws_.close("TR"));
  expectIntact();
}

}  // namespace
}  // namespace orv::tables
