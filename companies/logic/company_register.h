// The company register "ContEmpr.Ini" of the program directory (a dBase
// table despite its extension) with its index "ContEmx1.cdx" (tag
// "ContEmpr" on CodEmpr): one row per company with its code, data folder,
// name, tax identifier, address and start date. Both files are made on
// first use; the register is opened under the alias "Control".
//
// A company's folder (`Camino`) is always "EMP" + five digits; anything
// else read from the register is refused before it is used as a path, so
// a damaged or edited register can never lead outside the installation.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::companies {

inline constexpr const char* kRegisterFile = "ContEmpr.Ini";
inline constexpr const char* kRegisterIndex = "ContEmx1.cdx";
inline constexpr const char* kRegisterAlias = "Control";
inline constexpr const char* kRegisterStructureKey = "CONTEMPR.EST";

// One register row, texts trimmed.
struct CompanyRow {
  std::uint32_t recno = 0;
  std::string code;     // CodEmpr, "00001"
  std::string camino;   // Camino, "EMP00001"
  std::string name;     // Empresa
  std::string nit;      // Nit
  std::string address;  // Dir_Empr
  expr::Value start;    // Fech_Ini (a date; nil when the field is not one)

  std::string folderText() const { return camino + "\\"; }  // G_CAMINO form
};

// "EMP" + five digits (letters in any case).
bool isCompanyFolderName(std::string_view camino);
// The folder of a company inside the program directory; nullopt when the
// name is not a company folder name or the path would lead outside.
std::optional<std::filesystem::path> companyFolderPath(datastore::Session& s, std::string_view camino);

// Makes the register (and its index) when missing and opens it under
// "Control", in code order. Shared by default; `exclusive` for the
// deletion. Opening follows ABRIR (the retry question on a held file).
tables::Result<tables::WorkArea*> openRegister(datastore::Session& s, bool exclusive = false);

CompanyRow readCompanyRow(tables::WorkArea& control);
// Every row in code order; the area's position is left at the end.
std::vector<CompanyRow> readRegister(tables::WorkArea& control);
// The register's row of a company folder ("EMP00001", with or without its
// backslash, case ignored); nullopt when there is none or the register
// cannot be opened.
std::optional<CompanyRow> findRegisteredCompany(datastore::Session& s, std::string_view folder);

// The code of a new company: "00001" for an empty register, else the code
// of the last row in code order plus one, five digits with leading zeros,
// and past any "EMPnnnnn" folder that already exists without a row (a
// creation that did not finish), so a new company never meets one.
std::string nextCompanyCode(datastore::Session& s, tables::WorkArea& control);

// The register's fields written from a company's values (the row is current and locked).
tables::Status writeRegisterRow(tables::WorkArea& control, const CompanyRow& row);

}  // namespace orv::companies
