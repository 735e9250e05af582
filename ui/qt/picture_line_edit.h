// An input field driven by a picture string: it edits a text, a number or a
// date of a given width through PictureEditor (overwrite mode, "@K" first-key
// clearing, upper case, digit positions, separators, dates typed
// DD-MM-YYYY). The field with the focus has a pale blue background.
//
// Leaving the field (Tab, Enter, a click elsewhere in the window) commits
// the typed value: an impossible value (a bad date) or a refusal of the
// validation keeps the focus in the field. Escape puts back the value the
// field had and lets the dialog handle the key. Buttons that must not run
// the validation (a "Cancelar") are marked with skipValidationOn().
#pragma once

#include <QLineEdit>

#include <functional>

#include "ui/qt/picture_editor.h"

namespace orv::ui::qt {

class PictureLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  using Validation = std::function<bool(const expr::Value& value)>;

  explicit PictureLineEdit(QWidget* parent = nullptr);

  // The value decides the kind (text, number, date). `width`: a text's
  // length in characters (default its own length) or a number's total
  // width; `decimals`: a number's decimals (default its own scale). Both
  // matter only when the picture has no template.
  void setValue(const expr::Value& value, int width = -1, int decimals = -1);
  void setPicture(const QString& picture);
  QString picture() const { return picture_; }
  // The committed value, or while editing the value typed so far (the
  // committed one when the buffer holds no valid value).
  expr::Value value() const;
  FieldKind kind() const { return kind_; }
  const PictureEditor& editor() const { return editor_; }

  void setValidation(Validation validation) { validation_ = std::move(validation); }
  // Enter moves the focus to the next field (default) or, when false, is
  // passed on after a successful commit (a dialog's default button).
  void setEnterMovesFocus(bool on) { enterMovesFocus_ = on; }

  // Commits the typed value and runs the validation; false when refused
  // (the field stays in editing).
  bool commit();
  // Drops what was typed.
  void revert();

  // Marks a widget (a cancel button) whose focus does not validate a field.
  static void skipValidationOn(QWidget* widget);
  static QColor focusColor();

  QSize sizeHint() const override;

 signals:
  // A value was committed (changed or not) and accepted.
  void committed();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void rebuildMask();
  void showBuffer();
  void showValue();
  void beginEditing();
  void typeText(const QString& text);
  bool handleEditingKey(QKeyEvent* event);
  void setFocusLook(bool focused);

  PictureEditor editor_;
  expr::Value value_;
  QString picture_;
  FieldKind kind_ = FieldKind::Text;
  int width_ = 0;
  int decimals_ = 0;
  bool editing_ = false;
  bool focusLook_ = false;
  bool enterMovesFocus_ = true;
  Validation validation_;
  QPalette normalPalette_;
};

}  // namespace orv::ui::qt
