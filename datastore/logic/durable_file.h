// Small files that must survive a crash exactly as written: the upgrade
// marker, the posting journal. Writes go straight to the file and are
// synced before the call returns; renames and removals sync the folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tables/status.h"

namespace orv::datastore {

// Creates or truncates `path`, writes `content`, syncs the file and its folder.
tables::Status writeDurably(const std::filesystem::path& path, std::string_view content);
// Appends `content` to an existing file and syncs it.
tables::Status appendDurably(const std::filesystem::path& path, std::string_view content);
// The whole file; NotFound when missing.
tables::Result<std::string> readWhole(const std::filesystem::path& path);
// rename(2), then syncs the folder(s).
tables::Status renameDurably(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes a file if it exists, then syncs its folder.
tables::Status removeDurably(const std::filesystem::path& path);

}  // namespace orv::datastore

namespace orv::datastore {
// fsync of an existing file.
tables::Status syncFile(const std::filesystem::path& path);
}  // namespace orv::datastore
