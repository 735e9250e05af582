// The users table "Saclaves.Org" of the program directory (a dBase table
// despite its extension): one row per user with the user's name, the one
// company folder the user may work in and twenty right strings.
//
// Fields, in order: CLAVE C10, NOMBRE C40, CAMINO C30, V01 .. V20 C25, and
// HASHCLAVE C128. The user code (also the password) is kept only as an
// Argon2id hash in HASHCLAVE; CLAVE stays blank. Tables written before the
// hash existed have no HASHCLAVE and the code in CLAVE: they are read as
// they are and rewritten with hashes by the next save of the user editor.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/logic/password_hash.h"
#include "shell/logic/rights.h"
#include "tables/dbf_format.h"
#include "tables/status.h"

namespace orv::tables {
class Workspace;
class WorkArea;
}  // namespace orv::tables

namespace orv::shell {

inline constexpr const char* kUsersFile = "Saclaves.Org";
inline constexpr const char* kHashField = "HASHCLAVE";

std::string usersTablePath(const std::string& programDir);
std::vector<tables::FieldDescriptor> usersTableFields();
// Creates the empty users table when the file is missing.
tables::Status ensureUsersTable(const std::string& programDir);

struct UserRecord {
  std::uint32_t recno = 0;
  SecretText credential;      // the hash, or the clear code of an old table (normalized)
  bool hashed = false;
  std::string nombre;         // trimmed
  std::string camino;         // trimmed
  // Every field except HASHCLAVE, in field order, with CLAVE blanked: the
  // rights the user works with (G_PRIOR).
  std::vector<std::pair<std::string, std::string>> fields;

  UserRights rights() const { return UserRights::fromRow(fields); }
  // Whether the normalized typed code is this user's code.
  bool matches(const SecretText& normalized) const;
  std::string fingerprint() const { return credentialFingerprint(credential.view()); }
};

// The record under the area's cursor.
tables::Result<UserRecord> readUserRecord(tables::WorkArea& area);

// Every visible row of the users table, read through a shared open under
// `alias` (the area is closed again).
tables::Result<std::vector<UserRecord>> readUsers(tables::Workspace& ws, const std::string& programDir,
                                                  const std::string& alias);

}  // namespace orv::shell
