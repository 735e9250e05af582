#include "ui/qt/qt_ui.h"

#include <QApplication>
#include <QStringList>

#include "ui/qt/alert_dialog.h"
#include "ui/qt/choice_dialog.h"
#include "ui/qt/meter_dialog.h"
#include "ui/qt/notice_window.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/text_prompt_dialog.h"
#include "ui/qt/tone_player.h"

namespace orv::ui::qt {

namespace {

bool offscreen()
{
  return QGuiApplication::platformName() == QLatin1String("offscreen") ||
         QGuiApplication::platformName() == QLatin1String("minimal");
}

// The notice handed to the logic: closes its window when released.
class QtNotice final : public Notice {
 public:
  explicit QtNotice(NoticeWindow* window) : window_(window) {}
  ~QtNotice() override { delete window_.data(); }

 private:
  QPointer<NoticeWindow> window_;
};

}  // namespace

QtUi::QtUi(QWidget* mainWindow) : QtUi(mainWindow, !offscreen()) {}

QtUi::QtUi(QWidget* mainWindow, bool allowAudio)
    : main_(mainWindow), tones_(std::make_unique<TonePlayer>(allowAudio))
{
}

QtUi::~QtUi() = default;

QWidget* QtUi::dialogParent() const
{
  if (QWidget* modal = QApplication::activeModalWidget())
    return modal;
  return main_;
}

void QtUi::message(const std::string& text, const std::string& title, Icon icon)
{
  AlertDialog::run(messageText(text), toQt(title), {QStringLiteral("&Ok")}, icon, dialogParent());
}

int QtUi::ask(const std::string& text, const std::string& title, const std::vector<std::string>& buttons,
              Icon icon)
{
  QStringList captions;
  for (const std::string& b : buttons)
    captions.append(toQt(b));
  return AlertDialog::run(messageText(text), toQt(title), captions, icon, dialogParent());
}

std::optional<std::string> QtUi::askText(const std::string& prompt, const std::string& title,
                                         const std::string& initial, const std::string& picture)
{
  TextPromptDialog dialog(messageText(prompt), toQt(title), toQt(initial), toQt(picture), dialogParent());
  if (dialog.exec() != QDialog::Accepted)
    return std::nullopt;
  return fromQt(dialog.text());
}

int QtUi::choose(const std::string& title, const std::vector<std::string>& headers,
                 const std::vector<std::vector<std::string>>& rows, int initial)
{
  ChoiceDialog dialog(toQt(title), headers, rows, initial, dialogParent());
  return dialog.exec() == QDialog::Accepted ? dialog.choice() : -1;
}

void QtUi::runWithProgress(const std::string& text, const std::string& title,
                           const std::function<void(Progress&)>& work)
{
  MeterDialog dialog(messageText(text), toQt(title), dialogParent());
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  MeterProgress progress(dialog);
  struct Closer {
    MeterDialog& d;
    ~Closer() { d.finish(); }
  } closer{dialog};
  work(progress);
}

std::unique_ptr<Notice> QtUi::notice(const std::string& text)
{
  auto* window = new NoticeWindow(messageText(text), main_);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->present();
  return std::make_unique<QtNotice>(window);
}

void QtUi::tones(const std::vector<std::pair<int, int>>& hzAndMs) { tones_->play(hzAndMs); }

}  // namespace orv::ui::qt
