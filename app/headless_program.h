// The program without its GUI, working in one installation: what the
// headless commands that build or use a set of books share (--run with an
// installation folder, --new-company, --new-user).
//
//   HeadlessProgram p("/srv/orvanex");      // prepared as on a first start
//   if (!p.ready()) { std::cerr << p.error(); ... }
//   p.selectCompany("EMP00001");            // optional
//   ... p.rt, p.s ...                        // the exit procedure runs at the end
//
// The installation folder is made when missing and set up as the GUI does
// on its first start (structure catalogue, templates, users table, folders);
// a folder that holds other files but no structure catalogue is refused.
// The runtime holds every routine that is not a screen; the UI adapter is
// the scripted one: questions take their first button and every message
// goes to standard error. The process-wide state is declared with every
// right: the operator of a headless run is not a logged-in user, the
// permissions of the files are the gate. The run has a terminal identity of
// its own (headlessTerminalCode), so that it can work beside a GUI on the
// same machine.
#pragma once

#include <filesystem>
#include <string>

#include "companies/logic/company_screens.h"
#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "shell/logic/exit_procedure.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::app {

// The UI adapter of headless runs: the scripted one, echoing every event to
// standard error, counting the errors shown (messages and questions with
// the stop icon), so that a run that told of a failure does not end as a
// success.
class HeadlessUi final : public ui::ScriptedUi {
 public:
  HeadlessUi() { setEcho(true); }
  void message(const std::string& text, const std::string& title, ui::Icon icon) override {
    if (icon == ui::Icon::Stop) ++errors_;
    ScriptedUi::message(text, title, icon);
  }
  int ask(const std::string& text, const std::string& title, const std::vector<std::string>& buttons,
          ui::Icon icon) override {
    if (icon == ui::Icon::Stop) ++errors_;
    return ScriptedUi::ask(text, title, buttons, icon);
  }
  int errorsShown() const { return errors_; }

 private:
  int errors_ = 0;
};

// The terminal code of headless runs: $ORVANEX_TERMINAL when set, else the
// code the first start proposes for this machine with "CMD" as its last
// three characters ("0CAJA1000CMD", shown as CAJA1000.CMD).
std::string headlessTerminalCode();

class HeadlessProgram {
 public:
  explicit HeadlessProgram(const std::filesystem::path& installation);
  ~HeadlessProgram();
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  bool ready() const { return error_.empty(); }
  // Why the installation could not be prepared.
  const std::string& error() const { return error_; }

  // Selects the company of a folder of the installation ("EMP00001") for the
  // operator (no user check). False when it could not be selected (told on
  // standard error).
  bool selectCompany(const std::string& folder);

  expr::Runtime rt;
  tables::Workspace ws{rt};
  HeadlessUi ui;
  datastore::Session s;
  companies::HeadlessCompanyScreens screens{ui};

 private:
  std::string error_;
  shell::ExitProcedure exit_;
};

}  // namespace orv::app
