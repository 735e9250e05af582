// The Qt company screens and their registration.
#include "companies/screens/qt_company_screens.h"

#include <QApplication>

#include <memory>

#include "companies/logic/companies_functions.h"
#include "companies/screens/company_form_dialog.h"
#include "companies/screens/company_list_dialog.h"
#include "companies/screens/company_picker_dialog.h"
#include "companies/screens/copy_files_dialog.h"
#include "datastore/logic/session.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/qt_ui.h"

namespace orv::companies {

// Prefers the main window of a QtUi session and otherwise uses the active window, which may be
// null.
QWidget* QtCompanyScreens::parent() const {
  if (auto* qt = dynamic_cast<ui::qt::QtUi*>(&s_.ui); qt && qt->mainWindow()) return qt->mainWindow();
  return QApplication::activeWindow();
}

// A close without a pick leaves picked() at -1, which becomes nullopt.
std::optional<int> QtCompanyScreens::pickCompany(const std::vector<CompanyRow>& rows, int initial) {
  CompanyPickerDialog dialog(rows, initial, parent());
  dialog.exec();
  if (dialog.picked() < 0) return std::nullopt;
  return dialog.picked();
}

// The mode is ignored; the result is true only when save accepted the form.
bool QtCompanyScreens::editCompany(CompanyForm& form, char, const std::function<bool(CompanyForm&)>& save) {
  CompanyFormDialog dialog(form, save, parent());
  dialog.run();
  return dialog.saved();
}

void QtCompanyScreens::duplicateDialog(
    const std::function<std::vector<CompanyRow>()>& rows,
    const std::function<void(const CompanyRow&, const DuplicationOptions&)>& duplicate) {
  // The factory returns a raw new dialog, so unique_ptr deletes it when the call returns.
  std::unique_ptr<CompanyListDialog> dialog(CompanyListDialog::forDuplication(rows, duplicate, parent()));
  dialog->exec();
}

void QtCompanyScreens::deleteDialog(const std::function<std::vector<CompanyRow>()>& rows,
                                    const std::function<bool(const CompanyRow&)>& erase) {
  std::unique_ptr<CompanyListDialog> dialog(CompanyListDialog::forDeletion(rows, erase, parent()));
  dialog->exec();
}

// show() does not block: `work` runs synchronously in the GUI thread with the modal dialog as its
// meter, and the dialog is hidden when it finishes.
void QtCompanyScreens::runCopy(const std::function<void(CopyMeter&)>& work) {
  CopyFilesDialog dialog(parent());
  dialog.setModal(true);
  dialog.show();
  work(dialog);
  dialog.hide();
}

// Does nothing when the session's Ui is not a QtUi with a main window.
void QtCompanyScreens::showTitle(const std::string& title) {
  if (auto* qt = dynamic_cast<ui::qt::QtUi*>(&s_.ui); qt && qt->mainWindow())
    qt->mainWindow()->setWindowTitle(ui::qt::toQt(title));
}

// The shared screens object keeps a reference to `s`, hence the requirement that `s` outlive the
// registered routines.
void registerCompanyScreens(datastore::Session& s) {
  registerCompanyFunctions(s, std::make_shared<QtCompanyScreens>(s));
}

}  // namespace orv::companies
