// The files a backup takes from a company folder: the masks of "BACKUP.LST"
// (program directory, one mask per line, "-" before a mask excludes what it
// matches), the folder tree (ATREE), the files of one folder matching a mask
// (FILESEARCH) and the resulting list (SCANDAT).
//
// Masks follow the DOS rules the file was written for: "*" any run of
// characters, "?" one character, letters in any case, "*.*" every file
// (names without a point too), "NAME.*" also NAME alone, "*." the names
// without a point. A mask names files, not folders: it is tried in every
// folder of the tree.
//
// Only regular files are listed. Symbolic links (to files or folders) are
// never followed nor listed, folders whose name begins with "." are skipped,
// and the archive being built ("FWBACKUP.TMP") never lists itself.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tables/status.h"

namespace orv::backup {

inline constexpr const char* kListFile = "BACKUP.LST";
inline constexpr const char* kWorkFile = "FWBACKUP.TMP";
inline constexpr const char* kInfoFile = "InfoEmp.mem";

struct ListedFile {
  std::string relative;  // path inside the company folder, "/" between folders, case as on disk
  std::uint64_t size = 0;
  std::time_t modified = 0;
  std::string entry;  // the list line: upper-case name (with "\") padded to 45, "[" size "]"
};

struct FileList {
  std::vector<ListedFile> files;  // in the order of their list lines
  std::uint64_t totalBytes = 0;
};

// The masks of a list file's text: lines trimmed, blank lines skipped.
std::vector<std::string> parseMasks(std::string_view text);
// The masks of the installation's "BACKUP.LST"; NotFound when it is missing.
tables::Result<std::vector<std::string>> readBackupMasks(const std::filesystem::path& programDir);

// Whether a file name matches a mask (DOS rules above).
bool maskMatches(std::string_view mask, std::string_view name);

// ATREE: the company folder ("") and every subfolder below it, relative,
// "/"-separated, sorted by path.
std::vector<std::string> ATREE(const std::filesystem::path& companyDir);
// FILESEARCH: the regular files of `folder` whose name matches `mask`, sorted.
std::vector<std::string> FILESEARCH(const std::filesystem::path& folder, std::string_view mask);
// SCANDAT: the list of the company folder for the masks.
FileList SCANDAT(const std::filesystem::path& companyDir, const std::vector<std::string>& masks);

// A whole number with "," every three digits ("1,457,664").
std::string withThousands(std::uint64_t n);

}  // namespace orv::backup
