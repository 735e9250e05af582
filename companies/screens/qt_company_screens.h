// The company screens shown with Qt dialogs over the main window, and their
// registration in the runtime (SELEEMPR0, DATOSEMPR, DUPLIEMPR, ELIMEMPR and
// the other company routines, now showing these dialogs).
#pragma once

#include <QPointer>
#include <QWidget>

#include "companies/logic/company_screens.h"

namespace orv::datastore {
struct Session;
}

namespace orv::companies {

class QtCompanyScreens final : public CompanyScreens {
 public:
  explicit QtCompanyScreens(datastore::Session& s) : s_(s) {}

  std::optional<int> pickCompany(const std::vector<CompanyRow>& rows, int initial) override;
  bool editCompany(CompanyForm& form, char mode, const std::function<bool(CompanyForm&)>& save) override;
  void duplicateDialog(const std::function<std::vector<CompanyRow>()>& rows,
                       const std::function<void(const CompanyRow&, const DuplicationOptions&)>& duplicate) override;
  void deleteDialog(const std::function<std::vector<CompanyRow>()>& rows,
                    const std::function<bool(const CompanyRow&)>& erase) override;
  void runCopy(const std::function<void(CopyMeter&)>& work) override;
  // The main window's title (the window of the session's Qt Ui).
  void showTitle(const std::string& title) override;

 private:
  QWidget* parent() const;
  datastore::Session& s_;
};

// Registers the company routines with the Qt screens; `s` must outlive them.
void registerCompanyScreens(datastore::Session& s);

}  // namespace orv::companies
