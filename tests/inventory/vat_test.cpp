// The VAT rates: the class rule, OrvIVA.mem (replacing values, never adding
// them; a save that cannot finish keeps the old file; a file that cannot be
// read is told and the rates in effect stay), and ACTUAIVAS.
#include <fstream>

#include "inventory/logic/inventory_tables.h"
#include "inventory/logic/vat_rates.h"
#include "inventory_fixture.h"
#include "numbering/logic/mem_file.h"
#include "tables/work_area.h"

namespace orv::inventory::testing {
namespace {

class VatTest : public InventoryTest {
 protected:
  std::filesystem::path vatFile() const { return companyDir() / kVatFileName; }
  void setAll(const char* a, const char* b, const char* c, const char* d) {
    setRates(rt, {N(a), N(b), N(c), N(d)});
  }
  expr::Number ivaOf(const std::string& code) {
    OpenedTable t(*s, "ORVPROD", "ORVPRODX", "Prod", true);
    t.setOrder("Codigo");
    auto hit = t.area().seek(expr::Value(productKey(code)));
    if (!hit || !*hit) return N("-1");
    return t.area().get("IVA")->number();
  }
  std::string fileText() {
    std::ifstream in(vatFile());
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(VatTest, RateOfClass) {
  setAll("19.00", "5.00", "0.50", "12.25");
  const struct {
    const char* cls;
    const char* rate;
  } cases[] = {{"A", "19.00"}, {"B", "5.00"}, {"C", "0.50"}, {"D", "12.25"}, {"b", "5.00"},
               {" D ", "12.25"}, {"", "0.00"}, {" ", "0.00"}, {"E", "0.00"}, {"AB", "0.00"}};
  for (const auto& c : cases) EXPECT_EQ(rateOfClass(rt, c.cls), N(c.rate)) << "clase '" << c.cls << "'";
  rt.vars().release("IVA_C");
  EXPECT_EQ(rateOfClass(rt, "C"), N("0"));
}

TEST_F(VatTest, SaveAndLoadReplaceTheFourValues) {
  setAll("19.00", "5.00", "0.00", "8.00");
  ASSERT_TRUE(saveVatRates(*s));
  auto values = numbering::readMemFile(vatFile());
  ASSERT_TRUE(values);
  EXPECT_EQ(values->size(), 4u);
  setAll("1.00", "1.00", "1.00", "1.00");
  ASSERT_TRUE(loadVatRates(*s));
  EXPECT_EQ(currentRates(rt)[0], N("19.00"));  // replaced, not 20.00
  EXPECT_EQ(currentRates(rt)[3], N("8.00"));
  // Other values in the file do not become named values; a missing one keeps its rate.
  ASSERT_TRUE(numbering::writeMemFile(vatFile(), {{"IVA_B", expr::Value(N("16.00"))},
                                                  {"G_CAMINO", expr::Value("OTRA\\")}}));
  ASSERT_TRUE(loadVatRates(*s));
  EXPECT_EQ(currentRates(rt)[1], N("16.00"));
  EXPECT_EQ(currentRates(rt)[0], N("19.00"));
  EXPECT_EQ(rt.vars().get("G_CAMINO").text(), "EMP00001\\");
}

TEST_F(VatTest, InterruptedSaveKeepsTheOldFile) {
  setAll("19.00", "5.00", "0.00", "0.00");
  ASSERT_TRUE(saveVatRates(*s));
  const std::string before = fileText();
  std::filesystem::create_directory(vatFile().string() + ".tmp");  // the temporary file cannot be written
  EXPECT_FALSE(acceptVatTable(*s, {N("21.00"), N("10.00"), N("0"), N("0")}, false));
  EXPECT_TRUE(ui.logContains("No se pudo grabar la tabla de IVAs"));
  EXPECT_EQ(fileText(), before);
}

TEST_F(VatTest, UnreadableFileIsToldAndRatesStay) {
  setAll("19.00", "5.00", "0.00", "0.00");
  { std::ofstream(vatFile()) << "basura\n"; }
  const VatRates shown = prepareVatTable(*s);
  EXPECT_TRUE(ui.logContains("No se pudo leer la tabla de IVAs"));
  EXPECT_EQ(shown[0], N("19.00"));
  // Without a file the table starts at four zeros.
  std::filesystem::remove(vatFile());
  EXPECT_EQ(prepareVatTable(*s)[0], N("0.00"));
}

TEST_F(VatTest, UpdateChangesEveryProductAndNoUpdateNone) {
  addProduct("PA", "UNO", "", "A");
  addProduct("PB", "DOS", "", "B");
  addProduct("PX", "TRES", "", "E");
  ASSERT_TRUE(acceptVatTable(*s, {N("19.00"), N("5.00"), N("0"), N("0")}, false));
  EXPECT_EQ(ivaOf("PB"), N("0.00"));  // "No actualizar": products keep their rates
  EXPECT_EQ(currentRates(rt)[1], N("5.00"));
  ASSERT_TRUE(acceptVatTable(*s, {N("19.00"), N("5.00"), N("0"), N("0")}, true));
  EXPECT_EQ(ivaOf("PA"), N("19.00"));
  EXPECT_EQ(ivaOf("PB"), N("5.00"));
  EXPECT_EQ(ivaOf("PX"), N("0.00"));
  const VatUpdate again = updateProductRates(*s);
  ASSERT_TRUE(again.status);
  EXPECT_EQ(again.products, 3);
  EXPECT_EQ(again.changed, 0);
}

}  // namespace
}  // namespace orv::inventory::testing
