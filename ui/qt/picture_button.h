// A picture button: a picture above its caption ("&" marks the accelerator),
// a tooltip, a colour while the mouse is over it, and the two looks the
// screens switch between (BOTON_ON: enabled, normal colours, a border of 2;
// BOTON_OFF: disabled, pale grey, no border).
#pragma once

#include <QColor>
#include <QToolButton>

class QAbstractButton;

namespace orv::ui::qt {

class PictureButton : public QToolButton {
  Q_OBJECT

 public:
  explicit PictureButton(const QString& caption, const QIcon& picture = {}, QWidget* parent = nullptr);

  void setHoverColor(const QColor& color) { hoverColor_ = color; update(); }
  QColor hoverColor() const { return hoverColor_; }
  bool hovered() const { return hovered_; }
  // What the button shows now: its background and its border width.
  QColor backgroundColor() const;
  int borderWidth() const { return isEnabled() ? 2 : 0; }

  static QColor disabledColor() { return QColor(232, 232, 232); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QColor hoverColor_;
  bool hovered_ = false;
};

// The system's button switches; other kinds of buttons are only enabled or disabled.
void BOTON_ON(QAbstractButton* button);
void BOTON_OFF(QAbstractButton* button);

}  // namespace orv::ui::qt
