// The component editor of a composite product (CARGACOMP): the product's
// rows of OrvCompI in the grid record editor "Componentes" with the columns
// "No. Parte" (a product, looked up by _F4INVENT) and "Cantidad" ("@K
// 9999999.999"), put back when the editor closes; and _F4INVENT, the
// product picker of its first column.
#pragma once

#include <string>

class QWidget;

namespace orv::datastore {
struct Session;
}

namespace orv::inventory {

// CARGACOMP for `code`. The named values the editor uses (EDC, MNO_PARTE)
// are put back afterwards, so a product card keeps its own buffers.
void runComponentEditor(datastore::Session& s, const std::string& code, QWidget* parent);

// _F4INVENT(value, variableName): assigns the value to the variable; when
// it is the code of a product, that is all; otherwise the product picker
// ("Cód. Artículo", "Nombre", "Cód. Barras", "Precio A" ... "Precio D",
// "Iva") opens, and the code chosen, or "" when none, goes to the variable.
// True when the variable names a product.
bool F4INVENT(datastore::Session& s, const std::string& value, const std::string& variable, QWidget* parent);

}  // namespace orv::inventory
