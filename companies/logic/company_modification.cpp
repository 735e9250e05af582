// MODIEMPR and the save of a modified company.
#include "companies/logic/company_modification.h"

#include "companies/logic/company_register.h"
#include "companies/logic/company_screens.h"
#include "companies/logic/company_seed.h"
#include "companies/logic/company_selection.h"
#include "datastore/logic/area_keeper.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/record_locks.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "numbering/logic/sequence_table.h"
#include "tables/work_area.h"

namespace orv::companies {

using datastore::Session;
using tables::Status;
using tables::WorkArea;

namespace {

constexpr const char* kTitle = "Atención......";

std::string textOf(WorkArea& a, const char* field) {
  auto v = a.get(field);
  return (v && v->isText()) ? datastore::trimBoth(v->text()) : std::string();
}

// Trailing separators are stripped, so a working folder "EMP00001\" matches the register's
// "EMP00001".
std::string selectedFolderName(Session& s) {
  std::string camino = datastore::trimBoth(s.companyFolder());
  while (!camino.empty() && (camino.back() == '\\' || camino.back() == '/')) camino.pop_back();
  return camino;
}

// ORVCLNT is opened shared with its index, under a fresh alias from GETNEWALIAS.
tables::Result<WorkArea*> openClients(Session& s) {
  return datastore::openTable(s, {datastore::GETNEWALIAS(s, "Clie"),
                                  numbering::companyTablePath(s, "ORVCLNT"),
                                  false,
                                  {numbering::companyIndexPath(s, "ORVCLNT")},
                                  true});
}

// Positions the register on the row of a company folder; false when none.
bool findFolderRow(WorkArea& control, const std::string& camino) {
  // Linear, trimmed, case-insensitive scan; it leaves the area on the first match, or at eof when
  // there is none.
  for (control.goTop(); !control.eof(); control.skip(1))
    if (datastore::equalsIgnoreCase(textOf(control, "Camino"), camino)) return true;
  return false;
}

// Positions the clients on the own row "00000000"; false when missing.
bool seekOwnRow(WorkArea& clnt) {
  clnt.setOrder(1);
  auto found = clnt.seek(expr::Value(std::string(kOwnRowCode)));
  return found && *found;
}

Status lockedWrite(Session& s, WorkArea& a, const std::function<Status()>& write) {
  // The area is selected first because REC_LOCK receives no area argument.
  s.ws.select(a.number());
  if (!datastore::REC_LOCK(s, 0)) return Status::busy("registro no disponible");
  Status st = write();
  // Commit only after a successful write; unlocking always runs; the first failure wins, and an
  // unlock failure is reported only when all before it succeeded.
  if (st) st = a.commit();
  Status un = a.unlockAll();
  return st ? un : st;
}

}  // namespace

std::optional<CompanyForm> MODIEMPR(Session& s) {
  datastore::AreaKeeper keep(s.ws);
  CompanyForm form;
  {
    // Inner block, so the counterparties are closed before the register is opened.
    auto clnt = openClients(s);
    if (!clnt) return std::nullopt;
    datastore::AreaCloser close(s.ws, (*clnt)->number());
    WorkArea& a = **clnt;
    if (!seekOwnRow(a)) {
      s.ui.message("Inconsistencia en los datos. Código de la Empresa no encontrado", kTitle, ui::Icon::Stop);
      return std::nullopt;
    }
    form.code = textOf(a, "CODIGO");
    form.name = textOf(a, "EMPRESA");
    form.nit = textOf(a, "NIT");
    form.represent = textOf(a, "REPRESENT");
    form.address = textOf(a, "DIRECCION");
    form.phones = textOf(a, "TELEFONOS");
    form.fax = textOf(a, "FAX");
    form.city = textOf(a, "CIUDAD");
    form.email = textOf(a, "EMAIL");
    auto notes = a.get("TEXTO");
    // The notes are kept untrimmed, unlike every other field.
    form.notes = (notes && notes->isText()) ? notes->text() : std::string();
  }
  auto reg = openRegister(s);
  if (!reg) return std::nullopt;
  datastore::AreaCloser close(s.ws, (*reg)->number());
  // The register row is found by the working company's folder, not by a stored record number.
  if (!findFolderRow(**reg, selectedFolderName(s))) {
    s.ui.message("Inconsistencia en los datos. La empresa no está en el registro de empresas", kTitle, ui::Icon::Stop);
    return std::nullopt;
  }
  const CompanyRow row = readCompanyRow(**reg);
  form.folder = row.camino;
  form.companyCode = row.code;
  form.registerRecno = row.recno;
  // A start that is not a date becomes an empty Date.
  form.start = row.start.isDate() ? row.start.date() : expr::Date();
  return form;
}

bool saveModifiedCompany(Session& s, CompanyScreens& screens, CompanyForm& form) {
  datastore::AreaKeeper keep(s.ws);
  CompanyRow row;
  {
    auto reg = openRegister(s);
    if (!reg) return false;
    datastore::AreaCloser close(s.ws, (*reg)->number());
    WorkArea& control = **reg;
    // Located again by folder: a deletion elsewhere packs the register and
    // moves the record numbers.
    if (!findFolderRow(control, form.folder)) {
      s.ui.message("Inconsistencia en los datos. La empresa no está en el registro de empresas", kTitle,
                   ui::Icon::Stop);
      return false;
    }
    row = readCompanyRow(control);
    // Only name, tax identifier, address and start date come from the form; the code and folder
    // stay as read from the register.
    row.name = datastore::trimBoth(form.name);
    row.nit = datastore::trimBoth(form.nit);
    row.address = datastore::trimBoth(form.address);
    row.start = form.start.isEmpty() ? expr::Value(expr::Date()) : expr::Value(form.start);
    Status st = lockedWrite(s, control, [&] { return writeRegisterRow(control, row); });
    if (!st) {
      s.ui.message("No se pudo grabar la empresa.;" + st.toString(), "Error.....", ui::Icon::Stop);
      return false;
    }
  }
  // The title is refreshed once the register row is saved, before the own row is written.
  PUTDATEMPR(s, screens, row);
  auto clnt = openClients(s);
  // From here on the result stays true: the register is already saved, and problems with the own
  // row are only reported.
  if (!clnt) return true;
  datastore::AreaCloser close(s.ws, (*clnt)->number());
  if (!seekOwnRow(**clnt)) {
    s.ui.message("Código de Empresa no encontrado", kTitle, ui::Icon::Stop);
    return true;
  }
  Status st = lockedWrite(s, **clnt, [&] { return writeOwnRow(**clnt, form); });
  if (!st) s.ui.message("No se pudo grabar la ficha de la empresa.;" + st.toString(), "Error.....", ui::Icon::Stop);
  return true;
}

}  // namespace orv::companies
