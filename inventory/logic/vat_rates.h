// The company's four VAT rates, classes "A" to "D": the named values IVA_A
// ... IVA_D, kept in the company folder's "OrvIVA.mem" (the memory-file
// format of numbering/logic/mem_file.h), the rule that gives the rate of a
// class (one routine for every document), and ACTUAIVAS, which copies the
// rates into every product's IVA.
//
// Loading replaces the current values of the four names with the file's
// (never adds to them; other names in the file are ignored). Saving writes
// the four values through a temporary file and a rename, so a crash never
// leaves a broken or empty file.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::expr {
class Runtime;
}
namespace orv::ui {
class Progress;
}

namespace orv::inventory {

inline constexpr const char* kVatFileName = "OrvIVA.mem";
inline constexpr const char* kVatNames[4] = {"IVA_A", "IVA_B", "IVA_C", "IVA_D"};

using VatRates = std::array<expr::Number, 4>;

// The rate of a class: "A" -> IVA_A ... "D" -> IVA_D (blanks and case
// ignored), anything else 0. Undeclared or non-numeric values count as 0.
expr::Number rateOfClass(const expr::Runtime& rt, std::string_view vatClass);

// The four named values (0 for those undeclared), and setting them (two decimals).
VatRates currentRates(const expr::Runtime& rt);
void setRates(expr::Runtime& rt, const VatRates& rates);

// The company's file (G_CAMINO + "OrvIVA.mem").
tables::Result<std::string> vatFilePath(datastore::Session& s);
// Loads the file into IVA_A ... IVA_D. NotFound when there is no file (the
// values are left as they are); Corruption when it cannot be read (values
// left as they are).
tables::Status loadVatRates(datastore::Session& s);
// Writes the four current values.
tables::Status saveVatRates(datastore::Session& s);

// DEF_TAB_IVA's first step: the file's rates, four zeros when there is
// none; a file that cannot be read is told to the user ("No se pudo leer
// ...") and the rates in effect stay.
VatRates prepareVatTable(datastore::Session& s);
// DEF_TAB_IVA's "Ok": sets and saves the rates (an error is told to the
// user, the old file stays) and, when `updateProducts`, runs ACTUAIVAS.
// False when the rates could not be saved.
bool acceptVatTable(datastore::Session& s, const VatRates& rates, bool updateProducts);

struct VatUpdate {
  tables::Status status;
  long products = 0;  // rows walked
  long changed = 0;   // rows written
};
// ACTUAIVAS's work over a table of its own: IVA := rate of CIVA for every
// product, in code order, each under its record lock, writing only the rows
// whose rate changes.
VatUpdate updateProductRates(datastore::Session& s, ui::Progress* meter = nullptr);
// ACTUAIVAS(): the work in the window "Procesando datos" with "Procesando
// información. Por favor espere". False when it could not be completed (told).
bool ACTUAIVAS(datastore::Session& s);

}  // namespace orv::inventory
