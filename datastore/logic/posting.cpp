// The posting journal's writer side: preparing the intent, writing the
// journal, applying the posting, completing it from the journal on failure.
#include "datastore/logic/posting.h"

#include <algorithm>
#include <thread>

#include "datastore/logic/area_keeper.h"
#include "datastore/logic/journal_file.h"
#include "datastore/logic/journal_recovery.h"
#include "datastore/logic/open_table.h"
#include "datastore/logic/paths.h"
#include "datastore/logic/record_locks.h"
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

// Returns the variable's text unchanged when it is text and not blank; a missing, non-text or
// blank variable gives `fallback`.
std::string varText(Session& s, const char* name, const std::string& fallback) {
  const expr::Value* v = s.rt.vars().find(name);
  return (v && v->isText() && !trimBoth(v->text()).empty()) ? v->text() : fallback;
}

// Local time as "YYYY-MM-DD HH:MM:SS", used for the journal's opened stamp.
std::string timeText(std::chrono::system_clock::time_point t) {
  std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

// The value as the field will store it (numbers rounded, texts padded or cut).
Result<JournalValue> normalize(WorkArea& a, const PostValue& pv) {
  const int pos = a.fieldPos(pv.field);
  if (pos < 0) return Status::invalid(std::string(a.alias()) + ": no existe el campo " + pv.field);
  const tables::FieldLayout& f = a.header().fields[static_cast<std::size_t>(pos)];
  JournalValue out{f.desc.name, pv.value, pv.derived};
  // Memo fields skip the encode step and are carried as a memo value of the text.
  if (f.desc.type == 'M') {
    if (!pv.value.isText()) return Status::invalid(std::string(a.alias()) + "." + f.desc.name + ": se esperaba texto");
    out.value = expr::Value::memo(pv.value.text());
    return out;
  }
  // The value is encoded into a blank record and decoded back, so the journal holds exactly what
  // apply will store; a value that the field refuses fails here, before any journal is written.
  std::string scratch = tables::blankRecord(a.header());
  ORV_RETURN_IF_ERROR(tables::encodeField(f, pv.value, scratch));
  auto stored = tables::decodeField(f, scratch, a.path());
  if (!stored) return stored.status();
  out.value = std::move(*stored);
  return out;
}

// Memo values are passed to put as plain text.
expr::Value forPut(const expr::Value& v) { return v.type() == expr::Type::Memo ? expr::Value(v.text()) : v; }

// Retries for as long as the lock is busy, sleeping lockRetryWait between tries; any other status,
// ok or not, is returned.
Status waitForLock(Session& s, WorkArea& a, std::uint32_t recno) {
  for (;;) {
    Status st = a.lockRecord(recno);
    if (!st.isBusy()) return st;
    std::this_thread::sleep_for(s.lockRetryWait);
  }
}

}  // namespace

// Collects the posting's intent: numbers taken, appends, rewrites, deletes and touches. Nothing
// reaches the tables until run writes the journal and calls apply.
struct Posting::Impl {
  // A sequence row taken by takeNumber; it stays locked in its own work area `area` until apply or
  // releaseLocks closes it.
  struct Taken {
    std::string code, number, table;
    std::vector<std::string> indexes;
    int area = 0;
    std::uint32_t recno = 0;
  };
  struct Change {
    std::string alias;
    std::uint32_t recno = 0;
    // `values` are normalized new values; `before` holds the normalized field values read under
    // the record lock, for rewrites and deletes.
    std::vector<JournalValue> values, before;
  };

  Impl(Session& session, std::string n) : s(session), name(std::move(n)) {}

  Session& s;
  std::string name;
  std::vector<Taken> numbers;
  std::vector<Change> appends, rewrites, deletes;
  std::vector<JournalTouch> touches;
  // Alias and record number of each record added, filled by applyChanges in append order.
  std::vector<std::pair<std::string, std::uint32_t>> appended;
  // Set by the first run, so the destructor leaves lock release to run.
  bool ran = false;
  bool leftForRecovery = false;

  // The resolved company folder, or the program directory when the folder text is blank or cannot
  // be resolved.
  fs::path companyDir() {
    auto p = resolvePath(s, s.companyFolder());
    return (p && !trimBoth(s.companyFolder()).empty()) ? *p : s.programDir;
  }

  // Program-relative index files of the area's orders; a file shared by several orders is listed
  // once.
  std::vector<std::string> indexTexts(WorkArea& a) {
    std::vector<std::string> out;
    for (const WorkArea::Order& o : a.orders()) {
      std::string t = programRelativeText(s.programDir, o.cdx->path());
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    }
    return out;
  }

  // Each number table is unlocked and closed, and each queued rewrite or delete record is
  // unlocked. Appends hold no lock, and areas already closed are skipped.
  void releaseLocks() {
    for (const Taken& t : numbers) {
      if (WorkArea* a = s.ws.area(t.area)) {
        a->unlockAll();
        s.ws.close(t.area);
      }
    }
    numbers.clear();
    for (const auto* list : {&rewrites, &deletes})
      for (const Change& c : *list)
        if (WorkArea* a = s.ws.find(c.alias)) a->unlockRecord(c.recno);
  }

  Result<JournalEntry> entry();
  Status apply(const std::function<void()>& updates);
  Status applyChanges();
};

// Tables get ids from 1 in order of first use across appends, then rewrites, then deletes. For
// example, an append to "Fac" followed by a rewrite on "Clie" gives Fac 1 and Clie 2. Each table
// records its path, index files and record count before the posting. A table outside the program
// directory fails the entry.
Result<JournalEntry> Posting::Impl::entry() {
  JournalEntry e;
  e.posting = name;
  e.company = s.companyFolder();
  e.terminal = s.terminalId();
  e.process = static_cast<long>(::getpid());
  e.opened = timeText(s.now());
  for (const Taken& t : numbers) e.numbers.push_back({t.code, t.number, t.table, t.indexes});
  std::vector<std::string> aliases;
  auto tableId = [&](const std::string& alias) -> Result<int> {
    for (std::size_t i = 0; i < aliases.size(); ++i)
      if (equalsIgnoreCase(aliases[i], alias)) return static_cast<int>(i + 1);
    WorkArea* a = s.ws.find(alias);
    if (!a) return Status::invalid("no hay una tabla abierta con el alias " + alias);
    JournalTable t;
    t.id = static_cast<int>(aliases.size() + 1);
    t.path = programRelativeText(s.programDir, a->path());
    if (t.path.empty()) return Status::invalid(a->path() + " no está en la carpeta del programa");
    t.indexes = indexTexts(*a);
    auto n = a->recCount();
    if (!n) return n.status();
    t.countBefore = *n;
    aliases.push_back(alias);
    e.tables.push_back(std::move(t));
    return e.tables.back().id;
  };
  for (const Change& c : appends) {
    auto id = tableId(c.alias);
    if (!id) return id.status();
    e.appends.push_back({*id, c.values});
  }
  for (const Change& c : rewrites) {
    auto id = tableId(c.alias);
    if (!id) return id.status();
    e.rewrites.push_back({*id, c.recno, c.before, c.values});
  }
  for (const Change& c : deletes) {
    auto id = tableId(c.alias);
    if (!id) return id.status();
    e.deletes.push_back({*id, c.recno, c.before});
  }
  e.touches = touches;
  return e;
}

// Applies in the order the journal lists: appends, rewrites, deletes. Each rewritten or deleted
// record is unlocked once done, and a named fault point follows each step.
Status Posting::Impl::applyChanges() {
  for (const Change& c : appends) {
    WorkArea* a = s.ws.find(c.alias);
    if (!a) return Status::invalid("no hay una tabla abierta con el alias " + c.alias);
    ORV_RETURN_IF_ERROR(a->appendBlank());
    s.faults.point("posting:append-blank");
    for (const JournalValue& v : c.values) ORV_RETURN_IF_ERROR(a->put(v.field, forPut(v.value)));
    ORV_RETURN_IF_ERROR(a->flush());
    // After flush, recno is the new record's number; appendedRecords reports it.
    appended.emplace_back(c.alias, a->recno());
    s.faults.point("posting:append");
  }
  for (const Change& c : rewrites) {
    WorkArea* a = s.ws.find(c.alias);
    if (!a) return Status::invalid("no hay una tabla abierta con el alias " + c.alias);
    ORV_RETURN_IF_ERROR(a->goTo(c.recno));
    for (const JournalValue& v : c.values) ORV_RETURN_IF_ERROR(a->put(v.field, forPut(v.value)));
    ORV_RETURN_IF_ERROR(a->flush());
    ORV_RETURN_IF_ERROR(a->unlockRecord(c.recno));
    s.faults.point("posting:rewrite");
  }
  for (const Change& c : deletes) {
    WorkArea* a = s.ws.find(c.alias);
    if (!a) return Status::invalid("no hay una tabla abierta con el alias " + c.alias);
    ORV_RETURN_IF_ERROR(a->goTo(c.recno));
    ORV_RETURN_IF_ERROR(a->deleteRecord());
    ORV_RETURN_IF_ERROR(a->unlockRecord(c.recno));
    s.faults.point("posting:delete");
  }
  return Status::ok();
}

// Sequence rows come first: NUM_INI is set to the successor of the taken number, the row is
// unlocked and its table closed. `numbers` is then cleared, so releaseLocks will not touch the
// closed areas.
Status Posting::Impl::apply(const std::function<void()>& updates) {
  for (const Taken& t : numbers) {
    WorkArea* a = s.ws.area(t.area);
    if (!a) return Status::invalid("la tabla de consecutivos se cerró antes de tiempo");
    ORV_RETURN_IF_ERROR(a->goTo(t.recno));
    ORV_RETURN_IF_ERROR(a->put("NUM_INI", expr::Value(sequenceSuccessor(t.number))));
    ORV_RETURN_IF_ERROR(a->unlockAll());
    s.faults.point("posting:sequence");
    s.ws.close(t.area);
  }
  numbers.clear();
  ORV_RETURN_IF_ERROR(applyChanges());
  // The caller's updates run after the queued changes. Thrown errors become an Invalid status,
  // which sends run into recovery.
  if (updates) {
    try {
      updates();
    } catch (const expr::Error& e) {
      return Status::invalid(e.message());
    } catch (const std::exception& e) {
      return Status::invalid(e.what());
    }
  }
  // Every open area is committed, not only those the posting changed.
  for (WorkArea* a : s.ws.openAreas()) ORV_RETURN_IF_ERROR(a->commit());
  s.faults.point("posting:commit");
  return Status::ok();
}

Posting::Posting(Session& s, std::string name) : impl_(std::make_unique<Impl>(s, std::move(name))) {}

// Releases locks only when run never ran; run releases on its own paths.
Posting::~Posting() {
  if (!impl_->ran) impl_->releaseLocks();
}

std::string Posting::takeNumber(std::string_view code, const std::function<bool(const std::string&)>& inUse) {
  Session& s = impl_->s;
  // Once the posting holds an error, this does nothing and returns "".
  if (!error_) return {};
  AreaKeeper keep(s.ws);
  const std::string table = varText(s, "ORVNUDOC", s.companyFolder() + "OrvNuDoc.dbf");
  const std::string index = varText(s, "ORVNUDOX", "");
  std::vector<std::string> indexes;
  if (!index.empty()) indexes.push_back(index);
  // The sequence table is opened under a fresh "NuDc" alias, asking the user when it is held by
  // another process.
  auto area = openTable(s, {GETNEWALIAS(s, "NuDc"), table, false, indexes, true});
  if (!area) {
    error_ = area.status();
    return {};
  }
  WorkArea& a = **area;
  // A missing document type shows a message and returns "", but leaves error_ as it is.
  if (!findSequenceRow(a, code)) {
    s.ui.message("Tipo Documento no encontrado", "Atención.....", ui::Icon::Stop);
    s.ws.close(a.number());
    return {};
  }
  s.ws.select(a.number());
  // Locks the current record of the selected area, the sequence row just found.
  if (!REC_LOCK(s, 0)) {
    error_ = Status::ioError("no se pudo bloquear el consecutivo " + std::string(code));
    s.ws.close(a.number());
    return {};
  }
  auto current = a.get("NUM_INI");
  std::string number = (current && current->isText()) ? current->text() : std::string();
  // The program-relative table text is what open journals are matched on when their claimed
  // numbers are collected.
  const std::string tableText = programRelativeText(s.programDir, a.path());
  const std::vector<std::string> claimed =
      claimedSequenceNumbers(s, impl_->companyDir(), std::string(code), tableText);
  // Numbers owned by open journals, or already in the books, are passed
  // over; every step moves the number on, so the walk ends after the used
  // numbers (or when the number outgrows its field, refused below).
  for (;;) {
    const bool claimedHere = std::find(claimed.begin(), claimed.end(), trimBoth(number)) != claimed.end();
    if (!claimedHere && !(inUse && inUse(number))) break;
    number = sequenceSuccessor(number);
  }
  // The number and its successor must fit the field: a successor that grew
  // a digit would be cut back onto an earlier number when stored.
  const std::size_t width = (current && current->isText()) ? current->text().size() : 0;
  if (width > 0 && (trimBoth(number).size() > width || trimBoth(sequenceSuccessor(number)).size() > width)) {
    const std::string text = "El consecutivo " + std::string(code) + " llegó a su último número (" +
                             trimBoth(number) + "): el siguiente no cabe. Asigne un nuevo número en " +
                             "Consecutivos de Documentos.";
    s.ui.message(text, "Atención.....", ui::Icon::Stop);
    error_ = Status::invalid(text);
    a.unlockRecord(a.recno());
    s.ws.close(a.number());
    return {};
  }
  // The row stays locked, and its area open, until apply writes the successor or releaseLocks
  // closes it.
  impl_->numbers.push_back({std::string(code), number, tableText, impl_->indexTexts(a), a.number(), a.recno()});
  return number;
}

// Takes no lock, because the record does not exist yet; values are normalized now so a bad field
// fails before the journal.
void Posting::append(std::string_view alias, std::vector<PostValue> values) {
  if (!error_) return;
  WorkArea* a = impl_->s.ws.find(alias);
  if (!a) {
    error_ = Status::invalid("no hay una tabla abierta con el alias " + std::string(alias));
    return;
  }
  Impl::Change c;
  c.alias = std::string(alias);
  for (const PostValue& v : values) {
    auto jv = normalize(*a, v);
    if (!jv) {
      error_ = jv.status();
      return;
    }
    c.values.push_back(std::move(*jv));
  }
  impl_->appends.push_back(std::move(c));
}

// The open table `alias` positioned on `recno` under its record lock (taken
// here, waiting as long as it takes); nullptr with `error` set otherwise.
static WorkArea* lockedRecord(Session& s, std::string_view alias, std::uint32_t recno, Status& error) {
  WorkArea* a = s.ws.find(alias);
  if (!a) {
    error = Status::invalid("no hay una tabla abierta con el alias " + std::string(alias));
    return nullptr;
  }
  error = waitForLock(s, *a, recno);
  if (error) error = a->goTo(recno);
  // goTo happens only after the lock is held; eof after it means the number lies past the table's
  // end.
  if (error && a->eof()) error = Status::invalid(std::string(alias) + ": no existe el registro " + std::to_string(recno));
  return error ? a : nullptr;
}

// Each before value is read from the locked record and normalized like the new value, so the
// journal can put back exactly what was stored.
void Posting::rewrite(std::string_view alias, std::uint32_t recno, std::vector<PostValue> changes) {
  if (!error_) return;
  WorkArea* a = lockedRecord(impl_->s, alias, recno, error_);
  if (!a) return;
  Impl::Change c;
  c.alias = std::string(alias);
  c.recno = recno;
  for (const PostValue& v : changes) {
    if (!error_) return;
    auto after = normalize(*a, v);
    if (!after) {
      error_ = after.status();
      return;
    }
    auto now = a->get(after->field);
    if (!now) {
      error_ = now.status();
      return;
    }
    auto before = normalize(*a, PostValue(after->field, *now));
    if (!before) {
      error_ = before.status();
      return;
    }
    c.before.push_back(std::move(*before));
    c.values.push_back(std::move(*after));
  }
  // The change is queued only when every field succeeded.
  if (error_) impl_->rewrites.push_back(std::move(c));
}

// The before image keeps every field except memo fields, which are not recorded.
void Posting::remove(std::string_view alias, std::uint32_t recno) {
  if (!error_) return;
  WorkArea* a = lockedRecord(impl_->s, alias, recno, error_);
  if (!a) return;
  Impl::Change c;
  c.alias = std::string(alias);
  c.recno = recno;
  for (int i = 0; error_ && i < a->fieldCount(); ++i) {
    if (a->header().fields[static_cast<std::size_t>(i)].desc.type == 'M') continue;
    auto now = a->get(i);
    if (!now) {
      error_ = now.status();
      break;
    }
    c.before.push_back({a->header().fields[static_cast<std::size_t>(i)].desc.name, *now, false});
  }
  if (error_) impl_->deletes.push_back(std::move(c));
}

// A touch with the same kind and key as an earlier one is ignored.
void Posting::touch(std::string kind, std::string key) {
  for (const JournalTouch& t : impl_->touches)
    if (t.kind == kind && t.key == key) return;
  impl_->touches.push_back({std::move(kind), std::move(key)});
}

bool Posting::leftForRecovery() const { return impl_->leftForRecovery; }

// Records appended under `alias` (case ignored) in append order; empty until run has applied the
// appends.
std::vector<std::uint32_t> Posting::appendedRecords(std::string_view alias) const {
  std::vector<std::uint32_t> out;
  for (const auto& [a, r] : impl_->appended)
    if (equalsIgnoreCase(a, alias)) out.push_back(r);
  return out;
}

// Runs once. The journal is published in the company-plus-terminal folder, or in the program
// folder when that text is blank, before any table changes, so a failure afterwards leaves a
// durable intent. On success, a journal that cannot be completed is only logged.
Status Posting::run(const std::function<void()>& updates) {
  Impl& m = *impl_;
  Session& s = m.s;
  if (m.ran) return Status::invalid("la contabilización ya se ejecutó");
  m.ran = true;
  if (!error_) {
    m.releaseLocks();
    return error_;
  }
  auto e = m.entry();
  if (!e) {
    m.releaseLocks();
    return error_ = e.status();
  }
  const std::string folderText = s.companyFolder() + s.terminalText();
  auto folder = trimBoth(folderText).empty() ? Result<fs::path>(s.programDir) : resolvePath(s, folderText);
  if (!folder) {
    m.releaseLocks();
    return error_ = folder.status();
  }
  auto journal = JournalFile::publish(*folder, formatJournal(*e));
  if (!journal) {
    m.releaseLocks();
    return error_ = journal.status();
  }
  s.faults.point("posting:journal");
  Status st = m.apply(updates);
  if (st) {
    Status closed = journal->complete();
    if (!closed) s.log.error("diario " + journal->path().string(), closed.toString());
    s.faults.point("posting:closed");
    return Status::ok();
  }
  // Part of the posting failed: drop this process's locks and complete it from the journal.
  s.log.error("contabilización " + m.name, st.toString());
  m.releaseLocks();
  // Every open area is unlocked, not only the posting's, before recovery redoes the posting from
  // the journal.
  for (WorkArea* a : s.ws.openAreas()) a->unlockAll();
  Status completed = recoverHeldJournal(s, *journal);
  if (completed) return Status::ok();
  // When recovery fails, the journal is released and the posting is marked leftForRecovery; the
  // user is told it will be completed when the company is selected again.
  journal->release();
  m.leftForRecovery = true;
  s.log.error("diario " + journal->path().string(), completed.toString());
  s.ui.message("La contabilización " + m.name + " no pudo completarse:;" + st.toString() +
                   ";Se completará al seleccionar de nuevo la empresa.",
               "Error.....", ui::Icon::Stop);
  return error_ = st;
}

}  // namespace orv::datastore
