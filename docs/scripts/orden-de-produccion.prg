// Orden de producción: una mesa hecha de sus componentes.
//   orvanex --run docs/scripts/orden-de-produccion.prg CARPETA
//
// La empresa, como en empresa-clientes-recibo.prg.
CEMPRESA := CREAEMPRESA("CARPINTERIA EL ROBLE SAS", "900222333-4", "LUIS GOMEZ", "CALLE 5 # 8-20", "604 4445566", "", "MEDELLIN", "taller@roble.example")
//
// Los productos, como los graba la ficha: los campos en las variables
// "M" + campo y GRABAPROD, que agrega la ficha y su fila de existencias.
// La mesa lleva la marca de producto compuesto (MCOMPUESTO "S").
CALIINV := GETNEWALIAS("Prod")
ABRIR(CALIINV, ORVPROD, "S", ORVPRODX)
CALIACIN := GETNEWALIAS("AcIn")
ABRIR(CALIACIN, ORVACINV, "S", ORVACIX1)
DBSELECTAREA(CALIINV)
_ME := ""
INIC_VAR()
MNO_PARTE := "TAB-120"
MDESCRIP := "TABLERO DE ROBLE 120 X 60"
MUNIDAD := "UNIDAD"
MCOMPUESTO := "N"
GRABAPROD("N")
INIC_VAR()
MNO_PARTE := "PAT-70"
MDESCRIP := "PATA TORNEADA 70 CM"
MUNIDAD := "UNIDAD"
MCOMPUESTO := "N"
GRABAPROD("N")
INIC_VAR()
MNO_PARTE := "BARNIZ"
MDESCRIP := "BARNIZ MATE"
MUNIDAD := "GALON"
MCOMPUESTO := "N"
GRABAPROD("N")
INIC_VAR()
MNO_PARTE := "MESA-120"
MDESCRIP := "MESA DE COMEDOR 120 X 60"
MUNIDAD := "UNIDAD"
MCOMPUESTO := "S"
GRABAPROD("N")
DBCLOSEAREA()
DBSELECTAREA(CALIACIN)
DBCLOSEAREA()
//
// Sus componentes: un tablero, cuatro patas y un cuarto de galón de barniz
// por mesa (la lista que edita "Co&mponentes" en la ficha).
"Componentes: " + IIF(GRABACOMP("MESA-120", {{"TAB-120", 1}, {"PAT-70", 4}, {"BARNIZ", 0.25}}), "si", "no")
//
// Existencias iniciales de los componentes en la bodega 1: movimientos de
// entrada ("IE") de la carga inicial, y el recálculo de existencias
// (RECALEXIST), que arma las existencias y el costo promedio desde ellos.
CALITRIN := GETNEWALIAS("TrIn")
ABRIR(CALITRIN, ORVTRINV, "S", ORVTRINX)
AENTRADAS := {{"TAB-120", "TABLERO DE ROBLE 120 X 60", 10, 1800000}, {"PAT-70", "PATA TORNEADA 70 CM", 30, 720000}, {"BARNIZ", "BARNIZ MATE", 2, 160000}}
AEVAL(AENTRADAS, {|A| DBAPPEND(), PROV_CLI := "00000000", NO_PARTE := A[1], DESCRIP := A[2], TIPO := "IE", NUMERO := "00000001", FEC_TRA := CTOD("02-01-2025"), CANTIDAD := A[3], COSTO_TOT := A[4], BOD := "1", FEC_SYS := "20250102", HOR_SYS := "08:00:00", OBSERVAC := "Carga inicial"})
DBCOMMIT()
DBCLOSEAREA()
"Existencias recalculadas: " + IIF(RECALEXIST(), "si", "no")
//
// Cuántas mesas alcanzan: el guion KB2PRODU de la biblioteca divide la
// existencia de cada componente en la bodega 1 entre lo que lleva una mesa
// y se queda con la menor: 7.50, por las patas (30 / 4).
"Límite de producción: " + STR(LIMITEOP("MESA-120", "1"), 6, 2)
//
// La orden: cinco mesas con los componentes de la bodega 1, a la bodega 2.
// El guion KB0PRODU prepara las salidas de los componentes al costo
// promedio y la entrada de las mesas a la suma de esos costos; el programa
// las revisa y registra todo de una vez con el número del consecutivo "OP":
// 5 tableros (900,000.00), 20 patas (480,000.00) y 1.25 galones de barniz
// (100,000.00) salen; 5 mesas a 1,480,000.00 entran. Una orden que excede
// el límite, o cuyo guion falla, no registra nada ni gasta el número.
CORDEN := GRABAOP("MESA-120", 5, "1", "2", CTOD("15-01-2025"))
"Orden de producción " + CORDEN
//
// La orden impresa es el guion KBLLAMPR: con --pdf CARPETA_PDF queda en PDF.
_NUM := CORDEN
MPREVW := .T.
"Orden impresa: " + IIF(EJECUTAR("kbllampr"), "si", "no")
