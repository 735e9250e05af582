#include "ui/qt/meter_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "ui/qt/qt_text.h"

namespace orv::ui::qt {

namespace {

constexpr int kPumpEveryMs = 30;
constexpr long kBarSteps = 100000;  // bar resolution when the total does not fit an int

}  // namespace

MeterDialog::MeterDialog(const QString& text, const QString& title, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(title);
  setModal(true);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

  auto* frame = new QFrame;
  frame->setFrameShape(QFrame::Box);
  frame->setFrameShadow(QFrame::Sunken);

  text_ = new QLabel(text);
  text_->setObjectName(QStringLiteral("meterText"));
  text_->setTextFormat(Qt::PlainText);
  text_->setMinimumWidth(320);

  bar_ = new QProgressBar;
  bar_->setObjectName(QStringLiteral("meterBar"));
  bar_->setTextVisible(false);
  bar_->setFixedHeight(18);
  bar_->setStyleSheet(QStringLiteral(
      "QProgressBar { background-color: red; border: 1px solid black; }"
      "QProgressBar::chunk { background-color: black; }"));

  auto* inner = new QVBoxLayout(frame);
  inner->addWidget(text_);
  inner->addWidget(bar_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  updateBar();
  sincePump_.start();
}

void MeterDialog::setTotal(long total)
{
  total_ = std::max(0L, total);
  updateBar();
  pump(false);
}

void MeterDialog::setValue(long value)
{
  value_ = value;
  updateBar();
  pump(false);
}

void MeterDialog::setText(const QString& text)
{
  text_->setText(text);
  pump(true);
}

QString MeterDialog::text() const { return text_->text(); }

void MeterDialog::finish()
{
  finished_ = true;
  close();
}

void MeterDialog::updateBar()
{
  const long shown = std::clamp(value_, 0L, total_);
  if (total_ <= INT_MAX) {
    bar_->setRange(0, static_cast<int>(total_));
    bar_->setValue(static_cast<int>(shown));
  } else {
    bar_->setRange(0, static_cast<int>(kBarSteps));
    bar_->setValue(static_cast<int>(static_cast<double>(shown) / total_ * kBarSteps));
  }
}

void MeterDialog::pump(bool force)
{
  if (!force && sincePump_.elapsed() < kPumpEveryMs)
    return;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  sincePump_.restart();
}

void MeterDialog::closeEvent(QCloseEvent* event)
{
  if (finished_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}

void MeterDialog::keyPressEvent(QKeyEvent* event)
{
  if (event->key() == Qt::Key_Escape && !finished_)
    return;
  QDialog::keyPressEvent(event);
}

void MeterDialog::reject()
{
  if (finished_)
    QDialog::reject();
}

void MeterProgress::setTotal(long total) { dialog_.setTotal(total); }
void MeterProgress::setValue(long value) { dialog_.setValue(value); }
void MeterProgress::setText(const std::string& text) { dialog_.setText(toQt(text)); }

}  // namespace orv::ui::qt
