// Opening a screen by its action text: the menu tree and the button panel
// hold texts such as VENTAS001("N"); subsystems register their screens in
// the expression runtime under those names. An action whose routine is not
// registered tells the user so instead of doing nothing.
#pragma once

#include <string>
#include <string_view>

namespace orv::expr {
class Runtime;
}
namespace orv::ui {
class Ui;
}

namespace orv::shell {

inline constexpr const char* kNotAvailableText = "Esta opción aún no está disponible en esta versión.";
inline constexpr const char* kNotAvailableTitle = "Atención.....";

// The routine an action text calls: "VENTAS001" for VENTAS001("N"); empty
// when the text is not a call.
std::string actionRoutine(std::string_view action);

// Whether the routine of the action is registered.
bool actionAvailable(const expr::Runtime& rt, std::string_view action);

enum class DispatchResult { Ran, NotAvailable, Failed };

// Evaluates the action when its routine is registered; otherwise shows the
// "not available" message. A run-time error of the screen is shown as an
// "Error....." message and reported as Failed.
DispatchResult dispatchAction(expr::Runtime& rt, ui::Ui& ui, std::string_view action);

}  // namespace orv::shell
