// A scratch program directory with a session over it, and a users table
// builder, for the shell's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "shell/logic/password_hash.h"
#include "shell/logic/users_table.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"
#include "ui/scripted_ui.h"

namespace orv::shell::testing {

// mkdtemp replaces the XXXXXX in the template and creates a unique directory. If it fails, path_
// stays empty and the destructor removes nothing.
class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "orv-shell-XXXXXX").string();
    char* p = ::mkdtemp(tmpl.data());
    path_ = p ? std::string(p) : std::string();
  }
  ~ScratchDir() {
    // The error_code overload keeps remove_all from throwing inside the destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // Copying is deleted, so only one object ever removes a given directory.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct UserSpec {
  std::string code;    // clear code; stored as given (old table) or hashed
  std::string nombre;
  std::string camino;
  // By default every V02 position allows; a test can pass its own string to deny single entries.
  std::string v02 = "1111111111111111111111111";
};

class ShellTest : public ::testing::Test {
 protected:
  // Members are built in declaration order: dir_, rt_, ws_, ui_, then session_. ws_ and session_
  // depend on the earlier ones, so the fields must not be reordered.
  ShellTest() : ws_(rt_), session_(std::make_unique<datastore::Session>(rt_, ws_, ui_, dir_.path())) {}

  // Writes the users table: `hashed` true stores HASHCLAVE (cheap hashes),
  // false writes an old table (no HASHCLAVE field, codes in CLAVE).
  void writeUsers(const std::vector<UserSpec>& users, bool hashed) {
    auto fields = usersTableFields();
    // Assumes the hash field is the last entry of usersTableFields; dropping it leaves the old
    // layout, with codes in the clear.
    if (!hashed) fields.pop_back();
    ASSERT_TRUE(tables::createTable(usersTablePath(dir_.path()), fields));
    auto a = ws_.open(usersTablePath(dir_.path()), "W", {});
    ASSERT_TRUE(a) << a.status().toString();
    for (const auto& u : users) {
      ASSERT_TRUE((*a)->appendBlank());
      if (hashed)
        ASSERT_TRUE((*a)->put(kHashField, expr::Value(hashCode(normalizeCode(u.code), HashCost::Minimum))));
      else
        ASSERT_TRUE((*a)->put("CLAVE", expr::Value(u.code)));
      ASSERT_TRUE((*a)->put("NOMBRE", expr::Value(u.nombre)));
      ASSERT_TRUE((*a)->put("CAMINO", expr::Value(u.camino)));
      for (int i = 1; i <= 20; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "V%02d", i);
        // Only V02 takes the spec's string; every other right string allows everything.
        ASSERT_TRUE((*a)->put(name, expr::Value(i == 2 ? u.v02 : std::string(kAllRights))));
      }
    }
    ASSERT_TRUE(ws_.close("W"));
  }

  // Reads the whole file in binary, and a missing file gives an empty string. The tests use it to
  // search the raw table bytes for clear codes.
  std::string fileBytes(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::string out;
    if (!f) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

  ScratchDir dir_;
  expr::Runtime rt_;
  tables::Workspace ws_;
  ui::ScriptedUi ui_;
  std::unique_ptr<datastore::Session> session_;
};

}  // namespace orv::shell::testing
