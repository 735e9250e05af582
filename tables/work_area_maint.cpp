// Work area: whole-table operations: pack, zap, append from another table,
// copy to a new table, copy the structure, close.
#include "tables/work_area.h"

#include "tables/field_codec.h"
#include "tables/record_scanner.h"
#include "tables/table_ops.h"
#include "tables/table_paths.h"
#include "tables/workspace.h"

namespace orv::tables {

Status WorkArea::close() {
  Status s = flush();
  Status e = endIndexWrites();
  Status h = dbf_->writable() ? dbf_->flushHeader() : Status::ok();
  Status u = dbf_->unlockAll();
  if (!s) return s;
  if (!e) return e;
  return h.isOk() ? u : h;
}

// Copies one record (flag and fields) into another table with the same
// layout, moving its memos into that table's memo file.
Status WorkArea::writeRecordTo(DbfFile& to, MemoFile* toMemo, std::string_view rec) {
  std::string out(rec);
  out[0] = kLiveFlag;
  for (const auto& f : header().fields) {
    if (f.desc.type != 'M') continue;
    auto block = memoBlockOf(header(), f, rec, path());
    if (!block) return block.status();
    std::uint32_t nb = 0;
    if (*block != 0) {
      if (!memo_ || !toMemo) return Status::corruption(path() + ": falta el archivo de memos");
      auto text = memo_->read(*block);
      if (!text) return text.status();
      auto w = toMemo->write(0, *text);
      if (!w) return w.status();
      nb = *w;
    }
    putMemoBlock(f, nb, out);
  }
  auto r = to.appendRecord(out);
  return r.status();
}

Status WorkArea::reopenFiles() {
  std::string p = dbf_->path();
  dbf_.reset();
  auto d = DbfFile::open(p, ShareMode::Exclusive, true);
  if (!d) return d.status();
  dbf_ = std::move(*d);
  if (memo_) {
    std::string mp = memo_->path();
    memo_.reset();
    auto m = MemoFile::open(mp, header().memo, true, ShareMode::Exclusive);
    if (!m) return m.status();
    memo_ = std::move(*m);
  }
  return Status::ok();
}

Status WorkArea::pack() {
  ORV_RETURN_IF_ERROR(dbf_->checkWritable());
  if (!exclusive()) return Status::invalid(alias_ + ": compactar requiere uso exclusivo de " + path());
  ORV_RETURN_IF_ERROR(settle());
  ORV_RETURN_IF_ERROR(endIndexWrites());
  ORV_RETURN_IF_ERROR(dbf_->flushHeader());
  // Build the packed table and memo file beside the originals, then put
  // them in place by renaming (memo first, then the table).
  std::string tmp = path() + ".pack";
  std::string tmpMemo = memo_ ? memo_->path() + ".pack" : std::string();
  {
    auto out = DbfFile::create(tmp, structure(), true);
    if (!out) return out.status();
    std::unique_ptr<MemoFile> outMemo;
    if (memo_) {
      auto m = MemoFile::create(tmpMemo, static_cast<std::uint16_t>(memo_->blockSize()));
      if (!m) return m.status();
      outMemo = std::move(*m);
    }
    RecordScanner scan(*dbf_, dbf_->cachedCount());
    std::string_view rec;
    std::uint32_t recno = 0;
    while (scan.next(rec, recno)) {
      if (rec[0] == kDeletedFlag) continue;
      ORV_RETURN_IF_ERROR(writeRecordTo(**out, outMemo.get(), rec));
    }
    ORV_RETURN_IF_ERROR(scan.status());
    ORV_RETURN_IF_ERROR((*out)->flushHeader());
    ORV_RETURN_IF_ERROR((*out)->sync());
    if (outMemo) ORV_RETURN_IF_ERROR(outMemo->sync());
  }
  if (memo_) ORV_RETURN_IF_ERROR(renameFile(tmpMemo, memo_->path()));
  ORV_RETURN_IF_ERROR(renameFile(tmp, path()));
  ORV_RETURN_IF_ERROR(reopenFiles());
  return reindex();
}

Status WorkArea::zap() {
  ORV_RETURN_IF_ERROR(dbf_->checkWritable());
  if (!exclusive()) return Status::invalid(alias_ + ": vaciar requiere uso exclusivo de " + path());
  ORV_RETURN_IF_ERROR(settle());
  ORV_RETURN_IF_ERROR(dbf_->truncateRecords(0));
  if (memo_) ORV_RETURN_IF_ERROR(memo_->clear());
  return reindex();
}

Result<std::uint32_t> WorkArea::appendFrom(const std::string& sourcePath) {
  ORV_RETURN_IF_ERROR(flush());
  ORV_RETURN_IF_ERROR(dbf_->checkWritable());
  auto src = DbfFile::open(sourcePath, ShareMode::Shared, false);
  if (!src) return src.status();
  const TableHeader& sh = (*src)->header();
  std::unique_ptr<MemoFile> srcMemo;
  if (sh.hasMemoFields() && sh.memo != MemoKind::None) {
    auto m = MemoFile::open(memoPathFor(sourcePath, sh.memo == MemoKind::Dbt ? "dbt" : "fpt"), sh.memo, false,
                            ShareMode::Shared);
    if (!m) return m.status();
    srcMemo = std::move(*m);
  }
  std::vector<std::pair<int, int>> map;  // (source field, target field)
  for (int t = 0; t < fieldCount(); ++t) {
    int s = sh.fieldIndex(header().fields[static_cast<std::size_t>(t)].desc.name);
    if (s >= 0) map.emplace_back(s, t);
  }
  bool tookLock = !exclusive() && !dbf_->holdsTable();
  if (tookLock) ORV_RETURN_IF_ERROR(lockTable());
  auto count = (*src)->recordCount();
  if (!count) return count.status();
  RecordScanner scan(**src, *count);
  std::string_view rec;
  std::uint32_t recno = 0, added = 0;
  Status st;
  while (st.isOk() && scan.next(rec, recno)) {
    if (ws_.settings().hideDeleted && rec[0] == kDeletedFlag) continue;
    st = appendBlank();
    for (std::size_t i = 0; st.isOk() && i < map.size(); ++i) {
      try {
        expr::Value v = readFieldValue(sh, sourcePath, srcMemo.get(), rec, map[i].first);
        expr::Value c = convertForField(v, header().fields[static_cast<std::size_t>(map[i].second)].desc);
        if (!c.isNil()) st = put(map[i].second, c);
      } catch (const expr::Error& e) {
        st = Status::corruption(e.message() + " (registro " + std::to_string(recno) + ")");
      }
    }
    if (st.isOk()) st = flush();
    if (st.isOk()) ++added;
  }
  if (st.isOk()) st = scan.status();
  if (tookLock) {
    Status u = unlockAll();
    if (st.isOk()) st = u;
  }
  if (!st) return st;
  return added;
}

Result<std::uint32_t> WorkArea::copyTo(const std::string& target) {
  ORV_RETURN_IF_ERROR(settle());
  auto out = DbfFile::create(target, structure(), true);
  if (!out) return out.status();
  std::unique_ptr<MemoFile> outMemo;
  if ((*out)->header().hasMemoFields()) {
    auto m = MemoFile::create(memoPathFor(target));
    if (!m) return m.status();
    outMemo = std::move(*m);
  }
  std::uint32_t at = recno_;
  bool wasEof = eof_;
  std::uint32_t n = 0;
  Status st = topFrom();
  while (st.isOk() && !eof_) {
    st = writeRecordTo(**out, outMemo.get(), rec_);
    if (st.isOk()) {
      ++n;
      st = step(1);
    }
  }
  if (st.isOk()) st = (*out)->flushHeader();
  Status back = wasEof ? setEof() : goTo(at);
  if (!st) return st;
  if (!back) return back;
  return n;
}

Status WorkArea::copyStructure(const std::string& target) const {
  return createTable(target, structure());
}

}  // namespace orv::tables
