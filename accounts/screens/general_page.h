// The form's first page "&Datos Generales": the counterparty's fields edited
// through their field buffers ("M" + field), in order: code ("@K!", not
// empty, not another row's of the kind), name, NIT, representative,
// contact, address, telephones, fax, city (all "@K!"), e-mail, credit days
// ("999"), notes (several lines) and price list ("@!", "A" to "D" or empty;
// disabled for suppliers). "&Aceptar" saves (GRABACLI), "&Cancelar" closes.
#pragma once

#include <QWidget>

#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::accounts {

class CounterpartyRegister;

class GeneralPage final : public QWidget {
  Q_OBJECT

 public:
  GeneralPage(CounterpartyRegister& reg, char mode, QWidget* parent = nullptr);

  ui::qt::PictureLineEdit* codeField() const { return code_; }
  // The field editing a buffer ("MEMPRESA"); nullptr when none.
  ui::qt::PictureLineEdit* field(const char* variable) const;
  // Commits every field into its buffer; false when a field refuses.
  bool commitAll();
  // Commits and saves; true when saved.
  bool save();

 signals:
  void saved();
  void cancelled();

 private:
  struct Bound {
    const char* variable;
    ui::qt::PictureLineEdit* edit;
  };
  ui::qt::PictureLineEdit* addField(const char* variable, const QString& picture);

  CounterpartyRegister& reg_;
  char mode_;
  std::vector<Bound> fields_;
  ui::qt::PictureLineEdit* code_ = nullptr;
  ui::qt::PictureLineEdit* price_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};

}  // namespace orv::accounts
