// The gated entries, right string by right string.
#include "shell/logic/rights_catalog.h"

#include <cstdio>

#include "expr/runtime.h"

namespace orv::shell {
namespace {

// Positions count from 1 and are added to the prefix as two digits: prefix "0301T" and the first
// label give "0301T01".
void addGroup(std::vector<GatedEntry>& out, const char* right, const char* prefix,
              std::initializer_list<const char*> labels) {
  int pos = 1;
  for (const char* label : labels) {
    char code[16];
    std::snprintf(code, sizeof code, "%s%02d", prefix, pos++);
    out.push_back({label, code, right});
  }
}

// Groups V09 to V16 all use group 09, with subgroups 01 to 08; V01 to V08 are groups 01 to 08 with
// subgroup 01.
std::vector<GatedEntry> buildCatalog() {
  std::vector<GatedEntry> c;
  addGroup(c, "V01", "0101T", {"Nuevo", "Modificar", "Borrar", "Buscar", "Informes"});
  addGroup(c, "V02", "0201T",
           {"Consultar/Modificar Facturas de Ventas", "Consultar/Modificar Facturas de Compras",
            "Arqueo de Caja - POS", "Libro de Iva en Ventas", "Libro de Iva en Compras"});
  addGroup(c, "V03", "0301T", {"Facturas de Ventas", "Punto de Venta", "Facturas de Compras"});
  addGroup(c, "V04", "0401T", {"Nuevo", "Modificar", "Borrar", "Buscar", "Informes"});
  addGroup(c, "V05", "0501T",
           {"Cuadro Resultados y Flujo Caja por mes", "Cuadro Resultados y Flujo Caja anual",
            "Actualizar datos Resultados/Flujo", "Poner datos en cero"});
  addGroup(c, "V06", "0601T", {"Mantenimiento Bases"});
  addGroup(c, "V07", "0701T",
           {"Datos Generales, Kardex y Estadística", "Entradas", "Salidas", "Transferencias", "Ajustes"});
  addGroup(c, "V08", "0801T",
           {"Cheques recibidos", "Cheques girados", "Listado Cronológico/Dep. Cheques recibidos",
            "Listado Cronológico/Dep. Cheques girados"});
  addGroup(c, "V09", "0901T", {"Seleccionar", "Iniciar", "Modificar", "Duplicar", "Eliminar"});
  addGroup(c, "V10", "0902T",
           {"Tabla de IVAs", "Lineas de Productos", "Cuentas de PyG/Flujo de Caja", "Personal de Caja",
            "Emisores de Pago"});
  addGroup(c, "V11", "0903T",
           {"Recalcular Existencias", "Recalcular Saldos Clientes", "Recalcular Saldos Proveedores"});
  addGroup(c, "V12", "0904T", {"Consecutivos"});
  addGroup(c, "V13", "0905T", {"Hacer BackUp", "Restaurar BackUp"});
  addGroup(c, "V14", "0906T",
           {"Manejador de Informes", "Edición de Informes", "Base de Informes",
            "Emitir Informe/Procesos adicionales", "Incluir en Maestro de Informes Adicionales"});
  addGroup(c, "V15", "0907T", {"Configuración"});
  addGroup(c, "V16", "0908T", {"Seguridad"});
  return c;
}

// Reads two characters at `at` as a two-digit number without checking that they are digits; a
// string too short gives 0.
int digits(const std::string& s, std::size_t at) {
  return s.size() >= at + 2 ? (s[at] - '0') * 10 + (s[at + 1] - '0') : 0;
}

}  // namespace

// For "0902T03": group 9 from characters 0–1, subgroup 2 from 2–3, position 3 from 5–6.
int GatedEntry::group() const { return digits(code, 0); }
int GatedEntry::subgroup() const { return digits(code, 2); }
int GatedEntry::position() const { return digits(code, 5); }

const std::vector<GatedEntry>& rightsCatalog() {
  // Built on the first call and shared by every later caller.
  static const std::vector<GatedEntry> catalog = buildCatalog();
  return catalog;
}

// Choices 1 to 8 match on group alone; choice 9 also needs the subgroup to equal the category (9
// with 2 gives the V10 entries); any other choice gives an empty list.
std::vector<GatedEntry> catalogEntriesFor(int choice, int category) {
  std::vector<GatedEntry> out;
  for (const auto& e : rightsCatalog()) {
    bool match = choice >= 1 && choice <= 8 ? e.group() == choice
                                            : choice == 9 && e.group() == 9 && e.subgroup() == category;
    if (match) out.push_back(e);
  }
  return out;
}

const std::vector<std::string>& rightsGroupChoices() {
  static const std::vector<std::string> choices = {
      "Información Clientes/Cobros", "Consultar/Modificar Facturas", "Ingreso de Factura Nueva",
      "Información Proveedores",     "Cuadro de Cuentas",            "Mantenimiento Bases",
      "Inventarios",                 "Cheques PostFechados",         "Utilidades"};
  return choices;
}

const std::vector<std::string>& utilityCategories() {
  static const std::vector<std::string> categories = {
      "Empresas",            "Bases de Soporte",      "Recalcular Saldos", "Consecutivos",
      "Copias de Seguridad", "Manejador de Informes", "Configuración",     "Seguridad"};
  return categories;
}

// One {label, code, right} row per catalogue entry, in catalogue order.
void PONEELMENU(expr::Runtime& rt) {
  expr::Array rows;
  for (const auto& e : rightsCatalog())
    rows.push_back(expr::Value::array({expr::Value(e.label), expr::Value(e.code), expr::Value(e.right)}));
  rt.vars().declarePublic("AELMENU", expr::Value::array(std::move(rows)));
}

}  // namespace orv::shell
