// Reading and writing one key of a small INI file ("[main]" / "OrvContD=..."):
// sections and keys compare without regard to case, values are trimmed.
// Writing keeps every other line of the file as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orv::shell {

// The value of `key` in `section`, trimmed; nullopt when the file, the
// section or the key is missing.
std::optional<std::string> readIniValue(const std::string& path, std::string_view section,
                                        std::string_view key);

// Sets `key` in `section` (adding the section or the key when missing) and
// writes the file through a temporary file renamed over it. False when the
// file cannot be written.
bool writeIniValue(const std::string& path, std::string_view section, std::string_view key,
                   std::string_view value);

}  // namespace orv::shell
