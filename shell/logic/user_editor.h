// The user and rights editor's work (USUARIOS): the users table is held
// exclusively while a copy in name order ("BuffPsw.dbf", index
// "BuffPsx1.cdx", tag "Nombre") is edited; saving replaces the table with
// the copy in one rename, discarding leaves the table as it was. The work
// files are removed in both cases.
//
// Saving also rewrites every code still kept in the clear (tables from
// before the hash) as its hash, so a saved table never holds a code.
#pragma once

#include <memory>
#include <string>

#include "shell/logic/password_hash.h"
#include "shell/logic/rights_catalog.h"
#include "tables/status.h"

namespace orv::expr {
class Runtime;
}
namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class Workspace;
class WorkArea;
}  // namespace orv::tables

namespace orv::shell {

inline constexpr const char* kCodeExistsText = "Código ya existe";
inline constexpr const char* kEmptyCodeText = "Debe ingresar el Código del Usuario";
inline constexpr const char* kEmptyCompanyText = "Debe seleccionar la Empresa del Usuario";

class UserEditor final {
 public:
  // Holds the users table exclusively (alias "Usuarios") and builds the
  // copy (alias "Buffer"). Busy when another terminal has the table open.
  static tables::Result<std::unique_ptr<UserEditor>> open(datastore::Session& s,
                                                          HashCost cost = HashCost::Interactive);
  ~UserEditor();
  UserEditor(const UserEditor&) = delete;
  UserEditor& operator=(const UserEditor&) = delete;

  // The copy in name order; its cursor is the user under the grid's cursor.
  tables::WorkArea& buffer();
  bool hasUsers();
  bool changed() const { return changed_; }

  // PONEUSUARIO. Each returns "" when done, else the message to show
  // (title "Atención....."). A new user gets all twenty right strings full
  // of "1"; `typedCode` is wiped.
  std::string addUser(std::string& typedCode, const std::string& nombre, const std::string& camino);
  std::string modifyUser(const std::string& nombre, const std::string& camino);
  // BORRAUSUAR after the question: deletes the current user and packs the copy.
  tables::Status deleteUser();

  // BUSCADATO: "Si", "No" or "" for the current user and the entry.
  std::string rightMark(const GatedEntry& entry);
  // GRABAATR1: flips the entry between "Si" and "No" for the current user;
  // false when there is no user.
  bool flipRight(const GatedEntry& entry);

  // "  &Grabar  ": replaces the users table with the copy (codes hashed).
  // When `rt` is given, the logged-in user's fingerprints learn the new
  // hashes of rows that were in the clear.
  tables::Status save(expr::Runtime* rt = nullptr);
  // " &Cancelar " (or nothing changed): the table stays as it was.
  void discard();

 private:
  UserEditor(tables::Workspace& ws, std::string programDir, HashCost cost);
  tables::Status build();
  tables::Status hashClearCodes(expr::Runtime* rt);
  void closeAndClean();
  bool codeExists(const SecretText& code);
  std::string workPath(const char* name) const;

  tables::Workspace& ws_;
  std::string dir_;
  HashCost cost_;
  int source_ = 0;  // area numbers
  int copy_ = 0;
  bool changed_ = false;
  bool finished_ = false;
};

// A user added without the editor's screens (scripts, the command line):
// the editor opened, the user added with every right, the table saved.
// "" when done, else the message to show; `typedCode` is wiped. The
// company folder `camino` is stored with its trailing backslash.
std::string addUserAndSave(datastore::Session& s, std::string& typedCode, const std::string& nombre,
                           const std::string& camino, HashCost cost = HashCost::Interactive);

}  // namespace orv::shell
