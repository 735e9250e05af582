// Una entrada de inventario en la bodega 1 y una transferencia de parte de
// ella a la bodega 3, registradas sin pantalla con las rutinas de los
// documentos de inventario:
//   orvanex --run docs/scripts/transferencia-inventario.prg CARPETA
//
// La empresa y un producto.
CEMPRESA := CREAEMPRESA("SUMINISTROS DEL LLANO SAS", "900444555-1", "ANA GOMEZ", "CALLE 40 # 30-12", "608 6671234", "", "VILLAVICENCIO", "bodega@llano.example")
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
DBCLOSEALL()
//
// La entrada, como la llena la pantalla "Entrada de Inventario": el número
// lo da el consecutivo "IE" al registrar; el origen es la empresa misma.
INIOTRINV("ENTRA")
MEMISION := CTOD("03-03-2025")
MCODIGO := "00000000"
TERCEROI()
MOBSERVAC := "Inventario inicial"
MNO_PARTE := "TOR-10"
PRODUCTOI()
MBOD := "1"
MCANTIDAD := 1000
MPRECI_UNI := 640
GRABITEMINV()
"Entrada " + IIF(GRABAOTRINV(), ALLTRIM(MNUMERO) + " registrada", "no registrada")
//
// La transferencia, como la llena la pantalla "Transferencia de
// Inventario": las bodegas de origen y destino, y las líneas al costo
// promedio que propone PRODUCTOI. GRABAOTRI4 registra la salida "TS" de la
// bodega 1 y la entrada "TE" en la bodega 3 con el número del consecutivo
// "IT" y el mismo costo.
INIOTRINV4()
MEMISION := CTOD("05-03-2025")
MBODSAL := "1"
MBODENT := "3"
BODEGASI()
MOBSERVAC := "Surtido del almacén del centro"
MNO_PARTE := "TOR-10"
PRODUCTOI()
MCANTIDAD := 250
GRABITEMI4()
"Transferencia " + IIF(GRABAOTRI4(), ALLTRIM(MNUMERO) + " registrada", "no registrada")
