// BACKUP.LST, ATREE, FILESEARCH, SCANDAT.
#include "backup/logic/file_list.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "datastore/logic/paths.h"
#include "datastore/logic/text_util.h"

namespace orv::backup {

namespace fs = std::filesystem;
using datastore::equalsIgnoreCase;
using datastore::upperAscii;

namespace {

constexpr std::size_t kEntryWidth = 45;

// "*" and "?" over upper-cased texts.
bool glob(std::string_view m, std::string_view n) {
  std::size_t mi = 0, ni = 0, star = std::string_view::npos, mark = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == '?' || m[mi] == n[ni])) {
      ++mi;
      ++ni;
    } else if (mi < m.size() && m[mi] == '*') {
      star = mi++;
      mark = ni;
    } else if (star != std::string_view::npos) {
      mi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  while (mi < m.size() && m[mi] == '*') ++mi;
  return mi == m.size();
}

// A regular file that is not a symbolic link; its size and time.
bool plainFile(const fs::path& p, std::uint64_t& size, std::time_t& time) {
  struct stat st{};
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = static_cast<std::uint64_t>(st.st_size);
  time = st.st_mtime;
  return true;
}

bool plainFolder(const fs::path& p) {
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Files the list never takes: the work files of the backup itself.
bool neverListed(std::string_view name) {
  for (const char* n : {"FWBACKUP.DAT", "FWBACKUP.NTX", "FWBACKUP.CDX", kWorkFile})
    if (equalsIgnoreCase(name, n)) return true;
  return false;
}

std::string entryText(const std::string& relative, std::uint64_t size) {
  std::string name = upperAscii(relative);
  std::replace(name.begin(), name.end(), '/', '\\');
  return datastore::padRight(name, std::max(kEntryWidth, name.size())) + "[" + withThousands(size) + "]";
}

}  // namespace

std::vector<std::string> parseMasks(std::string_view text) {
  std::vector<std::string> masks;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    line = datastore::trimBoth(line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\t')) line.pop_back();
    line = datastore::trimBoth(line);
    if (!line.empty()) masks.push_back(line);
  }
  return masks;
}

tables::Result<std::vector<std::string>> readBackupMasks(const fs::path& programDir) {
  auto path = datastore::resolvePath(programDir, kListFile);
  if (!path) return path.status();
  std::ifstream in(*path, std::ios::binary);
  if (!in) return tables::Status::notFound(path->string());
  std::ostringstream text;
  text << in.rdbuf();
  return parseMasks(text.str());
}

bool maskMatches(std::string_view mask, std::string_view name) {
  const std::string m = upperAscii(mask);
  const std::string n = upperAscii(name);
  const bool dotless = n.find('.') == std::string::npos;
  if (m.size() >= 2 && m.compare(m.size() - 2, 2, ".*") == 0 && dotless && glob(m.substr(0, m.size() - 2), n))
    return true;
  if (m.size() >= 2 && m.back() == '.' && m[m.size() - 2] != '.')
    return dotless && glob(m.substr(0, m.size() - 1), n);
  return glob(m, n);
}

std::vector<std::string> ATREE(const fs::path& companyDir) {
  std::vector<std::string> tree{""};
  for (std::size_t i = 0; i < tree.size(); ++i) {
    std::error_code ec;
    const fs::path here = tree[i].empty() ? companyDir : companyDir / tree[i];
    for (const auto& e : fs::directory_iterator(here, ec)) {
      const std::string name = e.path().filename().string();
      if (name.empty() || name[0] == '.' || !plainFolder(e.path())) continue;
      tree.push_back(tree[i].empty() ? name : tree[i] + "/" + name);
    }
  }
  std::sort(tree.begin(), tree.end());
  return tree;
}

std::vector<std::string> FILESEARCH(const fs::path& folder, std::string_view mask) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    std::uint64_t size;
    std::time_t time;
    if (maskMatches(mask, name) && plainFile(e.path(), size, time)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

FileList SCANDAT(const fs::path& companyDir, const std::vector<std::string>& masks) {
  const std::vector<std::string> tree = ATREE(companyDir);
  std::vector<std::string> chosen;
  for (const std::string& mask : masks) {
    if (mask[0] == '-') continue;
    for (const std::string& folder : tree)
      for (const std::string& name : FILESEARCH(folder.empty() ? companyDir : companyDir / folder, mask))
        if (!neverListed(name)) chosen.push_back(folder.empty() ? name : folder + "/" + name);
  }
  std::set<std::string> excluded;
  for (const std::string& mask : masks) {
    if (mask[0] != '-' || mask.size() < 2) continue;
    for (const std::string& folder : tree)
      for (const std::string& name : FILESEARCH(folder.empty() ? companyDir : companyDir / folder, mask.substr(1)))
        excluded.insert(folder.empty() ? name : folder + "/" + name);
  }
  FileList list;
  for (const std::string& rel : chosen) {
    ListedFile f;
    if (excluded.count(rel) || !plainFile(companyDir / rel, f.size, f.modified)) continue;
    f.relative = rel;
    f.entry = entryText(rel, f.size);
    list.files.push_back(std::move(f));
  }
  std::sort(list.files.begin(), list.files.end(), [](const ListedFile& a, const ListedFile& b) {
    return a.entry != b.entry ? a.entry < b.entry : a.relative < b.relative;
  });
  list.files.erase(std::unique(list.files.begin(), list.files.end(),
                               [](const ListedFile& a, const ListedFile& b) { return a.relative == b.relative; }),
                   list.files.end());
  for (const ListedFile& f : list.files) list.totalBytes += f.size;
  return list;
}

std::string withThousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace orv::backup
