// Program-relative path texts -> file-system paths, refusing escapes.
#include "datastore/logic/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <vector>

#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"

namespace orv::datastore {

namespace fs = std::filesystem;
using tables::Result;
using tables::Status;

namespace {

// The status names the reason and the untrimmed text the caller passed.
Status refused(std::string_view text, const char* why) {
  return Status::invalid("ruta no permitida (" + std::string(why) + "): " + std::string(text));
}

// Both separators split and empty parts are kept: "a\\b" gives "a", "", "b", and a trailing
// separator leaves a final "". resolvePath skips these.
std::vector<std::string> splitParts(std::string_view text) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// The name of an entry of `dir` equal to `part` ignoring case; exact first,
// then the smallest of the case-insensitive matches; "" when none.
std::string matchEntry(const fs::path& dir, const std::string& part) {
  // The exact test uses symlink_status, so a link counts as present even when its target is
  // missing. Taking the smallest name makes the choice independent of directory order, and an
  // iteration error ends the scan with whatever was found.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(dir / part, ec))) return part;
  std::string best;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (equalsIgnoreCase(name, part) && (best.empty() || name < best)) best = name;
  }
  return best;
}

// Compares component by component, not as strings, so "/app" is not a prefix of "/application";
// empty components of `dir` come from a trailing separator and are skipped.
bool isPrefix(const fs::path& dir, const fs::path& p) {
  auto d = dir.begin(), e = p.begin();
  for (; d != dir.end(); ++d, ++e) {
    if (d->empty()) continue;  // a trailing separator
    if (e == p.end() || *d != *e) return false;
  }
  return true;
}

}  // namespace

// weakly_canonical resolves links in the existing part and removes "." and ".."; any error answers
// false, so the caller refuses the path.
bool isInside(const fs::path& dir, const fs::path& p) {
  std::error_code ec;
  fs::path cd = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  fs::path cp = fs::weakly_canonical(p, ec);
  if (ec) return false;
  return isPrefix(cd, cp);
}

// Once one part is not found, later parts are no longer searched and keep the case given. For
// example, "emp00001\ORVCLNT.DBF" with EMP00001/OrvClnt.dbf on disk becomes
// programDir/EMP00001/OrvClnt.dbf, while a missing "Nueva\x.dbf" stays as written. The final
// isInside check catches links that lead outside.
Result<fs::path> resolvePath(const fs::path& programDir, std::string_view text) {
  std::string t = trimBoth(text);
  if (t.empty()) return Status::invalid("ruta vacía");
  if (t[0] == '\\' || t[0] == '/') return refused(text, "absoluta");
  if (t.size() >= 2 && t[1] == ':') return refused(text, "unidad de disco");
  fs::path cur = programDir;
  bool existing = true;
  for (const std::string& part : splitParts(t)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") return refused(text, "sube de carpeta");
    std::string name;
    if (existing) name = matchEntry(cur, part);
    if (name.empty()) {
      existing = false;
      name = part;
    }
    cur /= name;
  }
  if (!isInside(programDir, cur)) return refused(text, "fuera de la carpeta del programa");
  return cur;
}

Result<fs::path> resolvePath(const Session& s, std::string_view text) { return resolvePath(s.programDir, text); }

// Only `p` is canonicalized; `programDir` is compared as given. The remaining parts are joined
// with backslashes: programDir/EMP00001/OrvClnt.dbf gives "EMP00001\OrvClnt.dbf".
std::string programRelativeText(const fs::path& programDir, const fs::path& p) {
  std::error_code ec;
  fs::path cp = fs::weakly_canonical(p, ec);
  if (ec || !isPrefix(programDir, cp)) return {};
  fs::path rel = cp.lexically_relative(programDir);
  std::string out;
  for (const auto& part : rel) {
    if (part.empty() || part == ".") continue;
    if (!out.empty()) out += '\\';
    out += part.string();
  }
  return out;
}

// The descriptor is closed before the fsync result is checked, so it is released on both outcomes.
Status syncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::ioError("no se pudo abrir la carpeta " + dir.string());
  int r = ::fsync(fd);
  ::close(fd);
  return r == 0 ? Status::ok() : Status::ioError("no se pudo sincronizar la carpeta " + dir.string());
}

// An existing folder returns ok with no sync; after a creation, the parent is synced so the new
// folder's entry is on disk.
Status makeFolder(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return Status::ok();
  fs::create_directories(dir, ec);
  if (ec) return Status::ioError("no se pudo crear la carpeta " + dir.string() + ": " + ec.message());
  return syncFolder(dir.parent_path());
}

}  // namespace orv::datastore
