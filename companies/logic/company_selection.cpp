// SELEEMPR0, SELEEMPR, EMPTY_EMPR, PUTDATEMPR and what a selection loads.
#include "companies/logic/company_selection.h"

#include "companies/logic/company_creation.h"
#include "companies/logic/company_screens.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "datastore/logic/table_upgrade.h"
#include "datastore/logic/terminals.h"
#include "datastore/logic/text_util.h"
#include "numbering/logic/mem_file.h"
#include "numbering/logic/pos_settings.h"
#include "shell/logic/user_authorisation.h"
#include "tables/work_area.h"

namespace orv::companies {

namespace fs = std::filesystem;
using datastore::Session;
using expr::Value;

namespace {

// A user may refuse or be refused many times in one selection; past this
// many picks the selection gives up (only a scripted run gets there).
constexpr int kMaxPicks = 200;
constexpr const char* kNoCompanyTitle = "Sistema Administrativo Orvanex Desk";
constexpr const char* kSelectionVars[] = {"G_ID_EMP", "G_EMPRESA", "G_CAMINO", "XG_CAMINO", "G_FECINI", "G_FECHAINI"};

// Empty when the variable is missing or not text.
std::string varText(Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return (v && v->isText()) ? v->text() : std::string();
}

bool varFlag(Session& s, const char* name) {
  const Value* v = s.rt.vars().find(name);
  return v && v->isLogical() && v->logical();
}

// The selected company's named values, to put back when a selection fails.
struct SelectionSnapshot {
  std::vector<std::pair<std::string, Value>> values;
  std::string title;

  // A variable that does not exist is captured as empty text, so a restore creates it with that
  // value. The title is the no-company title while G_CAMINO is empty, else the prefix plus the
  // trimmed company name.
  static SelectionSnapshot take(Session& s) {
    SelectionSnapshot snap;
    for (const char* n : kSelectionVars) {
      const Value* v = s.rt.vars().find(n);
      snap.values.emplace_back(n, v ? *v : Value(std::string()));
    }
    const std::string name = datastore::trimBoth(varText(s, "G_EMPRESA"));
    snap.title = varText(s, "G_CAMINO").empty() ? kNoCompanyTitle : kTitlePrefix + name;
    return snap;
  }

  // The path variables are rebuilt from the restored values before the title is shown. When a
  // company is in use again and LSELEEMPRE is set, this terminal is marked active there once more.
  void restore(Session& s, CompanyScreens& screens) const {
    for (const auto& [n, v] : values) s.rt.vars().set(n, v);
    datastore::PUBLIBASES(s);
    screens.showTitle(title);
    if (!s.companyFolder().empty() && varFlag(s, "LSELEEMPRE")) datastore::markTerminalActive(s);
  }
};

// The register has at least one company, after one or two creation forms.
bool ensureCompanies(Session& s, CompanyScreens& screens) {
  // Gives -1 when the register cannot be opened or counted. The register is closed after each
  // count, before any creation form runs.
  auto count = [&s]() -> long {
    auto reg = openRegister(s);
    if (!reg) return -1;
    auto n = (*reg)->countVisible();
    s.ws.close(kRegisterAlias);
    return n ? static_cast<long>(*n) : -1;
  };
  // Zero companies leads to a first creation form, then a warning and a second form. A negative
  // count returns false at once with no form. After two forms with still no company, every area is
  // closed and LERRORINIC is set.
  long n = count();
  if (n != 0) return n > 0;
  DATOSEMPR(s, screens, 'I');
  if ((n = count()) != 0) return n > 0;
  s.ui.message("Debe crear una empresa para poder continuar en el Sistema", "Atención......", ui::Icon::Warning);
  DATOSEMPR(s, screens, 'I');
  if ((n = count()) != 0) return n > 0;
  s.ws.closeAll();
  s.rt.vars().set("LERRORINIC", Value(true));
  return false;
}

// Compares the trimmed remembered folder with each row's folder, ignoring case; e.g. a remembered
// "emp00002 " finds the row "EMP00002". Gives 0 when nothing is remembered or no row matches.
int rememberedIndex(Session& s, const std::vector<CompanyRow>& rows) {
  const std::string wanted = rememberedCompany(s);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!wanted.empty() && datastore::equalsIgnoreCase(rows[i].camino, datastore::trimBoth(wanted)))
      return static_cast<int>(i);
  return 0;
}

// Steps 1 to 4 of the picker: the row picked, or nullopt when there is no
// company (or no pick could be had).
std::optional<CompanyRow> pickRow(Session& s, CompanyScreens& screens, int& picks) {
  // `picks` is counted across calls, so SELEEMPR0's loop and this picker share one budget of
  // kMaxPicks. A closed dialog or an out-of-range index shows the EMPTY_EMPR warning and asks
  // again from the same starting row.
  if (!ensureCompanies(s, screens)) return std::nullopt;
  auto reg = openRegister(s);
  if (!reg) return std::nullopt;
  std::vector<CompanyRow> rows = readRegister(**reg);
  int initial = rememberedIndex(s, rows);
  std::optional<CompanyRow> picked;
  while (!picked && picks++ < kMaxPicks) {
    std::optional<int> i = screens.pickCompany(rows, initial);
    if (i && *i >= 0 && *i < static_cast<int>(rows.size()))
      picked = rows[static_cast<std::size_t>(*i)];
    else
      EMPTY_EMPR(s, "");
  }
  s.ws.close(kRegisterAlias);
  return picked;
}

// The user check; false (told) when the logged-in user may not work there.
bool userMayEnter(Session& s, const CompanyRow& row, std::optional<shell::UserRights>& rights) {
  // An unreadable users table refuses with its error text. An unauthorised user also gets
  // XG_CAMINO set to 30 spaces. `rights` is filled only on success.
  auto auth = shell::authoriseCompany(s, row.folderText());
  if (!auth) {
    s.ui.message("No se pudo leer la tabla de usuarios.;" + auth.status().toString(), "Atención", ui::Icon::Stop);
    return false;
  }
  if (!auth->authorised()) {
    s.ui.message("Usuario NO autorizado para esta Empresa", "Atención", ui::Icon::Stop);
    s.rt.vars().set("XG_CAMINO", Value(std::string(30, ' ')));
    return false;
  }
  rights = auth->rights;
  return true;
}

// This terminal "S" in the selected company; a company whose activity table
// is missing (made by an older program) gets it first.
bool markActive(Session& s) {
  if (datastore::markTerminalActive(s)) return true;
  // The activity table is made in the company folder from the text of KBUSERS, then marking is
  // tried once more. Returns false when either step fails.
  const std::string kb = varText(s, "KBUSERS");
  if (!datastore::CREA_FIC(s, std::string("KBUSERS.INI"), kb, s.companyFolder())) return false;
  return datastore::markTerminalActive(s);
}

// Takes the row into use and enters it; false (told, left again) when it is
// reserved for maintenance or the terminal cannot be recorded there.
bool enterRow(Session& s, CompanyScreens& screens, const CompanyRow& row) {
  // Every area is closed before the row is taken into use, so no table of the previous company
  // stays open.
  s.ws.closeAll();
  if (!PUTDATEMPR(s, screens, row)) return false;
  // Announce first, then look at the semaphore: a maintenance that takes
  // the semaphore after this look finds the terminal active.
  const bool active = markActive(s);
  if (!datastore::SEMCHECK(s)) {
    // The mark just made is taken back, so a refused company does not keep this terminal active.
    if (active) datastore::markTerminalInactive(s, s.companyFolder(), s.terminalId());
    s.ui.message("Por favor reintente más tarde.;El Sistema se encuentra en Mantenimiento.;Seleecione otra empresa",
                 "Atención", ui::Icon::Warning);
    return false;
  }
  if (!active) {
    s.ui.message("No se pudo registrar la terminal en la empresa " + row.name + ".", "Atención", ui::Icon::Stop);
    return false;
  }
  return true;
}

}  // namespace

// The name is trimmed, so a name of only spaces counts as empty.
bool EMPTY_EMPR(Session& s, std::string_view name) {
  if (!datastore::trimBoth(name).empty()) return true;
  s.ui.message("Debe seleccionar una empresa para continuar", "Atención...!!!", ui::Icon::Warning);
  return false;
}

bool SELEEMPR0(Session& s, CompanyScreens& screens) {
  // The folder and terminal in use before the selection, needed afterwards to mark this terminal
  // inactive there.
  const std::string previous = s.companyFolder();
  const std::string previousTerminal = s.terminalId();
  const SelectionSnapshot snapshot = SelectionSnapshot::take(s);
  // Set once a row reaches enterRow, which can change the named values; the snapshot is restored
  // only in that case.
  bool touched = false;
  int picks = 0;
  std::optional<shell::UserRights> rights;
  std::optional<CompanyRow> row;
  // A bad folder, a refused user or a failed entry each reset the row and ask again. The loop ends
  // with no row when pickRow gives none, including when the shared pick budget runs out.
  while (!row && picks < kMaxPicks) {
    row = pickRow(s, screens, picks);
    if (!row) break;
    if (!companyFolderPath(s, row->camino)) {
      s.ui.message("La carpeta de la empresa no es válida: " + row->camino, "Atención", ui::Icon::Stop);
      row.reset();
      continue;
    }
    if (!userMayEnter(s, *row, rights)) {
      row.reset();
      continue;
    }
    touched = true;
    if (!enterRow(s, screens, *row)) row.reset();
  }
  if (!row) {
    if (touched) snapshot.restore(s, screens);
    return false;
  }
  if (rights) shell::setCurrentRights(s.rt, *rights);
  rememberCompany(s, row->camino);
  return enterSelectedCompany(s, previous, previousTerminal);
}

bool SELEEMPRESA(Session& s, CompanyScreens& screens, std::string_view folder, bool checkUser) {
  // Refuses before any named value is changed when the folder has no register row or the row's
  // folder is not a company folder.
  const std::optional<CompanyRow> row = findRegisteredCompany(s, folder);
  if (!row || !companyFolderPath(s, row->camino)) {
    s.ui.message("No existe la empresa " + datastore::trimBoth(folder) + " en el registro de empresas.", "Atención",
                 ui::Icon::Stop);
    return false;
  }
  const std::string previous = s.companyFolder();
  const std::string previousTerminal = s.terminalId();
  const SelectionSnapshot snapshot = SelectionSnapshot::take(s);
  std::optional<shell::UserRights> rights;
  // If either the user check or the entry fails, the previous selection is restored from the
  // snapshot.
  if ((checkUser && !userMayEnter(s, *row, rights)) || !enterRow(s, screens, *row)) {
    snapshot.restore(s, screens);
    return false;
  }
  if (rights) shell::setCurrentRights(s.rt, *rights);
  rememberCompany(s, row->camino);
  return enterSelectedCompany(s, previous, previousTerminal);
}

bool SELEEMPR(Session& s, CompanyScreens& screens) {
  // There is no user check, maintenance check, activity mark or snapshot here; PUTDATEMPR itself
  // refuses a bad folder.
  int picks = 0;
  auto row = pickRow(s, screens, picks);
  if (!row || !PUTDATEMPR(s, screens, *row)) return false;
  rememberCompany(s, row->camino);
  loadCompanySettings(s);
  HACEPRUEBA(s);
  return true;
}

bool PUTDATEMPR(Session& s, CompanyScreens& screens, const CompanyRow& row) {
  // Checked first, so a bad folder changes nothing.
  if (!companyFolderPath(s, row.camino)) return false;
  auto& v = s.rt.vars();
  const std::string camino = row.folderText();
  v.set("G_ID_EMP", Value(row.code));
  v.set("G_EMPRESA", Value(row.name));
  v.set("G_CAMINO", Value(camino));
  v.set("XG_CAMINO", Value(camino));
  // A real, non-empty start date goes to both variables. Otherwise G_FECINI gets an empty date and
  // G_FECHAINI today's date.
  const bool dated = row.start.isDate() && !row.start.date().isEmpty();
  v.set("G_FECINI", dated ? row.start : Value(expr::Date()));
  v.set("G_FECHAINI", dated ? row.start : Value(expr::Date::today()));
  screens.showTitle(kTitlePrefix + row.name);
  const std::string terminal = s.terminalId();
  // With a terminal id, its folder inside the company (camino + id, e.g. "EMP00001\" + id) is made
  // and given conttrm.ini holding a single space. A failed folder is skipped silently; a failed
  // write is only logged.
  if (!terminal.empty()) {
    auto folder = datastore::resolvePath(s, camino + terminal);
    if (folder && datastore::makeFolder(*folder)) {
      tables::Status st = datastore::writeDurably(*folder / "conttrm.ini", " ");
      if (!st) s.log.error("conttrm.ini", st.toString());
    }
  }
  // Runs last, so the path variables are built from the new G_CAMINO.
  datastore::PUBLIBASES(s);
  return true;
}

void loadCompanySettings(Session& s) {
  numbering::loadPosSettings(s);
  // The four rates are reset to 0.00 first, so a missing or unreadable file leaves zeros rather
  // than the previous company's rates. A value in the file that is not a number also stays 0.00.
  for (const char* n : {"IVA_A", "IVA_B", "IVA_C", "IVA_D"}) s.rt.vars().set(n, Value(expr::Number::fromScaled(0, 2)));
  auto vat = datastore::resolvePath(s, s.companyFolder() + kVatFile);
  if (!vat || !fs::exists(*vat)) return;
  // Only the four rates are taken from the file, replacing the current ones.
  auto values = numbering::readMemFile(*vat);
  if (!values) {
    s.log.error(kVatFile, values.status().toString());
    s.ui.message("No se pudo leer la tabla de IVAs de la empresa (" + std::string(kVatFile) + "):;" +
                     values.status().message() + ";Las tasas quedan en 0.00 hasta que se graben de nuevo en la Tabla de IVAs.",
                 "Atención.....", ui::Icon::Warning);
    return;
  }
  for (const char* n : {"IVA_A", "IVA_B", "IVA_C", "IVA_D"})
    if (const Value* v = numbering::findMemValue(*values, n); v && v->isNumber()) s.rt.vars().set(n, *v);
}

void HACEPRUEBA(Session& s) {
  std::string prueba = varText(s, "G_PRUEBA");
  // The default applies when G_PRUEBA is missing, empty or not text. The folder result is not
  // checked.
  if (prueba.empty()) prueba = ".\\Prueba";
  auto p = datastore::resolvePath(s, prueba);
  if (p) datastore::makeFolder(*p);
}

namespace {

std::optional<fs::path> lastCompanyFile(Session& s) {
  // Each terminal has its own file: "GENERCLA\" + the terminal text + "kbCamino.mem".
  auto p = datastore::resolvePath(s, "GENERCLA\\" + s.terminalText() + kLastCompanyFile);
  if (!p) return std::nullopt;
  return *p;
}

}  // namespace

// Empty on any failure: no path, no file, an unreadable file, or a CMEMCAM that is missing or not
// text.
std::string rememberedCompany(Session& s) {
  auto file = lastCompanyFile(s);
  if (!file || !fs::exists(*file)) return {};
  auto values = numbering::readMemFile(*file);
  if (!values) return {};
  const Value* v = numbering::findMemValue(*values, "CMEMCAM");
  return (v && v->isText()) ? v->text() : std::string();
}

void rememberCompany(Session& s, const std::string& camino) {
  auto file = lastCompanyFile(s);
  if (!file) return;
  // The GENERCLA folder is made first; a failure in either step is only logged.
  tables::Status st = datastore::makeFolder(file->parent_path());
  if (st) st = numbering::writeMemFile(*file, {{"CMEMCAM", Value(camino)}});
  if (!st) s.log.error(kLastCompanyFile, st.toString());
}

bool enterSelectedCompany(Session& s, const std::string& previousCamino, const std::string& previousTerminal) {
  // When this terminal cannot be marked active in the new company, the previous company is left
  // untouched.
  if (!markActive(s)) return false;
  // Only a different folder (case ignored) is marked inactive, so selecting the same company again
  // keeps the terminal active.
  if (!previousCamino.empty() && !datastore::equalsIgnoreCase(previousCamino, s.companyFolder()))
    datastore::markTerminalInactive(s, previousCamino, previousTerminal);
  // Open postings are completed before the settings load and before LSELEEMPRE marks the selection
  // done.
  datastore::recoverOpenPostings(s);
  loadCompanySettings(s);
  HACEPRUEBA(s);
  s.rt.vars().set("LSELEEMPRE", Value(true));
  return true;
}

}  // namespace orv::companies
