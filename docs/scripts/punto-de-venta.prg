// Una venta de mostrador registrada sin pantalla con las rutinas del punto
// de venta: dos productos (uno leído por su código de barras), pagados con
// tarjeta y en efectivo con cambio, y el recibo en la impresora POS:
//   orvanex --run docs/scripts/punto-de-venta.prg CARPETA
//
// La empresa, como en empresa-clientes-recibo.prg.
CEMPRESA := CREAEMPRESA("MISCELANEA LA ESQUINA", "900777888-2", "LUCIA PARRA", "CARRERA 7 # 12-40", "601 3217654", "", "TUNJA", "caja@esquina.example")
//
// El cajero es una ficha del registro de clientes y proveedores con
// departamento "CAJA": GRABAVEND la agrega con todos sus campos de una vez
// (el código no puede repetir el de otro cajero). Los emisores de pago
// (bancos "BC" y tarjetas "TC") sirven a todas las empresas de la instalación.
MCODIGO := "CAJ01"
MEMPRESA := "ANDREA CAJERA"
MNIT := "40111222"
MDIRECCION := ""
MTELEFONOS := ""
MCIUDAD := "TUNJA"
MTEXTO := "Turno de la mañana"
GRABAVEND("N")
MEMISOR := "TARJETA CREDITO UNO"
GRABAEMISPG("N", 2)
//
// Dos productos con sus precios de lista con IVA incluido (LPOSPRCIVA).
CALIINV := GETNEWALIAS("Prod")
ABRIR(CALIINV, ORVPROD, "S", ORVPRODX)
CALIACIN := GETNEWALIAS("AcIn")
ABRIR(CALIACIN, ORVACINV, "S", ORVACIX1)
DBSELECTAREA(CALIINV)
_ME := ""
INIC_VAR()
MNO_PARTE := "CUA-100"
MDESCRIP := "CUADERNO 100 HOJAS"
MBARRAS := "7702001000100"
MUNIDAD := "UND"
MCIVA := "A"
MIVA := 19
MPRECIO_A := 5950
GRABAPROD("N", CALIINV, CALIACIN)
INIC_VAR()
MNO_PARTE := "LAP-HB"
MDESCRIP := "LAPIZ NEGRO HB"
MUNIDAD := "UND"
MCIVA := "B"
MIVA := 5
MPRECIO_A := 1050
GRABAPROD("N", CALIINV, CALIACIN)
DBCLOSEAREA()
DBSELECTAREA(CALIACIN)
DBCLOSEAREA()
//
// La configuración del punto de venta de esta terminal: precios con IVA,
// lista "A", bodega "1", y la impresora POS; aquí un archivo de la
// instalación, que recibe los bytes tal como los recibiría la impresora.
LPOSPRCIVA := .T.
LPOSPRECI := "A"
LPOSBOD := "1"
LPOSUSAIMP := .T.
LPOSIMPRS := "archivo:recibos-pos.txt"
//
// La venta, como la lleva la pantalla "Factura de Venta POS": INICIVTAPOS
// abre el mostrador con el número que propone el consecutivo "FP";
// CAJEROPOS toma el cajero; PRODUCTOPOS busca el producto por su código o
// su código de barras y toma el precio de la lista; GRABAITEMPOS graba la
// línea (con el precio neto de IVA).
INICIVTAPOS()
MEMISION := CTOD("05-03-2025")
MCODIGO := "CAJ01"
CAJEROPOS()
MNO_PARTE := "7702001000100"
PRODUCTOPOS()
MCANTIDAD := 3
GRABAITEMPOS()
MNO_PARTE := "LAP-HB"
PRODUCTOPOS()
MCANTIDAD := 2
GRABAITEMPOS()
"Total de la venta: " + LTRIM(STR(NSUMFAC, 14, 2))
//
// Los pagos: 10.000 con tarjeta (su emisor y número) y 15.000 en efectivo;
// el cambio sale del efectivo. FINVTAPOS(1) registra e imprime: número
// "FP", cabecera, movimientos de inventario, existencias y filas de pago,
// todo en una sola contabilización, y el recibo sólo después.
ACTBUFFFRPG("TC", "TARJETA CREDITO UNO", "4111", 10000)
ACTBUFFFRPG("EF", "", "", 15000)
APAGOS := PAGOSPOS()
"Pagado: " + LTRIM(STR(APAGOS[1], 14, 2)) + "  Cambio: " + LTRIM(STR(APAGOS[3], 14, 2))
FINVTAPOS(1)
"Venta " + XNUMERO + " registrada"
