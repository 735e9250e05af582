#include "ui/qt/notice_window.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace orv::ui::qt {

namespace {

// A small light bulb, lit or dark: the notice's two alternating pictures.
QPixmap bulbPicture(bool lit)
{
  QPixmap pm(28, 40);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::darkGray, 1.5));
  p.setBrush(lit ? QColor(255, 220, 40) : QColor(200, 200, 200));
  p.drawEllipse(QRectF(3, 2, 22, 22));
  p.setBrush(QColor(150, 150, 150));
  p.drawRect(QRectF(9, 24, 10, 10));
  p.drawLine(QPointF(9, 27), QPointF(19, 27));
  p.drawLine(QPointF(9, 31), QPointF(19, 31));
  if (lit) {
    p.setPen(QPen(QColor(255, 140, 0), 1.5));
    p.drawLine(QPointF(11, 18), QPointF(14, 10));
    p.drawLine(QPointF(14, 10), QPointF(17, 18));
  }
  return pm;
}

}  // namespace

NoticeWindow::NoticeWindow(const QString& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
  setModal(false);
  setFixedSize(500, 70);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  pal.setColor(QPalette::WindowText, QColor(0, 0, 139));
  setPalette(pal);

  pictures_[0] = bulbPicture(true);
  pictures_[1] = bulbPicture(false);

  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Raised);
  frame->setLineWidth(2);

  left_ = new QLabel;
  right_ = new QLabel;
  text_ = new QLabel(text);
  text_->setObjectName(QStringLiteral("noticeText"));
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignCenter);
  text_->setWordWrap(true);
  QFont f = text_->font();
  f.setBold(true);
  text_->setFont(f);

  auto* row = new QHBoxLayout(frame);
  row->addWidget(left_);
  row->addWidget(text_, 1);
  row->addWidget(right_);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame);

  timer_ = new QTimer(this);
  timer_->setInterval(kBlinkMs);
  connect(timer_, &QTimer::timeout, this, &NoticeWindow::swapPictures);
  frame_ = 1;
  swapPictures();
}

QString NoticeWindow::text() const { return text_->text(); }

bool NoticeWindow::animating() const { return timer_->isActive(); }

void NoticeWindow::present()
{
  centre();
  show();
  raise();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void NoticeWindow::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  timer_->start();
}

void NoticeWindow::hideEvent(QHideEvent* event)
{
  timer_->stop();
  QDialog::hideEvent(event);
}

void NoticeWindow::swapPictures()
{
  frame_ = 1 - frame_;
  left_->setPixmap(pictures_[frame_]);
  right_->setPixmap(pictures_[1 - frame_]);
}

void NoticeWindow::centre()
{
  QRect area;
  if (QWidget* owner = parentWidget())
    area = owner->window()->frameGeometry();
  else if (QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  if (!area.isValid())
    return;
  move(area.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace orv::ui::qt
