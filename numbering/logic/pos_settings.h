// The point-of-sale settings of this terminal in the selected company: the
// process-wide values LPOSPRCIVA, LPOSEDTPRV, LPOSBOD, LPOSPRECI,
// LPOSUSAIMP and LPOSIMPRS, kept in "OrvParam.mem" in the terminal's
// folder of the company (G_CAMINO + USERTERMIN), loaded at every company
// selection and written by the "Configuración del Sistema" screen.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tables/status.h"

namespace orv::expr {
class Runtime;
}
namespace orv::datastore {
struct Session;
}

namespace orv::numbering {

inline constexpr const char* kPosSettingsFile = "OrvParam.mem";
inline constexpr const char* kPriceListRefusal = "Precio debe ser A,B,C ó D";
inline constexpr const char* kWarehouseRefusal = "Bodega debe ser 1,2,3,4,5,6,7,8,9 ó 0";

struct PosSettings {
  bool pricesWithVat = true;    // LPOSPRCIVA
  bool editPrice = false;       // LPOSEDTPRV
  std::string warehouse = "1";  // LPOSBOD
  std::string priceList = "A";  // LPOSPRECI
  bool printSales = true;       // LPOSUSAIMP
  std::string printer;          // LPOSIMPRS

  bool operator==(const PosSettings&) const = default;
};

// The names of the "lPos" values, in the order above.
const std::vector<std::string>& posSettingNames();

PosSettings readPosSettings(const expr::Runtime& rt);
void applyPosSettings(expr::Runtime& rt, const PosSettings& settings);

// The file of this terminal in the selected company; nullopt when no
// company is selected or the path leads outside the installation.
std::optional<std::filesystem::path> posSettingsFile(datastore::Session& s);

// The defaults, then the values of the file when it exists (a damaged file
// is logged and the defaults stay).
void loadPosSettings(datastore::Session& s);
// Writes every "lPos" value into the file (the terminal folder is made when missing).
tables::Status savePosSettings(datastore::Session& s);

// The price list typed: upper case, one of "A" .. "D"; nullopt otherwise.
std::optional<std::string> normalizePriceList(const std::string& typed);
// A warehouse code "1" .. "9", "0" (upper case taken).
bool isWarehouseCode(const std::string& typed);

// The field checks of the screen: false after the system's message
// ("Precio debe ser A,B,C ó D"; the warehouse check of the inventory,
// CHECKLASBOD, when registered, else "Bodega debe ser 1,2,3,4,5,6,7,8,9 ó 0").
bool checkPriceList(datastore::Session& s, const std::string& typed);
bool checkWarehouse(datastore::Session& s, const std::string& typed);

}  // namespace orv::numbering
