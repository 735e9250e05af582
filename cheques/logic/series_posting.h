// Registering a series of post-dated cheques in the counterparty's account
// (REGISTRSERIE, GRABACHEQ), the applies-to list of the series dialog
// (SUMACOMBOBX / SUMMOVI2), the silent recalculation of one account
// (ACTSLDCH) and the register check of the counterparty.
//
// The posting is one posting of the journal: the conversion movement of
// the applied document (when it is one of the counterparty's open
// documents), one movement "CH" per cheque, the running balances and the
// accumulator row. It holds the counterparty's accumulator row from before
// it reads the account until it has run, so the checks made under that
// lock stay true: every cheque number must be new to the counterparty's
// account (a repeated number would join an earlier document), and the
// counterparty must be in the register with the kind's DPTO.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cheques/logic/cheque_kind.h"
#include "cheques/logic/series.h"

namespace orv::datastore {
struct Session;
}

namespace orv::cheques {

// One entry of the applies-to list: "FC 00001234  $  1,250.00" and the code
// it sets ("FC00001234").
struct AppliesToEntry {
  std::string text;
  std::string key;
};

// SUMACOMBOBX / SUMMOVI2: the open documents of the counterparty, in
// "CodiNum" order (the type of each document's last movement, its balance
// with thousands separators and 2 decimals). Empty when there is none (the
// dialog shows one empty entry).
std::vector<AppliesToEntry> SUMACOMBOBX(datastore::Session& s, const ChequeKind& kind, const std::string& code);
// The entry text for a document.
std::string appliesToText(const std::string& tip, const std::string& numero, const expr::Number& balance);

// The counterparty's EMPRESA when `code` is in OrvClnt with the kind's DPTO
// ("CLIE" for received cheques, "PROV" for issued ones); nullopt otherwise.
std::optional<std::string> registeredName(datastore::Session& s, const ChequeKind& kind, const std::string& code);

inline constexpr const char* kConversionDetail = "NCCH Conversión a Ch. Postf.";

// GRABACHEQ: validates the series (validateSeries) and posts it for
// `entry.code`. Refused with a message: a counterparty not in the register
// for the kind, a cheque number already used in the counterparty's account.
// After the posting, the account is recalculated (ACTSLDCH). True when
// posted.
bool GRABACHEQ(datastore::Session& s, const ChequeKind& kind, const SeriesEntry& entry);
// REGISTRSERIE: the same, the name the series dialog's "&Registrar Serie" uses.
inline bool REGISTRSERIE(datastore::Session& s, const ChequeKind& kind, const SeriesEntry& entry) {
  return GRABACHEQ(s, kind, entry);
}

// ACTSLDCH: recalculates one counterparty's running balances and
// accumulator row, without a progress window; with `tell`, "datos
// inconsistentes" for a missing accumulator row and the error of a failed
// write are shown. False when the tables could not be opened or written.
bool ACTSLDCH(datastore::Session& s, const accounts::AccountKind& account, const std::string& code,
              bool tell = true);

}  // namespace orv::cheques
