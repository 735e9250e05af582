// Windows-1252 <-> UTF-8 at the table boundary. Tables store 1252 bytes; the
// engine's API speaks UTF-8. The five bytes 1252 leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so every
// stored byte survives a read and a write unchanged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::tables {

// Every 1252 byte has a UTF-8 form.
std::string cp1252ToUtf8(std::string_view bytes);

// nullopt when `utf8` holds a character 1252 cannot store, or is not valid
// UTF-8. *badChar (when given) receives the offending character's UTF-8 text.
std::optional<std::string> utf8ToCp1252(std::string_view utf8, std::string* badChar = nullptr);

// Number of characters (code points) of a UTF-8 text.
std::size_t utf8Length(std::string_view utf8);

// Upper case of one 1252 byte (ASCII and the Latin-1 letters), as UPPER() does.
unsigned char cp1252Upper(unsigned char c);

}  // namespace orv::tables
