// The keyboard's state for the message bar: Caps Lock and Num Lock read from
// the keyboard lights the kernel exposes (/sys/class/leds/*::capslock and
// *::numlock), and the insert mode, which starts as overwrite and is flipped
// by the Insert key anywhere in the program.
#pragma once

#include <QObject>

namespace orv::shell {

class KeyboardState final : public QObject {
  Q_OBJECT

 public:
  explicit KeyboardState(QObject* parent = nullptr);

  bool capsLock() const;
  bool numLock() const;
  bool insertMode() const { return insert_; }

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool insert_ = false;
  unsigned long lastStamp_ = 0;
};

}  // namespace orv::shell
