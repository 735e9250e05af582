// The progress dialog of long work (MSGMETER): a small modal box with the
// title, a framed text line the work may replace and a horizontal bar, black
// on red, whose total starts at 10. The user cannot close it: it closes
// itself when finish() is called. The work runs in the GUI thread; every
// change of the bar or the text lets pending window events other than user
// input run (at most every few milliseconds), so the box stays painted.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "ui/ui.h"

class QLabel;
class QProgressBar;

namespace orv::ui::qt {

class MeterDialog final : public QDialog {
  Q_OBJECT

 public:
  MeterDialog(const QString& text, const QString& title, QWidget* parent = nullptr);

  void setTotal(long total);
  void setValue(long value);
  void setText(const QString& text);
  long total() const { return total_; }
  long value() const { return value_; }
  QString text() const;

  // Lets the box close and closes it.
  void finish();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  void updateBar();
  void pump(bool force);

  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
  long total_ = 10;
  long value_ = 0;
  bool finished_ = false;
  QElapsedTimer sincePump_;
};

// The Progress handed to the work, forwarding to the dialog.
class MeterProgress final : public Progress {
 public:
  explicit MeterProgress(MeterDialog& dialog) : dialog_(dialog) {}
  void setTotal(long total) override;
  void setValue(long value) override;
  void setText(const std::string& text) override;

 private:
  MeterDialog& dialog_;
};

}  // namespace orv::ui::qt
