// NAME, QUITAR_CAM, QUITAR_EXT.
#include "datastore/logic/file_names.h"

#include "datastore/logic/text_util.h"

namespace orv::datastore {

// Both separators count, so "a/b\c.dbf" gives "c.dbf"; a path with neither comes back whole.
std::string QUITAR_CAM(std::string_view path) {
  std::size_t p = path.find_last_of("\\/");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

// Cuts at the first point, so "a.b.dbf" gives "a" and ".dbf" gives an empty text.
std::string QUITAR_EXT(std::string_view name) {
  std::size_t p = name.find('.');
  return std::string(p == std::string_view::npos ? name : name.substr(0, p));
}

std::string NAME(std::string_view path) { return padRight(QUITAR_EXT(QUITAR_CAM(path)), 8); }

}  // namespace orv::datastore
