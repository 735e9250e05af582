// Every print action of the default library on a small company, headless:
// the pages and texts of the document (read back from the preview's
// drawing calls), and the PDF written beside it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "accounts/logic/account_form.h"
#include "accounts/logic/account_kind.h"
#include "accounts/logic/counterparty_register.h"
#include "reports/logic/default_library.h"
#include "reports/logic/reports_functions.h"
#include "report_books.h"
#include "tables/work_area.h"

namespace orv::reports::testing {
namespace {

using expr::Value;

class Layouts : public ReportsTest {
 protected:
  Layouts() {
    auto installed = installDefaultLibrary(*s);
    EXPECT_TRUE(installed) << installed.status().toString();
    fillCompany();
    rt.vars().set("MPREVW", Value(true));
  }

  // Runs an action; true when CENTROIMPR reported it printed.
  bool print(const char* code) {
    ui.clearLog();
    return CENTROIMPR(*cx, code);
  }

  void expectTexts(const std::vector<std::string>& wanted) {
    const std::string text = previewText();
    if (text.empty()) ADD_FAILURE() << "sin vista previa; mensajes:\n" << log();
    for (const std::string& w : wanted) EXPECT_NE(text.find(w), std::string::npos) << "falta \"" << w << "\" en:\n" << text;
  }
  void expectAbsent(const std::string& unwanted) {
    EXPECT_EQ(previewText().find(unwanted), std::string::npos) << unwanted;
  }
  std::string log() const {
    std::string out;
    for (const auto& l : ui.log()) out += l + "\n";
    return out;
  }
};

TEST_F(Layouts, ClientAndSupplierListsKeepToTheirKind) {
  rt.vars().set("CFUNCION", Value("VENTAS001"));
  ASSERT_TRUE(print("11001")) << log();
  expectTexts({"COMERCIAL LOS ANDES LTDA", "Datos Generales de Clientes", "Página 1", "Código", "Nombre / Razón social",
               "ALMACEN EL SOL", "DISTRIBUIDORA NORTE", "FERRETERIA CENTRAL", "900100200", "Total clientes: 3"});
  expectAbsent("PROVEEDORA ANDINA");

  rt.vars().set("CFUNCION", Value("COMPRAS001"));
  ASSERT_TRUE(print("11001")) << log();
  expectTexts({"Datos Generales de Proveedores", "PROVEEDORA ANDINA", "Total proveedores: 1"});
  expectAbsent("ALMACEN EL SOL");
}

TEST_F(Layouts, BalancesWithTotalsAndTheSupplierSignShownPositive) {
  rt.vars().set("CFUNCION", Value("VENTAS001"));
  ASSERT_TRUE(print("11002")) << log();
  expectTexts({"Saldos de Clientes", "Cuentas por cobrar", "Débitos", "Créditos", "Saldo", "1,500.00", "400.00",
               "1,100.00", "Totales (3 cuentas)", "4,250.00", "2,400.00", "1,850.00"});
  rt.vars().set("CFUNCION", Value("COMPRAS001"));
  ASSERT_TRUE(print("11002")) << log();
  const auto pages = previewPages();
  ASSERT_EQ(pages.size(), 1u);
  expectTexts({"Saldos de Proveedores", "PROVEEDORA ANDINA", "1,200.00"});
  expectAbsent("-1,200.00");
}

TEST_F(Layouts, OpenDocumentsPerCounterparty) {
  rt.vars().set("CFUNCION", Value("VENTAS001"));
  ASSERT_TRUE(print("11003")) << log();
  expectTexts({"Detalle de Saldos por Documento - Clientes", "C001  ALMACEN EL SOL", "FC 00000101", "1,000.00", "600.00",
               "FC 00000102", "500.00", "Saldo de C001", "1,100.00", "FC 00000103", "750.00",
               "Total 3 documentos de 2 clientes", "1,850.00"});
  expectAbsent("FC 00000104");  // paid in full
}

TEST_F(Layouts, AgeingAtTheCutOffDate) {
  rt.vars().set("CFUNCION", Value("VENTAS001"));
  SelectionValues v;
  v.end = D(2024, 4, 15);
  screens->pushSelection(v);
  ASSERT_TRUE(print("11004")) << log();
  expectTexts({"Vencimientos de Cuentas - Clientes", "Fecha de corte: 15-04-2024", "Por vencer", "61 a 90 días",
               "Totales (2 cuentas)", "1,850.00"});
  // C001: 600.00 due 66 days ago, 500.00 due 15 days ago; C003: 750.00 due 30 days ago.
  const auto pages = previewPages();
  ASSERT_FALSE(pages.empty());
  const auto& texts = pages[0];
  auto row = std::find(texts.begin(), texts.end(), "ALMACEN EL SOL");
  ASSERT_NE(row, texts.end());
  EXPECT_EQ(*(row + 1), "500.00");
  EXPECT_EQ(*(row + 2), "600.00");
  EXPECT_EQ(*(row + 3), "1,100.00");
}

TEST_F(Layouts, GeneralStatementOverAPeriod) {
  rt.vars().set("CFUNCION", Value("VENTAS001"));
  SelectionValues v;
  v.start = D(2024, 2, 1);
  v.end = D(2024, 3, 31);
  screens->pushSelection(v);
  ASSERT_TRUE(print("11005")) << log();
  expectTexts({"Estado de Cuenta General - Clientes", "Período del 01-02-2024  al  31-03-2024", "Saldo anterior",
               "Abono factura", "IN 00000005", "Saldo final", "Pago total", "Movimientos de 3 cuentas"});
  const std::string text = previewText();
  // C001 opens with 1,000.00 and ends with 1,100.00; C002 ends at 0.00.
  EXPECT_NE(text.find("Saldo anterior\n1,000.00"), std::string::npos) << text;
  EXPECT_NE(text.find("Saldo final\n1,100.00"), std::string::npos) << text;
}

TEST_F(Layouts, ReceiptVoucherJustPosted) {
  rt.vars().set("CFUNCION", Value("VENTAS001"));
  rt.vars().set("XNUMERO", Value("00000005"));
  rt.vars().set("MCODIGO", Value("C001"));
  ASSERT_TRUE(print("11006")) << log();
  expectTexts({"COMERCIAL LOS ANDES LTDA", "NIT 830123456", "COMPROBANTE DE INGRESO", "No. 00000005", "Recibido de:",
               "ALMACEN EL SOL  (C001)", "900100200", "FC 00000101", "Abono factura", "400.00", "Total",
               "La suma de: CUATROCIENTOS CON 00/100", "Elaboró", "Aprobó"});
  expectAbsent("Venta FC 00000101");
}

TEST_F(Layouts, VoucherOfTheStatementRowAndTheStatement) {
  auto reg = accounts::CounterpartyRegister::open(*s, accounts::clientAccounts());
  ASSERT_TRUE(reg);
  ASSERT_TRUE(reg->search("Código", "C002"));
  reg->loadBuffers();
  auto form = accounts::AccountForm::open(*s, accounts::clientAccounts(), "C002", reg->movements());
  ASSERT_TRUE(form) << form.status().toString();
  tables::WorkArea& movi = reg->movements();
  movi.goTop();
  while (!movi.eof() && movi.get("COMPROBA")->text().rfind("IN", 0) != 0) movi.skip();
  ASSERT_FALSE(movi.eof());
  const std::uint32_t recno = movi.recno();
  ASSERT_TRUE(print("11007")) << log();
  expectTexts({"COMPROBANTE DE INGRESO", "No. 00000006", "DISTRIBUIDORA NORTE  (C002)", "2,000.00",
               "La suma de: DOS MIL CON 00/100"});

  ASSERT_TRUE(print("11008")) << log();
  expectTexts({"Estado de Cuenta - DISTRIBUIDORA NORTE  (C002)", "NIT / CC 800300400", "Fecha Em.", "FC 00000104",
               "Venta FC 00000104", "Pago total", "#Mv: 2   Totales", "2,000.00", "0.00"});
  EXPECT_EQ(movi.recno(), recno);  // the page's row is where it was
}

TEST_F(Layouts, KardexOfTheCardsProduct) {
  rt.vars().set("MNO_PARTE", Value("A100"));
  rt.vars().set("MDESCRIP", Value("TORNILLO 1/4"));
  ASSERT_TRUE(print("23001")) << log();
  expectTexts({"Kardex - A100  TORNILLO 1/4", "Todos los movimientos", "CC 00009001", "Cmp", "FC 00000101", "Vta",
               "15.00", "-40.00", "16.00", "190.00", "#Mv: 3"});
  expectAbsent("IE 00000001");  // another product's movement

  SelectionValues v;
  v.start = D(2024, 1, 8);
  screens->pushSelection(v);
  ASSERT_TRUE(print("23001")) << log();
  expectTexts({"Movimientos desde el 08-01-2024", "Saldo anterior", "#Mv: 2"});
  expectAbsent("CC 00009001");
}

TEST_F(Layouts, InventoryReports) {
  ASSERT_TRUE(print("23002")) << log();
  expectTexts({"Listado de Productos", "A100", "TORNILLO 1/4", "FERRETERIA", "12.50", "12.00", "11.50", "11.00",
               "19.00", "PINTURAS", "Total productos: 2"});
  ASSERT_TRUE(print("23003")) << log();
  expectTexts({"Existencias por Bodega", "Bod1", "Bod0", "10.00", "6.00", "16.00", "5.00", "Totales (2 productos)",
               "21.00"});
  ASSERT_TRUE(print("23004")) << log();
  expectTexts({"Valor del Inventario al Costo Promedio", "11.88", "190.00", "01-02-2024", "13.00", "150.00",
               "Valor total del inventario (2 productos)", "340.00"});
  ASSERT_TRUE(print("23005")) << log();
  expectTexts({"Rentabilidad por Producto", "Todas las ventas", "4.00", "60.00", "40.00", "20.00", "33.33",
               "Totales (1 productos)"});
  expectAbsent("PINTURA BLANCA");
  ASSERT_TRUE(print("23006")) << log();
  expectTexts({"Precios de Compra", "PROVEEDORA ANDINA", "CC 00009001", "10.00", "13.00", "Total compras listadas: 2"});
}

TEST_F(Layouts, AdditionalReportFromTheRegister) {
  ui.clearLog();
  ASSERT_TRUE(rt.call("EMIINFAD", {}).logical()) << log();
  expectTexts({"Lista de Precios por Línea", "Línea 001  FERRETERIA", "TORNILLO 1/4", "Línea 002  PINTURAS",
               "PINTURA BLANCA"});
}

// Headless, the preview is also written as a PDF: the same pages.
TEST_F(Layouts, ThePdfHasThePagesOfThePreview) {
  rt.vars().set("CFUNCION", Value("VENTAS001"));
  ASSERT_TRUE(print("11002")) << log();
  ASSERT_FALSE(screens->pdfFiles().empty());
  const std::filesystem::path pdf = screens->pdfFiles().back();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(pdfPageCount(pdf), static_cast<int>(previewPages().size()));
}

// The complete example of docs/printing.md runs as written.
TEST_F(Layouts, TheDocumentedExampleRuns) {
  std::ifstream in(std::string(ORV_SOURCE_DIR) + "/docs/printing.md");
  std::ostringstream all;
  all << in.rdbuf();
  const std::string doc = all.str();
  const std::size_t start = doc.find("* LINEAPRO.RPO");
  ASSERT_NE(start, std::string::npos);
  const std::size_t end = doc.find("```", start);
  writeScript("LINEAPRO.RPO", doc.substr(start, end - start));
  ui.clearLog();
  ASSERT_TRUE(rt.evaluate("EJECUTAR('lineapro.rpo')").logical()) << log();
  expectTexts({"Productos de la línea 001", "Precios de la lista A", "Descripción", "TORNILLO 1/4", "12.50",
               "Total productos: 1", "Página 1"});
  expectAbsent("PINTURA BLANCA");
}

}  // namespace
}  // namespace orv::reports::testing
