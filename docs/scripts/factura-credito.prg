// Una factura de venta a crédito de dos líneas, registrada sin pantalla con
// las rutinas de la factura de ventas:
//   orvanex --run docs/scripts/factura-credito.prg CARPETA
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
// La factura, como la llena la pantalla "Factura de Venta": INICIVTA abre
// la factura (tablas y archivo de líneas de la terminal) con el número que
// propone el consecutivo "FV"; CLIENTEV toma del cliente su nombre, días,
// lista de precios y vencimiento; PRODUCTOV toma del producto su
// descripción, IVA, unidad y el precio de la lista del cliente; GRABAITEMV
// graba la línea. GRABAVTA registra la factura completa: número, cabecera,
// movimientos de inventario, existencias, cuenta por cobrar y saldo.
INICIVTA()
MEMISION := CTOD("03-02-2025")
MCODIGO := "CLI001"
CLIENTEV()
MDSCTO := 5
MOBSERVAC := "Pedido 118"
MNO_PARTE := "TOR-10"
PRODUCTOV()
MCANTIDAD := 100
GRABAITEMV()
MNO_PARTE := "PEG-01"
PRODUCTOV()
MCANTIDAD := 2
MDSCTITEM := 10
GRABAITEMV()
"Total de la factura: " + LTRIM(STR(NSUMFAC, 14, 2))
"Factura " + IIF(GRABAVTA(), MNUMERO + " registrada", "no registrada")
