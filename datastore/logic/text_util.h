// Small text helpers of the data store: ASCII case folding for names of
// files, aliases and fields, trimming and padding by characters.
#pragma once

#include <string>
#include <string_view>

namespace orv::datastore {

std::string upperAscii(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
bool startsWithIgnoreCase(std::string_view s, std::string_view prefix);
std::string trimRight(std::string_view s);
std::string trimBoth(std::string_view s);
// Pads with blanks or cuts to `width` characters (UTF-8 aware).
std::string padRight(std::string_view s, std::size_t width);

}  // namespace orv::datastore
