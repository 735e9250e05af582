// The button panel and its pop-up menus.
#include "shell/logic/menu_tree.h"

namespace orv::shell {
namespace {

// kSep stands for the separatorAfter argument at the call sites.
constexpr bool kSep = true;

// A leaf has an action and a right but no children, so isGroup() is false and collectLeaves
// returns it.
MenuEntry leaf(std::string caption, std::string status, std::string action, std::string right, int pos,
               bool separatorAfter = false) {
  return {std::move(caption), std::move(status), std::move(action), std::move(right), pos, separatorAfter, {}};
}

// A group has no action and no right, with position 0. It counts as a group only through a
// non-empty children list.
MenuEntry group(std::string caption, std::string status, std::vector<MenuEntry> children,
                bool separatorAfter = false) {
  return {std::move(caption), std::move(status), {}, {}, 0, separatorAfter, std::move(children)};
}

// All of LISTADOFAC is gated by right string V02. The numbering continues into the nested IVA
// group as positions 4 and 5, so the five leaves each check a different character.
std::vector<MenuEntry> invoicesQueryMenu() {  // LISTADOFAC
  return {
      leaf("Consultar/Modificar Facturas de &Ventas", "Consultar/Modificar Facturas de Ventas",
           "CONSULTFAC(\"CLIE\")", "V02", 1, kSep),
      leaf("Consultar/Modificar Facturas de &Compras", "Consultar/Modificar Facturas de Compras",
           "CONSULTFAC(\"PROV\")", "V02", 2, kSep),
      leaf("&Arqueo de Caja - POS", "Arqueo de Caja Ventas POS", "CENTROIMPR(\"12003\")", "V02", 3, kSep),
      group("&Libros de IVA", "Análisis de IVA en Ventas y Compras",
            {leaf("IVA en &Ventas", "Análisis de IVA en Ventas", "IMPREIVA(\"VTS\")", "V02", 4),
             leaf("IVA en &Compras", "Análisis de IVA en Compras", "IMPREIVA(\"CMP\")", "V02", 5)}),
  };
}

// MENUFACTS uses V03 positions 1 to 3; the separator falls after the point-of-sale entry.
std::vector<MenuEntry> newInvoiceMenu() {  // MENUFACTS
  return {
      leaf("Facturas de &Ventas", "Emisión de Facturas de Ventas", "VENTAS001(\"N\")", "V03", 1),
      leaf("&Punto de Venta", "Ventas POS", "VENTASPOS()", "V03", 2, kSep),
      leaf("Facturas de &Compras", "Ingreso de Facturas de Compras", "COMPRAS001(\"N\")", "V03", 3),
  };
}

// MENUCUENTAS uses V05 positions 1 to 4.
std::vector<MenuEntry> accountsMenu() {  // MENUCUENTAS
  return {
      leaf("&Cuadro Resultados y Flujo Caja por mes", "Ingreso de datos para PyG y Flujo de Caja",
           "CUENTASPYG()", "V05", 1),
      leaf("&Cuadro Resultados y Flujo de Caja anual - Estadística", "Estadística PyG y Flujo de Caja",
           "ESTADIPYG()", "V05", 2),
      leaf("&Actualizar Datos Resultados/Flujo", "Actualiza datos para Cuadro de Resultados / Flujo de Caja",
           "GENBASEPYG()", "V05", 3, kSep),
      leaf("&Poner datos en cero", "Pone en cero datos para PyG y Flujo de Caja anual", "INICIDATPG()", "V05", 4),
  };
}

// MENUINVENT uses V07 positions 1 to 5.
std::vector<MenuEntry> inventoryMenu() {  // MENUINVENT
  return {
      leaf("&Datos Generales, Kardex y Estadística", "Datos Generales, Kardex, Precios de Compra y Estadística",
           "LSTPRODUC()", "V07", 1, kSep),
      leaf("&Entradas", "Entradas de Inventario", "ENT_SALINV(\"ENTRA\")", "V07", 2),
      leaf("&Salidas", "Salidas de Inventario", "ENT_SALINV(\"SALE\")", "V07", 3),
      leaf("&Transferencias", "Transferencias de Inventario entre Bodegas", "TRANSF_INV()", "V07", 4),
      leaf("&Ajustes", "Ajustes a Inventarios en Cantidades y Valores", "AJUSTES_INV()", "V07", 5),
  };
}

// The nested chronological group continues the V08 numbering at 3 and 4 rather than restarting it.
std::vector<MenuEntry> chequesMenu() {  // MENUCHEQUES
  return {
      leaf("Cheques &Recibidos", "Control de Cheques recibidos", "LSTCHEQUES(\"RECI\")", "V08", 1, kSep),
      leaf("Cheques &Girados", "Control de Cheques girados", "LSTCHEQUES(\"GIRA\")", "V08", 2, kSep),
      group("&Listado Cronológico/Depósitos",
            "Listado de Cheques Recibidos y Girados ordenados cronológicamente y Efectuar Depósitos de Ch. "
            "Recibidos/Girados",
            {leaf("Cheques &Recibidos", "Cheques Recibidos ordenados cronológicamente", "LSTCHECRONO(\"RECI\")",
                  "V08", 3, kSep),
             leaf("Cheques &Girados", "Cheques Girados ordenados cronológicamente", "LSTCHECRONO(\"GIRA\")",
                  "V08", 4)}),
  };
}

// Each submenu here has its own right string from V09 to V16, and positions restart at 1 in each.
// The two report subgroups share V14 and number across it: 1 to 3 in the predefined group, 4 and 5
// in the additional group. "Manejador de Informes" is the only entry that nests two levels deep.
std::vector<MenuEntry> utilitiesMenu() {  // BUILDPOPUP
  return {
      group("&Empresas", "Seleccionar, Iniciar, Modificar, Eliminar Empresa",
            {leaf("&Seleccionar", "Seleecionar Empresa", "SELEEMPR0()", "V09", 1, kSep),
             leaf("&Iniciar", "Crear nueva Empresa", "DATOSEMPR(\"I\")", "V09", 2),
             leaf("&Modificar", "Modificar datos básicos de Empresa existente", "DATOSEMPR(\"M\")", "V09", 3),
             leaf("&Duplicar", "Duplicar Empresa existente", "DUPLIEMPR()", "V09", 4),
             leaf("&Eliminar", "Eliminar del sistema Empresa existente", "ELIMEMPR()", "V09", 5)}),
      group("&Bases de Soporte", "Bases de Soporte",
            {leaf("&Tabla de IVAs", "Define hasta 4 IVAs diferentes", "DEF_TAB_IVA()", "V10", 1),
             leaf("&Líneas de Productos", "Líneas de Productos", "BROWSELINEAS()", "V10", 2, kSep),
             leaf("&Cuentas de PyG/Flujo de Caja", "Creación de conceptos para PyG y Flujo de Caja",
                  "BROWSECTSBAL()", "V10", 3, kSep),
             leaf("&Personal de Caja", "Creación/Modificación de Fichas de Personal de Caja", "FICHCAJVEN()",
                  "V10", 4),
             leaf("&Emisores de Pago",
                  "Creación/Modificación de Emisores de Pago (Bancos/Tarjetas de Crédito)", "FICHEMISPG()",
                  "V10", 5)}),
      group("&Recalcular Saldos", "Recalcular Existencias y Saldos Clientes/Proveedores....",
            {leaf("&1 Recalcular Existencias", "Recalcular Existencias....", "RECALEXIST()", "V11", 1, kSep),
             leaf("&2 Recalcular Saldos Clientes", "Recalcular Saldos de Clientes....", "ACTUSALDOS(\"CLIE\")",
                  "V11", 2),
             leaf("&3 Recalcular Saldos Proveedores", "Recalcular Saldos de Proveedores....",
                  "ACTUSALDOS(\"PROV\")", "V11", 3)}),
      leaf("&Consecutivos", "Asignar numeración a documentos", "CONSECUTIVOS()", "V12", 1),
      group("Copias de &Seguridad", "Efectuar y restaurar BackUps......",
            {leaf("&Hacer BackUp", "Efectuar Backup de datos de una empresa", "KBCOMPRZIP(\"B\")", "V13", 1, kSep),
             leaf("&Restaurar BackUp", "Restaurar BackUp de datos de una empresa", "KBCOMPRZIP(\"R\")", "V13", 2)},
            kSep),
      group("&Manejador de Informes", "Permite editar informes existentes o crear adicionales....",
            {group("Informes &predefinidos", "Edición de Informes predefinidos....",
                   {leaf("&1 Manejador de Informes",
                         "Listar, incluir, extraer, eliminar o modificar Informes o Procesos....", "MAKEKBFTE()",
                         "V14", 1),
                    leaf("&2 Edición de Informe", "Acceso directo a NotePad para edición de Informes o Procesos....",
                         "EDITRPO()", "V14", 2),
                    leaf("&3 Base de Informes", "Base Maestro de Informes Predefinidos", "MAKEFINFPR()", "V14", 3)}),
             group("Informes &adicionales", "Creación y emisión de Informes adicionales....",
                   {leaf("&1 Emitir Informe/Procesos", "Edición de Informes adicionaes definidos por el usuario....",
                         "EMIINFAD()", "V14", 4),
                    leaf("&2 Incluir en Maestro de Informes",
                         "Inclusión de Informes adicionales en Tabla Orvan de Informes....", "INCINFAD()", "V14",
                         5)})},
            kSep),
      leaf("Con&figuración", "Configuración del Sistema", "PARAMETRIZA()", "V15", 1, kSep),
      leaf("Se&guridad", "Control de Claves por Usuario", "USUARIOS()", "V16", 1),
  };
}

// A screen button has an action but no pop-up name or menu, so it adds no leaves.
PanelButton screen(int r, int c, std::string caption, std::string tip, std::string action) {
  return {r, c, std::move(caption), std::move(tip), ButtonKind::Screen, std::move(action), {}, {}};
}

// A pop-up button has no action; its name is what panelButtonByPopup matches on.
PanelButton popup(int r, int c, std::string caption, std::string tip, std::string name,
                  std::vector<MenuEntry> menu) {
  return {r, c, std::move(caption), std::move(tip), ButtonKind::Popup, {}, std::move(name), std::move(menu)};
}

// The action is optional because only the Maintenance button passes one; About, Tutorial and Close
// are handled by their kind.
PanelButton special(int r, int c, std::string caption, std::string tip, ButtonKind kind,
                    std::string action = {}) {
  return {r, c, std::move(caption), std::move(tip), kind, std::move(action), {}, {}};
}

// The layout is three rows of four buttons, each addressed as (row, column) from 1. Panel buttons
// carry no right string, so gating happens only on menu entries.
std::vector<PanelButton> buildPanel() {
  return {
      screen(1, 1, "Información Clientes/Cobros", "Información Clientes/Cobros", "LSTTERCEROS(\"CLIE\")"),
      popup(1, 2, "Consultar/Modificar Facturas", "Consultar/Modificar Facturas de Ventas/Compras", "LISTADOFAC",
            invoicesQueryMenu()),
      popup(1, 3, "Ingreso de Factura Nueva", "Ingreso de Factura Nueva por Ventas o Compras", "MENUFACTS",
            newInvoiceMenu()),
      screen(1, 4, "Información Proveedores", "Información Proveedores/Pagos", "LSTTERCEROS(\"PROV\")"),
      popup(2, 1, "Cuadro de Cuentas", "Cuadro de Cuentas", "MENUCUENTAS", accountsMenu()),
      special(2, 2, "Mantenimiento Bases", "Mantenimiento Bases de Datos", ButtonKind::Maintenance, "AUTOMANTEN()"),
      popup(2, 3, "Inventarios", "Inventarios", "MENUINVENT", inventoryMenu()),
      popup(2, 4, "Cheques PostFechados", "Cheques PostFechados", "MENUCHEQUES", chequesMenu()),
      popup(3, 1, "Utilidades", "Utilidades", "BUILDPOPUP", utilitiesMenu()),
      special(3, 2, "Otros Productos Orvanex", "Otros Productos Orvanex", ButtonKind::About),
      special(3, 3, "Tutorial", "Tutorial de manejo", ButtonKind::Tutorial),
      special(3, 4, "Cerrar", "Cerrar aplicación", ButtonKind::Close),
  };
}

// The walk is depth first and in source order. Group entries are not added themselves, only their
// leaves, and the pointers refer to entries inside the panel's vectors.
void collectLeaves(const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& out) {
  for (const auto& e : entries) {
    if (e.isGroup())
      collectLeaves(e.children, out);
    else
      out.push_back(&e);
  }
}

}  // namespace

const std::vector<PanelButton>& buttonPanel() {
  // The panel is built once on first use and never changed afterwards, so the references and entry
  // pointers the functions below hand out stay valid until the program ends.
  static const std::vector<PanelButton> panel = buildPanel();
  return panel;
}

// The buttons are scanned in panel order, comparing names only on Popup buttons; the first match
// is returned.
const PanelButton* panelButtonByPopup(const std::string& popupName) {
  for (const auto& b : buttonPanel())
    if (b.kind == ButtonKind::Popup && b.popupName == popupName) return &b;
  return nullptr;
}

std::vector<const MenuEntry*> allMenuLeaves() {
  std::vector<const MenuEntry*> out;
  // The result is grouped by panel order and then depth first. For example, LISTADOFAC contributes
  // its three direct leaves followed by the two IVA leaves.
  for (const auto& b : buttonPanel()) collectLeaves(b.menu, out);
  return out;
}

}  // namespace orv::shell
