// ELIMEMPR, BORRAEMPR, ELISUBDIR.
#include "companies/logic/company_deletion.h"

#include "companies/logic/company_screens.h"
#include "companies/logic/company_selection.h"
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

namespace {

// G_CAMINO names another company for the checks made on it, and is put back.
class CompanyFolderScope {
 public:
  // The folder in effect is saved before G_CAMINO is overwritten, so the destructor puts the
  // previous selection back on every exit path, including stack unwinding.
  CompanyFolderScope(Session& s, const std::string& camino) : s_(s), saved_(s.companyFolder()) {
    s_.rt.vars().set("G_CAMINO", expr::Value(camino));
  }
  ~CompanyFolderScope() { s_.rt.vars().set("G_CAMINO", expr::Value(saved_)); }
  CompanyFolderScope(const CompanyFolderScope&) = delete;
  CompanyFolderScope& operator=(const CompanyFolderScope&) = delete;

 private:
  Session& s_;
  std::string saved_;
};

// No other terminal in the company, and its semaphore taken: the handle, or
// nullopt (told) when refused.
std::optional<int> reserve(Session& s, const CompanyRow& company) {
  // G_CAMINO names the company being deleted only while VERIFUSUA runs; it goes back when reserve
  // returns, but the semaphore handle stays taken.
  CompanyFolderScope scope(s, company.folderText());
  const int handle = datastore::VERIFUSUA(s);
  // Any value other than these two is the held semaphore handle, and the caller must release it
  // with SEMUNLOCK.
  if (handle == datastore::kOthersActive || handle == datastore::kNoSemaphore) return std::nullopt;
  return handle;
}

bool removeRegisterRow(Session& s, tables::WorkArea& control, const CompanyRow& company) {
  // Linear scan comparing the trimmed Camino field case-insensitively, so " emp00003" matches
  // "EMP00003"; only the first matching row is deleted.
  for (control.goTop(); !control.eof(); control.skip(1)) {
    auto v = control.get("Camino");
    if (!v || !v->isText() || !datastore::equalsIgnoreCase(datastore::trimBoth(v->text()), company.camino)) continue;
    tables::Status st = control.deleteRecord();
    // The register is packed only after the delete succeeded; packing renumbers the records, which
    // is why the modification save finds its row again by folder.
    if (st) st = control.pack();
    if (st) return true;
    s.ui.message("No se pudo borrar la empresa del registro.;" + st.toString(), "Error.....", ui::Icon::Stop);
    return false;
  }
  // No matching row counts as success, so a folder whose row is already gone can still be removed.
  return true;  // already gone
}

// Everything in the folder, then the folder.
bool removeFolder(const fs::path& folder) {
  std::error_code ec;
  bool all = true;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // Real subfolders go through ELISUBDIR; a symbolic link to a directory falls to the else
    // branch and only the link is removed.
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      // The call comes before `&& all`, so the remaining entries are still tried after one
      // failure.
      all = ELISUBDIR(folder, entry.path().filename().string()) && all;
    } else {
      fs::remove(entry.path(), ec);
      all = !ec && all;
    }
  }
  // The folder itself goes last; the result rests on the final existence check, since `ec` is
  // overwritten at each step.
  fs::remove(folder, ec);
  return all && !ec && !fs::exists(folder);
}

// Blanks the four selection variables and sets LSELEEMPRE false before PUBLIBASES runs and the
// default title is shown.
void clearSelection(Session& s, CompanyScreens& screens) {
  for (const char* n : {"G_ID_EMP", "G_EMPRESA", "G_CAMINO", "XG_CAMINO"})
    s.rt.vars().set(n, expr::Value(std::string()));
  s.rt.vars().set("LSELEEMPRE", expr::Value(false));
  s.presence.reset();
  datastore::PUBLIBASES(s);
  screens.showTitle("Sistema Administrativo Orvanex Desk");
}

}  // namespace

bool ELISUBDIR(const fs::path& folder, const std::string& name) {
  // Refusing empty names, "." and ".." and any name holding '/' keeps `folder / name` a direct
  // child of `folder`.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  const fs::path sub = folder / name;
  std::error_code ec;
  // A linked subfolder: only the link is removed, never its target.
  if (fs::is_symlink(sub, ec)) return fs::remove(sub, ec);
  fs::remove_all(sub, ec);  // never follows symbolic links: removes the links themselves
  return !ec && !fs::exists(sub);
}

Deletion BORRAEMPR(Session& s, tables::WorkArea& control, const CompanyRow& company) {
  ui::KBBELL(s.ui);
  const int answer = s.ui.ask("Seguro desea eliminar la empresa  \"" + company.name + "\" ?", "Atención",
                              {"  &Si  ", "  &No  "}, ui::Icon::Question);
  // Answer 0 is "Si"; any other answer cancels before anything is checked or touched.
  if (answer != 0) return Deletion::Cancelled;
  auto folder = companyFolderPath(s, company.camino);
  std::error_code ec;
  // companyFolderPath accepts only "EMP" plus five digits directly inside the installation; a
  // folder that is itself a symbolic link is refused as well.
  if (!folder || fs::is_symlink(*folder, ec)) {
    s.ui.message("La carpeta de la empresa no es válida: " + company.camino + ";La empresa no se borra.", "Atención",
                 ui::Icon::Stop);
    return Deletion::Refused;
  }
  // Computed before anything is removed, by comparing the row's folder text case-insensitively
  // with the working company's folder.
  const bool selected = datastore::equalsIgnoreCase(company.folderText(), s.companyFolder());
  std::optional<int> handle;
  // The reservation is taken only when the folder exists; with no folder, only the register row is
  // removed and no semaphore is held.
  if (fs::is_directory(*folder, ec)) {
    handle = reserve(s, company);
    if (!handle) return Deletion::Refused;
  }
  // Register row first, then the folder; when the row cannot be removed, the folder is left in
  // place.
  bool ok = removeRegisterRow(s, control, company);
  if (ok && handle) ok = removeFolder(*folder);
  // The semaphore is released on success and on failure, but only after the folder removal has
  // finished.
  if (handle) datastore::SEMUNLOCK(s, *handle);
  if (!ok) {
    s.ui.message("No se pudo borrar por completo la carpeta " + company.camino + ".", "Error.....", ui::Icon::Stop);
    return Deletion::Refused;
  }
  return selected ? Deletion::DeletedSelected : Deletion::Deleted;
}

void ELIMEMPR(Session& s, CompanyScreens& screens) {
  if (!openRegister(s, true)) return;
  // Re-read each time the dialog asks for rows, finding the register area again by its alias.
  auto rows = [&s]() {
    tables::WorkArea* control = s.ws.find(kRegisterAlias);
    return control ? readRegister(*control) : std::vector<CompanyRow>();
  };
  bool reselect = false;
  // The callback returns false when the selected company was deleted or the register area is gone;
  // it returns true after any other outcome, including a cancel or a refusal.
  screens.deleteDialog(rows, [&](const CompanyRow& row) {
    tables::WorkArea* control = s.ws.find(kRegisterAlias);
    if (!control) return false;
    if (BORRAEMPR(s, *control, row) != Deletion::DeletedSelected) return true;
    reselect = true;
    return false;
  });
  // The register is closed before the selection is cleared and SELEEMPR0 runs.
  s.ws.close(kRegisterAlias);
  if (!reselect) return;
  s.ui.tones({{1000, 150}});
  s.ui.message("Debe seleccionar una empresa", "Atención", ui::Icon::Warning);
  clearSelection(s, screens);
  SELEEMPR0(s, screens);
}

}  // namespace orv::companies
