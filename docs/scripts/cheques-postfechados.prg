// Cheques postfechados: una factura a crédito convertida en una serie de
// tres cheques mensuales, y el depósito del primero.
//   orvanex --run docs/scripts/cheques-postfechados.prg CARPETA
//
// La empresa y el cliente, como en empresa-clientes-recibo.prg.
CEMPRESA := CREAEMPRESA("DISTRIBUIDORA DEL VALLE SAS", "900765432-1", "JUAN PEREZ", "AVENIDA 6 # 15-40", "602 5551234", "", "CALI", "cartera@valle.example")
CALICLIE := GETNEWALIAS("Clie")
ABRIR(CALICLIE, ORVCLNT, "S", ORVCLNTX)
CALIACUM := GETNEWALIAS("AcCo")
ABRIR(CALIACUM, ORVACCOB, "S", ORVACCX1)
DBSELECTAREA(CALICLIE)
_ME := ""
INIC_VAR()
MDPTO := "CLIE"
MCODIGO := "CLI001"
MEMPRESA := "ALMACEN LA ESTRELLA"
MNIT := "890333444-5"
MCIUDAD := "PALMIRA"
MDIAS := 30
MPRECIO := "A"
GRABACLI("N", CALICLIE, CALIACUM)
DBCLOSEAREA()
DBSELECTAREA(CALIACUM)
DBCLOSEAREA()
//
// La factura a crédito, registrada en la cuenta del cliente.
GRABAOTRMOVS("CLIE", "CLI001", 3, "00000001", "00000001", "10-01-2024", "10-02-2024", "Factura 1", 900)
//
// La serie: 900.00 en tres cheques mensuales desde el 31-01-2024 (vencen
// 31-01, 29-02 y 31-03), con los números que trae el cliente.
ASERIE := GENERASERIE(900, 3, "BANCO UNO", CTOD("31-01-2024"), 1, 0, "FC00000001", "CLI001")
ASERIE[1][2] := "00000701"
ASERIE[2][2] := "00000702"
ASERIE[3][2] := "00000703"
"Serie registrada: " + IIF(GRABACHEQ("RECI", CTOD("31-01-2024"), "Ch. Postfechado - Aplica a FC00000001", "FC00000001", 900, ASERIE, "CLI001"), "si", "no")
//
// El depósito del primer cheque.
ASEL := {{ASERIE[1][2], ASERIE[1][3], ASERIE[1][5], "CLI001"}}
"Cheques depositados: " + STR(GENERADEP(CTOD("29-02-2024"), "RECI", ASEL), 3)
