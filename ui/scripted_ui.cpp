/*
 * Implements the scripted Ui. Each dialog call logs one line through record(), which also echoes
 * it to standard error when echo is on. Calls that need an answer take the front of the answer
 * queue, or fall back to a default when the queue is empty. ask() matches Button answers through
 * plainCaption and uses lastAsked_ and repeats_ to stop a repeated unanswered question from
 * looping forever. ScriptedProgress writes straight into its ScriptedUi, so lastTotal() and
 * lastValue() hold the last values set by the work given to runWithProgress.
 */
#include "ui/scripted_ui.h"

#include <iostream>

namespace orv::ui {

// Every '&' is dropped first, then only spaces (not tabs) are trimmed from both ends. "   &Si   "
// becomes "   Si   ", which gives b=3 and e=4, so the result is "Si". A caption made only of
// spaces and ampersands gives an empty string.
std::string plainCaption(const std::string& caption) {
  std::string out;
  for (char c : caption)
    if (c != '&') out += c;
  auto b = out.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  auto e = out.find_last_not_of(' ');
  return out.substr(b, e - b + 1);
}

void ScriptedUi::record(std::string line) {
  if (echo_) std::cerr << line << '\n';
  log_.push_back(std::move(line));
}

// Kept out of line: inlined into callers, the variant's construction draws
// false "may be used uninitialized" warnings from GCC 12.
void ScriptedUi::push(Answer a) { answers_.push_back(std::move(a)); }
void ScriptedUi::pushButton(std::string caption) { push(Button{std::move(caption)}); }
void ScriptedUi::pushIndex(int i) { push(Index{i}); }
void ScriptedUi::pushText(std::optional<std::string> t) { push(Text{std::move(t)}); }

bool ScriptedUi::logContains(const std::string& fragment) const {
  for (const auto& l : log_)
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

void ScriptedUi::message(const std::string& text, const std::string& title, Icon) {
  record("message|" + title + "|" + text);
}

int ScriptedUi::ask(const std::string& text, const std::string& title,
                    const std::vector<std::string>& buttons, Icon) {
  record("ask|" + title + "|" + text);
  if (answers_.empty()) {
    // Nobody is there to answer: take the first button, but never loop on a
    // question the caller keeps repeating (a retry question answered "Si"
    // forever): from the third time in a row the box counts as closed.
    std::string asked = title + "|" + text;
    // The count restarts at 1 whenever the title|text pair changes. The same question left
    // unanswered three times in a row counts 1, 2, 3, and the third call returns -1.
    repeats_ = asked == lastAsked_ ? repeats_ + 1 : 1;
    lastAsked_ = asked;
    if (repeats_ >= kMaxUnansweredRepeats) {
      record("ask: closed after repeated unanswered question");
      return -1;
    }
    return buttons.empty() ? -1 : 0;
  }
  // An answered question breaks the run, so a later unanswered repeat counts from 1 again.
  lastAsked_.clear();
  repeats_ = 0;
  Answer a = answers_.front();
  answers_.pop_front();
  if (auto* b = std::get_if<Button>(&a)) {
    // If two captions reduce to the same plain text, the first one wins.
    for (size_t i = 0; i < buttons.size(); ++i)
      if (plainCaption(buttons[i]) == plainCaption(b->caption)) return static_cast<int>(i);
    record("ask: no button " + b->caption);
    return -1;
  }
  // The index is returned without a check against the number of buttons.
  if (auto* i = std::get_if<Index>(&a)) return i->index;
  // A Text answer is still consumed, and ask() reads it as a closed box.
  return -1;
}

std::optional<std::string> ScriptedUi::askText(const std::string& prompt, const std::string& title,
                                               const std::string& initial, const std::string&) {
  record("askText|" + title + "|" + prompt);
  if (answers_.empty()) return initial;
  Answer a = answers_.front();
  answers_.pop_front();
  // A Text answer may itself hold nullopt, which reads as a cancel. A Button or Index answer is
  // consumed and also cancels.
  if (auto* t = std::get_if<Text>(&a)) return t->text;
  return std::nullopt;
}

int ScriptedUi::choose(const std::string& title, const std::vector<std::string>&,
                       const std::vector<std::vector<std::string>>& rows, int initial) {
  record("choose|" + title);
  // The initial row is returned without a range check. Only an empty list gives -1.
  if (answers_.empty()) return rows.empty() ? -1 : initial;
  Answer a = answers_.front();
  answers_.pop_front();
  if (auto* i = std::get_if<Index>(&a)) return i->index;
  return -1;
}

class ScriptedProgress : public Progress {
 public:
  explicit ScriptedProgress(ScriptedUi& ui) : ui_(ui) {}
  // This writes the private field directly, which the friend declaration allows.
  void setTotal(long total) override { ui_.lastTotal_ = total; }
  void setValue(long value) override { ui_.lastValue_ = value; }
  void setText(const std::string& text) override { ui_.record("progressText|" + text); }

 private:
  ScriptedUi& ui_;
};

void ScriptedUi::runWithProgress(const std::string& text, const std::string& title,
                                 const std::function<void(Progress&)>& work) {
  record("progress|" + title + "|" + text);
  ScriptedProgress p(*this);
  // The work runs synchronously, and p lives only for this call, so work must not keep its
  // reference.
  work(p);
}

std::unique_ptr<Notice> ScriptedUi::notice(const std::string& text) {
  record("notice|" + text);
  return std::make_unique<Notice>();
}

void ScriptedUi::tones(const std::vector<std::pair<int, int>>&) { record("tones"); }

}  // namespace orv::ui
