// The panel of twelve picture buttons (PINTABOTONES): three rows of four
// buttons of 150 by 70 pixels, each with its picture, caption, tooltip and
// a colour change under the mouse, framed by two rules above and a box
// around them. It only shows the buttons; what a press does is the shell's.
#pragma once

#include <QWidget>

#include <vector>

#include "shell/logic/menu_tree.h"  // signal arguments must be complete types

class QToolButton;

namespace orv::shell {

class ButtonPanel final : public QWidget {
  Q_OBJECT

 public:
  explicit ButtonPanel(QWidget* parent = nullptr);

  QToolButton* button(int row, int column) const;
  // By the caption as the panel lists it (long captions are shown on two
  // lines; the button's accessible name keeps the caption).
  QToolButton* buttonByCaption(const QString& caption) const;
  const std::vector<QToolButton*>& buttons() const { return buttons_; }

 signals:
  void pressed(const orv::shell::PanelButton& definition, QToolButton* button);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<QToolButton*> buttons_;
};

}  // namespace orv::shell
