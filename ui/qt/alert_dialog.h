// The system's alert and question box: an icon, a text with line breaks, a
// title and a row of buttons with the captions exactly as given ("&" marks
// the accelerator). The first button is the default; closing the box
// (Escape or the window's close button) chooses nothing. A key still held
// down from the window before (its auto-repeat) answers nothing: a box
// that comes up while Escape or Enter is held stays until a key is pressed
// anew.
#pragma once

#include <QDialog>
#include <QStringList>

#include "ui/ui.h"

class QPushButton;

namespace orv::ui::qt {

class AlertDialog final : public QDialog {
  Q_OBJECT

 public:
  AlertDialog(const QString& text, const QString& title, const QStringList& buttons, Icon icon,
              QWidget* parent = nullptr);

  // The index of the button pressed, -1 when the box was closed.
  int choice() const { return choice_; }
  QPushButton* button(int index) const;

  // Shows the box modally and returns choice().
  static int run(const QString& text, const QString& title, const QStringList& buttons, Icon icon,
                 QWidget* parent);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QList<QPushButton*> buttons_;
  int choice_ = -1;
};

}  // namespace orv::ui::qt
