// Acting on a modal dialog from a test: the action runs as soon as a modal
// dialog is up (polled from the event loop, so no fixed delays).
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "ui/qt/alert_dialog.h"

namespace orv::ui::qt::test {

inline void whenModal(std::function<void(QWidget*)> action)
{
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
      return;
    timer->stop();
    timer->deleteLater();
    action(modal);
  });
  timer->start();
}

// The same for the next alert or question box (AlertDialog) to come up,
// whatever other modal dialog is up meanwhile.
inline void whenAlert(std::function<void(QWidget*)> action)
{
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
    auto* box = qobject_cast<orv::ui::qt::AlertDialog*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
      return;
    timer->stop();
    timer->deleteLater();
    action(box);
  });
  timer->start();
}

inline QPushButton* buttonByCaption(QWidget* dialog, const QString& caption)
{
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == caption)
      return b;
  return nullptr;
}

}  // namespace orv::ui::qt::test
