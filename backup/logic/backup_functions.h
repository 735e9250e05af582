// The backup routines registered in the expression runtime under their own
// names: the screens KBCOMPRZIP(mode), FWBACKUP(), FWRESTORE(), FSAVEBACK()
// (what the menu dispatches) and SELEMPBACK(mode), SELEORIG(preset), and
// the routines
//
//   FWBACRES()                       -> .T. when BACKUP.LST exists
//   SCANDAT(folder)                  -> {list lines, total bytes}
//   ATREE(folder)                    -> the folder's subfolders, relative
//   FILESEARCH(folder, mask [, sub]) -> the file names matching, in a subfolder
//   FCOMPRIME(folder)                -> .T. when the archive was made, verified and kept
//   ZIPFILES(archive, folder, files) -> .T. when packed
//   FSAVEFILE(folder, destination [, pieceSize]) -> .T. when saved and verified
//   GETZIPFILES(origin [, folder])   -> the archive file ("" when none)
//   FDISKETTE(first)                 -> .T. when joined into FWBACKUP.TMP
//   TRANSITO(entry, done, total)     -> moves the meter of the script's MSGMETER
//   RESTNMCOM()                      -> companies registered
//   MSGBEEP()
//
// A `folder` is a company folder of the installation ("EMP00001"); archive
// and work files stay inside the installation. The screens the routines
// show are `screens`: the Qt screens in the program, HeadlessBackupScreens
// in tests and headless runs. Registering again replaces them.
#pragma once

#include <memory>

namespace orv::datastore {
struct Session;
}

namespace orv::backup {

class BackupScreens;

// `s` must outlive the registrations; the runtime keeps `screens` alive.
void registerBackupFunctions(datastore::Session& s, std::shared_ptr<BackupScreens> screens);
// The same with the headless screens over the session's Ui.
void registerBackupFunctions(datastore::Session& s);

}  // namespace orv::backup
