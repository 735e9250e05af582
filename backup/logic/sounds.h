// The sounds of the backup: MSGBEEP, the short "ding" of a warning (also
// used by the table catalogue and the company register), and the sound of
// a copy saved. The installation ships no sound files: both are tones
// played through the UI adapter (a plain beep where no sound device is).
#pragma once

namespace orv::ui {
class Ui;
}

namespace orv::backup {

void MSGBEEP(ui::Ui& ui);
// The sound of a copy saved to its destination.
void copySavedSound(ui::Ui& ui);

}  // namespace orv::backup
