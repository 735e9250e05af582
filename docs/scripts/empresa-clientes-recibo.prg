// Libros de ejemplo: una empresa nueva, dos clientes y un recibo de caja.
//   orvanex --run docs/scripts/empresa-clientes-recibo.prg CARPETA
// CARPETA es la instalación (se crea y se prepara si falta).
//
// La empresa, como la crea el formulario "Iniciar Empresa": carpeta,
// tablas e índices, consecutivos y plan del cuadro de resultados, y su
// fila en el registro de empresas. Queda seleccionada.
CEMPRESA := CREAEMPRESA("COMERCIAL ANDINA LTDA", "900123456-7", "MARTA ROJAS", "CALLE 10 # 20-30", "601 2345678", "", "BOGOTA", "ventas@andina.example")
"Empresa creada en la carpeta " + CEMPRESA
//
// Los clientes, como los graba la ficha de la pantalla de clientes: los
// campos en las variables "M" + campo y GRABACLI, que agrega la ficha y
// su fila de saldos en una sola contabilización.
CALICLIE := GETNEWALIAS("Clie")
ABRIR(CALICLIE, ORVCLNT, "S", ORVCLNTX)
CALIACUM := GETNEWALIAS("AcCo")
ABRIR(CALIACUM, ORVACCOB, "S", ORVACCX1)
DBSELECTAREA(CALICLIE)
_ME := ""
INIC_VAR()
MDPTO := "CLIE"
MCODIGO := "00000001"
MEMPRESA := "FERRETERIA EL TORNILLO"
MNIT := "800111222-3"
MDIRECCION := "CARRERA 45 # 12-08"
MCIUDAD := "MEDELLIN"
MDIAS := 30
MPRECIO := "A"
GRABACLI("N", CALICLIE, CALIACUM)
INIC_VAR()
MDPTO := "CLIE"
MCODIGO := "00000002"
MEMPRESA := "PAPELERIA LA ESQUINA"
MNIT := "79555444"
MCIUDAD := "BOGOTA"
MPRECIO := "B"
GRABACLI("N", CALICLIE, CALIACUM)
DBCLOSEAREA()
DBSELECTAREA(CALIACUM)
DBCLOSEAREA()
//
// Una factura a crédito del primer cliente, registrada en su cuenta como
// movimiento adicional, y el recibo de caja que la abona: su número sale
// del consecutivo "CI".
GRABAOTRMOVS("CLIE", "00000001", 3, "00000101", "00000101", "02-01-2025", "01-02-2025", "Factura 101", 1500000)
CRECIBO := ACTFILECLI("CLIE", "00000001", {{"FC 00000101", 600000}}, "Abono a la factura 101", CTOD("15-01-2025"))
"Recibo de caja " + CRECIBO
