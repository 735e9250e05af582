// libFuzzer target: the memo reader on arbitrary bytes. Reading the header,
// every block the input could point to (bounded) and writing a memo into it
// must give data or a Status, never a crash or a hang.
#include <cstddef>
#include <cstdint>

#include "fuzz_file.h"
#include "tables/memo_file.h"

using namespace orv::tables;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFile f(data, size);
  if (!f.ok()) return 0;
  for (MemoKind kind : {MemoKind::Dbt, MemoKind::Fpt}) {  // the write comes last
    auto m = MemoFile::open(f.path(), kind, true, ShareMode::Shared);
    if (!m) continue;
    (void)(*m)->nextFree();
    std::uint32_t bs = (*m)->blockSize();
    std::uint32_t blocks = static_cast<std::uint32_t>(size / (bs ? bs : 1)) + 2;
    for (std::uint32_t b = 0; b < blocks && b < 300; ++b) (void)(*m)->read(b);
    if (kind == MemoKind::Fpt) {
      auto w = (*m)->write(size > 8 ? data[8] : 0, "fuzz");
      if (w) {
        auto back = (*m)->read(*w);
        if (!back || *back != "fuzz") __builtin_trap();
      }
    }
  }
  return 0;
}
