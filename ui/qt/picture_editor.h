// The typing rules of a picture field, apart from any widget: an edit
// buffer as long as the mask, a cursor on editable positions, overwrite mode
// (insert toggles), and the first-key rule of "@K" fields and numbers: the
// first key typed that is not an editing key clears the field before it is
// placed, at the first editable position wherever the cursor stood. In
// numbers "." moves the integer part to the right of the point and "-"
// makes the number negative while only blanks stand before it.
//
// A selection (all of it on entering a field that clears on the first key,
// Ctrl+A, a drag of the mouse) is replaced by what is typed: the whole
// field starts again from its first position; part of it is removed first
// (a text pulls the rest left, a number or a date leaves blanks).
#pragma once

#include <algorithm>

#include "ui/qt/picture_mask.h"

namespace orv::ui::qt {

class PictureEditor {
 public:
  PictureEditor() = default;
  explicit PictureEditor(PictureMask mask) : mask_(std::move(mask)) {}

  const PictureMask& mask() const { return mask_; }
  void setMask(PictureMask mask) { mask_ = std::move(mask); }

  // Starts editing a value: its buffer, the cursor on the first editable
  // position, the first-key rule armed (and then what the field holds
  // selected, so it shows that typing replaces it).
  void start(const expr::Value& value);
  // Ctrl+U: back to the buffer of start(), the first-key rule armed again.
  void undo();
  const QString& buffer() const { return buffer_; }
  int cursor() const { return cursor_; }
  bool modified() const { return modified_; }
  bool insertMode() const { return insert_; }
  // The first-key rule is armed (nothing typed or moved yet).
  bool clearPending() const { return clearPending_; }
  void toggleInsert() { insert_ = !insert_; }

  // The selection: from the anchor to the cursor, either way round.
  bool hasSelection() const { return anchor_ >= 0 && anchor_ != cursor_; }
  int anchor() const { return hasSelection() ? anchor_ : cursor_; }
  int selectionStart() const { return hasSelection() ? std::min(anchor_, cursor_) : cursor_; }
  int selectionEnd() const { return hasSelection() ? std::max(anchor_, cursor_) : cursor_; }
  QString selectedText() const { return buffer_.mid(selectionStart(), selectionEnd() - selectionStart()); }
  void selectAll();
  // Extends the selection from where it started (or the cursor) to `pos`
  // (a drag, Shift with a movement key); drops the first-key rule.
  void selectTo(int pos);
  // The selection from `anchor` to `pos` (the cursor); drops the first-key rule.
  void select(int anchor, int pos);
  void clearSelection() { anchor_ = -1; }

  // A printable key; false when the mask refuses it.
  bool type(QChar c);
  // Editing keys (each disarms the first-key rule). With a selection,
  // Backspace and Delete remove it.
  void backspace();
  void deleteChar();
  void clearToEnd();   // Ctrl+Y
  void deleteWord();   // Ctrl+T: the word right of the cursor and the blanks after it
  void left();
  void right();
  void home();
  void end();
  void setCursor(int pos);  // snaps to the nearest editable position
  // A click of the mouse at `pos`: the cursor goes there, but in a text
  // never past what is typed (an empty field starts at its first position).
  // The first-key rule stays armed, as the mouse is no editing key.
  void click(int pos);
  // The position just after the last character typed (the first editable
  // position of an empty field).
  int contentEnd() const;

  // The buffer's value; nullopt when it holds none (an impossible date).
  std::optional<expr::Value> value() const { return mask_.parse(buffer_); }

 private:
  bool typeNumberKey(QChar c);
  bool place(QChar stored);
  bool replacesAll() const;
  void removeSelection();
  void shiftLeftFrom(int pos);
  void shiftRightFrom(int pos);
  int runEnd(int pos) const;  // end of the run of editable positions holding pos
  int snap(int pos) const;    // the editable position at or after pos, else the last before
  bool blankBuffer() const;
  void edited();

  PictureMask mask_;
  QString buffer_;
  QString original_;
  int cursor_ = 0;
  int anchor_ = -1;
  bool clearPending_ = false;
  bool insert_ = false;
  bool modified_ = false;
};

}  // namespace orv::ui::qt
