// The Ui the logic talks to, shown with Qt dialogs: alerts and questions
// with the system's captions and titles, a one-line text prompt with a
// picture, a list to choose from, the progress dialog of long work, the
// waiting notice, and tones.
//
// Dialogs stand over the active modal dialog when there is one, else over
// the main window given here.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "ui/ui.h"

namespace orv::ui::qt {

class TonePlayer;

class QtUi final : public Ui {
 public:
  // `allowAudio` false makes tones() beep instead of playing (offscreen runs
  // default to that).
  explicit QtUi(QWidget* mainWindow = nullptr);
  QtUi(QWidget* mainWindow, bool allowAudio);
  ~QtUi() override;

  void setMainWindow(QWidget* window) { main_ = window; }
  QWidget* mainWindow() const { return main_; }

  void message(const std::string& text, const std::string& title, Icon icon) override;
  int ask(const std::string& text, const std::string& title, const std::vector<std::string>& buttons,
          Icon icon) override;
  std::optional<std::string> askText(const std::string& prompt, const std::string& title,
                                     const std::string& initial, const std::string& picture) override;
  int choose(const std::string& title, const std::vector<std::string>& headers,
             const std::vector<std::vector<std::string>>& rows, int initial) override;
  void runWithProgress(const std::string& text, const std::string& title,
                       const std::function<void(Progress&)>& work) override;
  std::unique_ptr<Notice> notice(const std::string& text) override;
  void tones(const std::vector<std::pair<int, int>>& hzAndMs) override;

 private:
  QWidget* dialogParent() const;

  QPointer<QWidget> main_;
  std::unique_ptr<TonePlayer> tones_;
};

}  // namespace orv::ui::qt
