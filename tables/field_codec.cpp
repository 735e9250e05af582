// Encoding and decoding of field values.
#include "tables/field_codec.h"

#include <cmath>
#include <cstring>

#include "expr/runtime.h"
#include "tables/codepage.h"

namespace orv::tables {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

template <typename T>
T loadLe(std::string_view raw) {
  T v{};
  std::memcpy(&v, raw.data(), std::min(sizeof v, raw.size()));
  return v;  // the targets are little-endian
}

Status bad(const std::string& path, const FieldLayout& f, const std::string& what) {
  return Status::corruption(path + ": " + what + " en el campo " + f.desc.name);
}

Result<expr::Value> decodeNumber(const FieldLayout& f, std::string_view raw, const std::string& path) {
  std::string_view t = trimmed(raw);
  if (t.empty()) return expr::Value(expr::Number::fromScaled(0, f.desc.decimals));
  auto n = expr::Number::parse(t);
  if (!n) return bad(path, f, "número inválido \"" + std::string(t) + "\"");
  return expr::Value(*n);
}

Result<expr::Value> decodeDate(const FieldLayout& f, std::string_view raw, const std::string& path) {
  std::string_view t = trimmed(raw);
  if (t.empty() || t == "00000000") return expr::Value(expr::Date());
  if (t.size() != 8) return bad(path, f, "fecha inválida \"" + std::string(t) + "\"");
  int parts[3] = {0, 0, 0};
  const int len[3] = {4, 2, 2};
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < len[i]; ++k, ++at) {
      char c = t[at];
      if (c < '0' || c > '9') return bad(path, f, "fecha inválida \"" + std::string(t) + "\"");
      parts[i] = parts[i] * 10 + (c - '0');
    }
  }
  auto d = expr::Date::fromYmd(parts[0], parts[1], parts[2]);
  if (!d) return bad(path, f, "fecha inválida \"" + std::string(t) + "\"");
  return expr::Value(*d);
}

Status wrongType(const FieldLayout& f) {
  return Status::invalid("tipo de dato incorrecto para el campo " + f.desc.name + " (" + f.desc.type + ")");
}

// REQUIRES: text.size() <= the width.
void putRight(std::string& record, const FieldLayout& f, std::string_view text) {
  std::size_t w = static_cast<std::size_t>(f.desc.width);
  char* cell = record.data() + f.offset;
  std::memset(cell, ' ', w - text.size());
  std::memcpy(cell + (w - text.size()), text.data(), text.size());
}

// Text made Windows-1252 straight into the field, blank-padded, cut to the
// width; the record is left alone when a character cannot be stored.
Status putText(std::string& record, const FieldLayout& f, std::string_view utf8) {
  const std::size_t w = static_cast<std::size_t>(f.desc.width);
  std::size_t ascii = 0;
  while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80) ++ascii;
  char* cell = record.data() + f.offset;
  if (ascii == utf8.size()) {  // plain ASCII: the bytes as they are
    const std::size_t n = std::min(w, ascii);
    std::memcpy(cell, utf8.data(), n);
    std::memset(cell + n, ' ', w - n);
    return Status::ok();
  }
  auto b = textToField(utf8, f.desc.name);
  if (!b) return b.status();
  const std::size_t n = std::min(w, b->size());
  std::memcpy(cell, b->data(), n);
  std::memset(cell + n, ' ', w - n);
  return Status::ok();
}

}  // namespace

Result<std::string> textToField(std::string_view utf8, const std::string& name) {
  std::string badChar;
  auto b = utf8ToCp1252(utf8, &badChar);
  if (!b) return Status::invalid("el campo " + name + " no puede guardar el carácter \"" + badChar + "\"");
  return std::move(*b);
}

namespace {

Result<expr::Value> decodeRaw(const FieldLayout& f, std::string_view record, const std::string& path) {
  std::size_t w = static_cast<std::size_t>(f.desc.width);
  if (f.offset + w > record.size()) return bad(path, f, "registro corto");
  std::string_view raw = record.substr(f.offset, w);
  switch (f.desc.type) {
    case 'C': return expr::Value(cp1252ToUtf8(raw));
    case 'N': case 'F': return decodeNumber(f, raw, path);
    case 'D': return decodeDate(f, raw, path);
    case 'L': {
      char c = raw.empty() ? ' ' : raw[0];
      return expr::Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    case 'I': return expr::Value(expr::Number::fromInt(loadLe<std::int32_t>(raw)));
    case 'B': {
      double d = loadLe<double>(raw);
      if (!std::isfinite(d)) return bad(path, f, "número doble no finito");
      return expr::Value(expr::Number::fromDouble(d));
    }
    case 'Y': return expr::Value(expr::Number::fromScaled(loadLe<std::int64_t>(raw), 4));
    case 'T': return expr::Value(expr::Date(loadLe<std::int32_t>(raw)));
    default: return expr::Value(std::string(raw));  // binary and system fields: the raw bytes
  }
}

}  // namespace

Result<expr::Value> decodeField(const FieldLayout& f, std::string_view record, const std::string& path) {
  try {
    return decodeRaw(f, record, path);
  } catch (const expr::Error& e) {
    return bad(path, f, e.message());
  }
}

Status encodeField(const FieldLayout& f, const expr::Value& v, std::string& record) {
  std::size_t w = static_cast<std::size_t>(f.desc.width);
  switch (f.desc.type) {
    case 'C': {
      if (!v.isText()) return wrongType(f);
      if (f.offset + w > record.size()) return Status::invalid("registro corto para el campo " + f.desc.name);
      return putText(record, f, v.text());
    }
    case 'N': case 'F': {
      if (!v.isNumber()) return wrongType(f);
      std::string text = v.number().round(f.desc.decimals).format(f.desc.decimals);
      if (text.size() > w)
        return Status::invalid("el valor " + text + " no cabe en el campo " + f.desc.name + " (" +
                               std::to_string(f.desc.width) + "," + std::to_string(f.desc.decimals) + ")");
      if (f.offset + w > record.size()) return Status::invalid("registro corto para el campo " + f.desc.name);
      putRight(record, f, text);
      return Status::ok();
    }
    case 'D': {
      if (!v.isDate()) return wrongType(f);
      record.replace(f.offset, w, v.date().dtos());
      return Status::ok();
    }
    case 'L': {
      if (!v.isLogical()) return wrongType(f);
      record[f.offset] = v.logical() ? 'T' : 'F';
      return Status::ok();
    }
    default:
      return Status::unsupported("no se puede escribir el campo " + f.desc.name + " de tipo " + f.desc.type);
  }
}

expr::Value blankValue(const FieldDescriptor& d) {
  switch (d.type) {
    case 'C': return expr::Value(std::string(static_cast<std::size_t>(d.width), ' '));
    case 'N': case 'F': return expr::Value(expr::Number::fromScaled(0, d.decimals));
    case 'I': case 'B': case 'Y': return expr::Value(expr::Number());
    case 'D': case 'T': return expr::Value(expr::Date());
    case 'L': return expr::Value(false);
    case 'M': return expr::Value::memo(std::string());
    default: return expr::Value(std::string());
  }
}

}  // namespace orv::tables
