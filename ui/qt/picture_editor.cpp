#include "ui/qt/picture_editor.h"

namespace orv::ui::qt {

void PictureEditor::start(const expr::Value& value)
{
  buffer_ = mask_.render(value);
  cursor_ = std::max(0, mask_.firstEditable());
  clearPending_ = mask_.clearsOnFirstKey();
  modified_ = false;
}

bool PictureEditor::type(QChar c)
{
  if (clearPending_) {
    const int first = mask_.firstEditable();
    const bool numberKey = mask_.kind() == FieldKind::Number &&
                           (c == QLatin1Char('-') || (c == mask_.pointChar() && mask_.pointPos() >= 0));
    if (first < 0 || (!numberKey && mask_.accept(first, c).isNull()))
      return false;
    clearPending_ = false;
    buffer_ = mask_.blank();
    cursor_ = first;
    modified_ = true;
  }
  if (mask_.kind() == FieldKind::Number && (c == mask_.pointChar() || c == QLatin1Char('-')))
    return typeNumberKey(c);
  if (cursor_ >= mask_.length())
    return false;
  const QChar stored = mask_.accept(cursor_, c);
  if (stored.isNull())
    return false;
  return place(stored);
}

bool PictureEditor::place(QChar stored)
{
  if (insert_)
    shiftRightFrom(cursor_);
  buffer_[cursor_] = stored;
  cursor_ = mask_.nextEditable(cursor_);
  edited();
  return true;
}

bool PictureEditor::typeNumberKey(QChar c)
{
  if (c == mask_.pointChar()) {
    if (mask_.pointPos() < 0)
      return false;
    buffer_ = mask_.alignInteger(buffer_);
    cursor_ = mask_.nextEditable(mask_.pointPos());
    if (cursor_ >= mask_.length())
      cursor_ = mask_.pointPos();
    edited();
    return true;
  }
  // '-': only where nothing but blanks stands before it in the integer part.
  if (!mask_.isIntegerSlot(cursor_))
    return false;
  for (int p = 0; p < cursor_; ++p)
    if (mask_.isEditable(p) && buffer_.at(p) != QLatin1Char(' '))
      return false;
  return place(QLatin1Char('-'));
}

void PictureEditor::edited()
{
  modified_ = true;
  if (mask_.kind() == FieldKind::Number)
    buffer_ = mask_.tidyNumber(buffer_);
}

int PictureEditor::runEnd(int pos) const
{
  int p = pos;
  while (p + 1 < mask_.length() && mask_.isEditable(p + 1))
    ++p;
  return p;
}

void PictureEditor::shiftRightFrom(int pos)
{
  if (!mask_.isEditable(pos))
    return;
  const int last = runEnd(pos);
  for (int p = last; p > pos; --p)
    buffer_[p] = buffer_.at(p - 1);
}

void PictureEditor::shiftLeftFrom(int pos)
{
  if (!mask_.isEditable(pos))
    return;
  const int last = runEnd(pos);
  for (int p = pos; p < last; ++p)
    buffer_[p] = buffer_.at(p + 1);
  buffer_[last] = QLatin1Char(' ');
}

void PictureEditor::backspace()
{
  clearPending_ = false;
  const int p = mask_.prevEditable(cursor_);
  if (p < 0)
    return;
  cursor_ = p;
  deleteChar();
}

void PictureEditor::deleteChar()
{
  clearPending_ = false;
  if (cursor_ >= mask_.length() || !mask_.isEditable(cursor_))
    return;
  shiftLeftFrom(cursor_);
  edited();
}

void PictureEditor::clearToEnd()
{
  clearPending_ = false;
  for (int p = cursor_; p < mask_.length(); ++p)
    if (mask_.isEditable(p)) buffer_[p] = QLatin1Char(' ');
  edited();
}

void PictureEditor::left()
{
  clearPending_ = false;
  const int p = mask_.prevEditable(cursor_);
  if (p >= 0)
    cursor_ = p;
}

void PictureEditor::right()
{
  clearPending_ = false;
  if (cursor_ < mask_.length())
    cursor_ = mask_.nextEditable(cursor_);
}

void PictureEditor::home()
{
  clearPending_ = false;
  cursor_ = std::max(0, mask_.firstEditable());
}

void PictureEditor::end()
{
  clearPending_ = false;
  // After the last character typed, as xBase puts it.
  int last = -1;
  for (int p = 0; p < mask_.length(); ++p)
    if (mask_.isEditable(p) && buffer_.at(p) != QLatin1Char(' ')) last = p;
  cursor_ = last < 0 ? std::max(0, mask_.firstEditable()) : mask_.nextEditable(last);
  if (cursor_ >= mask_.length())
    cursor_ = mask_.prevEditable(mask_.length());
}

void PictureEditor::setCursor(int pos)
{
  clearPending_ = false;
  if (mask_.isEditable(pos)) {
    cursor_ = pos;
    return;
  }
  const int next = mask_.nextEditable(pos);
  cursor_ = next < mask_.length() ? next : std::max(0, mask_.prevEditable(pos));
}

}  // namespace orv::ui::qt
