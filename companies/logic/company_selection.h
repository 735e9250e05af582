// Selecting the working company: the full selection with the user and
// maintenance checks (SELEEMPR0), the picker with the terminal's remembered
// company (SELEEMPR, "kbCamino.mem"), taking a register row into use
// (PUTDATEMPR), the settings loaded with it ("OrvParam.mem", "OrvIVA.mem"),
// the terminal activity bookkeeping in the new and the previous company, and
// the completion of postings that a dead process left open there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "companies/logic/company_register.h"

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

class CompanyScreens;

inline constexpr const char* kTitlePrefix = "Orvanex Desk - ";
inline constexpr const char* kLastCompanyFile = "kbCamino.mem";
inline constexpr const char* kVatFile = "OrvIVA.mem";

// SELEEMPR0: picks a company the logged-in user may work in and that is not
// reserved for maintenance (asking again until one is), takes it into use,
// marks this terminal active in it ("S") and inactive in the previous one
// ("N"), completes postings left open there, loads the settings, sets
// LSELEEMPRE. False when no company was selected: LERRORINIC is set when the
// register stayed empty after the creation forms (the program must end).
bool SELEEMPR0(datastore::Session& s, CompanyScreens& screens);

// SELEEMPRESA(folder): selects the company of that folder ("EMP00001",
// with or without its backslash) without the picker, for scripts and the
// command line, as SELEEMPR0 does after a pick: the user check (skipped
// when `checkUser` is false: the operator of a headless run), the
// maintenance semaphore, this terminal "S" there and "N" in the previous
// company, postings left open completed, the settings, LSELEEMPRE. False
// (told) when the folder is not a company of the register or cannot be
// entered; the previous selection then stays.
bool SELEEMPRESA(datastore::Session& s, CompanyScreens& screens, std::string_view folder, bool checkUser = true);

// SELEEMPR: the picker alone (as the system's routine): PUTDATEMPR for the
// row picked, the settings, HACEPRUEBA. False when no company can be had.
bool SELEEMPR(datastore::Session& s, CompanyScreens& screens);

// EMPTY_EMPR(name): false after "Debe seleccionar una empresa para
// continuar" when the name is empty.
bool EMPTY_EMPR(datastore::Session& s, std::string_view name);

// PUTDATEMPR: G_ID_EMP, G_EMPRESA, G_CAMINO, XG_CAMINO, G_FECINI,
// G_FECHAINI from the row, the title "Orvanex Desk - " + name, the
// terminal's folder with "conttrm.ini", and the path variables
// (PUBLIBASES). False (nothing changed) for a row whose folder is not a
// company folder.
bool PUTDATEMPR(datastore::Session& s, CompanyScreens& screens, const CompanyRow& row);

// The terminal's settings (OrvParam.mem) and the company's VAT rates
// (OrvIVA.mem: IVA_A .. IVA_D), each from its defaults when the file is missing.
void loadCompanySettings(datastore::Session& s);

// HACEPRUEBA: the folder G_PRUEBA (".\Prueba") when missing.
void HACEPRUEBA(datastore::Session& s);

// The terminal's remembered company folder ("kbCamino.mem", value CMEMCAM);
// empty when none.
std::string rememberedCompany(datastore::Session& s);
void rememberCompany(datastore::Session& s, const std::string& camino);

// Entering the selected company after it was taken into use: this
// terminal "S" there and "N" in `previousCamino` (when another folder),
// postings left open there completed. False when the activity table could
// not be opened.
bool enterSelectedCompany(datastore::Session& s, const std::string& previousCamino,
                          const std::string& previousTerminal);

}  // namespace orv::companies
