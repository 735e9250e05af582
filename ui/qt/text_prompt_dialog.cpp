#include "ui/qt/text_prompt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/qt/picture_line_edit.h"
#include "ui/qt/qt_text.h"

namespace orv::ui::qt {

namespace {

constexpr int kFreeWidth = 60;  // characters of a field without a template or an initial text

}  // namespace

TextPromptDialog::TextPromptDialog(const QString& prompt, const QString& title, const QString& initial,
                                   const QString& picture, QWidget* parent)
    : QDialog(parent)
{
  setWindowTitle(title);
  keepTrailing_ = initial.endsWith(QLatin1Char(' '));

  field_ = new PictureLineEdit;
  field_->setObjectName(QStringLiteral("promptField"));
  field_->setEnterMovesFocus(false);
  field_->setPicture(picture);
  field_->setValue(expr::Value(fromQt(initial)), initial.isEmpty() ? kFreeWidth : static_cast<int>(initial.size()));

  auto* ok = new QPushButton(QStringLiteral("&Aceptar"));
  auto* cancel = new QPushButton(QStringLiteral("&Cancelar"));
  ok->setDefault(true);
  PictureLineEdit::skipValidationOn(cancel);
  connect(ok, &QPushButton::clicked, this, &TextPromptDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &TextPromptDialog::reject);

  auto* label = new QLabel(prompt);
  label->setBuddy(field_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(field_);
  layout->addLayout(buttons);
  field_->setFocus();
}

void TextPromptDialog::accept()
{
  if (field_->commit())
    QDialog::accept();
}

QString TextPromptDialog::text() const
{
  QString t = toQt(field_->value().isText() ? field_->value().text() : std::string());
  if (!keepTrailing_) {
    int end = static_cast<int>(t.size());
    while (end > 0 && t.at(end - 1) == QLatin1Char(' '))
      --end;
    t.truncate(end);
  }
  return t;
}

}  // namespace orv::ui::qt
