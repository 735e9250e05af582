// Completing postings left open in a journal by a process that died.
#include "datastore/logic/journal_recovery.h"

#include <algorithm>
#include <map>
#include <thread>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/durable_file.h"
#include "datastore/logic/journal_format.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/path_variables.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/sequence_number.h"
#include "datastore/logic/session.h"
#include "datastore/logic/text_util.h"
#include "tables/field_codec.h"
#include "tables/work_area.h"

namespace orv::datastore {

namespace fs = std::filesystem;
using tables::Result;
using tables::Status;
using tables::WorkArea;

namespace {

// Compares a value read from the table with the journal's value. When either side is text, both
// must be text and they are compared with trailing blanks removed, because a character field comes
// back padded to its width: C"CLI00001" matches "CLI00001  " in a 10-wide field. Numbers, dates
// and logicals must have the same type and be equal. Otherwise only nil matches nil.
bool sameValue(const expr::Value& stored, const expr::Value& intended) {
  if (intended.isText() || stored.isText())
    return stored.isText() && intended.isText() && trimRight(stored.text()) == trimRight(intended.text());
  if (intended.isNumber()) return stored.isNumber() && stored.number() == intended.number();
  if (intended.isDate()) return stored.isDate() && stored.date() == intended.date();
  if (intended.isLogical()) return stored.isLogical() && stored.logical() == intended.logical();
  return intended.isNil() && stored.isNil();
}

// Checks that the current record holds every non-derived journal value. Derived fields are skipped
// because the accumulator rebuilds recompute them, so they cannot identify a row. A field that
// cannot be read counts as a mismatch, and an empty list always holds.
bool holds(WorkArea& a, const std::vector<JournalValue>& values) {
  for (const JournalValue& v : values) {
    if (v.derived) continue;
    auto now = a.get(v.field);
    if (!now || !sameValue(*now, v.value)) return false;
  }
  return true;
}

// A memo journal value is put as a plain text value made from its text; values of every other type
// go through unchanged.
expr::Value forPut(const expr::Value& v) { return v.type() == expr::Type::Memo ? expr::Value(v.text()) : v; }

// Retries the lock with no limit while it is busy, sleeping lockRetryWait between tries, so
// recovery waits for a live holder. Any other result, success or error, is returned.
Status waitForLock(Session& s, WorkArea& a, std::uint32_t recno) {
  for (;;) {
    Status st = a.lockRecord(recno);
    if (!st.isBusy()) return st;
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

// Puts back the index keys of record `recno` (and drops the keys of its
// before-image when they differ): a process that died between writing a
// record and its keys leaves them missing.
Status repairKeys(WorkArea& a, std::uint32_t recno, const std::vector<JournalValue>* before) {
  // Reads the raw record bytes of `recno` directly, whatever the current record is.
  std::string rec;
  ORV_RETURN_IF_ERROR(a.dbf().readRecord(recno, rec));
  // `old` becomes the record as it was before a rewrite: the before-image values are encoded over
  // a copy. Memo fields and fields the table does not have are left as stored.
  std::string old = rec;
  if (before) {
    for (const JournalValue& v : *before) {
      const int pos = a.fieldPos(v.field);
      if (pos < 0) continue;
      const tables::FieldLayout& f = a.header().fields[static_cast<std::size_t>(pos)];
      if (f.desc.type != 'M') tables::encodeField(f, v.value, old);
    }
  }
  // Orders are numbered from 1. For each one, `keyOf` gives the record's key and whether the
  // record belongs to the order under its condition.
  for (int n = 1; n <= a.orderCount(); ++n) {
    const WorkArea::Order& o = a.orders()[static_cast<std::size_t>(n - 1)];
    std::string key, oldKey;
    bool in = false, oldIn = false;
    ORV_RETURN_IF_ERROR(a.keyOf(n, rec, recno, key, in));
    if (before) {
      ORV_RETURN_IF_ERROR(a.keyOf(n, old, recno, oldKey, oldIn));
      // The old key is dropped only when it was in the order and the record has left the order or
      // its key changed. NotFound is accepted, so a second run, or a key that was already removed,
      // does not fail.
      if (oldIn && (!in || oldKey != key)) {
        Status d = o.cdx->deleteKey(o.tag, oldKey, recno);
        if (!d && !d.isNotFound()) return d;
      }
    }
    // The current key is inserted whenever the record belongs to the order.
    if (in) ORV_RETURN_IF_ERROR(o.cdx->insertKey(o.tag, key, recno));
  }
  return Status::ok();
}

// A record appended blank and never filled: every byte after the flag is a blank.
bool blankRecord(WorkArea& a, std::uint32_t recno) {
  std::string rec;
  // A read failure, an empty record or a flag other than live gives false, so a deleted record is
  // never taken for a blank one.
  if (!a.dbf().readRecord(recno, rec) || rec.empty() || rec[0] != tables::kLiveFlag) return false;
  return rec.find_first_not_of(' ', 1) == std::string::npos;
}

// G_CAMINO and the path variables of another company while it lives.
class CompanySwitch {
 public:
  // Remembers the current company folder. It switches only when `camino` is non-empty and differs
  // from it ignoring case, then republishes the path variables for the new G_CAMINO.
  CompanySwitch(Session& s, const std::string& camino) : s_(s), before_(s.companyFolder()) {
    if (equalsIgnoreCase(before_, camino) || camino.empty()) return;
    switched_ = true;
    s_.rt.vars().set("G_CAMINO", expr::Value(camino));
    PUBLIBASES(s_);
  }
  // Restores the folder and path variables only if the constructor switched them. Because this
  // runs in the destructor, it happens on every return path.
  ~CompanySwitch() {
    if (!switched_) return;
    s_.rt.vars().set("G_CAMINO", expr::Value(before_));
    NOMBBASES(s_);
  }

 private:
  Session& s_;
  std::string before_;
  bool switched_ = false;
};

// Keeps the work areas it opened, keyed by journal table id. The destructor closes them, so an
// error return in the middle of `run` does not leave tables open.
class Recovery {
 public:
  Recovery(Session& s, const JournalEntry& e) : s_(s), e_(e) {}
  ~Recovery() { closeAll(); }

  // Sequence numbers are settled before any table is touched. Every area is committed only after
  // all appends, rewrites and deletes succeed, and the areas are closed before the rebuild
  // routines run. Any error returns early without committing.
  Status run() {
    ORV_RETURN_IF_ERROR(advanceNumbers());
    ORV_RETURN_IF_ERROR(openTables());
    for (const JournalTable& t : e_.tables) ORV_RETURN_IF_ERROR(completeAppends(t));
    ORV_RETURN_IF_ERROR(reapplyRewrites());
    ORV_RETURN_IF_ERROR(reapplyDeletes());
    for (auto& [id, a] : areas_) ORV_RETURN_IF_ERROR(a->commit());
    closeAll();
    return rebuild();
  }

 private:
  // Gives the resolved company folder, or programDir when the folder is blank or cannot be
  // resolved.
  fs::path companyDir() {
    auto p = resolvePath(s_, s_.companyFolder());
    return (p && !trimBoth(s_.companyFolder()).empty()) ? *p : s_.programDir;
  }

  Result<WorkArea*> open(const std::string& path, const std::vector<std::string>& indexes) {
    return openTable(s_, {GETNEWALIAS(s_, "Jrnl"), path, false, indexes, false});
  }

  // For each sequence row, the row is located, locked and then re-read with goTo after the lock. A
  // sequence whose row is not found is skipped.
  Status advanceNumbers() {
    for (const JournalNumber& n : e_.numbers) {
      auto area = open(n.table, n.indexes);
      if (!area) return area.status();
      AreaCloser close(s_.ws, (*area)->number());
      WorkArea& a = **area;
      if (!findSequenceRow(a, n.code)) continue;
      const std::uint32_t recno = a.recno();
      ORV_RETURN_IF_ERROR(waitForLock(s_, a, recno));
      ORV_RETURN_IF_ERROR(a.goTo(recno));
      auto now = a.get("NUM_INI");
      if (!now) return now.status();
      // A NUM_INI that is not text is treated as empty.
      std::string value = now->isText() ? now->text() : std::string();
      // Includes the numbers of the journal being recovered, because that journal is removed only
      // after recovery succeeds.
      const auto claimed = claimedSequenceNumbers(s_, companyDir(), n.code, n.table);
      const bool ownedByJournal = std::find(claimed.begin(), claimed.end(), trimBoth(value)) != claimed.end();
      // NUM_INI is moved only when its current value belongs to some journal. If the value is not
      // claimed, the number was already advanced, so running again changes nothing. The loop steps
      // past a run of claimed values: with "00000012" and "00000013" both claimed, it stops at the
      // first successor that no journal claims.
      if (ownedByJournal) {
        while (std::find(claimed.begin(), claimed.end(), trimBoth(value)) != claimed.end())
          value = sequenceSuccessor(value);
        ORV_RETURN_IF_ERROR(a.put("NUM_INI", expr::Value(value)));
      }
      ORV_RETURN_IF_ERROR(a.unlockAll());
    }
    return Status::ok();
  }

  Status openTables() {
    for (const JournalTable& t : e_.tables) {
      auto area = open(t.path, t.indexes);
      if (!area) return area.status();
      areas_[t.id] = *area;
    }
    return Status::ok();
  }

  Status completeAppends(const JournalTable& t) {
    std::vector<const JournalAppend*> intents;
    for (const JournalAppend& ap : e_.appends)
      if (ap.table == t.id) intents.push_back(&ap);
    // `at` below needs the area that openTables stored for this table id.
    if (intents.empty()) return Status::ok();
    WorkArea& a = *areas_.at(t.id);
    auto count = a.recCount();
    if (!count) return count.status();
    std::vector<bool> found(intents.size(), false);
    std::vector<std::uint32_t> blanks;
    // Only records added since the posting began are scanned: those after countBefore, whether
    // this posting or another workstation wrote them. Each is first moved to with goTo, because
    // `holds` reads the current record.
    for (std::uint32_t r = t.countBefore + 1; r <= *count; ++r) {
      ORV_RETURN_IF_ERROR(a.goTo(r));
      if (blankRecord(a, r)) {
        blanks.push_back(r);
        continue;
      }
      // Each record satisfies at most one intent, the first one not yet found. Two identical
      // intended rows therefore need two matching records.
      for (std::size_t i = 0; i < intents.size(); ++i) {
        if (found[i] || !holds(a, intents[i]->values)) continue;
        found[i] = true;
        ORV_RETURN_IF_ERROR(repairKeys(a, r, nullptr));
        break;
      }
    }
    // Blank records are dropped only after the whole scan, so they are never matched against an
    // intent.
    for (std::uint32_t r : blanks) ORV_RETURN_IF_ERROR(dropBlank(a, r));
    for (std::size_t i = 0; i < intents.size(); ++i) {
      if (found[i]) continue;
      ORV_RETURN_IF_ERROR(a.appendBlank());
      // Every value is written, derived ones included, and each new row is flushed before the next
      // append.
      for (const JournalValue& v : intents[i]->values) ORV_RETURN_IF_ERROR(a.put(v.field, forPut(v.value)));
      ORV_RETURN_IF_ERROR(a.flush());
      ++appended_;
    }
    return Status::ok();
  }

  // A blank record nobody is filling (its lock is free) is the dead append's.
  Status dropBlank(WorkArea& a, std::uint32_t r) {
    // A blank record whose lock cannot be taken is left alone without error, as an append still in
    // progress. Blankness is checked again under the lock, because the record may have been filled
    // since the scan.
    if (!a.lockRecord(r)) return Status::ok();
    Status st = a.goTo(r);
    if (st && blankRecord(a, r)) st = a.deleteRecord();
    Status un = a.unlockRecord(r);
    // An error from goTo or the delete is returned before any error from the unlock.
    return st ? un : st;
  }

  // before[i] pairs with after[i]. A field is written only when it still holds the before value
  // and not yet the after value. For ESTADO "P" to "C": a stored "P" is rewritten, "C" is left as
  // it is, and "X" (changed by someone since) is left alone. A record past the end or already
  // deleted is skipped but still unlocked.
  Status reapplyRewrites() {
    for (const JournalRewrite& rw : e_.rewrites) {
      WorkArea& a = *areas_.at(rw.table);
      ORV_RETURN_IF_ERROR(waitForLock(s_, a, rw.recno));
      ORV_RETURN_IF_ERROR(a.goTo(rw.recno));
      if (!a.eof() && !a.deleted()) {
        for (std::size_t i = 0; i < rw.after.size(); ++i) {
          auto now = a.get(rw.after[i].field);
          if (!now) return now.status();
          if (sameValue(*now, rw.before[i].value) && !sameValue(*now, rw.after[i].value))
            ORV_RETURN_IF_ERROR(a.put(rw.after[i].field, forPut(rw.after[i].value)));
        }
        ORV_RETURN_IF_ERROR(a.flush());
        // Passing the before-image moves the index keys from the old values to the new ones.
        ORV_RETURN_IF_ERROR(repairKeys(a, rw.recno, &rw.before));
      }
      ORV_RETURN_IF_ERROR(a.unlockRecord(rw.recno));
    }
    return Status::ok();
  }

  Status reapplyDeletes() {
    for (const JournalDelete& d : e_.deletes) {
      WorkArea& a = *areas_.at(d.table);
      ORV_RETURN_IF_ERROR(waitForLock(s_, a, d.recno));
      ORV_RETURN_IF_ERROR(a.goTo(d.recno));
      // A record is deleted only when it still matches its before-image, so a record changed or
      // deleted by someone since is left alone.
      if (!a.eof() && !a.deleted() && holds(a, d.before)) ORV_RETURN_IF_ERROR(a.deleteRecord());
      ORV_RETURN_IF_ERROR(a.unlockRecord(d.recno));
    }
    return Status::ok();
  }

  // A kind with no registered routine, or a routine that fails or throws, stops recovery with an
  // error. Because the journal is then kept, every step runs again on the next attempt.
  Status rebuild() {
    for (const JournalTouch& t : e_.touches) {
      const RebuildFn* fn = s_.rebuilds.find(t.kind);
      if (!fn) return Status::unsupported("no hay reconstrucción registrada para " + t.kind);
      Status st;
      try {
        st = (*fn)(s_, t.key);
      } catch (const std::exception& ex) {
        st = Status::invalid(ex.what());
      }
      if (!st) return Status::invalid("reconstrucción " + t.kind + " " + t.key + ": " + st.toString());
    }
    return Status::ok();
  }

  // Clearing the map makes the destructor's second call do nothing after `run` has already closed
  // the areas.
  void closeAll() {
    for (auto& [id, a] : areas_) s_.ws.close(a->number());
    areas_.clear();
  }

  Session& s_;
  const JournalEntry& e_;
  std::map<int, WorkArea*> areas_;
  int appended_ = 0;
};

// Builds one summary line: the posting, terminal, process, open time, each sequence code with its
// trimmed number, and the counts of appends, rewrites, deletes and touches.
std::string describe(const JournalEntry& e) {
  std::string out = e.posting + " | terminal " + e.terminal + " | proceso " + std::to_string(e.process) + " | " + e.opened;
  for (const JournalNumber& n : e.numbers) out += " | " + n.code + " " + trimBoth(n.number);
  out += " | " + std::to_string(e.appends.size()) + " filas nuevas, " + std::to_string(e.rewrites.size()) +
         " modificadas, " + std::to_string(e.deletes.size()) + " borradas, " + std::to_string(e.touches.size()) +
         " acumulados";
  return out;
}

// A blank `camino` means programDir. A folder that cannot be resolved gives an empty path, which
// the callers treat as nothing to do.
fs::path folderOf(Session& s, const std::string& camino) {
  if (trimBoth(camino).empty()) return s.programDir;
  auto p = resolvePath(s, camino);
  return p ? *p : fs::path();
}

}  // namespace

std::vector<std::string> claimedSequenceNumbers(Session&, const fs::path& companyDir, const std::string& code,
                                                const std::string& table) {
  std::vector<std::string> out;
  // Journals that cannot be read or parsed claim nothing, including one whose end line was never
  // written. Code and table are compared ignoring case.
  for (const fs::path& f : journalFiles(companyDir)) {
    auto text = readWhole(f);
    if (!text) continue;
    auto e = parseJournal(*text);
    if (!e) continue;
    for (const JournalNumber& n : e->numbers)
      if (equalsIgnoreCase(n.code, code) && equalsIgnoreCase(n.table, table)) out.push_back(trimBoth(n.number));
  }
  return out;
}

Status recoverHeldJournal(Session& s, JournalFile& journal) {
  auto text = journal.read();
  if (!text) return text.status();
  auto entry = parseJournal(*text);
  if (!entry) return entry.status();
  // The company switch is taken from the journal itself. When it names the folder that is already
  // selected, no switch happens.
  AreaKeeper keep(s.ws);
  CompanySwitch company(s, entry->company);
  Status st = Recovery(s, *entry).run();
  if (!st) return st;
  s.log.note("contabilización completada desde el diario", journal.path().string() + " " + describe(*entry));
  // The journal is completed last. A process that dies before this point leaves the journal in
  // place, and the whole recovery is repeated.
  return journal.complete();
}

RecoveryReport recoverCompanyPostings(Session& s, const std::string& camino) {
  RecoveryReport report;
  const fs::path dir = folderOf(s, camino);
  if (dir.empty() || !fs::is_directory(dir)) return report;
  // Abandoned drafts are removed before the journal files are listed.
  removeAbandonedDrafts(dir);
  CompanySwitch company(s, camino);
  for (const fs::path& f : journalFiles(dir)) {
    const std::string name = programRelativeText(s.programDir, f);
    auto held = JournalFile::acquire(f);
    if (!held) {
      // A journal that disappears between the listing and the acquire is skipped without a report
      // line. A busy journal belongs to a live process and is only counted.
      if (held.status().isNotFound()) continue;
      if (held.status().isBusy()) {
        ++report.running;
        report.lines.push_back(name + ": en curso");
      } else {
        ++report.failed;
        report.lines.push_back(name + ": " + held.status().toString());
      }
      continue;
    }
    Status st = recoverHeldJournal(s, *held);
    if (st) {
      ++report.completed;
      report.lines.push_back(name + ": completada");
    } else {
      ++report.failed;
      report.lines.push_back(name + ": " + st.toString());
      s.log.error("diario " + name, st.toString());
    }
  }
  return report;
}

RecoveryReport recoverOpenPostings(Session& s) {
  RecoveryReport report = recoverCompanyPostings(s, s.companyFolder());
  // Only failures raise the message. Journals still running do not.
  if (report.failed > 0)
    s.ui.message("Hay contabilizaciones pendientes que no se pudieron completar.;Detalles en " +
                     s.log.file().filename().string(),
                 "Atención.....", ui::Icon::Warning);
  return report;
}

std::vector<std::string> listCompanyJournals(Session& s, const std::string& camino) {
  std::vector<std::string> out;
  const fs::path dir = folderOf(s, camino);
  if (dir.empty()) return out;
  for (const fs::path& f : journalFiles(dir)) {
    std::string line = programRelativeText(s.programDir, f) + " | ";
    auto text = readWhole(f);
    // A read error is turned into the same "dañado" line as a parse error. Journals are only
    // inspected here, never acquired.
    auto entry = text ? parseJournal(*text) : Result<JournalEntry>(text.status());
    if (!entry) {
      out.push_back(line + "dañado: " + entry.status().message());
      continue;
    }
    out.push_back(line + (JournalFile::isHeld(f) ? "en curso | " : "pendiente | ") + describe(*entry));
  }
  return out;
}

}  // namespace orv::datastore
