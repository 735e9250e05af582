// The data store's view of one running program: the expression runtime with
// the process-wide named values, the work areas, the UI adapter and the
// program directory, plus the little state the data store keeps per process
// (the alias counter, open semaphore handles, the accumulator rebuilds of the
// posting journal, the fault hook of the crash tests, the event log).
//
// Every routine of every subsystem takes a Session&; nothing here is global.
//
//   expr::Runtime rt;
//   tables::Workspace ws(rt);
//   ui::ScriptedUi ui;
//   datastore::Session s{rt, ws, ui, "/srv/orvanex"};
//   datastore::PUBLIBASES(s);
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "datastore/logic/event_log.h"
#include "datastore/logic/fault_injection.h"
#include "datastore/logic/posting_rebuilds.h"
#include "expr/runtime.h"
#include "tables/os.h"
#include "tables/workspace.h"
#include "ui/ui.h"

namespace orv::datastore {

struct Session {
  // `programDir` is made absolute (and its symbolic links resolved) here.
  Session(expr::Runtime& runtime, tables::Workspace& workspace, ui::Ui& adapter,
          std::filesystem::path programDirectory);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  expr::Runtime& rt;
  tables::Workspace& ws;
  ui::Ui& ui;
  std::filesystem::path programDir;

  // The wall clock (tests may fix it).
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
  // The pause after a refused open before the next attempt (ABRIR).
  std::chrono::milliseconds openRetryWait{1000};
  // The pause between two attempts of a silent lock wait (PROTEGER, REC_LOCK).
  std::chrono::milliseconds lockRetryWait{10};

  // GETNEWALIAS's counter: never reset while the program runs.
  long aliasCounter = 0;
  // Open semaphore files by handle (SEMLOCK / SEMUNLOCK).
  std::map<int, tables::File> semaphores;
  int nextSemaphoreHandle = 1;
  // This terminal's presence lock in the selected company (terminals.h).
  std::unique_ptr<tables::File> presence;
  // The meter of the progress dialog a script's MSGMETER is showing while
  // its block runs: the maintenance passes a script calls inside it move it.
  ui::Progress* scriptMeter = nullptr;

  RebuildRegistry rebuilds;
  FaultInjector faults = FaultInjector::fromEnvironment();
  EventLog log;

  // What a subsystem keeps open between calls of its routines by name (the
  // document a headless script is filling), by a name of its own; released
  // before the session goes, while the workspace still stands.
  std::map<std::string, std::shared_ptr<void>> held;

  // The values the data store reads from the named values.
  std::string companyFolder() const;  // G_CAMINO ("EMP00001\"), "" when none
  std::string terminalText() const;   // USERTERMIN ("TERMINAL.001\"), "" when none
  // The terminal as the activity table names it: the first 12 characters of
  // USERTERMIN without its backslash, upper case.
  std::string terminalId() const;
};

}  // namespace orv::datastore
