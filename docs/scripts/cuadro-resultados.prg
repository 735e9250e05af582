// Cuadro de resultados y flujo de caja: los cobros y pagos de un año y los
// conceptos propios (sueldos, arriendo), la regeneración del año, el
// estado anual con el resultado de cada mes, y el estado anual impreso con
// su gráfico (acción 21002).
//   orvanex --run docs/scripts/cuadro-resultados.prg CARPETA --pdf CARPETA_PDF
// deja el estado de resultados y el flujo de caja del año en dos archivos
// PDF de CARPETA_PDF (sin --pdf, la vista previa no sale del programa).
//
// La empresa, un cliente y un proveedor.
CEMPRESA := CREAEMPRESA("FERRETERIA EL CANDADO SAS", "900112233-4", "ANA GOMEZ", "CALLE 10 # 4-21", "604 4441234", "", "MEDELLIN", "contabilidad@candado.example")
CALICLIE := GETNEWALIAS("Clie")
ABRIR(CALICLIE, ORVCLNT, "S", ORVCLNTX)
CALIACCO := GETNEWALIAS("AcCo")
ABRIR(CALIACCO, ORVACCOB, "S", ORVACCX1)
CALIACPA := GETNEWALIAS("AcPa")
ABRIR(CALIACPA, ORVACPAG, "S", ORVACPX1)
DBSELECTAREA(CALICLIE)
_ME := ""
INIC_VAR()
MDPTO := "CLIE"
MCODIGO := "CLI001"
MEMPRESA := "CONSTRUCTORA LA LOMA"
MDIAS := 30
MPRECIO := "A"
GRABACLI("N", CALICLIE, CALIACCO)
INIC_VAR()
MDPTO := "PROV"
MCODIGO := "PRV001"
MEMPRESA := "ACEROS DEL NORTE"
MDIAS := 30
GRABACLI("N", CALICLIE, CALIACPA)
DBCLOSEALL()
//
// Enero: una factura a crédito al cliente y una compra a crédito al proveedor.
GRABAOTRMOVS("CLIE", "CLI001", 3, "00000001", "00000001", "10-01-2024", "09-02-2024", "Factura 1", 11600)
GRABAOTRMOVS("PROV", "PRV001", 3, "A-100", "A-100", "15-01-2024", "14-02-2024", "Compra A-100", 5800)
// Febrero: el cliente paga (COBROS de febrero) y se paga al proveedor (PAGOS de febrero).
"Recibo: " + ACTFILECLI("CLIE", "CLI001", {{"FC 00000001", 11600}}, "Pago factura 1", CTOD("05-02-2024"))
"Comprobante de egreso: " + ACTFILECLI("PROV", "PRV001", {{"CC A-100", 5800}}, "Pago compra A-100", CTOD("20-02-2024"))
//
// Los conceptos propios: sueldos de 2,500.00 y arriendo de 1,200.00 cada mes,
// en el estado de resultados y en el flujo de caja; un aporte de socios en marzo.
AMESES := {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
X := AEVAL(AMESES, {|M| GRABAMESPG("SUELDOS Y SALARIOS", M, "PG", 2500), GRABAMESPG("SUELDOS Y SALARIOS", M, "FC", 2500)})
X := AEVAL(AMESES, {|M| GRABAMESPG("ARRENDAMIENTOS", M, "PG", 1200), GRABAMESPG("ARRENDAMIENTOS", M, "FC", 1200)})
GRABAMESPG("APORTES DE SOCIOS", 3, "FC", 20000)
//
// El año 2024 regenerado desde las transacciones, y el estado anual.
"Año regenerado: " + IIF(GENBASEPYG(2024), "2024", "no")
AFLUJO := LINEASPYG(2)
ASALDO := AFLUJO[LEN(AFLUJO)]
"Saldo de caja de febrero: " + LTRIM(TRANSFORM(ASALDO[5], "999,999,999.99"))
"Saldo de caja del año: " + LTRIM(TRANSFORM(ASALDO[16], "999,999,999.99"))
APYG := LINEASPYG(1)
"Resultado del año: " + LTRIM(TRANSFORM(APYG[LEN(APYG)][16], "999,999,999.99"))
// Los mismos datos en miles, como los leen los informes.
CALIBALAN := GETNEWALIAS("Blnc")
ABRIR(CALIBALAN, ORVBALAN, "S", ORVBLNCX)
ACRP := SUMMESESPF("CRP", "FC")
"Filas del informe en miles: " + LTRIM(STR(LEN(ACRP)))
DBCLOSEALL()
//
// El estado anual impreso, como lo pide el diálogo del cuadro anual:
// {estado 1 PyG / 2 Flujo de Caja, destino 1 pantalla / 2 impresora, copias, cancelado}.
AVARIMPPYG := {1, 1, 1, .F.}
"Estado de resultados impreso: " + IIF(CENTROIMPR("21002"), "sí", "no")
AVARIMPPYG := {2, 1, 1, .F.}
"Flujo de caja impreso: " + IIF(CENTROIMPR("21002"), "sí", "no")
