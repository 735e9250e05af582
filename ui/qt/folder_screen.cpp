#include "ui/qt/folder_screen.h"

#include <QBoxLayout>
#include <QTabWidget>

namespace orv::ui::qt {

FolderScreen::FolderScreen(QWidget* parent) : Screen(parent)
{
  folder_ = new QTabWidget;
  auto* layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
  layout->addWidget(folder_, 1);
  buttonRow()->insertStretch(0);
  layout->addLayout(buttonRow());
}

QWidget* FolderScreen::addPage(const QString& caption)
{
  auto* page = new QWidget;
  folder_->addTab(page, caption);
  return page;
}

QWidget* FolderScreen::page(int index) const { return folder_->widget(index); }

void FolderScreen::showPage(int index) { folder_->setCurrentIndex(index); }

void FolderScreen::setButtonsOnRight(bool right)
{
  auto* layout = static_cast<QBoxLayout*>(this->layout());
  layout->setDirection(right ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  buttonRow()->setDirection(right ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

}  // namespace orv::ui::qt
