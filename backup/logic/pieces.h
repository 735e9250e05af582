// An archive saved in pieces and joined again (the diskette sets of old):
// the archive cut byte for byte, without any header, into consecutive
// pieces named after the company folder with the extension ".PK" and the
// piece character: "1" ... "9", then "A" for the tenth, "B" for the
// eleventh ... "Z" for the thirty-fifth (the last one a name can take).
//
// Where the pieces go is a folder. When that folder is on removable media
// (a diskette, a memory stick, a card), each piece is asked for in turn as
// the diskettes were: the medium is changed between pieces, a medium that
// already holds files is emptied only when the user says so, and a piece
// takes at most the free space of its medium. On a fixed disk all pieces go
// into the folder, one after the other, without questions.
//
// Joining reads piece after piece until the joined bytes end with the
// archive's own end record (zipLooksComplete): that, not the free space
// left on a medium, marks the last piece.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tables/status.h"

namespace orv::ui {
class Ui;
}

namespace orv::backup {

class BackupMeter;

inline constexpr int kMaxPieces = 35;
// The default piece: the free space of an empty 1.44 MB diskette.
inline constexpr std::uint64_t kDiskettePiece = 1457664;

// What the backup asks of the place a copy goes to.
struct Media {
  std::function<bool(const std::filesystem::path&)> removable;
  std::function<std::uint64_t(const std::filesystem::path&)> freeSpace;
};
// The real media: removable as the kernel reports the device of the folder's
// file system (/sys/dev/block/.../removable), free space as statvfs says.
const Media& systemMedia();

// The piece character of piece `n` (1 ... 35); '\0' beyond.
char pieceCharacter(int n);
// "EMP00001.PK3".
std::string pieceName(const std::string& camino, int n);

// Cuts `archive` into pieces of at most `pieceSize` bytes in `folder` (see
// above; removable media are asked for piece by piece). Each piece is
// synced and read back against the archive. False (told) when abandoned;
// `written` gets the number of pieces.
bool savePieces(ui::Ui& ui, const Media& media, const std::filesystem::path& archive, const std::string& camino,
                const std::filesystem::path& folder, std::uint64_t pieceSize, BackupMeter& meter, int* written = nullptr);

// FDISKETTE: joins the pieces beginning with `first` (a ".PK1" file) into
// `work`. False (told) when abandoned or a piece is missing.
bool FDISKETTE(ui::Ui& ui, const Media& media, const std::filesystem::path& first, const std::filesystem::path& work,
               BackupMeter& meter);

// Copies a file block by block to `target` (through "<target>.tmp", synced,
// then renamed over it) and compares the copy with the original.
tables::Status copyVerified(const std::filesystem::path& from, const std::filesystem::path& target,
                            const std::function<void(std::uint64_t done, std::uint64_t total)>& progress);

// Whether two files hold the same bytes.
tables::Status compareFiles(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace orv::backup
