// MSGMETER over ui::Ui::runWithProgress.
#include "datastore/logic/progress_dialog.h"

#include "datastore/logic/session.h"

namespace orv::datastore {

expr::Value MSGMETER(Session& s, const std::function<expr::Value(ui::Progress&)>& action, const std::string& text,
                     const std::string& title) {
  expr::Value result;
  s.ui.runWithProgress(text, title, [&](ui::Progress& meter) {
    meter.setTotal(10);
    result = action(meter);
  });
  return result;
}

}  // namespace orv::datastore
