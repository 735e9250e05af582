// "Datos del Usuario" (PONEUSUARIO): the code (10 characters, upper case,
// for a new user only), the name (40, upper case) and the company (30),
// which is always chosen from the company register (SELECAMINO) when the
// field is left or its button pressed. "&Grabar" saves into the editor's
// copy, "&Cancelar" leaves it.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

class UserEditor;

class UserFormDialog final : public QDialog {
  Q_OBJECT

 public:
  enum class Mode { New, Modify };
  UserFormDialog(datastore::Session& s, UserEditor& editor, Mode mode, QWidget* parent = nullptr);

  QLineEdit* codeInput() const { return code_; }
  QLineEdit* nameInput() const { return name_; }
  QLineEdit* companyInput() const { return company_; }
  QPushButton* saveButton() const { return save_; }

  // SELECAMINO: picks the company into the field; false when none was picked.
  bool pickCompany();
  // "&Grabar": true when saved (the dialog is then accepted).
  bool save();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  datastore::Session& s_;
  UserEditor& editor_;
  Mode mode_;
  QLineEdit* code_ = nullptr;
  QLineEdit* name_ = nullptr;
  QLineEdit* company_ = nullptr;
  QPushButton* save_ = nullptr;
};

}  // namespace orv::shell
