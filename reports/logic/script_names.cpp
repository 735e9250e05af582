// Script names: normalising and refusing names that leave their folder.
#include "reports/logic/script_names.h"

#include <algorithm>

#include "expr/utf8.h"

namespace orv::reports {

namespace {

std::string trim(std::string_view s) {
  const std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1));
}

}  // namespace

bool isPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F;
  });
}

std::string badNameMessage(std::string_view name) {
  return "El nombre \"" + std::string(name) +
         "\" no es válido: un informe se nombra sin carpetas (sin \"/\", \"\\\", \":\" ni \"..\")";
}

tables::Result<ScriptName> parseScriptName(std::string_view raw) {
  ScriptName n;
  n.name = expr::utf8::toUpper(trim(raw));
  if (n.name.empty()) return n;
  if (!isPlainFileName(n.name)) return tables::Status::invalid(badNameMessage(trim(raw)));
  if (n.name.find('.') == std::string::npos) n.name += '.';
  n.base = n.name.back() == '.' ? n.name.substr(0, n.name.size() - 1) : n.name;
  const std::string ext = n.name.substr(n.name.find('.') + 1);
  n.cacheName = "V" + n.name.substr(0, std::min<std::size_t>(3, n.name.size())) + ext.substr(0, 1);
  n.programFile = n.name.find(".KB") != std::string::npos;
  return n;
}

}  // namespace orv::reports
