// One place that registers every subsystem's screens in the runtime, so
// that the menu tree and the button panel reach them by name. Each
// subsystem adds one line to registerAllScreens.
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::app {

void registerAllScreens(datastore::Session& s);

}  // namespace orv::app
