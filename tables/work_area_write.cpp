// Work area: the write rule, pending changes and their write-out (memo,
// record, index keys), appends, deletion marks and locks.
#include "tables/work_area.h"

#include <algorithm>

#include "tables/workspace.h"

namespace orv::tables {

Status WorkArea::ensureWritable() {
  ORV_RETURN_IF_ERROR(dbf_->checkWritable());
  if (eof_) return Status::invalid(alias_ + ": no hay registro actual (fin de archivo)");
  if (dbf_->mayWrite(recno_)) return Status::ok();
  Status s = dbf_->lockRecord(recno_);
  if (s.isBusy()) return Status::busy(alias_ + ": el registro " + std::to_string(recno_) + " está bloqueado por otro proceso");
  ORV_RETURN_IF_ERROR(s);
  autoLock_ = recno_;
  bool wasBof = bof_;
  ORV_RETURN_IF_ERROR(load(recno_));  // fresh under the lock
  bof_ = wasBof;
  return Status::ok();
}

Status WorkArea::beginIndexWrites() {
  for (auto& b : bags_) {
    if (bulkIndexWrite_ && b->writing()) continue;
    ORV_RETURN_IF_ERROR(b->beginWrite());
  }
  if (exclusive()) bulkIndexWrite_ = true;
  return Status::ok();
}

Status WorkArea::settle() {
  ORV_RETURN_IF_ERROR(flush());
  return applyPendingKeys();
}

Status WorkArea::applyPendingKeys() {
  if (!keysPending_) return Status::ok();
  keysPending_ = false;
  ORV_RETURN_IF_ERROR(beginIndexWrites());
  for (std::size_t i = 0; i < pendingKeys_.size() && i < orders_.size(); ++i) {
    auto& keys = pendingKeys_[i];
    std::sort(keys.begin(), keys.end());
    for (const auto& [key, recno] : keys) ORV_RETURN_IF_ERROR(orders_[i].cdx->insertKey(orders_[i].tag, key, recno));
    keys.clear();
  }
  return refreshCursor();
}

Status WorkArea::endIndexWrites() {
  ORV_RETURN_IF_ERROR(applyPendingKeys());
  Status first;
  for (auto& b : bags_) {
    while (b->writing()) {
      Status s = b->endWrite();
      if (!s) {
        if (first.isOk()) first = s;
        break;
      }
    }
  }
  bulkIndexWrite_ = false;
  bulkChanges_ = 0;
  return first;
}

// An exclusive bulk session writes its dirty index pages out after this many
// records, so memory stays bounded however many records a load appends.
constexpr std::uint32_t kBulkFlushEvery = 20000;

Status WorkArea::updateIndexes() {
  if (orders_.empty()) return Status::ok();
  // The keys that change, computed first: a change that touches no key
  // takes no index lock (and leaves other processes' page caches valid).
  struct Change {
    std::size_t order;
    bool oldIn, newIn;
    std::string oldKey, newKey;
  };
  std::vector<Change> changes;
  for (std::size_t i = 0; i < orders_.size(); ++i) {
    Change c{i, false, false, {}, {}};
    if (!isNew_) ORV_RETURN_IF_ERROR(keyOf(static_cast<int>(i + 1), orig_, recno_, c.oldKey, c.oldIn));
    ORV_RETURN_IF_ERROR(keyOf(static_cast<int>(i + 1), rec_, recno_, c.newKey, c.newIn));
    if (c.oldIn == c.newIn && (!c.newIn || c.oldKey == c.newKey)) continue;
    changes.push_back(std::move(c));
  }
  if (changes.empty()) return Status::ok();
  if (bulkIndexWrite_ && ++bulkChanges_ >= kBulkFlushEvery) ORV_RETURN_IF_ERROR(endIndexWrites());
  if (!isNew_) ORV_RETURN_IF_ERROR(applyPendingKeys());  // a change may touch a kept-back key
  ORV_RETURN_IF_ERROR(beginIndexWrites());
  bool keepBack = isNew_ && bulkIndexWrite_;
  if (keepBack && pendingKeys_.size() != orders_.size()) pendingKeys_.assign(orders_.size(), {});
  Status st;
  for (auto& c : changes) {
    Order& o = orders_[c.order];
    if (keepBack) {
      pendingKeys_[c.order].emplace_back(std::move(c.newKey), recno_);  // newIn: a new record only enters
      keysPending_ = true;
      continue;
    }
    if (c.oldIn) {
      Status d = o.cdx->deleteKey(o.tag, c.oldKey, recno_);
      if (!d && !d.isNotFound()) st = d;
    }
    if (st.isOk() && c.newIn) st = o.cdx->insertKey(o.tag, c.newKey, recno_);
    if (st.isOk() && static_cast<int>(c.order + 1) == order_ && cursor_) st = cursor_->gotoEntry(c.newKey, recno_);
    if (!st) break;
  }
  if (!bulkIndexWrite_) {
    Status e = endIndexWrites();
    if (st.isOk()) st = e;
  }
  return st;
}

Status WorkArea::releaseAutoLock() {
  if (autoLock_ == 0) return Status::ok();
  std::uint32_t r = autoLock_;
  autoLock_ = 0;
  return dbf_->unlockRecord(r);
}

Status WorkArea::flush() {
  if (!dirty_) return Status::ok();
  for (auto& [field, text] : memoPending_) {
    const FieldLayout& f = header().fields[static_cast<std::size_t>(field)];
    std::uint32_t old = 0;
    if (!isNew_) {
      auto b = memoBlockOf(header(), f, orig_, path());
      if (b) old = *b;  // a damaged old pointer: the memo goes to new blocks
    }
    if (!memo_) return Status::corruption(path() + ": falta el archivo de memos");
    auto block = memo_->write(old, text);
    if (!block) return block.status();
    putMemoBlock(f, *block, rec_);
  }
  memoPending_.clear();
  ORV_RETURN_IF_ERROR(dbf_->writeRecord(recno_, rec_));
  Status idx = updateIndexes();
  orig_ = rec_;
  dirty_ = false;
  isNew_ = false;
  ORV_RETURN_IF_ERROR(idx);
  return releaseAutoLock();
}

Status WorkArea::commit() {
  ORV_RETURN_IF_ERROR(flush());
  ORV_RETURN_IF_ERROR(endIndexWrites());
  ORV_RETURN_IF_ERROR(dbf_->flushHeader());
  if (!dbf_->writable()) return Status::ok();
  ORV_RETURN_IF_ERROR(dbf_->sync());
  if (memo_) ORV_RETURN_IF_ERROR(memo_->sync());
  return Status::ok();
}

Status WorkArea::appendBlank() {
  ORV_RETURN_IF_ERROR(flush());
  ORV_RETURN_IF_ERROR(dbf_->checkWritable());
  std::string blank = blankRecord(header());
  // Exclusive: the record is written once, when it is written out.
  auto recno = exclusive() ? dbf_->reserveRecord() : dbf_->appendRecord(blank);
  if (!recno) {
    if (recno.status().isBusy()) return Status::busy(alias_ + ": no se pudo agregar: " + recno.status().message());
    return recno.status();
  }
  rec_ = blank;
  orig_ = blank;
  recno_ = *recno;
  eof_ = bof_ = found_ = false;
  isNew_ = true;
  dirty_ = true;
  if (!exclusive() && !dbf_->holdsTable()) autoLock_ = *recno;
  return Status::ok();
}

Status WorkArea::deleteRecord() {
  ORV_RETURN_IF_ERROR(ensureWritable());
  rec_[0] = kDeletedFlag;
  dirty_ = true;
  return flush();
}

Status WorkArea::recall() {
  ORV_RETURN_IF_ERROR(ensureWritable());
  rec_[0] = kLiveFlag;
  dirty_ = true;
  return flush();
}

Status WorkArea::lockRecord(std::uint32_t recno) {
  if (recno == 0) {
    if (eof_) return Status::invalid(alias_ + ": no hay registro actual para bloquear");
    recno = recno_;
  }
  Status s = dbf_->lockRecord(recno);
  if (s.isBusy()) return Status::busy(alias_ + ": el registro " + std::to_string(recno) + " está bloqueado por otro proceso");
  ORV_RETURN_IF_ERROR(s);
  if (autoLock_ == recno) autoLock_ = 0;  // now held on purpose
  if (recno == recno_ && !eof_ && !dirty_) {
    bool wasBof = bof_;
    ORV_RETURN_IF_ERROR(load(recno_));
    bof_ = wasBof;
  }
  return Status::ok();
}

Status WorkArea::lockTable() {
  Status s = dbf_->lockTable();
  if (s.isBusy()) return Status::busy(alias_ + ": la tabla está bloqueada por otro proceso");
  ORV_RETURN_IF_ERROR(s);
  if (!eof_ && !dirty_) {
    bool wasBof = bof_;
    ORV_RETURN_IF_ERROR(load(recno_));
    bof_ = wasBof;
  }
  return Status::ok();
}

Status WorkArea::unlockAll() {
  Status s = flush();
  autoLock_ = 0;
  Status u = dbf_->unlockAll();
  return s.isOk() ? u : s;
}

Status WorkArea::unlockRecord(std::uint32_t recno) {
  if (recno == recno_) ORV_RETURN_IF_ERROR(flush());
  if (autoLock_ == recno) autoLock_ = 0;
  return dbf_->unlockRecord(recno);
}

}  // namespace orv::tables
