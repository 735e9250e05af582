// The running shell: the main window with what its buttons, menus and keys
// do. Panel buttons open their screen by name, drop their pop-up menu
// (built anew and gated by the user's rights), run the maintenance when the
// user's V06 allows it, show the about box or the manual, or close the
// window. After the window is first shown: the terminal identity and its
// folder, the panel, then the company selection.
#pragma once

#include <QObject>

#include <memory>
#include <string>

#include "shell/logic/exit_procedure.h"

class QToolButton;

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

struct PanelButton;
class GlobalKeys;
class MainWindow;

inline constexpr const char* kNotAuthorisedText = "Usuario no autorizado para este proceso";

class ShellWindow final : public QObject {
  Q_OBJECT

 public:
  explicit ShellWindow(datastore::Session& s, QObject* parent = nullptr);
  ~ShellWindow() override;

  MainWindow& window() const { return *window_; }
  ExitProcedure& exitProcedure() { return exit_; }

  // What a press of a panel button does.
  void press(const PanelButton& button, QToolButton* widget);
  // Opens a screen by its action text (or says it is not available).
  void dispatch(const std::string& action);
  // Everything that follows the first showing of the window; false when the
  // start had to be abandoned (no terminal identity).
  bool afterFirstShown();
  // Whether the company selection runs after the first showing (tests and
  // screenshots turn it off).
  void setSelectCompanyOnStart(bool on) { selectCompany_ = on; }

 private:
  bool ensureTerminalIdentity();
  void showPopup(const PanelButton& button, QToolButton* widget);
  void maintenance();

  datastore::Session& s_;
  std::unique_ptr<MainWindow> window_;
  ExitProcedure exit_;
  bool maintenanceAllowed_ = true;
  bool selectCompany_ = true;
};

}  // namespace orv::shell
