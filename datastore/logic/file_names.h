// Bare file names from path texts: NAME, QUITAR_CAM, QUITAR_EXT.
#pragma once

#include <string>
#include <string_view>

namespace orv::datastore {

// The text after the last backslash (or slash): "EMP00001\OrvTrVts.dbf" -> "OrvTrVts.dbf".
std::string QUITAR_CAM(std::string_view path);
// The text before the first point, or all of it: "OrvTrVts.dbf" -> "OrvTrVts".
std::string QUITAR_EXT(std::string_view name);
// QUITAR_EXT(QUITAR_CAM(path)) padded with blanks or cut to 8 characters.
std::string NAME(std::string_view path);

}  // namespace orv::datastore
