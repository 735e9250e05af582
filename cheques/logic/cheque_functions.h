// The cheques' routines that are not screens, registered in the expression
// runtime under their own names so that scripts and print actions can call
// them and cheques can be registered and deposited headless. A kind is
// "RECI" (received) or "GIRA" (issued); ACTSLDCH also takes "CLIE"/"PROV".
//
//   FT_MADD([date [, months [, keepMonthEnd]]])              -> date
//   GENERASERIE(total, count, bank, baseDate, mode, days, appliesTo [, code])
//       -> series {{label, number, bank, depositDate, value}, ...}; {} when
//          data are missing (told); NSUMCHE := its total. mode 1 monthly,
//          2 every `days` days; code defaults to MCODIGO.
//   SUMACOMBOBX(kind [, code]), SUMMOVI2(kind [, code])
//       -> the applies-to texts ("FC 00001234  $  1,250.00"), also in AFACCOMBO
//   REGISTRSERIE(appliesTo, total, kind, date, detail [, series [, code]]) -> .T./.F.
//   GRABACHEQ(kind, date, detail, appliesTo, total [, series [, code]])    -> .T./.F.
//       series defaults to ASERIECH, code to MCODIGO
//   ACTSLDCH(kind, code)                                     -> .T./.F.
//   SUMCHEQ(kind, code) -> {rows, valuesTotal, lastCumulative}, a row being
//       {number, reference, registered, depositDate, bank, value, balance, cumulative}
//   ORDENABRWCH(order, rows)  -> the rows by number (1) or deposit date (2)
//   ACTUDEPOS(candidates, selection) -> selection total; a candidate is
//       {mark, depositDate, number, bank, reference, balance, code}, a
//       selected cheque {number, bank, balance, code}; both arrays change
//   DELCHEDEP(selection, index)        -> selection total (index 1-based)
//   GENERADEP(date, kind, selection)   -> how many cheques were deposited
//   COMBO3INDEX(alias, label)          -> order selected (1), 0 unchanged
//   BUSCA3A(clientsAlias, summaryAlias, label, text) -> .T. when the list moved
//   CAMBIASCOP(summaryAlias)           -> the rows of the register list
//   ACTUBROWINIC(chronologyAlias)      -> {count, total, rangeLabel}
#pragma once

namespace orv::datastore {
struct Session;
}

namespace orv::cheques {

// Registers every routine above. `s` must outlive them.
void registerChequeFunctions(datastore::Session& s);

}  // namespace orv::cheques
