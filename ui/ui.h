// The seam between the logic and the screens. Logic never touches a widget:
// it asks its questions, shows its messages, runs long work under a progress
// meter and lets the user pick from a list through this interface. The Qt
// implementation (ui/qt) shows real dialogs; ScriptedUi (ui/scripted_ui.h)
// answers from a script in tests and in the headless mode.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::ui {

// Progress of one long piece of work (the meter of MSGMETER).
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void setTotal(long total) = 0;
  virtual void setValue(long value) = 0;
  virtual void setText(const std::string& text) = 0;
};

// A meter that shows nothing: long work run where nobody watches.
class SilentProgress final : public Progress {
 public:
  void setTotal(long) override {}
  void setValue(long) override {}
  void setText(const std::string&) override {}
};

// A waiting notice that stays up while its handle lives (MIMENSAJ).
class Notice {
 public:
  virtual ~Notice() = default;
};

enum class Icon { Information, Warning, Stop, Question };

class Ui {
 public:
  virtual ~Ui() = default;

  // An alert with one button ("&Ok" unless given). Texts may hold ";" line
  // breaks as the system's messages do; implementations show them as new lines.
  virtual void message(const std::string& text, const std::string& title,
                       Icon icon = Icon::Information) = 0;
  // A question with the given button captions ("&" marks accelerators).
  // Returns the index of the chosen button, or -1 when the box was closed.
  virtual int ask(const std::string& text, const std::string& title,
                  const std::vector<std::string>& buttons, Icon icon = Icon::Question) = 0;
  // A line of text typed by the user; nullopt when cancelled. `picture` is a
  // picture mask of the expression language ("@!", "99-99-9999", ...).
  virtual std::optional<std::string> askText(const std::string& prompt, const std::string& title,
                                             const std::string& initial = {},
                                             const std::string& picture = {}) = 0;
  // One row chosen from a list; -1 when cancelled.
  virtual int choose(const std::string& title, const std::vector<std::string>& headers,
                     const std::vector<std::vector<std::string>>& rows, int initial = 0) = 0;
  // Runs `work` while a modal progress dialog is shown; returns when it ends.
  virtual void runWithProgress(const std::string& text, const std::string& title,
                               const std::function<void(Progress&)>& work) = 0;
  virtual std::unique_ptr<Notice> notice(const std::string& text) = 0;
  // Tones of the given frequencies (Hz) and durations (ms), one after the other.
  virtual void tones(const std::vector<std::pair<int, int>>& hzAndMs) = 0;
};

// The system's shared dialogs on top of the interface.
// DECIS: "   &Si   " / "   &No   " titled "Seleccione su opción"; "S" or "N".
std::string DECIS(Ui& ui, const std::string& question);
// PARE: a stop alert titled "Atención.....!!!".
void PARE(Ui& ui, const std::string& message);
// KBBELL: two tones, 125 Hz then 300 Hz.
void KBBELL(Ui& ui);

}  // namespace orv::ui
