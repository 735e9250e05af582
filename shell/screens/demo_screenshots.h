// The program in a scripted state for the documentation's pictures
// ("orvanex --demo-screenshots DIR"): a fresh program directory with a
// terminal code and no users, the main window with its panel, and the
// lookup picker over a small clients table after typing a search; each is
// saved as a PNG (main-window.png, picker.png) and the program ends.
#pragma once

#include <string>

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class QtUi;
}

namespace orv::shell {

int runDemoScreenshots(datastore::Session& s, ui::qt::QtUi& ui, const std::string& outDir);

}  // namespace orv::shell
