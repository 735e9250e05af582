// The form's page "&Otros Movimientos": a debit note, a credit note or an
// extra invoice, with its number, the document it applies to (chosen among
// the open documents or typed), its dates, detail and value. "&Aceptar"
// posts (GRABAOTRMOVS) and clears the page; "&Cancelar" closes the form.
#pragma once

#include <QWidget>

class QButtonGroup;
class QComboBox;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::accounts {

class AccountForm;

class OtherMovementsPage final : public QWidget {
  Q_OBJECT

 public:
  OtherMovementsPage(datastore::Session& s, AccountForm& form, QWidget* parent = nullptr);

  // Refreshes the applies-to choices from the open documents.
  void refreshChoices();
  void clearFields();
  bool post();

  QComboBox* appliesToChoice() const { return choice_; }
  ui::qt::PictureLineEdit* numberField() const { return number_; }
  ui::qt::PictureLineEdit* emisionField() const { return emision_; }
  ui::qt::PictureLineEdit* venceField() const { return vence_; }
  ui::qt::PictureLineEdit* valueField() const { return value_; }
  QButtonGroup* kindChoice() const { return kinds_; }

 signals:
  void accountChanged();
  void closeRequested();

 private:
  void chosen(int index);

  datastore::Session& s_;
  AccountForm& form_;
  QButtonGroup* kinds_ = nullptr;
  ui::qt::PictureLineEdit* number_ = nullptr;
  QComboBox* choice_ = nullptr;
  ui::qt::PictureLineEdit* appliesTo_ = nullptr;
  ui::qt::PictureLineEdit* emision_ = nullptr;
  ui::qt::PictureLineEdit* vence_ = nullptr;
  ui::qt::PictureLineEdit* detail_ = nullptr;
  ui::qt::PictureLineEdit* value_ = nullptr;
};

}  // namespace orv::accounts
