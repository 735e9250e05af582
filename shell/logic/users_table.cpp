// Structure and reading of the users table.
#include "shell/logic/users_table.h"

#include <sodium.h>

#include <cstdio>
#include <filesystem>

#include "datastore/logic/paths.h"
#include "shell/logic/terminal_identity.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::shell {

namespace {

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Trims blanks at both ends; a string of blanks gives "".
std::string trimBoth(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : trimRight(s.substr(b));
}

// A read error and a non-text value both read as "".
std::string textOf(const tables::Result<expr::Value>& v) {
  return v.isOk() && v.value().isText() ? v.value().text() : std::string();
}

}  // namespace

std::string usersTablePath(const std::string& programDir) {
  // An installation copied from elsewhere may spell the file in another case.
  auto found = datastore::resolvePath(std::filesystem::path(programDir), kUsersFile);
  // When no file is found the plainly joined path is returned, so ensureUsersTable can create the
  // file under that name.
  return found ? found->string() : joinPath(programDir, kUsersFile);
}

std::vector<tables::FieldDescriptor> usersTableFields() {
  std::vector<tables::FieldDescriptor> f = {{"CLAVE", 'C', 10, 0}, {"NOMBRE", 'C', 40, 0}, {"CAMINO", 'C', 30, 0}};
  for (int i = 1; i <= kRightStrings; ++i) {
    char name[8];
    // snprintf pads to two digits: 1 gives "V01" and 20 gives "V20".
    std::snprintf(name, sizeof name, "V%02d", i);
    f.push_back({name, 'C', kRightStringWidth, 0});
  }
  f.push_back({kHashField, 'C', 128, 0});
  return f;
}

tables::Status ensureUsersTable(const std::string& programDir) {
  std::error_code ec;
  // A failed existence check counts as a missing file and leads to createTable.
  if (std::filesystem::exists(usersTablePath(programDir), ec)) return tables::Status::ok();
  return tables::createTable(usersTablePath(programDir), usersTableFields());
}

bool UserRecord::matches(const SecretText& normalized) const {
  // An empty typed code or an empty stored credential never matches, so a row with no code cannot
  // be entered with a blank one.
  if (normalized.empty() || credential.empty()) return false;
  if (hashed) return verifyCode(normalized, credential.view());
  const std::string& c = credential.view();
  // For clear codes of old tables, the sizes are compared first, then sodium_memcmp compares the
  // bytes in constant time.
  return c.size() == normalized.view().size() && sodium_memcmp(c.data(), normalized.view().data(), c.size()) == 0;
}

tables::Result<UserRecord> readUserRecord(tables::WorkArea& area) {
  UserRecord u;
  u.recno = area.recno();
  std::string hash;
  // HASHCLAVE is read before the loop so that the CLAVE branch below knows whether a hash exists.
  if (int h = area.fieldPos(kHashField); h >= 0) hash = trimBoth(textOf(area.get(h)));
  for (int i = 0; i < area.fieldCount(); ++i) {
    const std::string& name = area.header().fields[static_cast<std::size_t>(i)].desc.name;
    if (name == kHashField) continue;
    auto v = area.get(i);
    if (!v) return v.status();
    std::string text = textOf(v);
    if (name == "CLAVE") {
      // The clear code is kept only when there is no hash. In both cases the text is wiped and
      // CLAVE goes into fields as ten blanks.
      if (hash.empty()) u.credential = normalizeCode(text);
      wipe(text);
      text = std::string(10, ' ');
    } else if (name == "NOMBRE") {
      u.nombre = trimBoth(text);
    } else if (name == "CAMINO") {
      u.camino = trimBoth(text);
    }
    u.fields.emplace_back(name, std::move(text));
  }
  // A hash replaces the credential and sets hashed, so matches verifies the hash instead of
  // comparing text.
  if (!hash.empty()) {
    u.credential = SecretText(std::move(hash));
    u.hashed = true;
  }
  return u;
}

tables::Result<std::vector<UserRecord>> readUsers(tables::Workspace& ws, const std::string& programDir,
                                                  const std::string& alias) {
  // Opened with default options under the caller's alias.
  auto opened = ws.open(usersTablePath(programDir), alias, {});
  if (!opened) return opened.status();
  tables::WorkArea& area = **opened;
  std::vector<UserRecord> users;
  tables::Status st = area.goTop();
  while (st.isOk() && !area.eof()) {
    auto u = readUserRecord(area);
    // A row that cannot be read stops the scan. The area is still closed, and that status is
    // returned instead of the rows read so far.
    if (!u) {
      st = u.status();
      break;
    }
    users.push_back(std::move(u.value()));
    st = area.skip(1);
  }
  // The area is closed whether the scan succeeded or not.
  ws.close(area.number());
  if (!st) return st;
  return users;
}

}  // namespace orv::shell
