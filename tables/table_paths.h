// File names that go with a table: its memo file.
#pragma once

#include <string>

namespace orv::tables {

// The memo file of a table: the table path with its extension replaced by
// "fpt" ("FPT" when the table's extension is upper case; the other case is
// used when only that file exists). `ext` is "fpt" or "dbt".
std::string memoPathFor(const std::string& tablePath, const std::string& ext = "fpt");

// The structural index of a table: the table path with the extension
// "cdx" (case as for the memo file).
std::string structuralIndexPathFor(const std::string& tablePath);
// Whether `cdxPath` names the structural index of the table: the same
// folder and the same name (case ignored), extension cdx.
bool isStructuralIndexPath(const std::string& tablePath, const std::string& cdxPath);
// Whether two paths name the same existing file (or are the same text).
bool sameFile(const std::string& a, const std::string& b);

// The file name without folder and extension, upper case (default alias).
std::string defaultAlias(const std::string& path);

}  // namespace orv::tables
