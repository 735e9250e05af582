#include "ui/qt/alert_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orv::ui::qt {

namespace {

QStyle::StandardPixmap standardPixmap(Icon icon)
{
  switch (icon) {
    case Icon::Information: return QStyle::SP_MessageBoxInformation;
    case Icon::Warning: return QStyle::SP_MessageBoxWarning;
    case Icon::Stop: return QStyle::SP_MessageBoxCritical;
    case Icon::Question: return QStyle::SP_MessageBoxQuestion;
  }
  return QStyle::SP_MessageBoxInformation;
}

}  // namespace

AlertDialog::AlertDialog(const QString& text, const QString& title, const QStringList& buttons,
                         Icon icon, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(title);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);

  auto* iconLabel = new QLabel;
  const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  iconLabel->setPixmap(style()->standardIcon(standardPixmap(icon), nullptr, this).pixmap(side, side));
  iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* textLabel = new QLabel(text);
  textLabel->setObjectName(QStringLiteral("alertText"));
  textLabel->setTextFormat(Qt::PlainText);
  textLabel->setWordWrap(true);
  textLabel->setMinimumWidth(280);
  textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* top = new QHBoxLayout;
  top->addWidget(iconLabel);
  top->addSpacing(12);
  top->addWidget(textLabel, 1);

  auto* row = new QHBoxLayout;
  row->addStretch();
  for (int i = 0; i < buttons.size(); ++i) {
    auto* b = new QPushButton(buttons.at(i));
    b->setAutoDefault(true);
    b->setDefault(i == 0);
    connect(b, &QPushButton::clicked, this, [this, i] {
      choice_ = i;
      accept();
    });
    buttons_.append(b);
    b->installEventFilter(this);
    row->addWidget(b);
  }
  row->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addSpacing(8);
  layout->addLayout(row);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  installEventFilter(this);
  if (!buttons_.isEmpty())
    buttons_.first()->setFocus();
}

bool AlertDialog::eventFilter(QObject* watched, QEvent* event)
{
  if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
      static_cast<QKeyEvent*>(event)->isAutoRepeat())
    return true;
  return QDialog::eventFilter(watched, event);
}

QPushButton* AlertDialog::button(int index) const
{
  return index >= 0 && index < buttons_.size() ? buttons_.at(index) : nullptr;
}

int AlertDialog::run(const QString& text, const QString& title, const QStringList& buttons,
                     Icon icon, QWidget* parent)
{
  AlertDialog box(text, title, buttons, icon, parent);
  box.exec();
  return box.choice();
}

}  // namespace orv::ui::qt
