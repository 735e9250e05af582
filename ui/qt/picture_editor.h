// The typing rules of a picture field, apart from any widget: an edit
// buffer as long as the mask, a cursor on editable positions, overwrite mode
// (insert toggles), and the first-key rule of "@K" fields and numbers: the
// first key typed that is not an editing key clears the field before it is
// placed. In numbers "." moves the integer part to the right of the point
// and "-" makes the number negative while only blanks stand before it.
#pragma once

#include "ui/qt/picture_mask.h"

namespace orv::ui::qt {

class PictureEditor {
 public:
  PictureEditor() = default;
  explicit PictureEditor(PictureMask mask) : mask_(std::move(mask)) {}

  const PictureMask& mask() const { return mask_; }
  void setMask(PictureMask mask) { mask_ = std::move(mask); }

  // Starts editing a value: its buffer, the cursor on the first editable
  // position, the first-key rule armed.
  void start(const expr::Value& value);
  const QString& buffer() const { return buffer_; }
  int cursor() const { return cursor_; }
  bool modified() const { return modified_; }
  bool insertMode() const { return insert_; }
  // The first-key rule is armed (nothing typed or moved yet).
  bool clearPending() const { return clearPending_; }
  void toggleInsert() { insert_ = !insert_; }

  // A printable key; false when the mask refuses it.
  bool type(QChar c);
  // Editing keys (each disarms the first-key rule).
  void backspace();
  void deleteChar();
  void clearToEnd();
  void left();
  void right();
  void home();
  void end();
  void setCursor(int pos);  // snaps to the nearest editable position

  // The buffer's value; nullopt when it holds none (an impossible date).
  std::optional<expr::Value> value() const { return mask_.parse(buffer_); }

 private:
  bool typeNumberKey(QChar c);
  bool place(QChar stored);
  void shiftLeftFrom(int pos);
  void shiftRightFrom(int pos);
  int runEnd(int pos) const;  // end of the run of editable positions holding pos
  void edited();

  PictureMask mask_;
  QString buffer_;
  int cursor_ = 0;
  bool clearPending_ = false;
  bool insert_ = false;
  bool modified_ = false;
};

}  // namespace orv::ui::qt
