#include "ui/qt/screen.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>

#include "ui/qt/picture_line_edit.h"

namespace orv::ui::qt {

Screen::Screen(QWidget* parent) : QDialog(parent)
{
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  buttonRow_ = new QHBoxLayout;
}

Screen::~Screen()
{
  // A layout never put into the screen's layout still belongs to us.
  if (buttonRow_ && !buttonRow_->parent())
    delete buttonRow_;
}

int Screen::run()
{
  loaded_ = load();
  if (!loaded_) {
    releaseOnce();
    return -1;
  }
  released_ = false;
  refresh();
  updateActions();
  const int result = exec();
  releaseOnce();
  return result;
}

void Screen::reload()
{
  refresh();
  updateActions();
}

QPushButton* Screen::addButton(const QString& caption, const QString& tooltip, bool cancels)
{
  auto* b = new QPushButton(caption);
  b->setToolTip(tooltip);
  b->setAutoDefault(false);
  if (cancels)
    PictureLineEdit::skipValidationOn(b);
  buttonRow_->addWidget(b);
  return b;
}

bool Screen::commitFields()
{
  QWidget* w = this;
  for (;;) {
    w = w->nextInFocusChain();
    if (!w || w == this)
      return true;
    auto* field = qobject_cast<PictureLineEdit*>(w);
    if (field && field->isEnabled() && !field->isReadOnly() && field->window() == this && !field->commit()) {
      field->setFocus(Qt::OtherFocusReason);
      return false;
    }
  }
}

void Screen::done(int result)
{
  QDialog::done(result);
  releaseOnce();
}

void Screen::releaseOnce()
{
  if (released_)
    return;
  released_ = true;
  release();
}

void Screen::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  if (defaultFocus_)
    QTimer::singleShot(0, defaultFocus_.data(), [w = defaultFocus_] {
      if (w) w->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace orv::ui::qt
