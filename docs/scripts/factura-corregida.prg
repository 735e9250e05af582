// Una factura de venta a crédito registrada y luego corregida sin pantalla:
// la corrección es un solo registro que retira la factura anterior (sus
// movimientos de inventario con su efecto en las existencias, su cuenta por
// cobrar con su efecto en el saldo del cliente) y registra la corregida con
// el mismo número. Después, el libro de IVA en ventas del mes.
//   orvanex --run docs/scripts/factura-corregida.prg CARPETA
//
// La empresa y el cliente, como en empresa-clientes-recibo.prg.
CEMPRESA := CREAEMPRESA("SUMINISTROS DEL LLANO SAS", "900444555-1", "ANA GOMEZ", "CALLE 40 # 30-12", "608 6671234", "", "VILLAVICENCIO", "ventas@llano.example")
CALICLIE := GETNEWALIAS("Clie")
ABRIR(CALICLIE, ORVCLNT, "S", ORVCLNTX)
CALIACUM := GETNEWALIAS("AcCo")
ABRIR(CALIACUM, ORVACCOB, "S", ORVACCX1)
DBSELECTAREA(CALICLIE)
_ME := ""
INIC_VAR()
MDPTO := "CLIE"
MCODIGO := "CLI001"
MEMPRESA := "FERRETERIA EL TORNILLO"
MNIT := "800111222-3"
MCIUDAD := "VILLAVICENCIO"
MDIAS := 30
MPRECIO := "A"
GRABACLI("N", CALICLIE, CALIACUM)
DBCLOSEAREA()
DBSELECTAREA(CALIACUM)
DBCLOSEAREA()
//
// Dos productos, como los graba la ficha de producto: los campos en las
// variables "M" + campo y GRABAPROD, que agrega la ficha y su fila de
// existencias. Aún sin existencias: la venta deja el saldo en negativo y
// su costo en 0 hasta que entren las compras.
CALIINV := GETNEWALIAS("Prod")
ABRIR(CALIINV, ORVPROD, "S", ORVPRODX)
CALIACIN := GETNEWALIAS("AcIn")
ABRIR(CALIACIN, ORVACINV, "S", ORVACIX1)
DBSELECTAREA(CALIINV)
_ME := ""
INIC_VAR()
MNO_PARTE := "TOR-10"
MDESCRIP := "TORNILLO 1/4 X 2"
MUNIDAD := "UND"
MCIVA := "A"
MIVA := 19
MPRECIO_A := 1200
GRABAPROD("N", CALIINV, CALIACIN)
INIC_VAR()
MNO_PARTE := "PEG-01"
MDESCRIP := "PEGANTE PARA MADERA 1 GALON"
MUNIDAD := "GALON"
MCIVA := "B"
MIVA := 5
MPRECIO_A := 18500
GRABAPROD("N", CALIINV, CALIACIN)
DBCLOSEAREA()
DBSELECTAREA(CALIACIN)
DBCLOSEAREA()
//
// La factura original: 100 tornillos y 2 galones de pegante.
INICIVTA()
MEMISION := CTOD("03-02-2025")
MCODIGO := "CLI001"
CLIENTEV()
MNO_PARTE := "TOR-10"
PRODUCTOV()
MCANTIDAD := 100
GRABAITEMV()
MNO_PARTE := "PEG-01"
PRODUCTOV()
MCANTIDAD := 2
GRABAITEMV()
"Factura " + IIF(GRABAVTA(), MNUMERO + " registrada por " + LTRIM(STR(NSUMFAC, 14, 2)), "no registrada")
CNUMFAC := MNUMERO
//
// La corrección: ABREVTAMOD carga la factura registrada (sus líneas en el
// archivo de líneas de la terminal, sus valores en las variables de la
// factura de venta); las rutinas de la factura cambian sus líneas: la
// primera pasa a 80 unidades y se agrega un descuento del 5 %; GRABAVTAMOD
// registra la corrección.
IIF(ABREVTAMOD(CNUMFAC), "Factura " + CNUMFAC + " cargada para corregir", "Factura no encontrada")
DBSELECTAREA("Buffer")
DBGOTOP()
MODIFITEMV()
MCANTIDAD := 80
GRABAITEMV(.T.)
MDSCTO := 5
ACTUABUFFV()
"Factura " + CNUMFAC + IIF(GRABAVTAMOD(), " corregida", " sin corregir")
//
// Los totales de las facturas de crédito de febrero y el libro de IVA en
// ventas del mes a PDF (con --pdf CARPETA).
CELSCOPE := "1"
DFECINI := CTOD("01-02-2025")
DFECFIN := CTOD("28-02-2025")
"Facturas a crédito de febrero: " + LTRIM(STR(SUMDATFACS("CLIE"))) + " por " + LTRIM(STR(NTOTFACS, 14, 2))
AVARIMPPYG := {1, 1, 1, CTOD("01-02-2025"), CTOD("28-02-2025"), "", "", "", "", .F.}
ALIBRO := LIBROIVA("VTS")
"IVA en ventas de febrero: base " + LTRIM(STR(ALIBRO[6][2], 14, 2)) + ", IVA " + LTRIM(STR(ALIBRO[6][3], 14, 2))
