// The product services of every document screen: the warehouse code check
// (CHECKLASBOD), the barcode search (SEEKCDBRR), the product code lookup
// with barcode fallback and picker (BUSCACLINV), and the plain lookup by
// code or barcode that postings and scripts use.
//
// The products area is the caller's open OrvProd (tags Codigo, Descrip,
// CodBarras). Every routine leaves the area in the order it found it; the
// lookups stand on the product found.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::inventory {

inline constexpr const char* kBadWarehouse = "Bodega debe ser 1,2,3,4,5,6,7,8,9 ó 0";

// CHECKLASBOD(code): true for "1" ... "9" and "0" (blanks around ignored);
// otherwise "Bodega debe ser 1,2,3,4,5,6,7,8,9 ó 0" (title "Atención.....")
// and false.
bool CHECKLASBOD(datastore::Session& s, std::string_view code);

// Stands on the product whose code is `code` (trailing blanks ignored, the
// whole code must match). False (the area at its end) when there is none.
bool seekProductCode(tables::WorkArea& products, std::string_view code);

// SEEKCDBRR(text): the NO_PARTE of the product whose barcode is the
// upper-cased text, or the text itself when none has it. The area's order
// is put back.
std::string SEEKCDBRR(tables::WorkArea& products, std::string_view text);

// By code, then by barcode: the product's code (the area on it), "" when
// neither finds one.
std::string findProduct(tables::WorkArea& products, std::string_view text);

// The picker of BUSCACLINV: given the text typed, true when the user chose
// a product (then MNO_PARTE holds its code).
using ProductPicker = std::function<bool(const std::string& typed)>;
// The picker of the running program: KBCONTRA("MNO_PARTE") when the screens
// registered it (it lists the products area CALIINV); without it nothing is
// chosen.
ProductPicker runtimePicker(datastore::Session& s);

// BUSCACLINV(code): empty -> the picker; else the code, else the barcode
// (SEEKCDBRR), MNO_PARTE := the result; still unknown -> the picker. Returns
// the product's code with MNO_PARTE set to it and the area on the product,
// or "" when it stays unknown (MNO_PARTE then holds what was typed; the
// caller blanks it and refuses the field).
std::string BUSCACLINV(datastore::Session& s, tables::WorkArea& products, const std::string& typed,
                       const ProductPicker& picker);

}  // namespace orv::inventory
