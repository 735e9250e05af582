// The waiting notice (DLGMENSAJ): a small non-modal window about 70 by 500
// pixels, owned by the main window and centred on it, framed, the text in
// dark blue on the button-face colour, with a small picture on each side; the
// two pictures swap every 250 ms while the notice is shown, and the timer
// stops with it.
#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QTimer;

namespace orv::ui::qt {

class NoticeWindow final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kBlinkMs = 250;

  explicit NoticeWindow(const QString& text, QWidget* parent = nullptr);

  QString text() const;
  bool animating() const;
  int frame() const { return frame_; }  // which picture is lit on the left (0 or 1)

  // Shows the notice centred and lets pending window events run.
  void present();

 protected:
  void hideEvent(QHideEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void swapPictures();
  void centre();

  QLabel* left_ = nullptr;
  QLabel* right_ = nullptr;
  QLabel* text_ = nullptr;
  QTimer* timer_ = nullptr;
  QPixmap pictures_[2];
  int frame_ = 0;
};

}  // namespace orv::ui::qt
