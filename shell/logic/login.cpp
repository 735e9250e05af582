// Log-in: password attempts and the logged-in state in the runtime.
#include "shell/logic/login.h"

#include "datastore/logic/session.h"
#include "expr/runtime.h"
#include "tables/workspace.h"
#include "ui/ui.h"

namespace orv::shell {

// The attempt is counted before the check, so with kLoginAttempts at 3 the third failed call
// returns Failed. The code is normalized and the typed text wiped before any comparison, so the
// plain text does not outlive this call. matched_ and fingerprints_ are reset on every call, so
// after a failed attempt user() is null and fingerprints() is empty.
PasswordCheck::Outcome PasswordCheck::attempt(std::string& typed) {
  ++attempts_;
  SecretText code = normalizeCode(typed);
  wipe(typed);
  fingerprints_.clear();
  matched_ = -1;
  // Every row is compared, not just the first one that matches: matched_ keeps the first match,
  // and the fingerprint of each matching row is collected for OPSWUS.
  for (std::size_t i = 0; i < users_.size(); ++i) {
    if (!users_[i].matches(code)) continue;
    if (matched_ < 0) matched_ = static_cast<int>(i);
    fingerprints_.push_back(users_[i].fingerprint());
  }
  if (matched_ >= 0) return Outcome::Accepted;
  // Failures give TryAgain, TryAgain, then Failed. A later call with attempts_ already at 3 or
  // more still returns Accepted if the code matches.
  return attempts_ >= kLoginAttempts ? Outcome::Failed : Outcome::TryAgain;
}

namespace {

expr::Value pair(const char* name, std::string value) {
  return expr::Value::array({expr::Value(name), expr::Value(std::move(value))});
}

// {"a","b"} gives "a,b", and an empty list gives "". This is the format that split reads back from
// xg_Clave.
std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& s : items) out += (out.empty() ? "" : ",") + s;
  return out;
}

// Empty pieces are dropped, so "a,,b," gives {"a","b"} and "" gives an empty list.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t b = 0;
  while (b < text.size()) {
    std::size_t e = text.find(',', b);
    if (e == std::string::npos) e = text.size();
    if (e > b) out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

void setOpswus(expr::Runtime& rt, const std::string& camino, const std::string& clave, const std::string& name) {
  rt.vars().set("OPSWUS", expr::Value::array({pair("xg_Camino", camino), pair("xg_Clave", clave),
                                              pair("cUsuario", name)}));
}

// Returns the second element of the first OPSWUS row whose first element is the text `name`. It
// returns empty text when OPSWUS is missing or not an array, or when no row matches.
std::string opswusValue(const expr::Runtime& rt, const std::string& name) {
  const expr::Value* v = const_cast<expr::Runtime&>(rt).vars().find("OPSWUS");
  if (!v || !v->isArray()) return {};
  for (const auto& row : *v->array()) {
    if (row.isArray() && row.array()->size() >= 2 && (*row.array())[0].isText() &&
        (*row.array())[0].text() == name && (*row.array())[1].isText())
      return (*row.array())[1].text();
  }
  return {};
}

}  // namespace

// OPSWUS is replaced as a whole, so an earlier log-in's folder, fingerprints and name do not
// survive.
void applyLogin(expr::Runtime& rt, const UserRecord& user, const std::vector<std::string>& fingerprints) {
  setCurrentRights(rt, user.rights());
  rt.vars().set("XG_CAMINO", expr::Value(user.camino));
  setOpswus(rt, user.camino, join(fingerprints), user.nombre);
}

std::vector<std::string> loggedFingerprints(const expr::Runtime& rt) { return split(opswusValue(rt, "xg_Clave")); }

// OPSWUS is rebuilt from scratch: the folder and user name are read back from it first, then
// written again with the longer fingerprint list.
void addLoggedFingerprint(expr::Runtime& rt, const std::string& fingerprint) {
  std::vector<std::string> fps = loggedFingerprints(rt);
  fps.push_back(fingerprint);
  setOpswus(rt, opswusValue(rt, "xg_Camino"), join(fps), opswusValue(rt, "cUsuario"));
}

LoginResult KBPAS(datastore::Session& s, const PasswordDialogFn& dialog) {
  expr::Runtime& rt = s.rt;
  tables::Workspace& ws = s.ws;
  ui::Ui& ui = s.ui;
  const std::string programDir = s.programDir.string();
  ensureUsersTable(programDir);
  auto users = readUsers(ws, programDir, "Pas");
  // The retry loop runs only while the read reports the table busy. Any answer other than "S" ends
  // the log-in; another kind of failure falls through to the error message below.
  while (!users && users.status().isBusy()) {
    ui::KBBELL(ui);
    if (ui::DECIS(ui, "FICHERO Saclaves NO ESTA DISPONIBLE. ¿ Desea reintentar ?") != "S")
      return LoginResult::TableUnavailable;
    users = readUsers(ws, programDir, "Pas");
  }
  if (!users) {
    ui.message("No se pudo leer la tabla de usuarios:;" + users.status().message(), "Error.....", ui::Icon::Stop);
    return LoginResult::TableUnavailable;
  }
  // An empty users table grants every right and skips the dialog.
  if (users->empty()) {
    setCurrentRights(rt, UserRights::allowAll());
    return LoginResult::NoUsers;
  }
  PasswordCheck check(std::move(users.value()));
  // A dialog that reports success without an accepted match is also treated as Refused.
  if (!dialog(check) || !check.user()) return LoginResult::Refused;
  applyLogin(rt, *check.user(), check.fingerprints());
  return LoginResult::LoggedIn;
}

}  // namespace orv::shell
