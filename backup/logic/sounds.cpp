// MSGBEEP and the copy-saved sound.
#include "backup/logic/sounds.h"

#include "ui/ui.h"

namespace orv::backup {

void MSGBEEP(ui::Ui& ui) { ui.tones({{1320, 90}, {880, 160}}); }

void copySavedSound(ui::Ui& ui) { ui.tones({{2400, 40}, {1800, 40}, {1200, 40}, {800, 60}}); }

}  // namespace orv::backup
