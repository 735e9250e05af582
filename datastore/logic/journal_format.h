// The text of one posting journal: what a posting is about to do, written
// and synced before its first table write (docs/posting-journal.md).
//
//   ORVANEX-JOURNAL 1
//   posting "Recibo"
//   company "EMP00001\\"
//   terminal "TERMINAL.001"
//   process 4711
//   opened "2026-12-13 10:15:00"
//   number "CI" "00000012" table "EMP00001\\OrvNuDoc.dbf" index "EMP00001\\OrvNuDox.cdx"
//   table 1 "EMP00001\\OrvTrCob.dbf" count 57 index "EMP00001\\OrvTrCx1.cdx"
//   append 1 CODIGO=C"CLI00001" EMISION=D20261213 MONTO=N-100.00 ~SLD_ACUM=N900.00
//   rewrite 1 12 before ESTADO=C"P" after ESTADO=C"C"
//   delete 1 13 before CODIGO=C"CLI00001" MONTO=N5.00
//   touch "cuenta-cliente" "CLI00001"
//   end 9c1f03a27b5e6d10
//
// Values: C"text" and M"text" (backslash escapes \\ \" \n \r \t), N<decimal>,
// D<yyyymmdd> (D alone: the empty date), LT / LF. A "~" before a field marks
// a derived field (recomputed by the accumulator rebuilds: not used to
// identify the row, not written by the recovery). Paths are program-relative
// texts. The last line carries a checksum (64-bit FNV-1a, hex) of every byte
// before it: a journal without a valid end line was never completed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {

struct JournalValue {
  std::string field;
  expr::Value value;
  bool derived = false;
};

struct JournalNumber {
  std::string code;    // "CI"
  std::string number;  // as read from NUM_INI, "00000012"
  std::string table;   // the sequence table
  std::vector<std::string> indexes;
};

struct JournalTable {
  int id = 0;
  std::string path;
  std::vector<std::string> indexes;
  std::uint32_t countBefore = 0;  // record count before the posting's first append
};

struct JournalAppend {
  int table = 0;
  std::vector<JournalValue> values;
};

struct JournalRewrite {
  int table = 0;
  std::uint32_t recno = 0;
  std::vector<JournalValue> before;  // the same fields as `after`, in the same order
  std::vector<JournalValue> after;
};

struct JournalDelete {
  int table = 0;
  std::uint32_t recno = 0;
  std::vector<JournalValue> before;
};

struct JournalTouch {
  std::string kind;
  std::string key;
};

struct JournalEntry {
  std::string posting;
  std::string company;
  std::string terminal;
  long process = 0;
  std::string opened;
  std::vector<JournalNumber> numbers;
  std::vector<JournalTable> tables;
  std::vector<JournalAppend> appends;
  std::vector<JournalRewrite> rewrites;
  std::vector<JournalDelete> deletes;
  std::vector<JournalTouch> touches;

  const JournalTable* table(int id) const;
};

std::string formatJournal(const JournalEntry& e);
// Corruption when the text is incomplete (no valid end line) or malformed.
tables::Result<JournalEntry> parseJournal(std::string_view text);

// The value written as in the journal (C"..", N.., ...) and back.
std::string formatJournalValue(const expr::Value& v);
tables::Result<expr::Value> parseJournalValue(std::string_view token);

}  // namespace orv::datastore
