#include "ui/qt/picture_line_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>

#include "ui/qt/cell_format.h"
#include "ui/qt/qt_text.h"

namespace orv::ui::qt {

namespace {

const char kSkipValidation[] = "orvSkipValidation";

// The field that refused its value and is getting the focus back: other
// fields losing the focus meanwhile neither commit nor validate.
QPointer<PictureLineEdit>& refocusTarget()
{
  static QPointer<PictureLineEdit> target;
  return target;
}

FieldKind kindOf(const expr::Value& v)
{
  if (v.isNumber()) return FieldKind::Number;
  if (v.isDate()) return FieldKind::Date;
  return FieldKind::Text;
}

}  // namespace

PictureLineEdit::PictureLineEdit(QWidget* parent) : QLineEdit(parent)
{
  setContextMenuPolicy(Qt::NoContextMenu);
  setDragEnabled(false);
  setAttribute(Qt::WA_InputMethodEnabled, true);
  rebuildMask();
  showValue();
}

void PictureLineEdit::skipValidationOn(QWidget* widget) { widget->setProperty(kSkipValidation, true); }

QColor PictureLineEdit::focusColor() { return QColor(204, 229, 255); }

void PictureLineEdit::setValue(const expr::Value& value, int width, int decimals)
{
  value_ = value;
  kind_ = kindOf(value);
  if (kind_ == FieldKind::Text)
    width_ = width >= 0 ? width : static_cast<int>(toQt(value.isText() ? value.text() : std::string()).size());
  else
    width_ = std::max(0, width);
  decimals_ = decimals >= 0 ? decimals : (kind_ == FieldKind::Number ? value.number().scale() : 0);
  setAlignment(kind_ == FieldKind::Number ? Qt::AlignRight : Qt::AlignLeft);
  rebuildMask();
  if (editing_)
    beginEditing();
  else
    showValue();
  updateGeometry();
}

void PictureLineEdit::setPicture(const QString& picture)
{
  picture_ = picture;
  rebuildMask();
  if (editing_)
    beginEditing();
  else
    showValue();
  updateGeometry();
}

void PictureLineEdit::rebuildMask() { editor_.setMask(PictureMask(picture_, kind_, width_, decimals_)); }

expr::Value PictureLineEdit::value() const
{
  if (editing_ && editor_.modified())
    if (std::optional<expr::Value> v = editor_.value())
      return *v;
  return value_;
}

QSize PictureLineEdit::sizeHint() const
{
  QSize s = QLineEdit::sizeHint();
  const int chars = std::max(2, editor_.mask().length() + 1);
  const QMargins m = textMargins() + contentsMargins();
  s.setWidth(fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('W'))) * 3 / 4 + m.left() + m.right() + 8);
  return s;
}

// --- editing state -----------------------------------------------------------

void PictureLineEdit::beginEditing()
{
  editing_ = true;
  editor_.start(value_);
  showBuffer();
}

void PictureLineEdit::showBuffer()
{
  const QString& b = editor_.buffer();
  if (text() != b)
    setText(b);
  if (editor_.clearPending() && hasFocus())
    selectAll();
  else
    setCursorPosition(editor_.cursor());
}

void PictureLineEdit::showValue()
{
  const QString shown = picture_.isEmpty() ? editor_.mask().render(value_) : formatValue(value_, picture_);
  if (text() != shown)
    setText(shown);
  setCursorPosition(0);
}

bool PictureLineEdit::commit()
{
  std::optional<expr::Value> v = editing_ && editor_.modified() ? editor_.value() : value_;
  if (!v)
    return false;
  if (validation_ && !validation_(*v))
    return false;
  value_ = *v;
  editing_ = hasFocus();
  if (editing_)
    beginEditing();
  else
    showValue();
  emit committed();
  return true;
}

void PictureLineEdit::revert()
{
  if (hasFocus())
    beginEditing();
  else {
    editing_ = false;
    showValue();
  }
}

void PictureLineEdit::setFocusLook(bool focused)
{
  if (focused == focusLook_)
    return;
  focusLook_ = focused;
  if (focused) {
    normalPalette_ = palette();
    QPalette pal = normalPalette_;
    pal.setColor(QPalette::Base, focusColor());
    setPalette(pal);
  } else {
    setPalette(normalPalette_);
  }
}

// --- events ----------------------------------------------------------------

void PictureLineEdit::focusInEvent(QFocusEvent* event)
{
  QLineEdit::focusInEvent(event);
  if (refocusTarget() == this)
    refocusTarget() = nullptr;
  setFocusLook(true);
  if (!editing_)
    beginEditing();
  else
    showBuffer();
}

void PictureLineEdit::focusOutEvent(QFocusEvent* event)
{
  QLineEdit::focusOutEvent(event);
  const Qt::FocusReason reason = event->reason();
  if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
    return;
  setFocusLook(false);
  if (!editing_ || refocusTarget())
    return;
  QWidget* next = QApplication::focusWidget();
  if (next && next->property(kSkipValidation).toBool()) {
    if (std::optional<expr::Value> v = editor_.modified() ? editor_.value() : value_)
      value_ = *v;
    editing_ = false;
    showValue();
    return;
  }
  if (!commit()) {
    refocusTarget() = this;
    QTimer::singleShot(0, this, [this] {
      setFocus(Qt::OtherFocusReason);
      if (refocusTarget() == this)  // the field could not take it back (hidden, closed)
        refocusTarget() = nullptr;
    });
  }
}

void PictureLineEdit::typeText(const QString& text)
{
  if (!editing_)
    beginEditing();
  for (QChar c : text)
    editor_.type(c);
  showBuffer();
}

bool PictureLineEdit::handleEditingKey(QKeyEvent* event)
{
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  switch (event->key()) {
    case Qt::Key_Left: editor_.left(); break;
    case Qt::Key_Right: editor_.right(); break;
    case Qt::Key_Home: editor_.home(); break;
    case Qt::Key_End: editor_.end(); break;
    case Qt::Key_Backspace: editor_.backspace(); break;
    case Qt::Key_Delete: editor_.deleteChar(); break;
    case Qt::Key_Insert:
      if (event->modifiers() & Qt::ShiftModifier)
        typeText(QApplication::clipboard()->text());
      else
        editor_.toggleInsert();
      break;
    case Qt::Key_Y:
      if (!ctrl) return false;
      editor_.clearToEnd();
      break;
    case Qt::Key_V:
      if (!ctrl) return false;
      typeText(QApplication::clipboard()->text());
      break;
    case Qt::Key_C:
      if (!ctrl) return false;
      QApplication::clipboard()->setText(text().trimmed());
      break;
    default: return false;
  }
  showBuffer();
  return true;
}

void PictureLineEdit::keyPressEvent(QKeyEvent* event)
{
  if (isReadOnly()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (!editing_)
    beginEditing();
  switch (event->key()) {
    case Qt::Key_Escape:
      revert();
      event->ignore();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (!commit()) {
        event->accept();
        return;
      }
      if (enterMovesFocus_) {
        editing_ = false;
        focusNextChild();
        event->accept();
      } else {
        event->ignore();
      }
      return;
    case Qt::Key_Up: focusPreviousChild(); event->accept(); return;
    case Qt::Key_Down: focusNextChild(); event->accept(); return;
    default: break;
  }
  if (handleEditingKey(event)) {
    event->accept();
    return;
  }
  const QString typed = event->text();
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!typed.isEmpty() && !command && typed.at(0).isPrint()) {
    typeText(typed);
    event->accept();
    return;
  }
  event->ignore();
}

void PictureLineEdit::inputMethodEvent(QInputMethodEvent* event)
{
  if (!isReadOnly() && !event->commitString().isEmpty())
    typeText(event->commitString());
  event->accept();
}

void PictureLineEdit::mousePressEvent(QMouseEvent* event)
{
  if (!hasFocus())
    setFocus(Qt::MouseFocusReason);
  if (!hasFocus() || isReadOnly()) {
    QLineEdit::mousePressEvent(event);
    return;
  }
  editor_.setCursor(cursorPositionAt(event->position().toPoint()));
  showBuffer();
  event->accept();
}

void PictureLineEdit::mouseMoveEvent(QMouseEvent* event) { event->accept(); }

void PictureLineEdit::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

}  // namespace orv::ui::qt
