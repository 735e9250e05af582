// Derived file names of a table.
#include "tables/table_paths.h"

#include <cctype>

#include "tables/os.h"

namespace orv::tables {

namespace {

std::string withCase(std::string s, bool upper) {
  for (char& c : s) c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                                : std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::string memoPathFor(const std::string& tablePath, const std::string& ext) {
  auto slash = tablePath.find_last_of('/');
  auto dot = tablePath.find_last_of('.');
  std::string stem = tablePath;
  bool upper = false;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    stem = tablePath.substr(0, dot);
    std::string e = tablePath.substr(dot + 1);
    upper = !e.empty() && std::isupper(static_cast<unsigned char>(e[0]));
  }
  std::string first = stem + "." + withCase(ext, upper);
  std::string second = stem + "." + withCase(ext, !upper);
  if (!fileExists(first) && fileExists(second)) return second;
  return first;
}

std::string defaultAlias(const std::string& path) {
  auto slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  auto dot = name.find('.');
  if (dot != std::string::npos) name = name.substr(0, dot);
  return withCase(name, true);
}

}  // namespace orv::tables
