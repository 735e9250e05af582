// What the company routines ask of the screens: the company picker, the
// company form, the duplication and deletion dialogs, the file copy
// dialog with its two meters, and the main window's title. The Qt screens
// (companies/screens) implement it with real dialogs; HeadlessCompanyScreens
// answers through the Ui adapter, for tests and headless runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "companies/logic/company_form.h"
#include "companies/logic/company_register.h"

namespace orv::ui {
class Ui;
}

namespace orv::companies {

// The groups of base data a duplication takes over (the product lines
// always follow the products).
struct DuplicationOptions {
  bool products = true;
  bool counterparties = true;
  bool plan = true;
};

// The COPY_FILES dialog while files are copied.
class CopyMeter {
 public:
  virtual ~CopyMeter() = default;
  virtual void setSource(const std::string& line) = 0;  // "Origen: " + file
  virtual void setTarget(const std::string& line) = 0;  // "Destino: " + file
  virtual void setFile(long long done, long long total) = 0;
  virtual void setTotal(long long done, long long total, const std::string& line) = 0;  // "Bytes copiados: " ...
};

class CompanyScreens {
 public:
  virtual ~CompanyScreens() = default;

  // "Seleccione una empresa": the grid EMPRESA / PATH in code order with
  // the cursor on `initial`. The index picked; nullopt when the dialog was
  // closed without a pick (the caller insists).
  virtual std::optional<int> pickCompany(const std::vector<CompanyRow>& rows, int initial) = 0;

  // The company form in mode 'I' or 'M'. "&Aceptar" calls `save`, which
  // tells the user what is wrong when it refuses; the form closes when it
  // accepts. True when the form closed after a save.
  virtual bool editCompany(CompanyForm& form, char mode, const std::function<bool(CompanyForm&)>& save) = 0;

  // "Seleecione Empresa a duplicar": `rows` re-reads the register; every
  // "&Duplicar" calls `duplicate` with the row under the cursor and the options.
  virtual void duplicateDialog(const std::function<std::vector<CompanyRow>()>& rows,
                               const std::function<void(const CompanyRow&, const DuplicationOptions&)>& duplicate) = 0;

  // "Borrar una Empresa": every "&Borrar" calls `erase` with the row under
  // the cursor; it answers false when the dialog must close (the selected
  // company was deleted and a new one must be picked).
  virtual void deleteDialog(const std::function<std::vector<CompanyRow>()>& rows,
                            const std::function<bool(const CompanyRow&)>& erase) = 0;

  // Runs the copy inside the COPY_FILES dialog.
  virtual void runCopy(const std::function<void(CopyMeter&)>& work) = 0;

  // The main window's title.
  virtual void showTitle(const std::string& title) = 0;
};

// Through the Ui adapter: the picker is Ui::choose; the form asks its
// fields one after the other (Ui::askText; a cancelled answer cancels the
// form) and tries one save; the dialogs pick one row with Ui::choose and
// act once with every option on; the copy runs under Ui::runWithProgress.
// The title is kept (title()).
class HeadlessCompanyScreens : public CompanyScreens {
 public:
  explicit HeadlessCompanyScreens(ui::Ui& ui) : ui_(ui) {}

  std::optional<int> pickCompany(const std::vector<CompanyRow>& rows, int initial) override;
  bool editCompany(CompanyForm& form, char mode, const std::function<bool(CompanyForm&)>& save) override;
  void duplicateDialog(const std::function<std::vector<CompanyRow>()>& rows,
                       const std::function<void(const CompanyRow&, const DuplicationOptions&)>& duplicate) override;
  void deleteDialog(const std::function<std::vector<CompanyRow>()>& rows,
                    const std::function<bool(const CompanyRow&)>& erase) override;
  void runCopy(const std::function<void(CopyMeter&)>& work) override;
  void showTitle(const std::string& title) override { title_ = title; }

  const std::string& title() const { return title_; }

 private:
  ui::Ui& ui_;
  std::string title_;
};

// The picker's rows as texts (EMPRESA, PATH).
std::vector<std::vector<std::string>> pickerRows(const std::vector<CompanyRow>& rows);

}  // namespace orv::companies
