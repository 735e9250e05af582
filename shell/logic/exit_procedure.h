// The exit procedure: runs once however the program ends normally (window
// closed, "&Salir", "Cerrar", end of the desktop session): marks this
// terminal inactive in the selected company (GNEXIT, only when a company was
// selected and start-up was not abandoned), writes every pending table
// buffer and closes all tables.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::shell {

class ExitProcedure final {
 public:
  // True the first time; later calls do nothing.
  bool run(datastore::Session& s);
  bool done() const { return done_; }

 private:
  bool done_ = false;
};

}  // namespace orv::shell
