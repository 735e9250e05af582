// Start-up, event loop and the exit procedure.
#include "shell/screens/startup.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <unistd.h>

#include <QApplication>
#include <QPrinterInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include "datastore/logic/session.h"
#include "shell/logic/login.h"
#include "shell/logic/process_state.h"
#include "shell/logic/program_directory.h"
#include "shell/logic/single_instance.h"
#include "shell/logic/terminal_identity.h"
#include "shell/screens/demo_screenshots.h"
#include "shell/screens/global_keys.h"
#include "shell/screens/login_dialog.h"
#include "shell/screens/main_window.h"
#include "shell/screens/shell_window.h"
#include "ui/qt/qt_ui.h"

namespace orv::shell {

namespace fs = std::filesystem;

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
  const char c = 1;
  [[maybe_unused]] auto n = ::write(signalPipe[1], &c, 1);
}

// SIGTERM and SIGHUP (the end of the desktop session) end the event loops
// without questions, so that the exit procedure runs as after a normal close.
void watchTerminationSignals(QObject* owner)
{
  if (signalPipe[0] < 0 && ::pipe(signalPipe) != 0)
    return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, owner);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char c;
    [[maybe_unused]] auto n = ::read(signalPipe[0], &c, 1);
    // exit(), not quit(): quit() closes the windows first, and the main
    // window's closing question would wait for an answer nobody gives.
    // exit() leaves every running event loop, an open dialog's included.
    QCoreApplication::exit(0);
  });
  struct sigaction sa = {};
  sa.sa_handler = onTerminate;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void removeResLog(const fs::path& dir)
{
  std::error_code ec;
  fs::remove(dir / "Res.Log", ec);
}

bool logIn(datastore::Session& s)
{
  const LoginResult r = KBPAS(s, [&s](PasswordCheck& check) { return LoginDialog::run(check, s.ui); });
  return r == LoginResult::LoggedIn || r == LoginResult::NoUsers;
}

}  // namespace

StartOptions startOptions(int argc, char** argv)
{
  StartOptions o;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--demo-screenshots") == 0)
      o.screenshotDir = argv[i + 1];
  return o;
}

fs::path programDirectory(int argc, char** argv)
{
  if (auto dir = installArgument(argc, argv))
    return fs::absolute(*dir);
  if (startOptions(argc, argv).screenshotDir) {
    std::string tmpl = (fs::temp_directory_path() / "orvanex-demo-XXXXXX").string();
    if (::mkdtemp(tmpl.data()))
      return fs::path(tmpl);
  }
  return fs::path(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
}

bool prepareProgramDirectory(const fs::path& dir)
{
  tables::Status st = ensureProgramDirectory(dir);
  if (st)
    st = prepareShellFiles(dir);
  if (!st)
    std::cerr << "orvanex: " << st.message() << '\n';
  return st.isOk();
}

int runShell(datastore::Session& s, ui::qt::QtUi& ui, const StartOptions& options)
{
  // Process settings of the engine: shared tables, deleted records hidden.
  s.ws.settings().hideDeleted = true;
  PUBLICAR(s.rt, {QPrinterInfo::defaultPrinterName().toStdString()});
  if (options.screenshotDir)
    return runDemoScreenshots(s, ui, *options.screenshotDir);

  SingleInstanceLock instance;
  if (!instance.acquire()) {
    s.ui.message(kAlreadyRunningText, "Atención.....", ui::Icon::Stop);
    return 1;
  }
  if (!logIn(s)) {
    s.ws.closeAll();
    s.rt.vars().set("LERRORINIC", expr::Value(true));
    return 1;
  }
  removeResLog(s.programDir);
  s.rt.vars().set("USERBAR",
                  expr::Value(terminalDisplayName(SETTERMINAL({defaultSystemTerminalIni(), s.programDir.string()}))));

  ShellWindow shell(s);
  GlobalKeys keys(s);
  keys.install();
  ui.setMainWindow(&shell.window());
  watchTerminationSignals(&shell);
  QObject::connect(qApp, &QApplication::aboutToQuit, &shell, [&] { shell.exitProcedure().run(s); });
  shell.window().showMaximized();
  const int code = QApplication::exec();
  shell.exitProcedure().run(s);
  ui.setMainWindow(nullptr);
  return code;
}

}  // namespace orv::shell
