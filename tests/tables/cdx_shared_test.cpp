// One index shared by several processes (and by two open files in one
// process): a writer holds the index lock on byte 0x7FFFFFFE, readers see
// every committed change, never a half-made tree, and cursors keep their
// place across other processes' changes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>

#include "cdx_test_support.h"
#include "tables/cdx.h"
#include "tables/os.h"
#include "test_dir.h"

namespace orv::tables {
namespace {

using testing::Entry;
using testing::feeder;
using testing::TestDir;

std::string keyOf(const char* prefix, int i) {
  char b[16];
  std::snprintf(b, sizeof b, "%s%07d", prefix, i);
  return b;
}

TagInfo tagK() {
  TagInfo t;
  t.name = "K";
  t.keyExpr = "K";
  t.keyLength = 10;
  return t;
}

// The child inserts keys in small committed batches while the parent seeks
// and walks the tag without pause; the parent never meets an error or a
// disorder, its counts only grow, and at the end it sees every key.
TEST(CdxShared, ReaderFollowsAWriterInAnotherProcess) {
  TestDir dir;
  const std::string path = dir.file("s.cdx");
  constexpr int kBase = 2000, kAdded = 3000;
  {
    std::vector<Entry> base;
    for (int i = 0; i < kBase; ++i) base.emplace_back(keyOf("B", i), static_cast<std::uint32_t>(i + 1));
    auto f = CdxFile::create(path, ShareMode::Shared);
    ASSERT_TRUE((*f)->addTag(tagK(), feeder(base)));
  }
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto f = CdxFile::open(path, ShareMode::Shared);
    if (!f) _exit(2);
    std::vector<int> order(kAdded);
    for (int i = 0; i < kAdded; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    for (int i = 0; i < kAdded; i += 50) {
      if (!(*f)->beginWrite()) _exit(3);
      for (int j = i; j < i + 50 && j < kAdded; ++j)
        if (!(*f)->insertKey(0, keyOf("A", order[j]), static_cast<std::uint32_t>(kBase + order[j] + 1))) _exit(4);
      if (!(*f)->endWrite()) _exit(5);
    }
    _exit(0);
  }
  auto f = CdxFile::open(path, ShareMode::Shared);
  ASSERT_TRUE(f) << f.status().toString();
  auto walker = (*f)->cursor(0);  // one step per round, across the writer's changes
  ASSERT_TRUE(walker->first());
  std::string lastWalked;
  std::mt19937 rng(1);
  std::size_t lastCount = 0;
  int status = -1, rounds = 0;
  for (bool done = false; !done; ++rounds) {
    done = waitpid(child, &status, WNOHANG) == child;  // one more full round after the writer ended
    auto c = (*f)->cursor(0);
    const int probe = static_cast<int>(rng() % kBase);
    ASSERT_TRUE(c->seek(keyOf("B", probe)));
    ASSERT_TRUE(c->found()) << probe;
    ASSERT_EQ(c->recno(), static_cast<std::uint32_t>(probe + 1));
    std::size_t count = 0;
    std::string prev;
    ASSERT_TRUE(c->first());
    while (!c->eof()) {
      ASSERT_LT(prev, std::string(c->key()));
      prev = std::string(c->key());
      ++count;
      ASSERT_TRUE(c->next());
    }
    ASSERT_GE(count, lastCount);
    lastCount = count;
    for (int step = 0; step < 5; ++step) {
      if (walker->eof()) {
        ASSERT_TRUE(walker->first());
        lastWalked.clear();
      } else {
        ASSERT_TRUE(walker->next());
      }
      if (!walker->eof()) {
        ASSERT_LT(lastWalked, std::string(walker->key()));
        lastWalked = std::string(walker->key());
      }
    }
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(lastCount, static_cast<std::size_t>(kBase + kAdded));
  std::set<std::string> keys;
  ASSERT_TRUE((*f)->checkTag(0, [&](std::string_view k, std::uint32_t) { keys.insert(std::string(k)); }));
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kBase + kAdded));
  EXPECT_GT(rounds, 1);
}

// Two open files of one index in one process behave like two workstations.
TEST(CdxShared, ChangesThroughOneOpenFileReachAnother) {
  TestDir dir;
  const std::string path = dir.file("two.cdx");
  auto a = CdxFile::create(path, ShareMode::Shared);
  ASSERT_TRUE(a);
  std::vector<Entry> base;
  for (int i = 0; i < 500; ++i) base.emplace_back(keyOf("K", i * 2), static_cast<std::uint32_t>(i + 1));
  ASSERT_TRUE((*a)->addTag(tagK(), feeder(base)));
  auto b = CdxFile::open(path, ShareMode::Shared);
  ASSERT_TRUE(b);
  auto cb = (*b)->cursor(0);
  ASSERT_TRUE(cb->seek(keyOf("K", 3)));
  EXPECT_FALSE(cb->found());
  ASSERT_TRUE((*a)->insertKey(0, keyOf("K", 3), 1000));
  ASSERT_TRUE(cb->seek(keyOf("K", 3)));
  EXPECT_TRUE(cb->found());
  // b's cursor sits on K..3; a deletes it and the entry after it. Re-finding
  // the entry lands where it was.
  ASSERT_TRUE((*a)->beginWrite());
  ASSERT_TRUE((*a)->deleteKey(0, keyOf("K", 3), 1000));
  ASSERT_TRUE((*a)->deleteKey(0, keyOf("K", 4), 3));
  ASSERT_TRUE((*a)->endWrite());
  ASSERT_TRUE(cb->gotoEntry(cb->key(), cb->recno()));
  EXPECT_FALSE(cb->found());
  EXPECT_EQ(cb->key(), encodeCharacterKey(keyOf("K", 6), 10));
  // A walk that started before a's changes sees them once it leaves its page.
  ASSERT_TRUE(cb->first());
  ASSERT_TRUE((*a)->deleteKey(0, keyOf("K", 998), 500));
  ASSERT_TRUE((*a)->insertKey(0, keyOf("K", 999), 2000));
  std::string last;
  Status s = cb->next();
  while (s && !cb->eof()) {
    last = std::string(cb->key());
    s = cb->next();
  }
  ASSERT_TRUE(s) << s.toString();
  EXPECT_EQ(last, encodeCharacterKey(keyOf("K", 999), 10));
  // Tags added through one file appear in the other's directory.
  TagInfo t = tagK();
  t.name = "OTRA";
  ASSERT_TRUE((*a)->addTag(t, feeder(base)));
  auto tags = (*b)->tags();
  ASSERT_TRUE(tags);
  EXPECT_EQ(tags->size(), 2u);
  EXPECT_EQ((*b)->findTag("otra"), 1);
}

// beginWrite holds byte 0x7FFFFFFE exclusively until the outermost
// endWrite; another process cannot even take it shared meanwhile.
TEST(CdxShared, TheWriteLockIsTheIndexLockByte) {
  TestDir dir;
  const std::string path = dir.file("l.cdx");
  auto f = CdxFile::create(path, ShareMode::Shared);
  ASSERT_TRUE((*f)->addTag(tagK(), [](std::string&, std::uint32_t&) { return false; }));
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto g = CdxFile::open(path, ShareMode::Shared);
    char c = 0;
    bool ok = g && (*g)->beginWrite() && (*g)->beginWrite() && (*g)->endWrite();
    if (write(toParent[1], ok ? "1" : "0", 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(2);  // held
    ok = ok && (*g)->insertKey(0, "X", 1) && (*g)->endWrite();
    if (write(toParent[1], ok ? "1" : "0", 1) != 1 || read(toChild[0], &c, 1) != 1) _exit(3);  // released
    _exit(0);
  }
  auto probe = File::open(path, false, ShareMode::Shared);
  ASSERT_TRUE(probe);
  char c = 0;
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  EXPECT_TRUE(probe->tryLock(kLockBase, 1, false).isBusy());
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  ASSERT_EQ(read(toParent[0], &c, 1), 1);
  ASSERT_EQ(c, '1');
  Status s = probe->tryLock(kLockBase, 1, false);
  EXPECT_TRUE(s) << s.toString();
  probe->unlock(kLockBase, 1);
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto cur = (*f)->cursor(0);
  ASSERT_TRUE(cur->seek("X"));
  EXPECT_TRUE(cur->found());
}

}  // namespace
}  // namespace orv::tables
