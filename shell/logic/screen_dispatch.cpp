// Dispatching menu and button actions by name.
#include "shell/logic/screen_dispatch.h"

#include <cctype>

#include "expr/runtime.h"
#include "ui/ui.h"

namespace orv::shell {

// "  VENTAS001 (\"N\")" gives "VENTAS001": leading blanks are skipped, a name of letters, digits
// and '_' that does not start with a digit is read, and the next non-blank must be '('. The
// closing parenthesis is not checked.
std::string actionRoutine(std::string_view action) {
  std::size_t b = 0;
  while (b < action.size() && std::isspace(static_cast<unsigned char>(action[b]))) ++b;
  std::size_t e = b;
  while (e < action.size() && (std::isalnum(static_cast<unsigned char>(action[e])) || action[e] == '_')) ++e;
  if (e == b || std::isdigit(static_cast<unsigned char>(action[b]))) return {};
  std::size_t p = e;
  while (p < action.size() && std::isspace(static_cast<unsigned char>(action[p]))) ++p;
  if (p >= action.size() || action[p] != '(') return {};
  return std::string(action.substr(b, e - b));
}

bool actionAvailable(const expr::Runtime& rt, std::string_view action) {
  std::string name = actionRoutine(action);
  // functions() is reached through a const_cast; an empty name never counts as registered.
  return !name.empty() && const_cast<expr::Runtime&>(rt).functions().contains(name);
}

DispatchResult dispatchAction(expr::Runtime& rt, ui::Ui& ui, std::string_view action) {
  // The registration check comes first, so an unknown routine shows the message and is never
  // evaluated.
  if (!actionAvailable(rt, action)) {
    ui.message(kNotAvailableText, kNotAvailableTitle, ui::Icon::Information);
    return DispatchResult::NotAvailable;
  }
  try {
    // The whole text is evaluated, arguments included, not only the routine name.
    rt.evaluate(action);
    return DispatchResult::Ran;
  } catch (const expr::Error& e) {
    ui.message(e.message(), "Error.....", ui::Icon::Stop);
    return DispatchResult::Failed;
  } catch (const std::exception& e) {
    ui.message(e.what(), "Error.....", ui::Icon::Stop);
    return DispatchResult::Failed;
  }
}

}  // namespace orv::shell
