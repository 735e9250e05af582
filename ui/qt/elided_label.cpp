#include "ui/qt/elided_label.h"

#include <QResizeEvent>

namespace orv::ui::qt {

namespace {

constexpr int kHintChars = 24;  // the width asked for, in average characters

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setFullText(const QString& text)
{
  full_ = text;
  fit();
}

QSize ElidedLabel::sizeHint() const
{
  const QMargins m = contentsMargins();
  return {fontMetrics().averageCharWidth() * kHintChars + m.left() + m.right(),
          fontMetrics().height() + m.top() + m.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
  const QMargins m = contentsMargins();
  return {fontMetrics().averageCharWidth() * 4 + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
  QLabel::resizeEvent(event);
  fit();
}

void ElidedLabel::fit()
{
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, contentsRect().width());
  QLabel::setText(shown);
  setToolTip(shown == full_ ? QString() : full_);
}

}  // namespace orv::ui::qt
