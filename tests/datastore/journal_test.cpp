// The posting journal: its text, the recovery rules, and postings killed
// after each of their writes while another workstation posts to the same
// account.
#include <gtest/gtest.h>

#include <filesystem>

#include "datastore/logic/durable_file.h"
#include "datastore/logic/journal_file.h"
#include "datastore/logic/journal_format.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/posting.h"
#include "datastore/logic/sequence_number.h"
#include "datastore_fixture.h"
#include "sample_accounts.h"

namespace orv::datastore {
namespace {

namespace fs = std::filesystem;
using testing::DatastoreTest;
using testing::TempDir;
using testing::runWorker;

// Fills every journal section with awkward values: quotes and a backslash, trailing spaces, an
// empty date, a negative amount, a two-line memo with a non-ASCII letter, a logical and a derived
// field.
JournalEntry sampleEntry() {
  JournalEntry e;
  e.posting = "Recibo";
  e.company = "EMP00001\\";
  e.terminal = "TERMINAL.001";
  e.process = 4711;
  e.opened = "2026-12-13 10:15:00";
  e.numbers.push_back({"CI", "00000012", "EMP00001\\OrvNuDoc.dbf", {"EMP00001\\OrvNuDox.cdx"}});
  e.tables.push_back({1, "EMP00001\\OrvTrCob.dbf", {"EMP00001\\OrvTrCx1.cdx"}, 57});
  e.appends.push_back({1,
                       {{"CODIGO", expr::Value("CLI \"00\\1\"  "), false},
                        {"EMISION", expr::Value(*expr::Date::fromYmd(2026, 12, 13)), false},
                        {"VENCE", expr::Value(expr::Date()), false},
                        {"MONTO", expr::Value(*expr::Number::parse("-100.50")), false},
                        {"TEXTO", expr::Value::memo("dos\nlíneas"), false},
                        {"PAGADO", expr::Value(true), false},
                        {"SLD_ACUM", expr::Value(*expr::Number::parse("899.50")), true}}});
  e.rewrites.push_back({1, 12, {{"ESTADO", expr::Value("P"), false}}, {{"ESTADO", expr::Value("C"), false}}});
  e.deletes.push_back({1, 13, {{"CODIGO", expr::Value("CLI00001"), false}}});
  e.touches.push_back({"cuenta-cliente", "CLI00001"});
  return e;
}

bool sameValue(const expr::Value& a, const expr::Value& b) {
  // Requires equal types as well as valuesEqual, so a round trip that changes a value's type fails
  // the check.
  return a.type() == b.type() && expr::valuesEqual(a, b, true);
}

TEST(JournalText, ReadsBackWhatItWrote) {
  const JournalEntry e = sampleEntry();
  auto back = parseJournal(formatJournal(e));
  ASSERT_TRUE(back.isOk()) << back.status().toString();
  EXPECT_EQ(back->posting, e.posting);
  EXPECT_EQ(back->company, e.company);
  EXPECT_EQ(back->process, e.process);
  ASSERT_EQ(back->numbers.size(), 1u);
  EXPECT_EQ(back->numbers[0].number, "00000012");
  EXPECT_EQ(back->numbers[0].indexes, e.numbers[0].indexes);
  ASSERT_EQ(back->tables.size(), 1u);
  EXPECT_EQ(back->tables[0].countBefore, 57u);
  ASSERT_EQ(back->appends.size(), 1u);
  const auto& values = back->appends[0].values;
  ASSERT_EQ(values.size(), e.appends[0].values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(values[i].field);
    EXPECT_EQ(values[i].field, e.appends[0].values[i].field);
    EXPECT_EQ(values[i].derived, e.appends[0].values[i].derived);
    EXPECT_TRUE(sameValue(values[i].value, e.appends[0].values[i].value));
  }
  EXPECT_EQ(back->rewrites[0].recno, 12u);
  EXPECT_EQ(back->rewrites[0].after[0].value.text(), "C");
  EXPECT_EQ(back->deletes[0].recno, 13u);
  EXPECT_EQ(back->touches[0].key, "CLI00001");
}

TEST(JournalText, AnIncompleteOrAlteredJournalIsRefused) {
  const std::string text = formatJournal(sampleEntry());
  // Truncations at 0 bytes, 20 bytes, half the text and three bytes short of the end must all be
  // reported as corruption.
  for (std::size_t cut : {std::size_t{0}, std::size_t{20}, text.size() / 2, text.size() - 3})
    EXPECT_TRUE(parseJournal(text.substr(0, cut)).status().isCorruption()) << cut;
  std::string altered = text;
  // Changing the first digit of "100.50" gives "700.50", which must also be reported as
  // corruption.
  altered[altered.find("100.50")] = '7';
  EXPECT_TRUE(parseJournal(altered).status().isCorruption());
}

TEST(SequenceNumbers, Successor) {
  struct Case {
    const char* number;
    int step;
    const char* next;
  };
  // Covers an empty number starting at 00000000, trailing spaces keeping the width, a kept prefix,
  // letters around the digits, 99999999 growing to nine digits, and a decrement that stays at
  // 00000000.
  const Case cases[] = {{"00000009", 1, "00000010"}, {"", 1, "00000000"},         {"00000010", -1, "00000009"},
                        {"123     ", 1, "124     "}, {"FV-0099", 1, "FV-0100"},   {"A12B", 1, "A12C"},
                        {"99999999", 1, "100000000"}, {"00000000", -1, "00000000"}};
  for (const Case& c : cases) EXPECT_EQ(sequenceSuccessor(c.number, c.step), c.next) << c.number;
}

class JournalTest : public DatastoreTest {
 protected:
  void SetUp() override {
    // Each test starts from its own copy of the sample books, with company EMP00001 selected as
    // terminal TERM1.
    testing::copyTree(testing::sampleBooks(), dir());
    sample::selectCompany(s, "TERM1");
    sample::registerRebuilds(s);
  }
  // Journals still in the company folder are postings that recovery has not finished; an empty
  // list means none.
  std::vector<fs::path> openJournals() { return journalFiles(dir() / "EMP00001"); }
};

TEST_F(JournalTest, APostingLeavesNoJournalAndConsistentBooks) {
  ASSERT_TRUE(sample::postReceipt(s, "A", "100.00", "50.00").isOk());
  ASSERT_TRUE(sample::postReceipt(s, "B", "1.00", "2.00").isOk());
  EXPECT_EQ(sample::checkBooks(s), "");
  // Tag A appears in exactly the two movements of one receipt.
  EXPECT_EQ(sample::movementsTagged(s, "A"), 2);
  EXPECT_TRUE(openJournals().empty());
  EXPECT_TRUE(ws.openAreas().empty());
}

TEST_F(JournalTest, AFailureInsideThePostingIsCompletedFromItsJournalAtOnce) {
  tables::WorkArea* movi = nullptr;
  ASSERT_TRUE(ABRIR(s, "Movi", rt.vars().get("ORVTRCOB").text(), "S", {rt.vars().get("ORVTRCX1").text()}));
  movi = ws.find("Movi");
  Posting p(s, "Recibo");
  // A fresh copy of the books has not used the CI sequence, so the first number taken is 00000001.
  const std::string number = p.takeNumber("CI");
  EXPECT_EQ(number, "00000001");
  for (const char* doc : {"00000001", "00000002"})
    p.append("Movi", {{"CODIGO", sample::kClient}, {"TIP", "FC"}, {"NUMERO", doc}, {"MONTO", expr::Value(-5)},
                      {"DETALLE", "A"}, {"COMPROBA", "IN " + number}, {"SLD_ACUM", expr::Value(0), kDerived}});
  p.touch("cuenta-cliente", sample::kClient);
  // The callback throws after the appends are queued; run still returns ok because the posting is
  // finished from its journal.
  tables::Status st = p.run([] { throw std::runtime_error("falla a mitad de camino"); });
  EXPECT_TRUE(st.isOk()) << st.toString();
  // The test's own Movi area is closed before the books are checked.
  ws.close(movi->number());
  EXPECT_EQ(sample::checkBooks(s), "");
  EXPECT_EQ(sample::movementsTagged(s, "A"), 2);
  EXPECT_TRUE(openJournals().empty());
}

TEST_F(JournalTest, AValueThatDoesNotFitRefusesThePostingBeforeAnyWrite) {
  ASSERT_TRUE(ABRIR(s, "Movi", rt.vars().get("ORVTRCOB").text(), "S", {rt.vars().get("ORVTRCX1").text()}));
  Posting p(s, "Recibo");
  p.takeNumber("CI");
  // The first append gives MONTO a value that cannot fit and the second names a field that does
  // not exist; either must refuse the posting.
  p.append("Movi", {{"CODIGO", sample::kClient}, {"MONTO", expr::Value(1e30)}});
  p.append("Movi", {{"NO_EXISTE", "x"}});
  EXPECT_FALSE(p.run().isOk());
  ws.closeAll();
  EXPECT_EQ(sample::movementsTagged(s, "A"), 0);
  EXPECT_TRUE(openJournals().empty());
  Posting again(s, "Recibo");
  // The next number is still 00000001, so the refused posting wrote nothing to the sequence.
  EXPECT_EQ(again.takeNumber("CI"), "00000001") << "the sequence was not advanced";
}

TEST_F(JournalTest, ALastNumberWhoseSuccessorDoesNotFitIsRefused) {
  ASSERT_TRUE(ABRIR(s, "Seq", rt.vars().get("ORVNUDOC").text(), "S", {}));
  tables::WorkArea& seq = area("Seq");
  // Positions the area on the CI row and locks it so that NUM_INI can be rewritten.
  ASSERT_TRUE(findSequenceRow(seq, "CI"));
  ASSERT_TRUE(seq.lockRecord(seq.recno()).isOk());
  // The successor of 99999999 is 100000000, which has nine digits, so takeNumber returns "" and
  // run fails.
  ASSERT_TRUE(seq.put("NUM_INI", expr::Value("99999999")).isOk());
  ASSERT_TRUE(seq.commit().isOk());
  ASSERT_TRUE(seq.unlockAll().isOk());
  {
    Posting p(s, "Recibo");
    EXPECT_EQ(p.takeNumber("CI"), "");
    EXPECT_FALSE(p.run().isOk());
  }
  ASSERT_TRUE(findSequenceRow(seq, "CI"));
  EXPECT_EQ(seq.get("NUM_INI")->text(), "99999999") << "the sequence did not wrap";
  EXPECT_TRUE(openJournals().empty());
}

// A journal left by a dead process, over tables where the posting got part
// of the way: one of two rows appended, a blank record of a dead append, a
// rewrite not yet applied to one field while another field was changed by
// someone else afterwards, a deletion not yet made.
TEST_F(JournalTest, RecoveryAppendsWhatIsMissingAndReappliesOnlyWhatWasNotOverwritten) {
  ASSERT_TRUE(ABRIR(s, "Movi", rt.vars().get("ORVTRCOB").text(), "S", {rt.vars().get("ORVTRCX1").text()}));
  tables::WorkArea& movi = area("Movi");
  // The sample books hold two invoices, so the posting's window starts at record before + 1.
  const std::uint32_t before = *movi.recCount();  // the two invoices
  // A null detail leaves the record blank, as if the append died between writing the blank record
  // and writing its fields.
  auto addRow = [&](const char* detail, const char* amount) {
    ASSERT_TRUE(movi.appendBlank().isOk());
    if (detail) {
      movi.put("CODIGO", expr::Value(sample::kClient));
      movi.put("NUMERO", expr::Value("00000001"));
      movi.put("DETALLE", expr::Value(detail));
      movi.put("MONTO", expr::Value(*expr::Number::parse(amount)));
    }
    ASSERT_TRUE(movi.commit().isOk());
  };
  addRow("pagado 1", "-10.00");  // the posting's first row made it
  addRow(nullptr, nullptr);      // its second append died blank
  addRow("otro", "-1.00");       // another workstation's row
  // The journal is built by hand; countBefore = before lets recovery look for the posting's
  // appends only among records after the two invoices.
  JournalEntry e;
  e.posting = "Recibo";
  e.company = "EMP00001\\";
  e.tables.push_back({1, "EMP00001\\OrvTrCob.dbf", {"EMP00001\\OrvTrCx1.cdx"}, before});
  auto row = [](const char* detail, const char* amount) {
    return std::vector<JournalValue>{{"CODIGO", expr::Value(sample::kClient), false},
                                     {"NUMERO", expr::Value("00000001"), false},
                                     {"DETALLE", expr::Value(detail), false},
                                     {"MONTO", expr::Value(*expr::Number::parse(amount)), false},
                                     {"SLD_ACUM", expr::Value(*expr::Number::parse("12.34")), true}};
  };
  e.appends.push_back({1, row("pagado 1", "-10.00")});
  e.appends.push_back({1, row("pagado 2", "-20.00")});
  // Record 1 (invoice 1): DETALLE to rewrite; BANCO rewritten by the dead
  // posting, then changed by someone else: stays.
  movi.goTo(1);
  movi.put("BANCO", expr::Value("OTRO BANCO"));
  movi.commit();
  e.rewrites.push_back({1, 1,
                        {{"DETALLE", expr::Value("Venta FC 00000001"), false}, {"BANCO", expr::Value(""), false}},
                        {{"DETALLE", expr::Value("Venta anotada"), false}, {"BANCO", expr::Value("BANCO X"), false}}});
  // Record 2 is to be deleted; NUMERO 00000002 is the value recorded for it.
  e.deletes.push_back({1, 2, {{"NUMERO", expr::Value("00000002"), false}}});
  e.touches.push_back({"cuenta-cliente", sample::kClient});
  // All areas are closed so that recovery opens the tables itself, as a later process would.
  ws.closeAll();
  ASSERT_TRUE(writeDurably(dir() / "EMP00001" / "OrvPost-1-1.jnl", formatJournal(e)).isOk());

  // The second pass must find nothing to do, since the first removed the journal; the counts below
  // show nothing was applied twice.
  for (int pass = 0; pass < 2; ++pass) {
    RecoveryReport r = recoverOpenPostings(s);
    EXPECT_EQ(r.failed, 0) << (r.lines.empty() ? "" : r.lines[0]);
  }
  EXPECT_TRUE(openJournals().empty());
  EXPECT_EQ(sample::movementsTagged(s, "pagado 1"), 1);
  EXPECT_EQ(sample::movementsTagged(s, "pagado 2"), 1);
  EXPECT_EQ(sample::movementsTagged(s, "otro"), 1);
  EXPECT_EQ(sample::movementsTagged(s, "Venta anotada"), 1);
  EXPECT_EQ(sample::movementsTagged(s, "Venta FC 00000002"), 0) << "record 2 deleted";
  ASSERT_TRUE(ABRIR(s, "Movi", rt.vars().get("ORVTRCOB").text(), "S", {rt.vars().get("ORVTRCX1").text()}));
  tables::WorkArea& after = area("Movi");
  after.goTo(1);
  // Only the first 10 characters are compared because the field is padded to its width.
  EXPECT_EQ(after.get("BANCO")->text().substr(0, 10), "OTRO BANCO");
  // before + 2 is the blank record left by the dead append, which recovery deletes.
  after.goTo(before + 2);
  EXPECT_TRUE(after.deleted()) << "the blank record of the dead append";
  ws.closeAll();
  EXPECT_EQ(sample::checkBooks(s), "");
}

TEST_F(JournalTest, ARunningPostingsJournalIsLeftAlone) {
  // publish keeps the journal held by this process, so recovery must count it as running and leave
  // it untouched.
  auto held = JournalFile::publish(dir() / "EMP00001" / "TERM1", formatJournal(sampleEntry()));
  ASSERT_TRUE(held.isOk());
  RecoveryReport r = recoverCompanyPostings(s, "EMP00001\\");
  EXPECT_EQ(r.running, 1);
  EXPECT_EQ(r.completed, 0);
  auto lines = listCompanyJournals(s, "EMP00001\\");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("en curso"), std::string::npos) << lines[0];
  // complete() finishes the held journal, after which the company folder holds none.
  EXPECT_TRUE(held->complete().isOk());
  EXPECT_TRUE(openJournals().empty());
}

// Seen from a third workstation: consistent books holding each tagged
// sample receipt exactly once (its two movements).
void expectWholeReceipts(const fs::path& dir, std::initializer_list<const char*> tags) {
  // A fresh runtime, workspace and session as terminal TERMC, sharing nothing with the workers.
  expr::Runtime rt;
  tables::Workspace ws(rt);
  ui::ScriptedUi ui;
  Session s{rt, ws, ui, dir};
  sample::selectCompany(s, "TERMC");
  EXPECT_EQ(sample::checkBooks(s), "");
  for (const char* tag : tags) EXPECT_EQ(sample::movementsTagged(s, tag), 2) << tag;
}

// The sample receipt killed right after its n-th write (the journal, the
// sequence, each append, each accumulator and balance write, the commit),
// then another workstation posting to the same account, then a recovery:
// the books always end with the whole receipt, exactly once.
TEST(PostingJournalCrash, EveryCrashPointEndsWithTheWholePosting) {
  bool completedWithoutCrash = false;
  int crashes = 0;
  // Every crash point is tried in a fresh copy of the books. With the 13 writes listed below, runs
  // 1 to 13 crash and run 14 exits 0, which ends the loop.
  for (int n = 1; n <= 40 && !completedWithoutCrash; ++n) {
    SCOPED_TRACE("crash after write " + std::to_string(n));
    TempDir run;
    testing::copyTree(testing::sampleBooks(), run.path());
    const std::string d = run.path().string();
    int rc = runWorker({"post", d, "TERMA", "A", "100.00", "50.00"}, {"ORV_CRASH_AFTER_WRITES=" + std::to_string(n)});
    // The worker either exits with kCrashExitCode at its nth write or finishes with 0.
    ASSERT_TRUE(rc == kCrashExitCode || rc == 0) << rc;
    completedWithoutCrash = rc == 0;
    crashes += rc == kCrashExitCode;
    // TERMB posts to the same account before any recovery runs, and must succeed despite the dead
    // posting.
    ASSERT_EQ(runWorker({"post", d, "TERMB", "B", "10.00", "20.00"}), 0);
    ASSERT_EQ(runWorker({"recover", d, "TERMB"}), 0);

    expectWholeReceipts(run.path(), {"A", "B"});
    EXPECT_TRUE(journalFiles(run.path() / "EMP00001").empty());
  }
  EXPECT_TRUE(completedWithoutCrash) << "the posting has more writes than the loop tries";
  // The journal, the sequence, two appends of two writes each, the
  // accumulator, four running balances, the commit, the journal's removal.
  EXPECT_EQ(crashes, 13);
}

// A recovery that itself dies part way is simply run again.
TEST(PostingJournalCrash, ARecoveryThatDiesIsRunAgain) {
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("recovery crash after write " + std::to_string(k));
    TempDir run;
    testing::copyTree(testing::sampleBooks(), run.path());
    const std::string d = run.path().string();
    // Write 3 is the first append's first write in the order listed above, so the posting dies
    // with its journal and sequence written.
    ASSERT_EQ(runWorker({"post", d, "TERMA", "A", "100.00", "50.00"}, {"ORV_CRASH_AFTER_WRITES=3"}), kCrashExitCode);
    // The recovery itself is killed after each of its first four writes in turn; a clean recovery
    // after it must still leave receipt A whole.
    int rc = runWorker({"recover", d, "TERMB"}, {"ORV_CRASH_AFTER_WRITES=" + std::to_string(k)});
    ASSERT_TRUE(rc == kCrashExitCode || rc == 0) << rc;
    ASSERT_EQ(runWorker({"recover", d, "TERMB"}), 0);
    expectWholeReceipts(run.path(), {"A"});
  }
}

}  // namespace
}  // namespace orv::datastore
