// DATOSEMPR, GRABAEMPR for a new company, INIARC.
#include "companies/logic/company_creation.h"

#include <filesystem>

#include "companies/logic/company_modification.h"
#include "companies/logic/company_register.h"
#include "companies/logic/company_screens.h"
#include "companies/logic/company_seed.h"
#include "companies/logic/company_selection.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/maintenance.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/semaphore.h"
#include "datastore/logic/session.h"
#include "datastore/logic/terminals.h"
#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::companies {

namespace fs = std::filesystem;
using datastore::Session;
using tables::Status;

namespace {

constexpr const char* kFolderError = "Error en la creación del subdirectorio";

// The selection as it was, put back when a creation fails.
struct Previous {
  std::vector<std::pair<std::string, expr::Value>> values;
  std::string title;
};

Previous rememberSelection(Session& s) {
  Previous p;
  for (const char* n : {"G_ID_EMP", "G_EMPRESA", "G_CAMINO", "XG_CAMINO", "G_FECINI", "G_FECHAINI"}) {
    const expr::Value* v = s.rt.vars().find(n);
    p.values.emplace_back(n, v ? *v : expr::Value(std::string()));
  }
  const expr::Value* name = s.rt.vars().find("G_EMPRESA");
  p.title = s.companyFolder().empty() ? "Sistema Administrativo Orvanex Desk"
                                      : kTitlePrefix + datastore::trimBoth(name && name->isText() ? name->text() : "");
  return p;
}

void restoreSelection(Session& s, CompanyScreens& screens, const Previous& p) {
  for (const auto& [n, v] : p.values) s.rt.vars().set(n, v);
  datastore::PUBLIBASES(s);
  screens.showTitle(p.title);
}

CompanyRow rowOf(const CompanyForm& f) {
  CompanyRow r;
  r.code = f.companyCode;
  r.camino = f.folder;
  r.name = datastore::trimBoth(f.name);
  r.nit = datastore::trimBoth(f.nit);
  r.address = datastore::trimBoth(f.address);
  r.start = f.start.isEmpty() ? expr::Value(expr::Date()) : expr::Value(f.start);
  return r;
}

Status appendRegisterRow(Session& s, const CompanyRow& row) {
  auto reg = openRegister(s);
  if (!reg) return reg.status();
  datastore::AreaCloser close(s.ws, (*reg)->number());
  ORV_RETURN_IF_ERROR((*reg)->appendBlank());
  ORV_RETURN_IF_ERROR(writeRegisterRow(**reg, row));
  ORV_RETURN_IF_ERROR((*reg)->commit());
  return (*reg)->unlockAll();
}

// The new company's tables and first rows, then its register row.
Status buildCompany(Session& s, CompanyScreens& screens, const CompanyForm& form) {
  const CompanyRow row = rowOf(form);
  if (!PUTDATEMPR(s, screens, row)) return Status::invalid("carpeta de empresa no válida: " + form.folder);
  std::string error;
  if (!INIARC(s, &error)) return Status::ioError(error);
  ORV_RETURN_IF_ERROR(appendOwnRow(s, form));
  ORV_RETURN_IF_ERROR(seedFromTemplate(s, "ORVNUDOC"));
  ORV_RETURN_IF_ERROR(seedFromTemplate(s, "ORVBALAN"));
  buildStatementBase(s);
  s.ws.closeAll();
  return appendRegisterRow(s, row);
}

bool createCompany(Session& s, CompanyScreens& screens, CompanyForm& form) {
  auto folder = companyFolderPath(s, form.folder);
  std::error_code ec;
  if (!folder || fs::exists(*folder) || !fs::create_directory(*folder, ec) || ec) {
    s.ui.tones({{1000, 150}});
    s.ui.message(kFolderError, "Atención.....!!!", ui::Icon::Stop);
    return false;
  }
  datastore::syncFolder(s.programDir);
  const std::string previous = s.companyFolder();
  const std::string previousTerminal = s.terminalId();
  const Previous before = rememberSelection(s);
  s.ws.closeAll();
  Status st = buildCompany(s, screens, form);
  if (!st) {
    s.ws.closeAll();
    fs::remove_all(*folder, ec);
    restoreSelection(s, screens, before);
    s.log.error("creación de empresa " + form.folder, st.toString());
    s.ui.message("No se pudo crear la empresa.;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  enterSelectedCompany(s, previous, previousTerminal);
  return true;
}

}  // namespace

CompanyForm newCompanyForm(const std::string& code) {
  CompanyForm f;
  f.companyCode = code;
  f.folder = "EMP" + code;
  f.start = expr::Date::today();
  return f;
}

bool GRABAEMPR(Session& s, CompanyScreens& screens, char mode, CompanyForm& form) {
  normalizeCompanyForm(form);
  if (datastore::trimBoth(form.name).empty() || datastore::trimBoth(form.nit).empty()) {
    s.ui.message("Debe ingresar por lo menos Nombre/Razón Social y CC/Nit", "Error.....", ui::Icon::Stop);
    return false;
  }
  if (mode == 'I') return createCompany(s, screens, form);
  return saveModifiedCompany(s, screens, form);
}

bool DATOSEMPR(Session& s, CompanyScreens& screens, char mode) {
  std::optional<CompanyForm> form;
  if (mode == 'I') {
    auto reg = openRegister(s);
    if (!reg) return false;
    const std::string code = nextCompanyCode(s, **reg);
    s.ws.close(kRegisterAlias);
    if (code.empty()) {
      s.ui.message("No quedan códigos libres para una nueva empresa.", "Atención.....", ui::Icon::Stop);
      return false;
    }
    form = newCompanyForm(code);
  } else {
    if (s.companyFolder().empty()) {
      s.ui.message("Debe seleccionar una empresa", "Atención", ui::Icon::Warning);
      return false;
    }
    const int handle = datastore::VERIFUSUA(s);
    if (handle == datastore::kOthersActive || handle == datastore::kNoSemaphore) {
      s.ws.closeAll();
      return false;
    }
    datastore::SEMUNLOCK(s, handle);
    form = MODIEMPR(s);
    if (!form) return false;
  }
  const bool saved = screens.editCompany(*form, mode, [&](CompanyForm& f) { return GRABAEMPR(s, screens, mode, f); });
  s.ws.closeAll();
  return saved;
}

std::optional<std::string> CREAEMPRESA(Session& s, CompanyScreens& screens, CompanyForm values) {
  std::string code;
  {
    auto reg = openRegister(s);
    if (!reg) return std::nullopt;
    code = nextCompanyCode(s, **reg);
    s.ws.close(kRegisterAlias);
  }
  if (code.empty()) {
    s.ui.message("No quedan códigos libres para una nueva empresa.", "Atención.....", ui::Icon::Stop);
    return std::nullopt;
  }
  const CompanyForm fresh = newCompanyForm(code);
  values.code = fresh.code;
  values.companyCode = fresh.companyCode;
  values.folder = fresh.folder;
  values.registerRecno = 0;
  if (values.start.isEmpty()) values.start = fresh.start;
  const bool saved = GRABAEMPR(s, screens, 'I', values);
  s.ws.closeAll();
  if (!saved) return std::nullopt;
  return values.folder;
}

bool INIARC(Session& s, std::string* error) {
  datastore::PassOutcome structures, indexes;
  s.ui.runWithProgress("Procesando datos...", "Por favor espere",
                       [&](ui::Progress& meter) { structures = datastore::INIBASES(s, meter); });
  if (structures.completed)
    s.ui.runWithProgress("Procesando datos...", "Por favor espere",
                         [&](ui::Progress& meter) { indexes = datastore::INDEXBASES(s, meter); });
  const datastore::PassOutcome& failed = !structures.completed ? structures : indexes;
  if (failed.completed) return true;
  if (error) *error = failed.table + ": " + failed.error;
  return false;
}

}  // namespace orv::companies
