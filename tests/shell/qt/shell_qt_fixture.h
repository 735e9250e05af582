// A session over a scratch program directory with a scripted UI, for the
// shell's screen tests.
#pragma once

#include <QTemporaryDir>

#include <memory>

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "shell/logic/process_state.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::shell::testing {

struct ShellSession {
  QTemporaryDir dir;
  expr::Runtime rt;
  tables::Workspace ws{rt};
  ui::ScriptedUi ui;
  std::unique_ptr<datastore::Session> s;

  ShellSession() : s(std::make_unique<datastore::Session>(rt, ws, ui, dir.path().toStdString())) { PUBLICAR(rt); }
};

}  // namespace orv::shell::testing
