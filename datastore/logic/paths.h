// The one place where the system's path texts become file-system paths.
//
// The system writes paths relative to the program directory, with
// backslashes and mixed case ("EMP00001\OrvClnt.dbf", ".\Prueba",
// "EMP00001\TERMINAL.001\OrvBufFc.dbf"); those texts stay as they are in the
// named values. resolvePath() turns one into a path under the program
// directory: "\" and "/" both separate, "." and empty parts are skipped, and
// each part is matched case-insensitively against what exists (an exact
// match wins), so files written by another engine in another case are
// found; parts that do not exist keep the case given, so new files are
// created as the system names them.
//
// A path that would lead outside the program directory is refused: an
// absolute path ("/x", "\x", "C:..."), a ".." part, or a symbolic link whose
// target lies outside. A folder name read from a table (a company's
// `Camino`) can therefore never reach beyond the installation.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tables/status.h"

namespace orv::datastore {

struct Session;

// The file-system path of a program-relative path text.
tables::Result<std::filesystem::path> resolvePath(const std::filesystem::path& programDir, std::string_view text);
tables::Result<std::filesystem::path> resolvePath(const Session& s, std::string_view text);

// A path under the program directory written as the system writes it
// (backslashes, relative): "EMP00001\OrvClnt.dbf". Empty when outside.
std::string programRelativeText(const std::filesystem::path& programDir, const std::filesystem::path& p);

// True when `p` (after resolving symbolic links of its existing part) lies
// inside `dir`.
bool isInside(const std::filesystem::path& dir, const std::filesystem::path& p);

// Makes a folder (and the missing folders above it) and syncs the parent, so
// that files created in it survive a crash.
tables::Status makeFolder(const std::filesystem::path& dir);
// fsync of a folder: renames and creations in it become durable.
tables::Status syncFolder(const std::filesystem::path& dir);

}  // namespace orv::datastore
