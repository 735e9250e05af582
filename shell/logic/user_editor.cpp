// The user editor's working copy, its changes and the final replacement.
#include "shell/logic/user_editor.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "expr/utf8.h"
#include "shell/logic/login.h"
#include "shell/logic/terminal_identity.h"
#include "shell/logic/users_table.h"
#include "tables/table_ops.h"
#include "tables/work_area.h"
#include "tables/workspace.h"

namespace orv::shell {

namespace fs = std::filesystem;
using tables::Status;

namespace {

// Work files in the program directory: the copy, its memo and its index. closeAndClean removes
// them together with the source index name below.
constexpr const char* kCopyFile = "BuffPsw.dbf";
constexpr const char* kCopyMemo = "BuffPsw.fpt";
constexpr const char* kCopyIndex = "BuffPsx1.cdx";
constexpr const char* kSourceIndex = "Saclavx1.cdx";

// A read error and a non-text value both read as "", the same as a blank field.
std::string text(tables::WorkArea& a, std::string_view field) {
  auto v = a.get(field);
  return v.isOk() && v.value().isText() ? v.value().text() : std::string();
}

// Trims blanks at both ends; a string of blanks gives "".
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b);
}

using Row = std::vector<std::pair<std::string, expr::Value>>;

// The visible rows of the source with the fields the copy has.
tables::Result<std::vector<Row>> readRows(tables::WorkArea& src) {
  std::vector<Row> rows;
  Status st = src.goTop();
  while (st.isOk() && !src.eof()) {
    Row row;
    for (const auto& f : usersTableFields()) {
      // A field of the full layout that the source lacks, such as HASHCLAVE in an old table, is
      // skipped and stays blank in the copy.
      if (src.fieldPos(f.name) < 0) continue;
      auto v = src.get(f.name);
      if (!v) return v.status();
      row.emplace_back(f.name, v.value());
    }
    rows.push_back(std::move(row));
    st = src.skip(1);
  }
  // A failed move ends the read with its status instead of the rows gathered so far.
  if (!st) return st;
  return rows;
}

// A row without a text NOMBRE sorts as "", ahead of every named user.
std::string nameOf(const Row& r) {
  for (const auto& [k, v] : r)
    if (k == "NOMBRE" && v.isText()) return v.text();
  return {};
}

}  // namespace

UserEditor::UserEditor(tables::Workspace& ws, std::string programDir, HashCost cost)
    : ws_(ws), dir_(std::move(programDir)), cost_(cost) {}

// An editor dropped before save or discard cleans up as discard does, so the users table stays as
// it was.
UserEditor::~UserEditor() {
  if (!finished_) discard();
}

std::string UserEditor::workPath(const char* name) const { return joinPath(dir_, name); }

tables::Result<std::unique_ptr<UserEditor>> UserEditor::open(datastore::Session& s, HashCost cost) {
  tables::Workspace& ws = s.ws;
  const std::string programDir = s.programDir.string();
  // A missing users table is first created empty, so the editor can open on a new installation.
  if (Status st = ensureUsersTable(programDir); !st) return st;
  std::unique_ptr<UserEditor> ed(new UserEditor(ws, programDir, cost));
  // On a failed build the work files are removed and finished_ is set, so the destructor does not
  // clean up a second time.
  if (Status st = ed->build(); !st) {
    ed->closeAndClean();
    ed->finished_ = true;
    return st;
  }
  return ed;
}

Status UserEditor::build() {
  // The exclusive open is the lock. source_ stays open until closeAndClean, so other terminals
  // find the table busy while the copy is edited.
  auto src = ws_.open(usersTablePath(dir_), "Usuarios", {.share = tables::ShareMode::Exclusive});
  if (!src) return src.status();
  source_ = (*src)->number();
  auto rows = readRows(**src);
  if (!rows) return rows.status();
  // stable_sort keeps file order among users with the same name.
  std::stable_sort(rows->begin(), rows->end(), [](const Row& a, const Row& b) { return nameOf(a) < nameOf(b); });
  // The copy always gets the full field list, HASHCLAVE included, whatever the source had.
  ORV_RETURN_IF_ERROR(tables::createTable(workPath(kCopyFile), usersTableFields()));
  auto copy = ws_.open(workPath(kCopyFile), "Buffer", {.share = tables::ShareMode::Exclusive});
  if (!copy) return copy.status();
  copy_ = (*copy)->number();
  tables::WorkArea& a = **copy;
  for (const Row& r : *rows) {
    ORV_RETURN_IF_ERROR(a.appendBlank());
    for (const auto& [field, value] : r) ORV_RETURN_IF_ERROR(a.put(field, value));
  }
  // The tag leaves out deleted rows, so a deleted user drops out of name order even before a pack.
  ORV_RETURN_IF_ERROR(a.createTag(workPath(kCopyIndex), {.name = "Nombre", .keyExpr = "NOMBRE", .forExpr = "!Deleted()"}));
  // The cursor starts on the first user in name order.
  return a.goTop();
}

tables::WorkArea& UserEditor::buffer() { return *ws_.area(copy_); }

bool UserEditor::hasUsers() {
  // A failed count reads as no users.
  auto n = buffer().countVisible();
  return n.isOk() && n.value() > 0;
}

bool UserEditor::codeExists(const SecretText& code) {
  tables::WorkArea& a = buffer();
  // The scan moves the same cursor the grid shows, so the record number is saved here and restored
  // afterwards.
  const std::uint32_t keep = a.recno();
  bool found = false;
  for (Status st = a.goTop(); st.isOk() && !a.eof() && !found; st = a.skip(1)) {
    auto u = readUserRecord(a);
    // Each hashed row costs one hash verification. A row that cannot be read counts as not
    // matching.
    found = u.isOk() && u->matches(code);
  }
  a.goTo(keep);
  return found;
}

std::string UserEditor::addUser(std::string& typedCode, const std::string& nombre, const std::string& camino) {
  // The typed text is wiped right after normalising, before any check, so it is gone on every
  // return path.
  SecretText code = normalizeCode(typedCode);
  wipe(typedCode);
  // The checks run in order (empty code, blank company, code already used), so only the first
  // problem is reported.
  if (code.empty()) return kEmptyCodeText;
  if (trimmed(camino).empty()) return kEmptyCompanyText;
  if (codeExists(code)) return kCodeExistsText;
  tables::WorkArea& a = buffer();
  const std::string hash = hashCode(code, cost_);
  Status st = a.appendBlank();
  // Each put runs only if the previous one succeeded, and the first failure's message is returned.
  // The name is stored in upper case, and CLAVE stays blank from appendBlank.
  if (st) st = a.put("NOMBRE", expr::Value(expr::utf8::toUpper(nombre)));
  if (st) st = a.put("CAMINO", expr::Value(camino));
  if (st) st = a.put(kHashField, expr::Value(hash));
  for (int i = 1; st && i <= kRightStrings; ++i) {
    char name[8];
    // Builds the names V01 to V20; the 8-byte buffer holds "V", two digits and the terminator.
    std::snprintf(name, sizeof name, "V%02d", i);
    st = a.put(name, expr::Value(kAllRights));
  }
  // changed_ is set only after a successful flush, so a failed write leaves it as it was.
  if (st) st = a.flush();
  if (!st) return st.message();
  changed_ = true;
  return {};
}

std::string UserEditor::modifyUser(const std::string& nombre, const std::string& camino) {
  tables::WorkArea& a = buffer();
  // With no current user nothing is written and "" is returned, the same as success.
  if (a.eof()) return {};
  if (trimmed(camino).empty()) return kEmptyCompanyText;
  // Only the name and company change; the code and rights are left as they are.
  Status st = a.put("NOMBRE", expr::Value(expr::utf8::toUpper(nombre)));
  if (st) st = a.put("CAMINO", expr::Value(camino));
  if (st) st = a.flush();
  if (!st) return st.message();
  changed_ = true;
  return {};
}

Status UserEditor::deleteUser() {
  tables::WorkArea& a = buffer();
  if (a.eof()) return Status::ok();
  ORV_RETURN_IF_ERROR(a.deleteRecord());
  // pack removes the row for good, and the cursor then goes back to the top because the deleted
  // row's place is gone.
  ORV_RETURN_IF_ERROR(a.pack());
  changed_ = true;
  return a.goTop();
}

std::string UserEditor::rightMark(const GatedEntry& entry) {
  tables::WorkArea& a = buffer();
  if (a.eof()) return {};
  const std::string rights = text(a, entry.right);
  // position() counts from 1. Example: rights "1 0" with position 3 give p 2 and character '0', so
  // "No". Position 5 is past the string and gives "".
  const auto p = static_cast<std::size_t>(entry.position() - 1);
  const char c = p < rights.size() ? rights[p] : ' ';
  return c == '1' ? "Si" : c == '0' ? "No" : "";
}

bool UserEditor::flipRight(const GatedEntry& entry) {
  tables::WorkArea& a = buffer();
  if (a.eof()) return false;
  std::string rights = text(a, entry.right);
  const auto p = static_cast<std::size_t>(entry.position() - 1);
  if (rights.size() <= p) rights.resize(p + 1, ' ');
  // Anything but "Si" becomes '1', so a blank mark turns into "Si". Example: rights "" at position
  // 3 are padded to three blanks, then become "  1".
  rights[p] = rightMark(entry) == "Si" ? '0' : '1';
  // A failed put or flush returns false and leaves changed_ untouched.
  if (!a.put(entry.right, expr::Value(rights)) || !a.flush()) return false;
  changed_ = true;
  return true;
}

Status UserEditor::hashClearCodes(expr::Runtime* rt) {
  tables::WorkArea& a = buffer();
  // Without a runtime the session's fingerprints are not touched.
  std::vector<std::string> logged = rt ? loggedFingerprints(*rt) : std::vector<std::string>{};
  for (Status st = a.goTop(); !a.eof(); st = a.skip(1)) {
    // The status of goTop or of the last skip is checked at the start of each pass, so a failed
    // move ends the save with that error.
    ORV_RETURN_IF_ERROR(st);
    // Rows that already carry a hash are left as they are.
    if (!trimmed(text(a, kHashField)).empty()) continue;
    std::string clear = text(a, "CLAVE");
    SecretText code = normalizeCode(clear);
    wipe(clear);
    if (code.empty()) continue;
    const std::string hash = hashCode(code, cost_);
    // A logged-in user whose row was in the clear is known by the fingerprint of the clear code.
    // After this the row's credential is the hash, so its fingerprint is added; without it,
    // authoriseCompany would no longer find the user.
    if (rt && std::find(logged.begin(), logged.end(), credentialFingerprint(code.view())) != logged.end())
      addLoggedFingerprint(*rt, credentialFingerprint(hash));
    ORV_RETURN_IF_ERROR(a.put(kHashField, expr::Value(hash)));
    // CLAVE is overwritten with ten blanks, its field width, so no clear code stays in the saved
    // table.
    ORV_RETURN_IF_ERROR(a.put("CLAVE", expr::Value(std::string(10, ' '))));
  }
  // All rewritten rows are committed together after the loop.
  return a.commit();
}

Status UserEditor::save(expr::Runtime* rt) {
  ORV_RETURN_IF_ERROR(hashClearCodes(rt));
  // The copy is closed before the rename so its file is complete on disk. copy_ is zeroed so
  // closeAndClean does not close it again.
  ORV_RETURN_IF_ERROR(ws_.close(copy_));
  copy_ = 0;
  // The table is still held exclusively: nobody opens the old file between
  // the check and the rename, and the rename replaces it in one step.
  std::error_code ec;
  fs::rename(workPath(kCopyFile), usersTablePath(dir_), ec);
  // When the rename fails the old table stays in place, but the copy is deleted with the other
  // work files, so the edits are lost.
  if (ec) {
    closeAndClean();
    finished_ = true;
    return Status::ioError("No se pudo reemplazar " + usersTablePath(dir_) + ": " + ec.message());
  }
  // After a successful rename the copy's old name no longer exists, and removing it fails
  // silently.
  closeAndClean();
  finished_ = true;
  return Status::ok();
}

void UserEditor::discard() {
  closeAndClean();
  finished_ = true;
}

void UserEditor::closeAndClean() {
  // Area number 0 means nothing is open.
  if (copy_) ws_.close(copy_);
  if (source_) ws_.close(source_);
  copy_ = source_ = 0;
  std::error_code ec;
  // Removal errors, such as for a file that was never created, are ignored.
  for (const char* f : {kCopyFile, kCopyMemo, kCopyIndex, kSourceIndex}) fs::remove(workPath(f), ec);
}

std::string addUserAndSave(datastore::Session& s, std::string& typedCode, const std::string& nombre,
                           const std::string& camino, HashCost cost) {
  // Example: " EMP00001 " becomes "EMP00001\". A blank camino stays "", so addUser refuses it with
  // kEmptyCompanyText.
  std::string folder = trimmed(camino);
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  auto editor = UserEditor::open(s, cost);
  if (!editor) {
    // addUser is never reached on this path, so the typed code is wiped here instead.
    wipe(typedCode);
    return editor.status().isBusy() ? "La tabla de usuarios está en uso en otra terminal." : editor.status().message();
  }
  std::string refused = (*editor)->addUser(typedCode, nombre, folder);
  // On a refusal the editor goes out of scope and its destructor discards the copy.
  if (!refused.empty()) return refused;
  // The session runtime is passed so the logged-in user's fingerprints follow any rows hashed
  // during the save.
  Status st = (*editor)->save(&s.rt);
  return st ? std::string() : st.message();
}

}  // namespace orv::shell
