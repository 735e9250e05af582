// The terminal activity table kbUsers.dbf of a company (one row per
// terminal: TERMINAL, ACTIVO "S"/"N") and the checks built on it:
// VERIFUSUA (no other terminal active, then the semaphore) and GNEXIT
// (leaving the company at the end of the program).
//
// Presence lock: a row that says "S" is only believed while its terminal is
// alive. A terminal entering a company (markTerminalActive) also keeps the
// file "kbActivo.lck" of its folder in the company open exclusively until it
// leaves; when VERIFUSUA finds another terminal "S" whose presence file
// exists but is not held, that terminal ended without leaving (a crash, a
// power cut) and does not block the maintenance. A row without a presence
// file counts as active, as the row says.
#pragma once

#include <string>

namespace orv::datastore {

struct Session;

inline constexpr int kOthersActive = 999999999;

// VERIFUSUA(): the semaphore handle of SEMLOCK(5), -1 when the semaphore was
// refused, or 999999999 (after the message "Por favor reintente más
// tarde.;En el momento hay Usuarios usando el Sistema.") when another
// terminal is active in the selected company.
int VERIFUSUA(Session& s);

// GNEXIT(): when a company was selected (LSELEEMPRE) and start-up was not
// abandoned (LERRORINIC), marks this terminal "N" in it and drops its presence lock.
void GNEXIT(Session& s);

// Entering the selected company: this terminal's row (appended when
// missing and USERTERMIN is set) goes to "S" when its lock is obtained at
// the first attempt; the presence lock is taken. False when kbUsers could
// not be opened.
bool markTerminalActive(Session& s);
// Leaving a company (`camino` is its folder text, "EMP00001\"): the row of
// `terminalId` goes to "N" when its lock is obtained at the first attempt.
void markTerminalInactive(Session& s, const std::string& camino, const std::string& terminalId);

// Whether the terminal's presence file in the company exists and is held.
enum class Presence { Unknown, Alive, Gone };
Presence terminalPresence(Session& s, const std::string& camino, const std::string& terminalId);

}  // namespace orv::datastore
