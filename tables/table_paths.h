// File names that go with a table: its memo file.
#pragma once

#include <string>

namespace orv::tables {

// The memo file of a table: the table path with its extension replaced by
// "fpt" ("FPT" when the table's extension is upper case; the other case is
// used when only that file exists). `ext` is "fpt" or "dbt".
std::string memoPathFor(const std::string& tablePath, const std::string& ext = "fpt");

// The file name without folder and extension, upper case (default alias).
std::string defaultAlias(const std::string& path);

}  // namespace orv::tables
