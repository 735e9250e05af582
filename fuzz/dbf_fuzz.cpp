// libFuzzer target: the table reader on arbitrary bytes. Opening, reading
// every record (bounded) and decoding every field must give a value or a
// Status, never a crash, a hang or a write.
#include <cstddef>
#include <cstdint>

#include "fuzz_file.h"
#include "tables/dbf_file.h"
#include "tables/field_codec.h"

using namespace orv::tables;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzFile f(data, size);
  if (!f.ok()) return 0;
  auto d = DbfFile::open(f.path(), ShareMode::Shared, false);
  if (!d) return 0;
  const TableHeader& h = (*d)->header();
  auto count = (*d)->recordCount();
  if (!count) return 0;
  std::string rec;
  for (std::uint32_t r = 1; r <= *count && r <= 2000; ++r) {
    if (!(*d)->readRecord(r, rec)) break;
    for (const auto& field : h.fields) {
      if (field.desc.type == 'M' || field.desc.type == 'G' || field.desc.type == 'P') {
        (void)memoBlockOf(h, field, rec, f.path());
      } else {
        (void)decodeField(field, rec, f.path());
      }
    }
  }
  return 0;
}
