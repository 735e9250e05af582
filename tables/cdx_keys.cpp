// Key encodings of the compound index: byte order equals value order.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "tables/cdx.h"
#include "tables/cdx_format.h"

namespace orv::tables {

int compareKeys(KeyType type, std::string_view a, std::string_view b) {
  const auto* order = type == KeyType::Character ? cdx::characterOrder() : cdx::binaryOrder();
  return cdx::compareKeys(reinterpret_cast<const std::uint8_t*>(a.data()), reinterpret_cast<const std::uint8_t*>(b.data()),
                          static_cast<int>(std::min(a.size(), b.size())), order);
}

void encodeNumericKeyTo(double v, std::uint8_t* out) {
  if (v == 0.0) v = 0.0;  // -0.0 sorts with 0.0
  std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
  bits = (bits >> 63) ? ~bits : (bits | (1ull << 63));
  for (int i = 7; i >= 0; --i, bits >>= 8) out[i] = static_cast<std::uint8_t>(bits & 0xFF);
}

std::string encodeNumericKey(double v) {
  std::string out(8, '\0');
  encodeNumericKeyTo(v, reinterpret_cast<std::uint8_t*>(out.data()));
  return out;
}

std::string encodeDateKey(std::int32_t julianDay) { return encodeNumericKey(static_cast<double>(julianDay)); }

std::string encodeCharacterKey(std::string_view text, int keyLength) {
  std::string out(static_cast<std::size_t>(keyLength > 0 ? keyLength : 0), ' ');
  std::memcpy(out.data(), text.data(), std::min(text.size(), out.size()));
  return out;
}

double decodeNumericKey(std::string_view key) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < 8 && i < key.size(); ++i) bits = (bits << 8) | static_cast<std::uint8_t>(key[i]);
  bits = (bits >> 63) ? (bits & ~(1ull << 63)) : ~bits;
  return std::bit_cast<double>(bits);
}

std::int32_t decodeDateKey(std::string_view key) { return static_cast<std::int32_t>(decodeNumericKey(key)); }

}  // namespace orv::tables
