// "Iniciar Empresa" (PANTAEMPR): the company form, one folder page "Datos
// Generales". The code and the folder are read-only; the upper-case fields
// clear on the first key typed; the start date is typed DD-MM-YYYY.
// "&Aceptar" saves through the caller's routine and closes when it
// accepted; "&Cancelar" closes without saving.
#pragma once

#include <functional>
#include <map>

#include "companies/logic/company_form.h"
#include "ui/qt/folder_screen.h"

class QLineEdit;
class QPlainTextEdit;

namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::companies {

class CompanyFormDialog final : public ui::qt::FolderScreen {
  Q_OBJECT

 public:
  using SaveFn = std::function<bool(CompanyForm&)>;
  CompanyFormDialog(CompanyForm& form, SaveFn save, QWidget* parent = nullptr);

  bool saved() const { return saved_; }
  // The input of a field by its label ("CC/Nit", "Fecha inicial", ...); nullptr when none.
  ui::qt::PictureLineEdit* field(const QString& label) const;
  QPlainTextEdit* notes() const { return notes_; }
  QPushButton* acceptButton() const { return accept_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  void build();
  void gather();
  void onAccept();

  CompanyForm& form_;
  SaveFn save_;
  std::map<QString, ui::qt::PictureLineEdit*> fields_;
  QPlainTextEdit* notes_ = nullptr;
  QPushButton* accept_ = nullptr;
  QPushButton* cancel_ = nullptr;
  bool saved_ = false;
};

}  // namespace orv::companies
