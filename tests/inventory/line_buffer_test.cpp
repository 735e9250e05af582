// The document line buffer and its line-editing protocol with the rules of
// an inventory document (value = COSTO_TOT, no header synchronisation): the
// reset, the states of the six buttons, the modify button that replaces the
// line it loaded, deleting the last and the only line, the close request,
// the posting walk over renumbered lines, and a reset that cannot erase the
// old buffer.
#include <gtest/gtest.h>

#include <filesystem>

#include "datastore/logic/text_util.h"
#include "inventory/logic/line_buffer.h"
#include "inventory/logic/line_entry.h"
#include "inventory_fixture.h"
#include "tables/work_area.h"

namespace orv::inventory::testing {
namespace {

using expr::Number;

// The rules of an exit document: the line values in a struct instead of
// named values, COSTO_TOT = quantity × cost, quantity above 0.
class ExitRules final : public LineRules {
 public:
  std::string code, descrip = "PIEZA";
  Number quantity, cost;
  int cleared = 0;
  std::vector<std::string> removed;

  void clearLine() override {
    code.clear();
    quantity = cost = Number();
    ++cleared;
  }
  void loadLine(const BufferLine& l) override {
    code = datastore::trimRight(l.noParte);
    quantity = l.cantidad;
    cost = l.preciUni;
  }
  std::optional<BufferLine> composeLine() override {
    if (quantity.sign() <= 0) return std::nullopt;
    BufferLine l;
    l.provCli = "00000000";
    l.noParte = code;
    l.descrip = descrip + " " + code;
    l.tipo = "IS";
    l.numero = "00000007";
    l.cantidad = quantity;
    l.preciUni = cost;
    l.costoTot = quantity * cost;
    return l;
  }
  Number lineValue(const BufferLine& l) const override { return l.costoTot; }
  void lineRemoved(const BufferLine& l) override { removed.push_back(datastore::trimRight(l.noParte)); }
};

class LineBufferTest : public InventoryTest {
 protected:
  void SetUp() override {
    buffer = LineBuffer::create(*s);
    ASSERT_TRUE(buffer);
    entry = std::make_unique<LineEntry>(*s, *buffer, rules);
  }
  std::uint32_t add(const char* code, const char* qty, const char* cost = "1") {
    EXPECT_TRUE(entry->beginNew());
    rules.code = code;
    rules.quantity = N(qty);
    rules.cost = N(cost);
    return entry->save().recno;
  }
  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const BufferLine& l : buffer->lines()) out.push_back(datastore::trimRight(l.noParte));
    return out;
  }

  ExitRules rules;
  std::unique_ptr<LineBuffer> buffer;
  std::unique_ptr<LineEntry> entry;
};

TEST_F(LineBufferTest, ButtonsFollowTheStates) {
  struct Row {
    LineState state;
    bool fields, grid, save, cancel, add, modify, remove, finish;
  };
  const Row rows[] = {
      {LineState::Header, false, false, false, false, false, false, false, false},
      {LineState::Idle, false, true, false, false, true, true, true, true},
      {LineState::Adding, true, false, true, true, false, false, false, false},
  };
  auto check = [&](const Row& r) {
    const LineControls c = entry->controls();
    EXPECT_EQ(entry->state(), r.state);
    EXPECT_EQ(c.fields, r.fields);
    EXPECT_EQ(c.grid, r.grid);
    EXPECT_EQ(c.save, r.save);
    EXPECT_EQ(c.cancel, r.cancel);
    EXPECT_EQ(c.add, r.add);
    EXPECT_EQ(c.modify, r.modify);
    EXPECT_EQ(c.remove, r.remove);
    EXPECT_EQ(c.finish, r.finish);
  };
  check(rows[0]);
  EXPECT_FALSE(entry->beginNew());  // nothing before the header is complete
  entry->headerCompleted();
  check(rows[1]);
  ASSERT_TRUE(entry->beginNew());
  check(rows[2]);
  entry->cancel();
  check(rows[1]);
  // A refused line keeps the state and its values.
  ASSERT_TRUE(entry->beginNew());
  rules.code = "A";
  EXPECT_FALSE(entry->save().saved);
  EXPECT_EQ(entry->state(), LineState::Adding);
  EXPECT_EQ(rules.code, "A");
}

TEST_F(LineBufferTest, ModifyReplacesTheLineItLoaded) {
  entry->headerCompleted();
  const std::uint32_t a = add("A", "1");
  add("B", "2");
  const std::uint32_t c = add("C", "3");
  entry->cancel();
  ASSERT_TRUE(entry->beginModify(a));
  EXPECT_EQ(rules.code, "A");
  // The grid moves meanwhile; the save still replaces line A.
  buffer->area().goTo(c);
  rules.quantity = N("9");
  const auto out = entry->save();
  ASSERT_TRUE(out.saved);
  EXPECT_FALSE(out.appended);
  EXPECT_EQ(out.recno, a);
  EXPECT_EQ(buffer->read(a)->cantidad, N("9"));
  EXPECT_EQ(buffer->read(c)->cantidad, N("3"));
  EXPECT_EQ(entry->state(), LineState::Adding);  // ready for the next line
  EXPECT_EQ(entry->footers().count, 3);
  EXPECT_EQ(entry->footers().quantity, N("14"));
  EXPECT_EQ(entry->footers().value, N("14"));
}

TEST_F(LineBufferTest, DeletingTheLastAndTheOnlyLine) {
  entry->headerCompleted();
  add("A", "1");
  const std::uint32_t b = add("B", "1");
  const std::uint32_t c = add("C", "1");
  entry->cancel();
  ui.pushButton("No");
  EXPECT_FALSE(entry->remove(c).removed);
  EXPECT_TRUE(ui.logContains("Desea borrar registro de PIEZA C"));
  EXPECT_EQ(buffer->count(), 3);
  ui.pushButton("Si");
  const auto last = entry->remove(c);
  ASSERT_TRUE(last.removed);
  EXPECT_EQ(last.neighbour, b);  // the previous line
  EXPECT_EQ(buffer->area().recno(), b);
  EXPECT_EQ(rules.removed, std::vector<std::string>{"C"});
  ui.pushButton("Si");
  const auto first = entry->remove(buffer->lines()[0].recno);
  EXPECT_EQ(first.neighbour, b);  // the next line
  ui.pushButton("Si");
  const auto only = entry->remove(b);
  ASSERT_TRUE(only.removed);
  EXPECT_EQ(only.neighbour, 0u);
  EXPECT_TRUE(buffer->area().eof());
  EXPECT_EQ(entry->footers().count, 0);
  EXPECT_TRUE(entry->footers().value.isZero());
}

TEST_F(LineBufferTest, CloseRequest) {
  entry->headerCompleted();
  EXPECT_EQ(entry->closeRequest(false), CloseDecision::Close);
  ASSERT_TRUE(entry->beginNew());
  EXPECT_EQ(entry->closeRequest(true), CloseDecision::Stay);  // Escape in the line fields cancels the line
  EXPECT_EQ(entry->state(), LineState::Idle);
  add("A", "1");
  EXPECT_EQ(entry->closeRequest(false), CloseDecision::Finish);
  EXPECT_EQ(entry->state(), LineState::Idle);
}

TEST_F(LineBufferTest, PostingWalkTakesEveryLineWhateverItsNumber) {
  entry->headerCompleted();
  add("B", "1");
  add("A", "2");
  // Lines saved under other numbers and types: all of them are posted.
  BufferLine other;
  other.noParte = "C";
  other.tipo = "IE";
  other.numero = "00000001";
  other.cantidad = N("3");
  ASSERT_TRUE(buffer->append(other));
  auto lines = buffer->postingLines("IS", "00000042");
  ASSERT_TRUE(lines);
  ASSERT_EQ(lines->size(), 3u);
  for (const BufferLine& l : *lines) {
    EXPECT_EQ(l.tipo, "IS");
    EXPECT_EQ(l.numero, "00000042");
  }
}

TEST_F(LineBufferTest, ResetDiscardsTheOldLinesAndRefusesWhenItCannotErase) {
  entry->headerCompleted();
  add("A", "1");
  ASSERT_TRUE(buffer->reset());
  EXPECT_EQ(buffer->count(), 0);
  add("B", "1");
  // Another buffer of the session takes the file over; the first answers as closed.
  auto second = LineBuffer::create(*s);
  ASSERT_TRUE(second);
  EXPECT_FALSE(buffer->isOpen());
  EXPECT_EQ(second->count(), 0);
  EXPECT_FALSE(buffer->append(BufferLine{}));
  second.reset();
  // The old file cannot be erased (here: a folder stands in its name).
  const std::filesystem::path file = companyDir() / "TERMINAL.001" / kBufferFile;
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "x");
  ui.clearLog();
  EXPECT_EQ(LineBuffer::create(*s), nullptr);
  EXPECT_TRUE(ui.logContains("No se pudo borrar el archivo de líneas"));
  EXPECT_EQ(ws.find(kBufferAlias), nullptr);
  std::filesystem::remove_all(file);
}

}  // namespace
}  // namespace orv::inventory::testing
