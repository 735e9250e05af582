// Small INI files: one key read or written, other lines kept.
#include "shell/logic/ini_file.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace orv::shell {
namespace {

std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

bool sameName(std::string_view a, std::string_view b) {
  // Lengths are compared first; then bytes are compared case-insensitively, so "Main" matches
  // "MAIN".
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::vector<std::string> readLines(const std::string& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  // A missing file gives no lines with exists false; a trailing '\r' is dropped so CRLF and LF
  // files read alike.
  exists = static_cast<bool>(in);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// "[name]" -> name; nullopt for other lines.
std::optional<std::string> sectionName(const std::string& line) {
  std::string t = trim(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return std::nullopt;
  // The inside is trimmed too: "[ Main ]" gives "Main".
  return trim(std::string_view(t).substr(1, t.size() - 2));
}

// "key=value" -> key; nullopt for comments and other lines.
std::optional<std::string> keyName(const std::string& line, std::string* value = nullptr) {
  std::string t = trim(line);
  // Lines starting with ';' or '#' are comments. The split is at the first '=', so "a=b=c" gives
  // key "a" and value "b=c".
  if (t.empty() || t[0] == ';' || t[0] == '#') return std::nullopt;
  auto eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  if (value) *value = trim(std::string_view(t).substr(eq + 1));
  return trim(std::string_view(t).substr(0, eq));
}

}  // namespace

std::optional<std::string> readIniValue(const std::string& path, std::string_view section,
                                        std::string_view key) {
  bool exists = false;
  bool inSection = false;
  // Every section with a matching name is searched and the first matching key wins; keys before
  // any header never match.
  for (const auto& line : readLines(path, exists)) {
    if (auto s = sectionName(line)) {
      inSection = sameName(*s, section);
      continue;
    }
    std::string value;
    if (inSection) {
      if (auto k = keyName(line, &value); k && sameName(*k, key)) return value;
    }
  }
  return std::nullopt;
}

bool writeIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value) {
  bool exists = false;
  std::vector<std::string> lines = readLines(path, exists);
  const std::string entry = std::string(key) + "=" + std::string(value);
  bool inSection = false, done = false;
  // sectionEnd ends up one past the last non-blank line of the section, so a new key goes before
  // trailing blank lines.
  std::ptrdiff_t sectionEnd = -1;
  for (std::size_t i = 0; i < lines.size() && !done; ++i) {
    if (auto s = sectionName(lines[i])) {
      // The next header after the matching section ends the search, so only the first matching
      // section is changed.
      if (inSection) break;
      inSection = sameName(*s, section);
      if (inSection) sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
      continue;
    }
    if (!inSection) continue;
    if (auto k = keyName(lines[i]); k && sameName(*k, key)) {
      // The whole line is replaced, including any text after the value.
      lines[i] = entry;
      done = true;
    } else if (!trim(lines[i]).empty()) {
      sectionEnd = static_cast<std::ptrdiff_t>(i) + 1;
    }
  }
  if (!done && sectionEnd >= 0) {
    lines.insert(lines.begin() + sectionEnd, entry);
  } else if (!done) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  std::ostringstream out;
  // Every line, the last one included, is written with CRLF.
  for (const auto& l : lines) out << l << "\r\n";
  // The text is written to path.tmp and renamed over the file; if opening or flushing fails, false
  // is returned before the original is touched.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << out.str();
    if (!f.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace orv::shell
