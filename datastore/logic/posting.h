// One posting made whole or not at all: the posting journal.
//
// A posting first says everything it is about to do — the document numbers
// it takes, the complete rows it appends, the rows it rewrites or deletes
// (with their before and after images) and the accumulator rows it moves —
// then run() writes that intent to a journal in the workstation's folder of
// the company, syncs it, and only then touches the tables. When the posting
// completes, the journal is removed. If the process dies in between, the
// next company selection (any workstation) or the maintenance finds the
// journal (its lock is free) and completes the posting (journal_recovery.h):
// the books end with the whole posting, never a part of it.
//
//   Posting p(s, "Recibo");
//   const std::string number = p.takeNumber("CI");          // under the sequence row's lock
//   p.append(caliMovi, {{"CODIGO", code}, {"TIP", tip}, {"NUMERO", doc},
//                       {"EMISION", date}, {"VENCE", date}, {"MONTO", -paid},
//                       {"DETALLE", detail}, {"COMPROBA", "IN " + number},
//                       {"NUM_CHE", "IN " + number}, {"SLD_ACUM", balance, kDerived}});
//   p.touch("cuenta-cliente", code);
//   tables::Status st = p.run([&] {
//     // the usual incremental updates: the accumulator row under REC_LOCK,
//     // the running balances of the following movements, ...
//   });
//
// Rules for the posting routine:
// - Every row the posting appends, rewrites or deletes goes through
//   append/rewrite/remove; the work areas named must be open (shared).
// - The updates inside run() may only change what the touched rebuilds
//   recompute from the movements (accumulator rows, running balances).
//   Fields of appended rows that those rebuilds recompute are marked
//   kDerived: they are written, but not used to recognise the row later.
// - The preparation calls never write; a value that does not fit its field
//   makes run() refuse the whole posting before anything is written.
// - The sequence row stays locked from takeNumber() until run() has
//   advanced it (or the Posting is destroyed without running: then nothing
//   is taken).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "datastore/logic/journal_format.h"
#include "expr/value.h"
#include "tables/status.h"

namespace orv::datastore {

struct Session;

inline constexpr bool kDerived = true;

struct PostValue {
  PostValue(std::string f, expr::Value v, bool d = false) : field(std::move(f)), value(std::move(v)), derived(d) {}
  std::string field;
  expr::Value value;
  bool derived;
};

class Posting {
 public:
  Posting(Session& s, std::string name);
  ~Posting();
  Posting(const Posting&) = delete;
  Posting& operator=(const Posting&) = delete;

  // Takes the next number of the sequence whose T_DOCUM begins with `code`
  // (the company's OrvNuDoc): locks its row (waiting as REC_LOCK does),
  // reads NUM_INI, skips numbers that postings left open in a journal
  // already own, and keeps the row locked until run() advances it. Returns
  // the number as stored (8 characters); "" when no row has the code (after
  // the message "Tipo Documento no encontrado"). `inUse`, when given, is
  // asked under the lock about each candidate number: a number it says is
  // already in the books (a document header written by another sequence)
  // is skipped like a claimed one, and the sequence moves past it.
  std::string takeNumber(std::string_view code,
                         const std::function<bool(const std::string& number)>& inUse = {});

  // A new row of the table open under `alias`.
  void append(std::string_view alias, std::vector<PostValue> values);
  // New values for some fields of record `recno` of `alias`; locks the
  // record now (waiting silently) and reads its before-image.
  void rewrite(std::string_view alias, std::uint32_t recno, std::vector<PostValue> changes);
  // Marks record `recno` of `alias` deleted; locks it now.
  void remove(std::string_view alias, std::uint32_t recno);
  // An accumulator row this posting moves: rebuilt by the routine
  // registered for `kind` (Session::rebuilds) if the posting is completed by
  // a recovery.
  void touch(std::string kind, std::string key);

  // Writes and syncs the journal, advances the sequences, appends, rewrites
  // and deletes the rows, runs `updates`, commits every open work area and
  // removes the journal. Ok when the posting is complete (also when a
  // failure part way was completed at once from the journal). Otherwise
  // nothing was written (the journal could not be written, or a value did
  // not fit), or the journal stays for the next recovery (told to the user
  // and logged).
  tables::Status run(const std::function<void()>& updates = {});

  // The first error of the preparation calls (Ok when none).
  const tables::Status& status() const { return error_; }
  // After a run() that failed part way and could not be completed at once:
  // the journal stays and the next recovery completes the posting, so the
  // document counts as posted (it must not be posted again).
  bool leftForRecovery() const;
  // The record numbers of the rows appended to `alias`, after run().
  std::vector<std::uint32_t> appendedRecords(std::string_view alias) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  tables::Status error_;
};

}  // namespace orv::datastore
