// Una factura de compra a crédito de dos líneas con descuentos en cascada,
// registrada sin pantalla con las rutinas de la factura de compras:
//   orvanex --run docs/scripts/factura-compra.prg CARPETA
//
// La empresa, el proveedor y dos productos.
CEMPRESA := CREAEMPRESA("SUMINISTROS DEL LLANO SAS", "900444555-1", "ANA GOMEZ", "CALLE 40 # 30-12", "608 6671234", "", "VILLAVICENCIO", "compras@llano.example")
CALIPROV := GETNEWALIAS("Prov")
ABRIR(CALIPROV, ORVCLNT, "S", ORVCLNTX)
CALIACPA := GETNEWALIAS("AcPa")
ABRIR(CALIACPA, ORVACPAG, "S", ORVACPX1)
DBSELECTAREA(CALIPROV)
_ME := ""
INIC_VAR()
MDPTO := "PROV"
MCODIGO := "PRV001"
MEMPRESA := "ACEROS DEL NORTE"
MNIT := "800333444-5"
MCIUDAD := "BOGOTA"
MDIAS := 45
GRABACLI("N", CALIPROV, CALIACPA)
DBCLOSEALL()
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
DBCLOSEALL()
//
// La factura, como la llena la pantalla "Registro de Compras": INICICMP
// abre la factura (tablas y archivo de líneas de la terminal); el número es
// el del proveedor; BUSCACLAVE toma del proveedor su nombre, días y
// vencimiento; DESCUENTOC calcula el descuento neto de los tres en cascada;
// PRODUCTOC toma del producto su descripción, IVA, unidad y el último costo
// de compra; GRABAITEM graba la línea. GRABACMP registra la factura
// completa: cabecera, movimientos de inventario, existencias y costo
// promedio, precios del proveedor, cuenta por pagar y saldo.
INICICMP()
MNUMERO := "A-4512"
MEMISION := CTOD("10-02-2025")
MCODIGO := "PRV001"
BUSCACLAVE()
MDESC1 := 10
MDESC2 := 5
"Descuento neto %: " + LTRIM(STR(DESCUENTOC(), 8, 3))
MOBSERVAC := "Pedido de reposición 22"
MNO_PARTE := "TOR-10"
PRODUCTOC()
MCANTIDAD := 500
MPRECI_UNI := 650
GRABAITEM()
MNO_PARTE := "PEG-01"
PRODUCTOC()
MCANTIDAD := 12
MPRECI_UNI := 11200
MBOD := "2"
GRABAITEM()
"Total de la factura: " + LTRIM(STR(NSUMFAC, 14, 2))
"Factura de compra " + IIF(GRABACMP(), ALLTRIM(MNUMERO) + " registrada", "no registrada")
