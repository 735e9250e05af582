// A one-line label for texts of any length (a name, an address in a side
// panel): it takes the width its layout gives it and cuts a longer text
// with "…", the whole text in its tooltip. Its size never follows the text,
// so a long value cannot widen its window.
#pragma once

#include <QLabel>

namespace orv::ui::qt {

class ElidedLabel final : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void setFullText(const QString& text);
  QString fullText() const { return full_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fit();

  QString full_;
};

}  // namespace orv::ui::qt
