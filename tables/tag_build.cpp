// Building several tags from passes over a table, with threads (see tag_build.h).
#include "tables/tag_build.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "tables/cdx_format.h"
#include "tables/cdx_sort.h"
#include "tables/record_scanner.h"

namespace orv::tables {

namespace {

enum class JobState { Gathering, Ready, Sorting, Sorted, Written };

struct Slot {
  std::size_t job = 0;  // index into the caller's jobs
  std::unique_ptr<cdx::KeySorter> sorter;
  int thread = 0;  // the thread that gathers its keys
  JobState state = JobState::Gathering;
};

// One group of tags: gathered in one pass per thread, sorted, written in order.
class GroupBuild {
 public:
  GroupBuild(const DbfFile& dbf, std::uint32_t first, std::uint32_t last, const std::vector<TagBuildJob>& jobs,
             std::vector<Slot>& slots, std::vector<cdx::SortSpace>& spaces, const SlowTagKey& slowKey,
             const WriteSortedTag& write)
      : dbf_(dbf), first_(first), last_(last), jobs_(jobs), slots_(slots), spaces_(spaces),
        threads_(static_cast<int>(spaces.size())), slowKey_(slowKey), write_(write) {}

  Status run();

 private:
  void assignThreads();
  Status gather(int thread);
  void gatherAndSort(int thread);
  void work(int thread);
  // REQUIRES: the lock. The first slot whose keys are gathered and not sorted.
  Slot* takeReady();
  bool gatheringLeft() const;
  Status sortSlot(std::unique_lock<std::mutex>& lock, Slot& s, int thread);
  void fail(const Status& s);

  const DbfFile& dbf_;
  std::uint32_t first_, last_;
  const std::vector<TagBuildJob>& jobs_;
  std::vector<Slot>& slots_;
  std::vector<cdx::SortSpace>& spaces_;  // one per thread, kept from group to group
  int threads_;
  const SlowTagKey& slowKey_;
  const WriteSortedTag& write_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> failed_{false};
  Status error_;
};

void GroupBuild::assignThreads() {
  if (threads_ <= 1 || slots_.size() <= 1) {
    threads_ = 1;
    for (Slot& s : slots_) s.thread = 0;
    return;
  }
  // Balanced by the bytes each thread copies per record; keys through the
  // expression language stay on the calling thread and weigh far more.
  std::vector<std::uint64_t> load(static_cast<std::size_t>(threads_), 0);
  std::vector<Slot*> direct;
  for (Slot& s : slots_) {
    const TagBuildJob& j = jobs_[s.job];
    if (j.key->direct()) {
      direct.push_back(&s);
    } else {
      s.thread = 0;
      load[0] += 8 * static_cast<std::uint64_t>(j.info.keyLength + 32);
    }
  }
  std::stable_sort(direct.begin(), direct.end(), [this](const Slot* a, const Slot* b) {
    return jobs_[a->job].info.keyLength > jobs_[b->job].info.keyLength;
  });
  for (Slot* s : direct) {
    const auto t = static_cast<std::size_t>(std::min_element(load.begin(), load.end()) - load.begin());
    s->thread = static_cast<int>(t);
    load[t] += static_cast<std::uint64_t>(jobs_[s->job].info.keyLength + 32);
  }
}

Status GroupBuild::gather(int thread) {
  std::vector<Slot*> mine;
  for (Slot& s : slots_)
    if (s.thread == thread) mine.push_back(&s);
  if (mine.empty()) return Status::ok();
  RecordScanner scan(dbf_, last_, 1u << 20, first_);
  std::string_view rec;
  std::uint32_t recno = 0;
  std::uint8_t key[cdx::kMaxKeyLength];
  std::string slow;
  std::uint32_t seen = 0;
  while (scan.next(rec, recno)) {
    if ((++seen & 0xFFF) == 0 && failed_.load(std::memory_order_relaxed)) return Status::ok();
    for (Slot* s : mine) {
      const TagBuildJob& j = jobs_[s->job];
      const TagKey& k = *j.key;
      if (k.direct()) {
        if (!k.directIncludes(rec)) continue;
        if (!k.directKey(rec, key))
          return Status::corruption(dbf_.path() + ": registro " + std::to_string(recno) + " más corto que sus campos");
      } else {
        bool included = false;
        ORV_RETURN_IF_ERROR(slowKey_(s->job, rec, recno, slow, included));
        if (!included) continue;
        const auto len = static_cast<std::size_t>(j.info.keyLength);
        if (slow.size() > len) return Status::invalid(dbf_.path() + ": clave más larga que la etiqueta " + j.info.name);
        std::memcpy(key, slow.data(), slow.size());
        std::memset(key + slow.size(), j.info.type == KeyType::Character ? cdx::kCharPad : cdx::kBinaryPad,
                    len - slow.size());
      }
      ORV_RETURN_IF_ERROR(s->sorter->add(key, recno));
    }
  }
  return scan.status();
}

Slot* GroupBuild::takeReady() {
  for (Slot& s : slots_)
    if (s.state == JobState::Ready) return &s;
  return nullptr;
}

bool GroupBuild::gatheringLeft() const {
  for (const Slot& s : slots_)
    if (s.state == JobState::Gathering) return true;
  return false;
}

void GroupBuild::fail(const Status& s) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (error_.isOk()) error_ = s;
  failed_ = true;
  changed_.notify_all();
}

Status GroupBuild::sortSlot(std::unique_lock<std::mutex>& lock, Slot& s, int thread) {
  s.state = JobState::Sorting;
  lock.unlock();
  Status st = s.sorter->finish(&spaces_[static_cast<std::size_t>(thread)]);
  lock.lock();
  if (st) s.state = JobState::Sorted;
  changed_.notify_all();
  return st;
}

// The work of one thread: its tags' keys, then sorting until nothing is left
// to sort; the calling thread (0) also writes every tag in order. Nothing
// escapes it: a failure stops every thread of the group.
void GroupBuild::gatherAndSort(int thread) {
  try {
    work(thread);
  } catch (const std::bad_alloc&) {
    fail(Status::ioError(dbf_.path() + ": memoria insuficiente para construir los índices"));
  } catch (const std::exception& e) {
    fail(Status::ioError(dbf_.path() + ": " + e.what()));
  }
}

void GroupBuild::work(int thread) {
  Status st = gather(thread);
  if (!st) return fail(st);
  std::unique_lock<std::mutex> lock(mutex_);
  for (Slot& s : slots_)
    if (s.thread == thread && s.state == JobState::Gathering) s.state = JobState::Ready;
  changed_.notify_all();
  std::size_t nextWrite = 0;
  while (!failed_) {
    if (thread == 0) {
      if (nextWrite == slots_.size()) return;
      Slot& w = slots_[nextWrite];
      if (w.state == JobState::Sorted) {
        lock.unlock();
        Status ws = write_(w.job, *w.sorter);
        w.sorter.reset();
        lock.lock();
        if (!ws) {
          lock.unlock();
          return fail(ws);
        }
        w.state = JobState::Written;
        ++nextWrite;
        continue;
      }
    }
    if (Slot* s = takeReady()) {
      Status ss = sortSlot(lock, *s, thread);
      if (!ss) {
        lock.unlock();
        return fail(ss);
      }
      continue;
    }
    if (thread != 0 && !gatheringLeft()) return;  // the rest is sorted or being sorted
    changed_.wait(lock);
  }
}

Status GroupBuild::run() {
  assignThreads();
  std::vector<std::thread> workers;
  for (int t = 1; t < threads_; ++t) {
    try {
      workers.emplace_back([this, t] { gatherAndSort(t); });
    } catch (const std::system_error&) {  // no thread to be had: the others take its tags
      for (Slot& s : slots_)
        if (s.thread >= t) s.thread = 0;
      threads_ = t;
      break;
    }
  }
  gatherAndSort(0);
  for (auto& w : workers) w.join();
  return error_;
}

}  // namespace

int defaultBuildThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(n, 1u, 4u));
}

Status buildTags(const DbfFile& dbf, std::uint32_t first, std::uint32_t last, const std::vector<TagBuildJob>& jobs,
                 const TagBuildOptions& options, const SlowTagKey& slowKey, const WriteSortedTag& write) {
  const std::uint32_t records = last >= first ? last - first + 1 : 0;
  const std::uint64_t memory = std::max<std::uint64_t>(options.memory, 1u << 20);
  const int threads = std::max(1, options.threads);
  for (const TagBuildJob& j : jobs)
    if (!j.key || j.info.keyLength < 1 || j.info.keyLength > cdx::kMaxKeyLength)
      return Status::invalid(dbf.path() + ": etiqueta " + j.info.name + " sin clave válida");
  // What a group holds: every tag's keys, and the sort's scratch space for
  // as many tags at once as there are threads.
  const std::uint64_t sortReserve = cdx::KeySorter::kSortBytes * static_cast<std::uint64_t>(records) * threads;
  auto kept = [records](const TagBuildJob& j) {
    return static_cast<std::uint64_t>(cdx::KeySorter::entryBytes(j.info.keyLength)) * records;
  };
  std::vector<cdx::SortSpace> spaces(static_cast<std::size_t>(threads));
  std::size_t i = 0;
  while (i < jobs.size()) {
    // The next group: tags whose keys fit the budget together; or, for tags
    // too large for it alone, up to one per thread sharing the budget (each
    // sorted in runs).
    std::vector<Slot> slots;
    std::vector<std::uint64_t> budget;
    if (kept(jobs[i]) + sortReserve <= memory) {
      std::uint64_t sum = sortReserve;
      while (i < jobs.size() && sum + kept(jobs[i]) <= memory) {
        sum += kept(jobs[i]);
        budget.push_back(kept(jobs[i]) + cdx::KeySorter::kSortBytes * static_cast<std::uint64_t>(records));
        slots.emplace_back().job = i++;
      }
    } else {
      while (i < jobs.size() && static_cast<int>(slots.size()) < threads && kept(jobs[i]) + sortReserve > memory)
        slots.emplace_back().job = i++;
      budget.assign(slots.size(), memory / slots.size());
    }
    for (std::size_t k = 0; k < slots.size(); ++k) {
      const TagBuildJob& j = jobs[slots[k].job];
      slots[k].sorter = std::make_unique<cdx::KeySorter>(
          j.info.keyLength, static_cast<std::size_t>(budget[k]),
          cdx::orderFor(j.info.type == KeyType::Character ? cdx::kCharPad : cdx::kBinaryPad));
      slots[k].sorter->reserve(records);
    }
    GroupBuild group(dbf, first, last, jobs, slots, spaces, slowKey, write);
    ORV_RETURN_IF_ERROR(group.run());
  }
  return Status::ok();
}

}  // namespace orv::tables
