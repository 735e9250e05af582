// Building several tags of one table at once (a reindex, a set of new
// tags): the keys come from passes over the table's records, sorted per tag
// (cdx_sort.h) and handed to the caller tag by tag, in the jobs' order, for
// writing into their index files.
//
// Tags are taken in groups whose keys fit the memory budget together; each
// group costs one pass over the records. A tag whose keys alone exceed the
// budget forms a group of its own and is sorted externally (runs in a
// temporary file). With more than one thread, the tags of a group are shared
// out between the threads, each reading the records on its own and gathering
// the keys of its tags, and every thread then sorts whichever tag is ready
// next; the calling thread also writes each tag as soon as it and the tags
// before it are sorted. Keys that need the expression language (not plain
// field concatenations, or a condition other than DELETED()) are gathered on
// the calling thread only, through `slowKey`. The result does not depend on
// the number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/cdx.h"
#include "tables/dbf_file.h"
#include "tables/tag_key.h"

namespace orv::tables {

namespace cdx {
class KeySorter;
}

struct TagBuildJob {
  TagInfo info;                 // name, expressions, type and key length of the tag
  const TagKey* key = nullptr;  // compiled against the table's layout
};

struct TagBuildOptions {
  // Bytes of keys (and their sort bookkeeping) held in memory at once.
  std::size_t memory = 128u << 20;
  // Threads that gather and sort keys, the calling one included.
  int threads = 1;
};

// The key of record `recno` for job `job` and whether the record belongs in
// the tag (the expression fallback). Called on the calling thread.
using SlowTagKey =
    std::function<Status(std::size_t job, std::string_view rec, std::uint32_t recno, std::string& key, bool& included)>;
// Writes job `job` from its sorted keys. Called on the calling thread, in job order.
using WriteSortedTag = std::function<Status(std::size_t job, cdx::KeySorter& keys)>;

// Gathers and sorts the keys of records first..last of `dbf` for every job
// and hands each job's keys to `write`. The first failure stops the build and
// is returned (jobs not yet written are not written).
Status buildTags(const DbfFile& dbf, std::uint32_t first, std::uint32_t last, const std::vector<TagBuildJob>& jobs,
                 const TagBuildOptions& options, const SlowTagKey& slowKey, const WriteSortedTag& write);

// Threads a build uses by default on this machine.
int defaultBuildThreads();

}  // namespace orv::tables
