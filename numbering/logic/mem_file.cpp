// Memory files: text format, whole-file reads and replacing writes.
#include "numbering/logic/mem_file.h"

#include <cctype>

#include "datastore/logic/durable_file.h"
#include "expr/runtime.h"

namespace orv::numbering {
namespace {

constexpr std::string_view kHeader = "ORVANEX-MEM 1";

bool validName(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// The text between the quotes of `token`; false when malformed.
bool unquote(std::string_view token, std::string& out) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') return false;
  out.clear();
  for (std::size_t i = 1; i + 1 < token.size(); ++i) {
    char c = token[i];
    if (c == '"') return false;
    if (c != '\\') {
      out += c;
      continue;
    }
    ++i;
    if (i >= token.size() - 1) return false;  // a backslash just before the closing quote
    switch (token[i]) {
      case '\\':
        out += '\\';
        break;
      case '"':
        out += '"';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:
        return false;
    }
  }
  return true;
}

tables::Result<std::string> formatValue(const std::string& name, const expr::Value& v) {
  switch (v.type()) {
    case expr::Type::Character:
    case expr::Type::Memo:
      return "C " + quote(v.text());
    case expr::Type::Numeric:
      return "N " + v.number().toString();
    case expr::Type::Date:
      return v.date().isEmpty() ? std::string("D") : "D " + v.date().dtos();
    case expr::Type::Logical:
      return std::string(v.logical() ? "L T" : "L F");
    default:
      return tables::Status::invalid("el valor " + name + " no se puede guardar en un archivo de memoria");
  }
}

bool parseValue(char type, std::string_view rest, expr::Value& out) {
  switch (type) {
    case 'C': {
      std::string text;
      if (!unquote(rest, text)) return false;
      out = expr::Value(std::move(text));
      return true;
    }
    case 'N': {
      auto n = expr::Number::parse(rest);
      if (!n || rest.empty()) return false;
      out = expr::Value(*n);
      return true;
    }
    case 'D': {
      if (rest.empty()) {
        out = expr::Value(expr::Date());
        return true;
      }
      if (rest.size() != 8) return false;
      for (char c : rest)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      expr::Date d = expr::Date::fromDtos(rest);
      if (d.isEmpty()) return false;
      out = expr::Value(d);
      return true;
    }
    case 'L':
      if (rest != "T" && rest != "F") return false;
      out = expr::Value(rest == "T");
      return true;
    default:
      return false;
  }
}

// One line "NAME T value"; false when malformed.
bool parseLine(std::string_view line, std::string& name, expr::Value& value) {
  std::size_t sp = line.find(' ');
  if (sp == std::string_view::npos || sp + 2 > line.size()) return false;
  name = upper(line.substr(0, sp));
  if (!validName(name)) return false;
  char type = line[sp + 1];
  std::string_view rest;
  if (sp + 2 < line.size()) {
    if (line[sp + 2] != ' ') return false;
    rest = line.substr(sp + 3);
  }
  return parseValue(type, rest, value);
}

void putValue(MemValues& values, std::string name, expr::Value v) {
  for (auto& [n, old] : values)
    if (n == name) {
      old = std::move(v);
      return;
    }
  values.emplace_back(std::move(name), std::move(v));
}

}  // namespace

tables::Result<std::string> formatMemFile(const MemValues& values) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [name, v] : values) {
    if (!validName(name)) return tables::Status::invalid("nombre de valor no válido: " + name);
    auto text = formatValue(name, v);
    if (!text) return text.status();
    out += upper(name) + ' ' + *text + '\n';
  }
  return out;
}

tables::Result<MemValues> parseMemFile(std::string_view text) {
  MemValues values;
  int lineNo = 0;
  bool headerSeen = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!headerSeen) {
      if (line != kHeader)
        return tables::Status::corruption("archivo de memoria sin encabezado " + std::string(kHeader));
      headerSeen = true;
      continue;
    }
    if (line.find_first_not_of(' ') == std::string_view::npos) continue;
    std::string name;
    expr::Value v;
    if (!parseLine(line, name, v))
      return tables::Status::corruption("archivo de memoria: línea " + std::to_string(lineNo) + " mal formada");
    putValue(values, std::move(name), std::move(v));
  }
  if (!headerSeen) return tables::Status::corruption("archivo de memoria vacío");
  return values;
}

tables::Result<MemValues> readMemFile(const std::filesystem::path& path) {
  auto text = datastore::readWhole(path);
  if (!text) return text.status();
  auto values = parseMemFile(*text);
  if (!values) return tables::Status::corruption(path.string() + ": " + values.status().message());
  return values;
}

tables::Status writeMemFile(const std::filesystem::path& path, const MemValues& values) {
  auto text = formatMemFile(values);
  if (!text) return text.status();
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  ORV_RETURN_IF_ERROR(datastore::writeDurably(tmp, *text));
  return datastore::renameDurably(tmp, path);
}

tables::Status saveMemVariables(const expr::Runtime& rt, const std::filesystem::path& path,
                                const std::vector<std::string>& names) {
  MemValues values;
  auto& vars = const_cast<expr::Runtime&>(rt).vars();
  for (const auto& n : names)
    if (const expr::Value* v = vars.find(n)) values.emplace_back(upper(n), *v);
  return writeMemFile(path, values);
}

tables::Status restoreMemVariables(expr::Runtime& rt, const std::filesystem::path& path) {
  auto values = readMemFile(path);
  if (!values) return values.status();
  for (auto& [name, v] : *values) {
    if (rt.vars().exists(name))
      rt.vars().set(name, v);
    else
      rt.vars().declarePublic(name, v);
  }
  return tables::Status::ok();
}

const expr::Value* findMemValue(const MemValues& values, std::string_view name) {
  const std::string wanted = upper(name);
  for (const auto& [n, v] : values)
    if (upper(n) == wanted) return &v;
  return nullptr;
}

}  // namespace orv::numbering
