// A one-line question: the prompt, a picture-driven input field and the
// buttons "&Aceptar" and "&Cancelar".
#pragma once

#include <QDialog>

namespace orv::ui::qt {

class PictureLineEdit;

class TextPromptDialog final : public QDialog {
  Q_OBJECT

 public:
  TextPromptDialog(const QString& prompt, const QString& title, const QString& initial,
                   const QString& picture, QWidget* parent = nullptr);

  PictureLineEdit* field() const { return field_; }
  // The text typed; trailing blanks the field added beyond the initial
  // text are removed.
  QString text() const;

  void accept() override;

 private:
  PictureLineEdit* field_ = nullptr;
  bool keepTrailing_ = false;
};

}  // namespace orv::ui::qt
