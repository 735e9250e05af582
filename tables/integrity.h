// The integrity check: verifies a table, its memo file and every tag of its
// index files against a full scan of the records, and reports each
// discrepancy in Spanish. It only reads (tables are opened shared, read-only).
#pragma once

#include <string>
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

// Checks every table (*.dbf, any case) in a folder with the index files of
// that folder that belong to it: an index belongs to the table whose fields
// all its tag expressions can be evaluated over; among several such tables,
// the one whose file name shares the longest beginning with the index's.
IntegrityReport checkFolder(expr::Runtime& rt, const std::string& dir);

}  // namespace orv::tables
