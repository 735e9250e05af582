// The main window's message bar, 26 pixels high: status texts of menus on
// the left; on the right the terminal name (first 12 characters of USERBAR,
// 105 pixels wide, with a small picture), the keyboard state (Caps, Num,
// Ins) and today's date.
#pragma once

#include <QStatusBar>

class QLabel;
class QTimer;

namespace orv::shell {

class KeyboardState;

class MessageBar final : public QStatusBar {
  Q_OBJECT

 public:
  explicit MessageBar(QWidget* parent = nullptr);
  ~MessageBar() override;

  void setTerminalName(const QString& userbar);
  QString terminalText() const;
  QString dateText() const;
  QString keyboardText() const;
  KeyboardState& keyboard() { return *keyboard_; }

  // Re-reads the keyboard lights and the date.
  void refresh();

 private:
  QLabel* terminal_ = nullptr;
  QLabel* caps_ = nullptr;
  QLabel* num_ = nullptr;
  QLabel* ins_ = nullptr;
  QLabel* date_ = nullptr;
  QTimer* timer_ = nullptr;
  KeyboardState* keyboard_ = nullptr;
};

}  // namespace orv::shell
