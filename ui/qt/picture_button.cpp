#include "ui/qt/picture_button.h"

#include <QEnterEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace orv::ui::qt {

PictureButton::PictureButton(const QString& caption, const QIcon& picture, QWidget* parent)
    : QToolButton(parent), hoverColor_(255, 244, 196)
{
  setText(caption);
  setIcon(picture);
  setIconSize(QSize(32, 32));
  setToolButtonStyle(picture.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextUnderIcon);
  setAutoRaise(false);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover, true);
}

QColor PictureButton::backgroundColor() const
{
  if (!isEnabled())
    return disabledColor();
  if (hovered_ && hoverColor_.isValid())
    return hoverColor_;
  return palette().color(QPalette::Button);
}

void PictureButton::enterEvent(QEnterEvent* event)
{
  hovered_ = true;
  update();
  QToolButton::enterEvent(event);
}

void PictureButton::leaveEvent(QEvent* event)
{
  hovered_ = false;
  update();
  QToolButton::leaveEvent(event);
}

void PictureButton::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  const QRect r = rect();
  p.fillRect(r, backgroundColor());
  if (borderWidth() > 0) {
    const bool down = isDown() || isChecked();
    const QColor light = down ? palette().color(QPalette::Dark) : palette().color(QPalette::Light);
    const QColor dark = down ? palette().color(QPalette::Light) : palette().color(QPalette::Dark);
    for (int i = 0; i < borderWidth(); ++i) {
      const QRect f = r.adjusted(i, i, -i - 1, -i - 1);
      p.setPen(light);
      p.drawLine(f.topLeft(), f.topRight());
      p.drawLine(f.topLeft(), f.bottomLeft());
      p.setPen(dark);
      p.drawLine(f.bottomLeft(), f.bottomRight());
      p.drawLine(f.topRight(), f.bottomRight());
    }
  }
  QStyleOptionToolButton opt;
  initStyleOption(&opt);
  opt.rect = r.adjusted(3, 3, -3, -3);
  opt.state &= ~(QStyle::State_MouseOver | QStyle::State_Raised | QStyle::State_Sunken);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = r.adjusted(4, 4, -4, -4);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
  style()->drawControl(QStyle::CE_ToolButtonLabel, &opt, &p, this);
}

void BOTON_ON(QAbstractButton* button)
{
  if (button)
    button->setEnabled(true);
}

void BOTON_OFF(QAbstractButton* button)
{
  if (button)
    button->setEnabled(false);
}

}  // namespace orv::ui::qt
