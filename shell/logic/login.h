// Log-in at start (KBPAS) and the attempts of the password dialog
// (LGETPASSWORD): the typed code is compared, trimmed and upper case, with
// every user's stored hash; three attempts, the first two failures answered
// with "Password incorrecto !". The typed text is wiped as soon as it has
// been checked and is never stored: what the rest of the run keeps to find
// the user's rows again is a fingerprint of the matched stored credential.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/logic/users_table.h"

namespace orv::expr {
class Runtime;
}
namespace orv::datastore {
struct Session;
}

namespace orv::shell {

inline constexpr int kLoginAttempts = 3;
inline constexpr const char* kWrongPasswordText = "Password incorrecto !";
inline constexpr const char* kWrongPasswordTitle = "Atención";

// The attempts of one password dialog over the rows of the users table.
class PasswordCheck {
 public:
  enum class Outcome { Accepted, TryAgain, Failed };

  explicit PasswordCheck(std::vector<UserRecord> users) : users_(std::move(users)) {}

  // One press of "&Ingresar". The typed text is wiped before returning.
  Outcome attempt(std::string& typed);
  int attemptsMade() const { return attempts_; }
  // The first matching row (valid after Accepted).
  const UserRecord* user() const { return matched_ >= 0 ? &users_[static_cast<std::size_t>(matched_)] : nullptr; }
  // Fingerprints of every row the accepted code opens.
  const std::vector<std::string>& fingerprints() const { return fingerprints_; }

 private:
  std::vector<UserRecord> users_;
  int attempts_ = 0;
  int matched_ = -1;
  std::vector<std::string> fingerprints_;
};

// The result of a successful log-in, stored in the runtime: G_PRIOR,
// XG_CAMINO and OPSWUS ({"xg_Camino", folder}, {"xg_Clave", fingerprints
// joined by ","}, {"cUsuario", name}).
void applyLogin(expr::Runtime& rt, const UserRecord& user, const std::vector<std::string>& fingerprints);

// The fingerprints of the logged-in user's rows kept in OPSWUS.
std::vector<std::string> loggedFingerprints(const expr::Runtime& rt);
void addLoggedFingerprint(expr::Runtime& rt, const std::string& fingerprint);

// Runs one password dialog: `dialog` is called with the check and returns
// true when it closed after an accepted attempt.
using PasswordDialogFn = std::function<bool(PasswordCheck& check)>;

enum class LoginResult { NoUsers, LoggedIn, Refused, TableUnavailable };

// KBPAS: opens the users table (alias "Pas"); with rows, runs the dialog and
// applies its result; without rows, G_PRIOR := "1" and no dialog. A table
// held by another terminal asks whether to retry.
LoginResult KBPAS(datastore::Session& s, const PasswordDialogFn& dialog);

}  // namespace orv::shell
