// MSGMETER: long work under the progress dialog of the UI adapter. The
// shared dialogs DECIS, PARE and KBBELL are in ui/ui.h.
#pragma once

#include <functional>
#include <string>

#include "expr/value.h"
#include "ui/ui.h"

namespace orv::datastore {

struct Session;

// Shows the dialog titled `title` with the text line `text`, runs `action`
// with its meter (the action sets the total and moves it; the user cannot
// close the dialog) and returns the action's result when it ends.
expr::Value MSGMETER(Session& s, const std::function<expr::Value(ui::Progress&)>& action,
                     const std::string& text = "Procesando...", const std::string& title = "Por favor espere");

}  // namespace orv::datastore
