// MSGMETER over ui::Ui::runWithProgress.
#include "datastore/logic/progress_dialog.h"

#include "datastore/logic/session.h"

namespace orv::datastore {
namespace {

// The dialog's meter, whose text line follows the process variable OTEXT:
// an action that sets OTEXT sees the line change the next time the meter
// moves.
class TextFollowingMeter final : public ui::Progress {
 public:
  TextFollowingMeter(ui::Progress& inner, expr::Runtime& rt, std::string text)
      : inner_(inner), rt_(rt), shown_(std::move(text)) {}

  void setTotal(long total) override {
    inner_.setTotal(total);
    follow();
  }
  void setValue(long value) override {
    inner_.setValue(value);
    follow();
  }
  void setText(const std::string& text) override {
    shown_ = text;
    inner_.setText(text);
  }

 private:
  void follow() {
    const expr::Value* v = rt_.vars().find("OTEXT");
    if (v && v->isText() && v->text() != shown_) setText(v->text());
  }

  ui::Progress& inner_;
  expr::Runtime& rt_;
  std::string shown_;
};

}  // namespace

expr::Value MSGMETER(Session& s, const std::function<expr::Value(ui::Progress&)>& action, const std::string& text,
                     const std::string& title) {
  expr::Value result;
  s.rt.vars().set("OTEXT", expr::Value(text));
  s.ui.runWithProgress(text, title, [&](ui::Progress& dialogMeter) {
    TextFollowingMeter meter(dialogMeter, s.rt, text);
    meter.setTotal(10);
    result = action(meter);
  });
  return result;
}

}  // namespace orv::datastore
