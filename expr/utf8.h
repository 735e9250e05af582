// Character-level text helpers of the language. Texts are UTF-8; functions
// such as LEN, SUBSTR and PADR count characters, not bytes. A byte that does
// not start a valid sequence counts as one character of its own, so every
// input has a well-defined length and no helper ever reads past the end.
// Character codes of CHR/ASC are Windows-1252 code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::expr::utf8 {

// Byte index just after the character that starts at byte `i` (REQUIRES: i < s.size()).
std::size_t nextChar(std::string_view s, std::size_t i);
// The code point at byte `i`; `i` moves past it. Invalid bytes decode as U+FFFD.
char32_t decode(std::string_view s, std::size_t& i);
void append(std::string& out, char32_t cp);

std::size_t length(std::string_view s);
// Byte offset of the character with 0-based index `chars` (s.size() when past the end).
std::size_t offset(std::string_view s, std::size_t chars);
// Characters [start, start+count) by 0-based character index, clamped to the text.
std::string_view sub(std::string_view s, std::size_t start, std::size_t count);
bool isValid(std::string_view s);

// Windows-1252 byte <-> code point. toCp1252 gives -1 for characters 1252 cannot hold.
char32_t fromCp1252(unsigned char c);
int toCp1252(char32_t cp);
// A whole Windows-1252 text in UTF-8 (for files written by older tools).
std::string cp1252ToUtf8(std::string_view bytes);

char32_t upper(char32_t c);
char32_t lower(char32_t c);
bool isAlpha(char32_t c);
bool isDigit(char32_t c);
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

}  // namespace orv::expr::utf8
