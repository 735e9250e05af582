// Products, lines and their services: the warehouse check, the lookups by
// code and barcode, GRABAPROD with its accumulation row and duplicate
// check, the guarded deletion, the line register, the components of a
// composite product, and the kardex and statistics figures.
#include "datastore/logic/text_util.h"
#include "inventory/logic/components.h"
#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/kardex.h"
#include "inventory/logic/line_register.h"
#include "inventory/logic/movement_types.h"
#include "inventory/logic/product_lookup.h"
#include "inventory/logic/product_register.h"
#include "inventory_fixture.h"
#include "tables/work_area.h"

namespace orv::inventory::testing {
namespace {

using datastore::trimRight;

class ProductTest : public InventoryTest {
 protected:
  std::unique_ptr<ProductRegister> open() {
    auto reg = ProductRegister::open(*s);
    EXPECT_TRUE(reg);
    return reg;
  }
};

TEST_F(ProductTest, WarehouseCheck) {
  for (const char* ok : {"1", "5", "9", "0", " 3 "}) EXPECT_TRUE(CHECKLASBOD(*s, ok)) << ok;
  for (const char* bad : {"A", "", " ", "10", "-"}) {
    ui.clearLog();
    EXPECT_FALSE(CHECKLASBOD(*s, bad)) << bad;
    EXPECT_TRUE(ui.logContains("Bodega debe ser 1,2,3,4,5,6,7,8,9 ó 0")) << bad;
  }
}

TEST_F(ProductTest, LookupByCodeThenBarcodeThenPicker) {
  addProduct("TOR-10", "TORNILLO 10", "7701234567890");
  addProduct("TUE-10", "TUERCA 10", "ABC123");
  OpenedTable t(*s, "ORVPROD", "ORVPRODX", "Prod", true);
  tables::WorkArea& products = t.area();
  EXPECT_EQ(trimRight(findProduct(products, "TOR-10")), "TOR-10");
  EXPECT_EQ(trimRight(findProduct(products, "abc123")), "TUE-10");
  EXPECT_EQ(findProduct(products, "TOR"), "");  // a code is matched whole
  EXPECT_EQ(SEEKCDBRR(products, "nada"), "nada");
  EXPECT_EQ(products.order(), 1);  // the order is put back

  int asked = 0;
  auto picker = [&](const std::string&) {
    ++asked;
    rt.vars().set("MNO_PARTE", expr::Value("TUE-10"));
    return true;
  };
  EXPECT_EQ(trimRight(BUSCACLINV(*s, products, "7701234567890", picker)), "TOR-10");
  EXPECT_EQ(trimRight(rt.vars().get("MNO_PARTE").text()), "TOR-10");
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(trimRight(BUSCACLINV(*s, products, "XYZ", picker)), "TUE-10");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(BUSCACLINV(*s, products, "XYZ", [](const std::string&) { return false; }), "");
  EXPECT_EQ(BUSCACLINV(*s, products, "", picker), "TUE-10 " + std::string(13, ' '));
}

TEST_F(ProductTest, SavingMakesTheAccumulationRowAndRefusesDuplicates) {
  addProduct("P1", "TORNILLO");
  bool found = false;
  rowOf("P1", &found);
  EXPECT_TRUE(found);
  auto reg = open();
  ASSERT_TRUE(reg);
  reg->setOrder("Descripción");
  reg->prepareCard('N');
  EXPECT_EQ(rt.vars().get("MCIVA").text(), "A");
  EXPECT_TRUE(rt.vars().get("MIVA").number().isZero());
  EXPECT_FALSE(reg->validateCode("p1"));  // found in code order while the list is by description
  EXPECT_TRUE(ui.logContains("Código ya existe"));
  rt.vars().set("MNO_PARTE", expr::Value("P1"));
  EXPECT_FALSE(reg->save('N'));
  EXPECT_FALSE(reg->validateCode("  "));
  // Modifying the product itself is no duplicate.
  ASSERT_TRUE(seekProductCode(reg->products(), "P1"));
  reg->prepareCard('M');
  EXPECT_EQ(reg->cardTitle(), "Ficha de Inventario - TORNILLO - P1");
  EXPECT_TRUE(reg->validateCode("P1"));
  rt.vars().set("MDESCRIP", expr::Value("tornillo largo"));
  rt.vars().set("MCOMPUESTO", expr::Value("S"));
  ASSERT_TRUE(reg->save('M'));
  EXPECT_EQ(trimRight(reg->products().get("DESCRIP")->text()), "TORNILLO LARGO");
  EXPECT_TRUE(reg->products().get("COMPUESTO")->logical());
  reg->loadDisplayValues();
  EXPECT_EQ(rt.vars().get("CNOMLINEA").text(), "GENERAL");
}

TEST_F(ProductTest, DeletionRefusedWithTransactionsAndTakesTheRowWithout) {
  addProduct("P1", "CON MOVIMIENTOS");
  addProduct("P2", "SIN MOVIMIENTOS");
  post({{"IE", "P1", "1", "1.00"}});
  auto reg = open();
  ASSERT_TRUE(seekProductCode(reg->products(), "P1"));
  EXPECT_FALSE(reg->remove());
  EXPECT_TRUE(ui.logContains("No se puede borrar la ficha seleccionada por contener transacciones."));
  ASSERT_TRUE(seekProductCode(reg->products(), "P2"));
  ui.pushButton("Si");
  EXPECT_TRUE(reg->remove());
  reg.reset();
  bool found = true;
  rowOf("P2", &found);
  EXPECT_FALSE(found);
  rowOf("P1", &found);
  EXPECT_TRUE(found);
}

TEST_F(ProductTest, ListNeedsLinesAndLinesRefuseRepeatedKeys) {
  EXPECT_FALSE(ProductRegister::open(*s));
  EXPECT_TRUE(ui.logContains("Debe inicializar archivo de Líneas de Productos"));
  addLine("010", "ferreteria");
  auto lines = LineRegister::open(*s);
  ASSERT_TRUE(lines);
  lines->prepare('N');
  EXPECT_FALSE(lines->validateKey("010"));
  EXPECT_TRUE(ui.logContains("Clave ya existe"));
  EXPECT_FALSE(lines->validateKey(""));
  EXPECT_TRUE(lines->validateKey("020"));
  lines->lines().goTop();
  EXPECT_EQ(trimRight(lines->lines().get("DESCRIP")->text()), "FERRETERIA");
  auto reg = ProductRegister::open(*s);
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->lineName(" 010"), "FERRETERIA");
  EXPECT_EQ(reg->lineName("999"), "");
  reg.reset();
  ui.pushButton("Si");
  EXPECT_TRUE(lines->remove());
  EXPECT_TRUE(lines->lines().eof());
}

TEST_F(ProductTest, ComponentsAreReplacedAsAWhole) {
  addProduct("KIT", "KIT");
  {
    auto e = ComponentEditing::open(*s, "KIT");
    ASSERT_TRUE(e);
    tables::WorkArea& w = e->work();
    const std::pair<const char*, const char*> rows[] = {{"tor-10", "4"}, {"", "1"}, {"TUE-10", "2.5"}};
    for (const auto& [code, qty] : rows) {
      ASSERT_TRUE(w.appendBlank());
      w.put("NO_PARTE", expr::Value(code));
      w.put("CANTIDAD", expr::Value(N(qty)));
    }
    ASSERT_TRUE(e->save());
  }
  auto list = readComponents(*s, "KIT");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);  // the row without a component is dropped
  EXPECT_EQ(trimRight((*list)[0].code), "TOR-10");
  EXPECT_EQ((*list)[1].quantity, N("2.500"));
  {
    auto e = ComponentEditing::open(*s, "KIT");
    ASSERT_TRUE(e);
    tables::WorkArea& w = e->work();
    w.goTop();
    ASSERT_FALSE(w.eof());
    w.deleteRecord();
    ASSERT_TRUE(e->save());
  }
  list = readComponents(*s, "KIT");
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(trimRight((*list)[0].code), "TUE-10");
  EXPECT_FALSE(std::filesystem::exists(companyDir() / "TERMINAL.001" / "KBINV31.dbf"));
}

TEST(MovementTypes, KardexColumnsFollowTheTable) {
  const struct {
    const char* tipo;
    const char* cantidad;
    const char* mov;
    const char* docum;
    const char* entries;
    const char* exits;
    const char* cost;
  } cases[] = {
      {"CC", "4", "Cmp", "CC 00000009", "4.00", "0.00", "20.00"},
      {"FE", "4", "Vta", "FE 00000009", "0.00", "4.00", "-20.00"},
      {"IS", "4", "Sal", "IS 00000009", "0.00", "4.00", "-20.00"},
      {"TE", "4", "Trn", "IT 00000009", "4.00", "0.00", "20.00"},
      {"TS", "4", "Trn", "IT 00000009", "0.00", "4.00", "-20.00"},
      {"IA", "-4", "Aju", "IA 00000009", "0.00", "4.00", "20.00"},
      {"IA", "0", "Aju", "IA 00000009", "0.00", "0.00", "20.00"},
      {"EN", "4", "Prd", "EN 00000009", "4.00", "0.00", "20.00"},
  };
  for (const auto& c : cases) {
    Transaction t;
    t.tipo = c.tipo;
    t.numero = "00000009";
    t.cantidad = N(c.cantidad);
    t.costoTot = N("20.00");
    t.preciTot = N("30.00");
    const KardexRow r = kardexRow(t);
    EXPECT_EQ(r.mov, c.mov) << c.tipo;
    EXPECT_EQ(r.docum, c.docum) << c.tipo;
    EXPECT_EQ(r.entries, N(c.entries)) << c.tipo << c.cantidad;
    EXPECT_EQ(r.exits, N(c.exits)) << c.tipo << c.cantidad;
    EXPECT_EQ(r.cost, N(c.cost)) << c.tipo;
  }
  Transaction sale;
  sale.tipo = "FC";
  sale.cantidad = N("4");
  sale.preciTot = N("30.00");
  EXPECT_EQ(kardexRow(sale).unitValue, N("7.50"));
  sale.cantidad = N("0");
  EXPECT_EQ(kardexRow(sale).unitValue, N("0.00"));
  EXPECT_EQ(PUTANIOS(2022, 2024), (std::vector<std::string>{"2024", "2023", "2022"}));
  const expr::Date today = D(2024, 5, 5);
  EXPECT_EQ(completeFilter({}, {}, today).from, today);
  EXPECT_EQ(completeFilter({}, D(2024, 1, 1), today).from, today);
  EXPECT_EQ(completeFilter(D(2024, 2, 2), {}, today).to, D(2024, 2, 2));
}

TEST_F(ProductTest, KardexAndStatisticsFigures) {
  addProduct("P1", "TORNILLO");
  addProduct("P2", "OTRO");
  post({{"CC", "P1", "10", "100.00", "1", D(2023, 11, 3)}});
  post({{"FE", "P1", "2", "", "3", D(2024, 1, 15)}, {"IE", "P2", "1", "1.00", "1", D(2024, 1, 15)}});
  post({{"IA", "P1", "-1", "-10.00", "2", D(2024, 3, 1)}, {"IE", "P1", "5", "50.00", "6", D(2024, 3, 2)}});
  auto reg = ProductRegister::open(*s);
  ASSERT_TRUE(reg);
  tables::WorkArea& k = reg->kardex();
  ASSERT_TRUE(limitToProduct(k, "P1"));
  EXPECT_EQ(periodLabel(k), "[Noviembre/2023 a Marzo/2024]");
  KardexSums sums = SUMENTSAL(k);
  EXPECT_EQ(sums.rows, 4);
  EXPECT_EQ(sums.entries, N("15.00"));
  EXPECT_EQ(sums.exits, N("3.00"));
  EXPECT_EQ(sums.lastQexist, N("12.00"));
  ASSERT_TRUE(limitToProduct(k, "P2"));
  EXPECT_EQ(SUMENTSAL(k).rows, 1);
  ASSERT_TRUE(limitToProduct(k, "P3"));
  EXPECT_EQ(periodLabel(k), "[Sin movimiento]");
  KardexFilter f = completeFilter(D(2024, 1, 1), D(2024, 3, 1), D(2024, 5, 5));
  ASSERT_TRUE(applyFilter(k, "P1", f));
  sums = SUMENTSAL(k);
  EXPECT_EQ(sums.rows, 2);  // the sale and the adjustment
  f.toWarehouse = "2";
  ASSERT_TRUE(applyFilter(k, "P1", f));
  EXPECT_EQ(SUMENTSAL(k).rows, 1);  // only warehouse 2
  EXPECT_FALSE(checkFilterWarehouse(*s, "5"));
  EXPECT_TRUE(ui.logContains("Bodega debe ser 1,2,3 ó 4"));

  tables::WorkArea& st = reg->statistics();
  EXPECT_EQ(movementYears(st, "P1", 2030), (std::pair<int, int>{2023, 2024}));
  EXPECT_EQ(movementYears(st, "NADA", 2030), (std::pair<int, int>{2030, 2030}));
  const MonthlySums m = monthlySums(st, "P1", 2024);
  EXPECT_EQ(m.exits[0], N("2.00"));
  EXPECT_EQ(m.exits[2], N("1.00"));
  EXPECT_EQ(m.entries[2], N("5.00"));
  EXPECT_EQ(m.totalEntries, N("5.00"));
  EXPECT_EQ(m.totalExits, N("3.00"));
  ASSERT_TRUE(FILTRMES(st, "P1", 0, 2, 2024));  // the exits of the year
  EXPECT_EQ(SUMENTSAL(st).rows, 2);
  ASSERT_TRUE(FILTRMES(st, "P1", 3, 1, 2024));  // the entries of March
  EXPECT_EQ(SUMENTSAL(st).rows, 1);
  ASSERT_TRUE(FILTRMES(st, "P1", 0, 0, 2023));
  EXPECT_EQ(SUMENTSAL(st).rows, 1);

  ASSERT_TRUE(limitToProduct(k, "P1"));
  const Transaction first = TransactionFields(k).read(k);
  EXPECT_EQ(PONETERCERO(&reg->counterparties(), first), "");  // supplier "00000000" is not registered
  Transaction adjustment = first;
  adjustment.tipo = "IA";
  EXPECT_EQ(PONETERCERO(&reg->counterparties(), adjustment), "Ajuste de Inventario");
  EXPECT_FALSE(REIMPRINV(*s, first));  // nothing for purchases
  EXPECT_FALSE(REIMPRINV(*s, adjustment));
  EXPECT_TRUE(ui.logContains("NO encontrada"));  // "23015" asked of the dispatcher
  EXPECT_EQ(rt.vars().get("MTIPO").text(), "IA");
  const CostDetail d = costDetail(first);
  EXPECT_EQ(d.averageCost, N("10.000000"));
}

}  // namespace
}  // namespace orv::inventory::testing
