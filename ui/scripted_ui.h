// A Ui that answers from a queue and records everything it was shown: used by
// tests and by the headless mode (where an empty queue answers the default:
// the first button, the initial text, the first row).
#pragma once

#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "ui/ui.h"

namespace orv::ui {

class ScriptedUi : public Ui {
 public:
  // What the user will do next, consumed in order by ask/askText/choose.
  // With the queue empty, ask() answers the first button, except that a
  // question repeated a third time in a row counts as closed (-1).
  struct Button { std::string caption; };  // the button whose caption, without "&" and blanks, matches
  struct Index { int index; };              // a button or row by position; -1 closes
  struct Text { std::optional<std::string> text; };
  using Answer = std::variant<Button, Index, Text>;

  void push(Answer a);
  void pushButton(std::string caption);
  void pushIndex(int i);
  void pushText(std::optional<std::string> t);
  bool exhausted() const { return answers_.empty(); }

  // Everything shown, one line per event: "message|title|text", "ask|title|text",
  // "askText|title|prompt", "choose|title", "progress|title|text", "notice|text", "tones".
  const std::vector<std::string>& log() const { return log_; }
  bool logContains(const std::string& fragment) const;
  void clearLog() { log_.clear(); }
  // Echo every event to standard error as it happens (headless mode).
  void setEcho(bool on) { echo_ = on; }

  void message(const std::string& text, const std::string& title, Icon icon) override;
  int ask(const std::string& text, const std::string& title,
          const std::vector<std::string>& buttons, Icon icon) override;
  std::optional<std::string> askText(const std::string& prompt, const std::string& title,
                                     const std::string& initial, const std::string& picture) override;
  int choose(const std::string& title, const std::vector<std::string>& headers,
             const std::vector<std::vector<std::string>>& rows, int initial) override;
  void runWithProgress(const std::string& text, const std::string& title,
                       const std::function<void(Progress&)>& work) override;
  std::unique_ptr<Notice> notice(const std::string& text) override;
  void tones(const std::vector<std::pair<int, int>>& hzAndMs) override;

  // The last progress values seen, for tests of long work.
  long lastTotal() const { return lastTotal_; }
  long lastValue() const { return lastValue_; }

 private:
  void record(std::string line);
  static constexpr int kMaxUnansweredRepeats = 3;
  std::deque<Answer> answers_;
  std::string lastAsked_;  // the last question answered by default
  int repeats_ = 0;        // how many times in a row it was asked
  std::vector<std::string> log_;
  bool echo_ = false;
  long lastTotal_ = 0;
  long lastValue_ = 0;
  friend class ScriptedProgress;
};

// Button caption without "&" and surrounding blanks ("   &Si   " -> "Si").
std::string plainCaption(const std::string& caption);

}  // namespace orv::ui
