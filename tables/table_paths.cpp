// Derived file names of a table.
#include "tables/table_paths.h"

#include <cctype>
#include <filesystem>

#include "tables/os.h"

namespace orv::tables {

namespace {

std::string withCase(std::string s, bool upper) {
  // Each char is cast to unsigned char before toupper or tolower, because a negative value other
  // than EOF is undefined for those functions.
  for (char& c : s) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                                : std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool equalsIgnoreCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

std::string memoPathFor(const std::string& tablePath, const std::string& ext) {
  auto slash = tablePath.find_last_of('/');
  auto dot = tablePath.find_last_of('.');
  std::string stem = tablePath;
  bool upper = false;
  // The dot counts as the extension only when it comes after the last slash. For "my.dir/orders"
  // the whole path is the stem, so the memo file is "my.dir/orders.fpt".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = tablePath.substr(0, dot);
    std::string e = tablePath.substr(dot + 1);
    upper = !e.empty() && std::isupper(static_cast<unsigned char>(e[0]));
  }
  // For "data/Orders.DBF" the first choice is "data/Orders.FPT" and the second is
  // "data/Orders.fpt". The second is used only when the first is absent and the second exists, so
  // a new table gets the first.
  std::string first = stem + "." + withCase(ext, upper);
  std::string second = stem + "." + withCase(ext, !upper);
  if (!fileExists(first) && fileExists(second)) return second;
  return first;
}

std::string structuralIndexPathFor(const std::string& tablePath) { return memoPathFor(tablePath, "cdx"); }

bool isStructuralIndexPath(const std::string& tablePath, const std::string& cdxPath) {
  namespace fs = std::filesystem;
  const fs::path table(tablePath), cdx(cdxPath);
  if (!equalsIgnoreCase(cdx.extension().string(), ".cdx") || !equalsIgnoreCase(table.stem().string(), cdx.stem().string()))
    return false;
  // An empty folder means the current one, so "t.dbf" and "./T.CDX" compare equal. Called with an
  // error code, equivalent yields false instead of throwing when a folder does not exist.
  const fs::path a = table.parent_path().empty() ? fs::path(".") : table.parent_path();
  const fs::path b = cdx.parent_path().empty() ? fs::path(".") : cdx.parent_path();
  std::error_code ec;
  return a == b || fs::equivalent(a, b, ec);
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return a == b || std::filesystem::equivalent(a, b, ec);
}

std::string defaultAlias(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // find takes the first dot, so "a.b.dbf" gives the alias "A".
  auto dot = name.find('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return withCase(name, true);
}

}  // namespace orv::tables
