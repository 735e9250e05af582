#include "ui/qt/picture_editor.h"

namespace orv::ui::qt {

void PictureEditor::start(const expr::Value& value)
{
  buffer_ = mask_.render(value);
  original_ = buffer_;
  undo();
}

void PictureEditor::undo()
{
  buffer_ = original_;
  cursor_ = std::max(0, mask_.firstEditable());
  anchor_ = -1;
  clearPending_ = mask_.clearsOnFirstKey();
  modified_ = false;
  if (clearPending_ && !blankBuffer())
    selectAll();
}

bool PictureEditor::blankBuffer() const
{
  for (int p = 0; p < mask_.length() && p < buffer_.size(); ++p)
    if (mask_.isEditable(p) && buffer_.at(p) != QLatin1Char(' ')) return false;
  return true;
}

void PictureEditor::selectAll()
{
  if (mask_.length() == 0)
    return;
  anchor_ = 0;
  cursor_ = mask_.length();
}

void PictureEditor::selectTo(int pos) { select(anchor_ >= 0 ? anchor_ : cursor_, pos); }

void PictureEditor::select(int anchor, int pos)
{
  clearPending_ = false;
  anchor_ = std::clamp(anchor, 0, mask_.length());
  cursor_ = std::clamp(pos, 0, mask_.length());
  if (!hasSelection()) {
    anchor_ = -1;
    cursor_ = snap(cursor_);
  }
}

bool PictureEditor::replacesAll() const
{
  if (!hasSelection())
    return false;
  const int first = mask_.firstEditable();
  return first >= 0 && selectionStart() <= first && selectionEnd() > mask_.prevEditable(mask_.length());
}

int PictureEditor::snap(int pos) const
{
  if (mask_.isEditable(pos))
    return pos;
  const int next = mask_.nextEditable(pos);
  return next < mask_.length() ? next : std::max(0, mask_.prevEditable(pos));
}

bool PictureEditor::type(QChar c)
{
  const bool numberKey = mask_.kind() == FieldKind::Number &&
                         (c == QLatin1Char('-') || (c == mask_.pointChar() && mask_.pointPos() >= 0));
  if (clearPending_ || replacesAll()) {
    const int first = mask_.firstEditable();
    if (first < 0 || (!numberKey && mask_.accept(first, c).isNull()))
      return false;
    clearPending_ = false;
    anchor_ = -1;
    buffer_ = mask_.blank();
    cursor_ = first;
    modified_ = true;
  } else if (hasSelection()) {
    if (!numberKey && mask_.accept(snap(selectionStart()), c).isNull())
      return false;
    removeSelection();
    // The key takes the place of the selection: it goes in, it overwrites nothing.
    if (!numberKey && cursor_ < mask_.length()) {
      const bool overwrite = !insert_;
      insert_ = true;
      const bool placed = place(mask_.accept(cursor_, c));
      insert_ = !overwrite;
      return placed;
    }
  } else if (cursor_ < mask_.length() && !mask_.isEditable(cursor_)) {
    cursor_ = snap(cursor_);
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

void PictureEditor::removeSelection()
{
  const int from = selectionStart();
  const int to = selectionEnd();
  anchor_ = -1;
  if (mask_.kind() == FieldKind::Text) {
    for (int p = to - 1; p >= from; --p)
      if (mask_.isEditable(p)) shiftLeftFrom(p);
  } else {
    // Numbers and dates keep their positions: what was selected is blanked.
    for (int p = from; p < to; ++p)
      if (mask_.isEditable(p)) buffer_[p] = QLatin1Char(' ');
  }
  cursor_ = snap(from);
  edited();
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
  if (hasSelection()) {
    removeSelection();
    return;
  }
  const int p = mask_.prevEditable(cursor_);
  if (p < 0)
    return;
  cursor_ = p;
  deleteChar();
}

void PictureEditor::deleteChar()
{
  clearPending_ = false;
  if (hasSelection()) {
    removeSelection();
    return;
  }
  if (cursor_ >= mask_.length() || !mask_.isEditable(cursor_))
    return;
  shiftLeftFrom(cursor_);
  edited();
}

void PictureEditor::clearToEnd()
{
  clearPending_ = false;
  if (hasSelection())
    cursor_ = snap(selectionStart());
  anchor_ = -1;
  for (int p = cursor_; p < mask_.length(); ++p)
    if (mask_.isEditable(p)) buffer_[p] = QLatin1Char(' ');
  edited();
}

void PictureEditor::deleteWord()
{
  clearPending_ = false;
  anchor_ = -1;
  if (cursor_ >= mask_.length() || !mask_.isEditable(cursor_))
    return;
  const int last = runEnd(cursor_);
  int p = cursor_;
  while (p <= last && buffer_.at(p) != QLatin1Char(' '))
    ++p;
  while (p <= last && buffer_.at(p) == QLatin1Char(' '))
    ++p;
  for (int n = p - cursor_; n > 0; --n) {
    if (mask_.kind() == FieldKind::Text)
      shiftLeftFrom(cursor_);
    else
      buffer_[cursor_ + n - 1] = QLatin1Char(' ');
  }
  edited();
}

void PictureEditor::left()
{
  clearPending_ = false;
  if (hasSelection()) {
    cursor_ = snap(selectionStart());
    anchor_ = -1;
    return;
  }
  const int p = mask_.prevEditable(cursor_);
  if (p >= 0)
    cursor_ = p;
}

void PictureEditor::right()
{
  clearPending_ = false;
  if (hasSelection()) {
    cursor_ = snap(std::min(selectionEnd(), contentEnd()));
    anchor_ = -1;
    return;
  }
  if (cursor_ < mask_.length())
    cursor_ = mask_.nextEditable(cursor_);
}

void PictureEditor::home()
{
  clearPending_ = false;
  anchor_ = -1;
  cursor_ = std::max(0, mask_.firstEditable());
}

int PictureEditor::contentEnd() const
{
  int last = -1;
  for (int p = 0; p < mask_.length(); ++p)
    if (mask_.isEditable(p) && buffer_.at(p) != QLatin1Char(' ')) last = p;
  return last < 0 ? std::max(0, mask_.firstEditable()) : mask_.nextEditable(last);
}

void PictureEditor::end()
{
  clearPending_ = false;
  anchor_ = -1;
  // After the last character typed, as xBase puts it.
  cursor_ = contentEnd();
  if (cursor_ >= mask_.length())
    cursor_ = std::max(0, mask_.prevEditable(mask_.length()));
}

void PictureEditor::setCursor(int pos)
{
  clearPending_ = false;
  anchor_ = -1;
  cursor_ = snap(pos);
}

void PictureEditor::click(int pos)
{
  anchor_ = -1;
  const int p = std::clamp(pos, 0, mask_.length());
  switch (mask_.kind()) {
    case FieldKind::Text: {
      // Nothing to the right of what is typed is worth keeping the cursor for.
      const int stop = contentEnd();
      cursor_ = p >= stop ? stop : snap(p);
      break;
    }
    case FieldKind::Date: cursor_ = blankBuffer() ? std::max(0, mask_.firstEditable()) : snap(p); break;
    case FieldKind::Number: cursor_ = snap(p); break;
  }
}

}  // namespace orv::ui::qt
