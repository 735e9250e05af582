// What the backup tests share: an installation with company EMP00001 made
// through the company creation (register row, tables, first rows, the
// shipped BACKUP.LST), built once per run and copied for each test; a
// terminal's process over it with the headless backup screens; and small
// helpers to write files and archives and to look at folders.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "backup/logic/backup.h"
#include "backup/logic/backup_screens.h"
#include "companies/logic/company_creation.h"
#include "tests/companies/company_test_support.h"

namespace orv::backup::testing {

namespace fs = std::filesystem;
using companies::testing::Station;

inline fs::path uniqueDir(const std::string& stem) {
  static int counter = 0;
  fs::path dir = fs::temp_directory_path() /
         (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  fs::remove_all(dir);  // left by a dead process with the same number
  return dir;
}

// A copy of the prepared installation with EMP00001 "COMERCIAL ANDINA".
inline fs::path installationWithCompany() {
  static fs::path prepared;
  static std::once_flag once;
  std::call_once(once, [] {
    prepared = companies::testing::freshInstallation("orv-backup-template");
    Station st(prepared, "SETUP");
    companies::testing::answerForm(st.ui, "comercial andina", "900111222", "ana ruiz");
    if (!companies::DATOSEMPR(st.s, st.screens, 'I') || !installBackupList(prepared)) prepared.clear();
    st.ws.closeAll();
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(prepared, ec);
    });
  });
  if (prepared.empty()) return {};
  const fs::path dir = uniqueDir("orv-backup");
  fs::copy(prepared, dir, fs::copy_options::recursive);
  return dir;
}

// An installation without companies (catalogue, templates, BACKUP.LST).
inline fs::path emptyInstallation() {
  const fs::path dir = companies::testing::freshInstallation(uniqueDir("orv-backup-empty").filename().string());
  if (!dir.empty() && !installBackupList(dir)) return {};
  return dir;
}

// One terminal: a Station plus the headless backup screens over its Ui.
struct Terminal : Station {
  Terminal(const fs::path& dir, const std::string& terminal) : Station(dir, terminal), backupScreens(ui) {}
  HeadlessBackupScreens backupScreens;
};

inline void writeFile(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every file below `dir` (relative path -> content), for "nothing changed" checks.
inline std::map<std::string, std::string> folderContents(const fs::path& dir) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) out[fs::relative(it->path(), dir).generic_string()] = readFile(it->path());
  return out;
}

// The names directly inside a folder.
inline std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Bytes that deflate cannot shrink much (a simple generator, same every run).
inline std::string noise(std::size_t n, std::uint32_t state = 12345) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 1103515245u + 12345u;
    out[i] = static_cast<char>(state >> 16);
  }
  return out;
}

}  // namespace orv::backup::testing
