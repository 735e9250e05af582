// The integrity check: verifies a table, its memo file and every tag of its
// index files against a full scan of the records, and reports each
// discrepancy in Spanish. It only reads (tables are opened shared, read-only).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orv::expr {
class Runtime;
}

namespace orv::tables {

struct IntegrityIssue {
  std::string file;     // the file where the fault is
  std::string message;  // what is wrong, in Spanish
};

struct IntegrityReport {
  std::vector<std::string> checked;  // files verified
  std::vector<IntegrityIssue> issues;
  bool ok() const { return issues.empty(); }
};

// Checks one table with the given index files. Evaluates key expressions
// with `rt` (a Workspace is set up on it for the duration).
void checkTable(expr::Runtime& rt, const std::string& tablePath, const std::vector<std::string>& indexPaths,
                IntegrityReport& report);

// What the caller knows of a folder's files, beyond what their names and
// fields tell (names compared without regard to case).
struct FolderKnowledge {
  // dBase tables whose names do not end in .dbf ("ContEmpr.Ini").
  std::vector<std::string> otherTables;
  // Index file -> the table it belongs to ("ContEmx1.cdx" -> "ContEmpr.Ini").
  std::vector<std::pair<std::string, std::string>> indexOwners;
};

// Checks every table of a folder (*.dbf, and the other tables named in
// `known`) with the index files of that folder that belong to it: the table
// `known` names for the index, else the table whose fields all its tag
// expressions can be evaluated over; among several such tables, the one
// whose file name shares the longest beginning with the index's.
IntegrityReport checkFolder(expr::Runtime& rt, const std::string& dir, const FolderKnowledge& known = {});
// The same, adding to `report`.
void checkFolderInto(expr::Runtime& rt, const std::string& dir, const FolderKnowledge& known, IntegrityReport& report);

// Checks one table (whatever its extension) with its memo file and the
// index files of its folder that belong to it by the rule above.
IntegrityReport checkTableFile(expr::Runtime& rt, const std::string& tablePath, const FolderKnowledge& known = {});

}  // namespace orv::tables
