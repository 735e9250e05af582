#include "datastore/logic/template_rows.h"

#include <cctype>

namespace orv::datastore {

namespace {

TemplateRow sequence(const char* code, const char* description, const char* first) {
  return {{"DESCRIP", description}, {"NUM_INI", first}, {"NUM_FIN", "99999999"}, {"MODIF", "S"},
          {"T_DOCUM", code}};
}

TemplateRow planConcept(const char* text, const char* kind) { return {{"CONCEPTO", text}, {"TIPO", kind}}; }

TemplateTable buildNuDoc() {
  // Point-of-sale sales are stored as cash sales ("FE") beside the cash
  // invoices in the same header table, so their sequence starts in a range
  // of its own: the two never produce the same type and number.
  return {"OrvNuDoc.dbf",
          "ORVNUDOC.INI",
          {sequence("FV", "Factura de Venta", "00000001"),
           sequence("FP", "Factura de Venta POS", "50000001"),
           sequence("CI", "Comprobante de Ingreso", "00000001"),
           sequence("CE", "Comprobante de Egreso", "00000001"),
           sequence("IE", "Entrada de Inventario", "00000001"),
           sequence("IS", "Salida de Inventario", "00000001"),
           sequence("IT", "Transferencia de Inventario", "00000001"),
           sequence("IA", "Ajuste de Inventario", "00000001"),
           sequence("OP", "Orden de Producción", "00000001")}};
}

TemplateTable buildBalan() {
  // Other income and other expense only: sales, cost of sales, collections,
  // cash purchases and payments are generated from the transactions.
  return {"OrvBalan.dbf",
          "ORVBALAN.INI",
          {planConcept("OTROS INGRESOS OPERACIONALES", "I"),
           planConcept("INGRESOS FINANCIEROS", "I"),
           planConcept("ARRENDAMIENTOS RECIBIDOS", "I"),
           planConcept("PRÉSTAMOS RECIBIDOS", "I"),
           planConcept("APORTES DE SOCIOS", "I"),
           planConcept("VENTA DE ACTIVOS", "I"),
           planConcept("SUELDOS Y SALARIOS", "O"),
           planConcept("PRESTACIONES SOCIALES Y APORTES", "O"),
           planConcept("HONORARIOS", "O"),
           planConcept("ARRENDAMIENTOS", "O"),
           planConcept("SERVICIOS PÚBLICOS", "O"),
           planConcept("TELÉFONO E INTERNET", "O"),
           planConcept("MANTENIMIENTO Y REPARACIONES", "O"),
           planConcept("SEGUROS", "O"),
           planConcept("IMPUESTOS Y CONTRIBUCIONES", "O"),
           planConcept("PUBLICIDAD Y PROPAGANDA", "O"),
           planConcept("TRANSPORTES Y FLETES", "O"),
           planConcept("PAPELERÍA Y ÚTILES DE OFICINA", "O"),
           planConcept("GASTOS BANCARIOS Y COMISIONES", "O"),
           planConcept("INTERESES PAGADOS", "O"),
           planConcept("ABONOS A PRÉSTAMOS", "O"),
           planConcept("COMPRA DE ACTIVOS", "O"),
           planConcept("OTROS GASTOS", "O")}};
}

bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

const TemplateTable& nuDocTemplate() {
  static const TemplateTable table = buildNuDoc();
  return table;
}

const TemplateTable& balanTemplate() {
  static const TemplateTable table = buildBalan();
  return table;
}

const std::vector<TemplateTable>& templateTables() {
  static const std::vector<TemplateTable> tables = {nuDocTemplate(), balanTemplate()};
  return tables;
}

std::string templateValue(const TemplateRow& row, std::string_view field) {
  for (const auto& [name, value] : row)
    if (sameText(name, field)) return value;
  return {};
}

}  // namespace orv::datastore
