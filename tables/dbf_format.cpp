// Parsing and writing of dBase table headers; field layout checks.
#include "tables/dbf_format.h"

#include <cctype>
#include <cstring>
#include <ctime>

namespace orv::tables {

namespace {

std::uint32_t le32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint16_t le16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

void putLe32(std::string& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putLe16(std::string& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8);
}

bool knownVersion(std::uint8_t v) {
  switch (v) {
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x43: case 0x63:
    case 0x83: case 0x8B: case 0xCB: case 0xF5: case 0xFB:
      return true;
    default:
      return false;
  }
}

MemoKind memoKindOf(std::uint8_t v) {
  switch (v) {
    case 0xF5: return MemoKind::Fpt;
    case 0x30: case 0x31: case 0x32: return MemoKind::FptBinaryPointer;
    case 0x83: return MemoKind::Dbt;
    default: return MemoKind::None;
  }
}

bool isMemoType(char t) { return t == 'M' || t == 'G' || t == 'P'; }

// Why this engine cannot write one field faithfully; empty when it can.
std::string fieldWriteProblem(const FieldDescriptor& d) {
  switch (d.type) {
    case 'C': return d.width >= 1 && d.width <= 254 && d.decimals == 0 ? "" : "ancho de carácter";
    case 'N': case 'F':
      return d.width >= 1 && d.width <= 20 && d.decimals >= 0 && (d.decimals == 0 || d.decimals < d.width - 1)
                 ? "" : "ancho numérico";
    case 'D': return d.width == 8 ? "" : "ancho de fecha";
    case 'L': return d.width == 1 ? "" : "ancho lógico";
    case 'M': return d.width == 10 ? "" : "ancho de memo";
    default: return std::string("tipo de campo ") + d.type;
  }
}

bool validName(const std::string& n) {
  if (n.empty() || n.size() > 10) return false;
  if (!std::isalpha(static_cast<unsigned char>(n[0])) && n[0] != '_') return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void today(int* y, int* m, int* d) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  *y = tm.tm_year + 1900;
  *m = tm.tm_mon + 1;
  *d = tm.tm_mday;
}

}  // namespace

bool TableHeader::hasMemoFields() const {
  for (const auto& f : fields)
    if (isMemoType(f.desc.type)) return true;
  return false;
}

int TableHeader::fieldIndex(std::string_view name) const {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& n = fields[i].desc.name;
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < n.size() && same; ++k)
      same = std::toupper(static_cast<unsigned char>(n[k])) == std::toupper(static_cast<unsigned char>(name[k]));
    if (same) return static_cast<int>(i);
  }
  return -1;
}

Result<TableHeader> parseHeaderPrefix(std::string_view b, const std::string& path) {
  if (b.size() < kHeaderPrefix) return Status::corruption(path + ": archivo demasiado corto para una tabla dBase");
  TableHeader h;
  h.version = static_cast<std::uint8_t>(b[0]);
  if (!knownVersion(h.version))
    return Status::corruption(path + ": no es una tabla dBase (byte de versión 0x" +
                              std::to_string(h.version) + ")");
  h.year = 1900 + static_cast<unsigned char>(b[1]);
  h.month = static_cast<unsigned char>(b[2]);
  h.day = static_cast<unsigned char>(b[3]);
  h.recordCount = le32(b, 4);
  h.headerLength = le16(b, 8);
  h.recordLength = le16(b, 10);
  h.tableFlags = static_cast<std::uint8_t>(b[28]);
  h.codePage = static_cast<std::uint8_t>(b[29]);
  h.memo = memoKindOf(h.version);
  if (h.headerLength < kHeaderPrefix + 1)
    return Status::corruption(path + ": longitud de encabezado inválida (" + std::to_string(h.headerLength) + ")");
  if (h.recordLength < 1)
    return Status::corruption(path + ": longitud de registro inválida (0)");
  return h;
}

Status parseDescriptors(std::string_view b, const std::string& path, TableHeader* h) {
  h->fields.clear();
  std::size_t at = kHeaderPrefix;
  std::uint32_t offset = 1;
  bool vfp = h->version >= 0x30 && h->version <= 0x32;
  for (;;) {
    if (at >= b.size())
      return Status::corruption(path + ": falta el terminador 0x0D de los descriptores de campo");
    if (b[at] == 0x0D) break;
    if (at + kDescriptorSize > b.size())
      return Status::corruption(path + ": descriptor de campo cortado en la posición " + std::to_string(at));
    std::string_view d = b.substr(at, kDescriptorSize);
    FieldLayout f;
    std::size_t nameLen = 0;
    while (nameLen < 11 && d[nameLen] != '\0') ++nameLen;
    f.desc.name = upper(std::string(d.substr(0, nameLen)));
    while (!f.desc.name.empty() && f.desc.name.back() == ' ') f.desc.name.pop_back();
    f.desc.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[11])));
    f.desc.width = static_cast<unsigned char>(d[16]);
    f.desc.decimals = static_cast<unsigned char>(d[17]);
    f.flags = static_cast<std::uint8_t>(d[18]);
    if (f.desc.type == 'C' && !vfp && f.desc.decimals > 0) {  // FoxPro/Clipper wide character fields
      f.desc.width += f.desc.decimals * 256;
      f.desc.decimals = 0;
    }
    if (f.desc.name.empty() || f.desc.width == 0)
      return Status::corruption(path + ": descriptor de campo " + std::to_string(h->fields.size() + 1) +
                                " inválido (nombre vacío o ancho 0)");
    f.offset = offset;
    offset += static_cast<std::uint32_t>(f.desc.width);
    h->fields.push_back(std::move(f));
    at += kDescriptorSize;
  }
  if (h->fields.empty()) return Status::corruption(path + ": la tabla no tiene campos");
  if (offset > h->recordLength)
    return Status::corruption(path + ": los campos suman " + std::to_string(offset) +
                              " bytes pero el registro declara " + std::to_string(h->recordLength));
  // Decide whether this engine can write the table faithfully.
  if (h->version != kVersionNoMemo && h->version != kVersionFoxMemo) {
    h->readOnlyReason = "versión de tabla no soportada para escritura";
  } else if (h->codePage != 0x00 && h->codePage != kCodePage1252) {
    h->readOnlyReason = "página de códigos " + std::to_string(h->codePage) + " (sólo se escribe Windows-1252)";
  } else if (offset != h->recordLength) {
    h->readOnlyReason = "longitud de registro con relleno";
  } else {
    for (const auto& f : h->fields) {
      std::string p = fieldWriteProblem(f.desc);
      if (p.empty() && f.desc.type == 'M' && h->version != kVersionFoxMemo) p = "campo memo sin archivo .fpt";
      if (!p.empty()) {
        h->readOnlyReason = p + " en el campo " + f.desc.name;
        break;
      }
    }
  }
  if (h->memo == MemoKind::None && h->hasMemoFields() && h->readOnlyReason.empty())
    h->readOnlyReason = "campos memo sin archivo de memos";
  return Status::ok();
}

Result<TableHeader> layoutStructure(const std::vector<FieldDescriptor>& fields) {
  if (fields.empty()) return Status::invalid("la estructura no tiene campos");
  if (fields.size() > 255) return Status::invalid("la estructura tiene más de 255 campos");
  TableHeader h;
  std::uint32_t offset = 1;
  for (const auto& in : fields) {
    FieldLayout f;
    f.desc = in;
    f.desc.name = upper(in.name);
    f.desc.type = static_cast<char>(std::toupper(static_cast<unsigned char>(in.type)));
    if (f.desc.type == 'D') f.desc.width = 8;
    if (f.desc.type == 'L') f.desc.width = 1;
    if (f.desc.type == 'M') f.desc.width = 10;
    if (f.desc.type == 'D' || f.desc.type == 'L' || f.desc.type == 'M' || f.desc.type == 'C') f.desc.decimals = 0;
    if (f.desc.type == 'F') f.desc.type = 'N';
    if (!validName(f.desc.name)) return Status::invalid("nombre de campo inválido: \"" + in.name + "\"");
    if (h.fieldIndex(f.desc.name) >= 0) return Status::invalid("campo repetido: " + f.desc.name);
    std::string p = fieldWriteProblem(f.desc);
    if (!p.empty()) return Status::invalid(p + " inválido en el campo " + f.desc.name);
    f.offset = offset;
    offset += static_cast<std::uint32_t>(f.desc.width);
    h.fields.push_back(std::move(f));
  }
  if (offset > 65535) return Status::invalid("registro demasiado largo");
  h.version = h.hasMemoFields() ? kVersionFoxMemo : kVersionNoMemo;
  h.memo = h.hasMemoFields() ? MemoKind::Fpt : MemoKind::None;
  h.tableFlags = h.hasMemoFields() ? 0x02 : 0x00;
  h.recordLength = static_cast<std::uint16_t>(offset);
  h.headerLength = static_cast<std::uint16_t>(kHeaderPrefix + kDescriptorSize * h.fields.size() + 1);
  today(&h.year, &h.month, &h.day);
  return h;
}

std::string encodeCountAndDate(const TableHeader& h) {
  std::string b(7, '\0');
  b[0] = static_cast<char>(h.year - 1900);
  b[1] = static_cast<char>(h.month);
  b[2] = static_cast<char>(h.day);
  putLe32(b, 3, h.recordCount);
  return b;
}

std::string encodeHeader(const TableHeader& h) {
  std::string b(h.headerLength, '\0');
  b[0] = static_cast<char>(h.version);
  std::string cd = encodeCountAndDate(h);
  std::memcpy(&b[1], cd.data(), cd.size());
  putLe16(b, 8, h.headerLength);
  putLe16(b, 10, h.recordLength);
  b[28] = static_cast<char>(h.tableFlags);
  b[29] = static_cast<char>(h.codePage);
  std::size_t at = kHeaderPrefix;
  for (const auto& f : h.fields) {
    std::memcpy(&b[at], f.desc.name.data(), std::min<std::size_t>(f.desc.name.size(), 10));
    b[at + 11] = f.desc.type;
    putLe32(b, at + 12, f.offset);
    b[at + 16] = static_cast<char>(f.desc.width);
    b[at + 17] = static_cast<char>(f.desc.decimals);
    at += kDescriptorSize;
  }
  b[at] = 0x0D;
  return b;
}

void stampToday(TableHeader& h) { today(&h.year, &h.month, &h.day); }

std::string blankRecord(const TableHeader& h) { return std::string(h.recordLength, ' '); }

std::string fieldBytes(const FieldLayout& f, std::string_view record) {
  if (f.offset + f.desc.width > record.size()) return {};
  return std::string(record.substr(f.offset, static_cast<std::size_t>(f.desc.width)));
}

Result<std::uint32_t> memoBlockOf(const TableHeader& h, const FieldLayout& f, std::string_view record,
                                  const std::string& path) {
  std::string_view raw = record.substr(f.offset, static_cast<std::size_t>(f.desc.width));
  if (h.memo == MemoKind::FptBinaryPointer && raw.size() == 4) return le32(raw, 0);
  std::uint64_t v = 0;
  bool digits = false;
  for (char c : raw) {
    if (c == ' ' || c == '\0') {
      if (digits) break;
      continue;
    }
    if (c < '0' || c > '9')
      return Status::corruption(path + ": puntero de memo inválido en el campo " + f.desc.name);
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > 0xFFFFFFFFull) return Status::corruption(path + ": puntero de memo demasiado grande en " + f.desc.name);
    digits = true;
  }
  return static_cast<std::uint32_t>(v);
}

void putMemoBlock(const FieldLayout& f, std::uint32_t block, std::string& record) {
  std::string text = block == 0 ? std::string() : std::to_string(block);
  std::string cell(static_cast<std::size_t>(f.desc.width), ' ');
  if (text.size() <= cell.size()) cell.replace(cell.size() - text.size(), text.size(), text);
  record.replace(f.offset, cell.size(), cell);
}

}  // namespace orv::tables
