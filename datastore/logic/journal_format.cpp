// Writing and reading the posting journal's text.
#include "datastore/logic/journal_format.h"

#include <cstdio>

namespace orv::datastore {

using tables::Result;
using tables::Status;

namespace {

// Must be the first line of every journal; parseJournal rejects a text whose first line differs.
constexpr const char* kHeader = "ORVANEX-JOURNAL 1";

Status damaged(const std::string& what) { return Status::corruption("diario de contabilización dañado: " + what); }

// 64-bit FNV-1a hash over the bytes, printed as 16 lowercase hexadecimal digits.
std::string checksum(std::string_view text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Escapes backslash, quote, newline, carriage return and tab, so a value can neither end its line
// nor close its quotes early. For example, a"b is written as "a\"b".
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Decodes the quoted text that starts at raw[0] and must end the token.
Result<std::string> unquote(std::string_view raw) {
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return damaged("texto sin comillas");
  std::string out;
  // Walks only the characters between the outer quotes.
  for (std::size_t i = 1; i + 1 < raw.size(); ++i) {
    char c = raw[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i + 1 >= raw.size()) return damaged("escape incompleto");
    switch (raw[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      default: out += raw[i];
    }
  }
  return out;
}

// Splits the line at spaces, but a quote opens a run that lasts until the next unescaped quote, so
// spaces inside quoted text stay in one token. For example, `a=C"x y" b=LT` gives two tokens. The
// min clamps i when a trailing backslash skip has pushed it past the end.
std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i >= line.size()) break;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') {
      if (line[i] == '"') {
        for (++i; i < line.size() && line[i] != '"'; ++i)
          if (line[i] == '\\') ++i;
      }
      ++i;
    }
    out.push_back(line.substr(start, std::min(i, line.size()) - start));
  }
  return out;
}

// Each value becomes " field=value", with "~" before a derived field. For example, a derived
// logical PAGADO holding true gives " ~PAGADO=LT".
std::string valuesText(const std::vector<JournalValue>& values) {
  std::string out;
  for (const JournalValue& v : values) out += std::string(" ") + (v.derived ? "~" : "") + v.field + "=" + formatJournalValue(v.value);
  return out;
}

// Splits at the first '=', so the value may itself contain '='. A missing or empty field name is
// damage.
Result<JournalValue> parseField(std::string_view token) {
  JournalValue v;
  if (!token.empty() && token.front() == '~') {
    v.derived = true;
    token.remove_prefix(1);
  }
  std::size_t eq = token.find('=');
  if (eq == std::string_view::npos || eq == 0) return damaged("campo sin valor");
  v.field = std::string(token.substr(0, eq));
  auto value = parseJournalValue(token.substr(eq + 1));
  if (!value) return value.status();
  v.value = std::move(*value);
  return v;
}

// Takes at most 10 digits, with no sign. They are summed in 64 bits, so even 9999999999 cannot
// overflow before the check against the 32-bit limit.
Result<std::uint32_t> parseCount(std::string_view t) {
  if (t.empty() || t.size() > 10) return damaged("número mal formado");
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return damaged("número mal formado");
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFull) return damaged("número mal formado");
  return static_cast<std::uint32_t>(n);
}

Result<std::string> text(const std::vector<std::string_view>& t, std::size_t i) {
  if (i >= t.size()) return damaged("falta un texto");
  return unquote(t[i]);
}

// Parses the values of tokens [from, to) into `out`.
Status fieldsOf(const std::vector<std::string_view>& t, std::size_t from, std::size_t to, std::vector<JournalValue>& out) {
  for (std::size_t i = from; i < to; ++i) {
    auto f = parseField(t[i]);
    if (!f) return f.status();
    out.push_back(std::move(*f));
  }
  return Status::ok();
}

// "index" "path" pairs from position i on.
Status indexesOf(const std::vector<std::string_view>& t, std::size_t i, std::vector<std::string>& out) {
  // Tokens must come in pairs; an "index" with no path after it fails in text() with "falta un
  // texto".
  for (; i < t.size(); i += 2) {
    if (t[i] != "index") return damaged("se esperaba index");
    auto p = text(t, i + 1);
    if (!p) return p.status();
    out.push_back(*p);
  }
  return Status::ok();
}

// Fills one JournalEntry line by line. append, rewrite and delete lines may refer only to table
// ids already read, and formatJournal writes every table line before them.
class Reader {
 public:
  explicit Reader(JournalEntry& e) : e_(e) {}

  // t always holds at least one token, because parseJournal skips empty lines.
  Status line(const std::vector<std::string_view>& t) {
    const std::string_view k = t[0];
    if (k == "posting" || k == "company" || k == "terminal" || k == "opened") return header(t);
    if (k == "process") {
      // The process id is read as up to 10 digits that fit in 32 bits.
      auto n = t.size() > 1 ? parseCount(t[1]) : Result<std::uint32_t>(damaged("proceso"));
      if (!n) return n.status();
      e_.process = static_cast<long>(*n);
      return Status::ok();
    }
    if (k == "number") return number(t);
    if (k == "table") return table(t);
    if (k == "append") return append(t);
    if (k == "rewrite") return rewrite(t);
    if (k == "delete") return remove(t);
    if (k == "touch") return touch(t);
    return damaged("línea desconocida " + std::string(k));
  }

 private:
  Status header(const std::vector<std::string_view>& t) {
    auto v = text(t, 1);
    if (!v) return v.status();
    // The keyword chooses the field; a repeated header line overwrites the earlier value.
    std::string* target = t[0] == "posting" ? &e_.posting : t[0] == "company" ? &e_.company
                          : t[0] == "terminal" ? &e_.terminal : &e_.opened;
    *target = *v;
    return Status::ok();
  }

  Status number(const std::vector<std::string_view>& t) {
    JournalNumber n;
    auto code = text(t, 1), num = text(t, 2);
    // Expects the layout: number "code" "number" table "path", followed by any number of index
    // "path" pairs.
    if (!code || !num || t.size() < 5 || t[3] != "table") return damaged("number");
    auto path = text(t, 4);
    if (!path) return path.status();
    n.code = *code;
    n.number = *num;
    n.table = *path;
    ORV_RETURN_IF_ERROR(indexesOf(t, 5, n.indexes));
    e_.numbers.push_back(std::move(n));
    return Status::ok();
  }

  Status table(const std::vector<std::string_view>& t) {
    // Expects the layout: table <id> "path" count <n>, followed by any number of index "path"
    // pairs.
    if (t.size() < 5 || t[3] != "count") return damaged("table");
    JournalTable tb;
    auto id = parseCount(t[1]);
    auto path = text(t, 2);
    auto count = parseCount(t[4]);
    if (!id || !path || !count) return damaged("table");
    tb.id = static_cast<int>(*id);
    tb.path = *path;
    tb.countBefore = *count;
    ORV_RETURN_IF_ERROR(indexesOf(t, 5, tb.indexes));
    e_.tables.push_back(std::move(tb));
    return Status::ok();
  }

  // The id must match a table line already read; JournalEntry::table does that lookup.
  Result<int> tableRef(std::string_view tok) {
    auto id = parseCount(tok);
    if (!id || !e_.table(static_cast<int>(*id))) return damaged("referencia a una tabla no declarada");
    return static_cast<int>(*id);
  }

  Status append(const std::vector<std::string_view>& t) {
    if (t.size() < 2) return damaged("append");
    JournalAppend a;
    auto id = tableRef(t[1]);
    if (!id) return id.status();
    a.table = *id;
    ORV_RETURN_IF_ERROR(fieldsOf(t, 2, t.size(), a.values));
    e_.appends.push_back(std::move(a));
    return Status::ok();
  }

  // Expects the layout: rewrite <id> <recno> before fields... after fields... The two lists must
  // have the same length and name the same fields in the same order.
  Status rewrite(const std::vector<std::string_view>& t) {
    if (t.size() < 4 || t[3] != "before") return damaged("rewrite");
    JournalRewrite r;
    auto id = tableRef(t[1]);
    auto recno = parseCount(t[2]);
    if (!id || !recno) return damaged("rewrite");
    r.table = *id;
    r.recno = *recno;
    // The first token that is exactly "after" splits the lists; a field token always holds '=', so
    // it can never be taken for this marker.
    std::size_t after = 4;
    while (after < t.size() && t[after] != "after") ++after;
    if (after == t.size()) return damaged("rewrite sin after");
    ORV_RETURN_IF_ERROR(fieldsOf(t, 4, after, r.before));
    ORV_RETURN_IF_ERROR(fieldsOf(t, after + 1, t.size(), r.after));
    if (r.before.size() != r.after.size()) return damaged("rewrite desparejo");
    for (std::size_t i = 0; i < r.before.size(); ++i)
      if (r.before[i].field != r.after[i].field) return damaged("rewrite desparejo");
    e_.rewrites.push_back(std::move(r));
    return Status::ok();
  }

  Status remove(const std::vector<std::string_view>& t) {
    if (t.size() < 4 || t[3] != "before") return damaged("delete");
    JournalDelete d;
    auto id = tableRef(t[1]);
    auto recno = parseCount(t[2]);
    if (!id || !recno) return damaged("delete");
    d.table = *id;
    d.recno = *recno;
    ORV_RETURN_IF_ERROR(fieldsOf(t, 4, t.size(), d.before));
    e_.deletes.push_back(std::move(d));
    return Status::ok();
  }

  // Expects touch "kind" "key"; any further tokens are ignored.
  Status touch(const std::vector<std::string_view>& t) {
    auto kind = text(t, 1), key = text(t, 2);
    if (!kind || !key) return damaged("touch");
    e_.touches.push_back({*kind, *key});
    return Status::ok();
  }

  JournalEntry& e_;
};

}  // namespace

// A linear search that returns the first table with this id, or null when there is none.
const JournalTable* JournalEntry::table(int id) const {
  for (const JournalTable& t : tables)
    if (t.id == id) return &t;
  return nullptr;
}

// Prefixes each value with a type letter. An empty date is a bare "D". Any other type is written
// as "U", which parseJournalValue does not accept.
std::string formatJournalValue(const expr::Value& v) {
  switch (v.type()) {
    case expr::Type::Character: return "C" + quote(v.text());
    case expr::Type::Memo: return "M" + quote(v.text());
    case expr::Type::Numeric: return "N" + v.number().toString();
    case expr::Type::Date: return v.date().isEmpty() ? std::string("D") : "D" + v.date().dtos();
    case expr::Type::Logical: return v.logical() ? "LT" : "LF";
    default: return "U";
  }
}

Result<expr::Value> parseJournalValue(std::string_view token) {
  if (token.empty()) return damaged("valor vacío");
  const char type = token[0];
  std::string_view rest = token.substr(1);
  switch (type) {
    case 'C':
    case 'M': {
      auto s = unquote(rest);
      if (!s) return s.status();
      return type == 'C' ? expr::Value(*s) : expr::Value::memo(*s);
    }
    case 'N': {
      auto n = expr::Number::parse(rest);
      if (!n) return damaged("número " + std::string(rest));
      return expr::Value(*n);
    }
    // A bare "D" reads as the empty date; any other text must give a non-empty date through
    // fromDtos.
    case 'D': {
      if (rest.empty()) return expr::Value(expr::Date());
      expr::Date d = expr::Date::fromDtos(rest);
      if (d.isEmpty()) return damaged("fecha " + std::string(rest));
      return expr::Value(d);
    }
    case 'L':
      if (rest == "T" || rest == "F") return expr::Value(rest == "T");
      return damaged("lógico");
    default: return damaged("tipo de valor " + std::string(1, type));
  }
}

// Writes the header lines, then numbers, tables, appends, rewrites, deletes and touches. The
// checksum covers everything before the "end" line, including its last newline.
std::string formatJournal(const JournalEntry& e) {
  std::string out = std::string(kHeader) + "\n";
  out += "posting " + quote(e.posting) + "\n";
  out += "company " + quote(e.company) + "\n";
  out += "terminal " + quote(e.terminal) + "\n";
  out += "process " + std::to_string(e.process) + "\n";
  out += "opened " + quote(e.opened) + "\n";
  for (const JournalNumber& n : e.numbers) {
    out += "number " + quote(n.code) + " " + quote(n.number) + " table " + quote(n.table);
    for (const std::string& ix : n.indexes) out += " index " + quote(ix);
    out += "\n";
  }
  for (const JournalTable& t : e.tables) {
    out += "table " + std::to_string(t.id) + " " + quote(t.path) + " count " + std::to_string(t.countBefore);
    for (const std::string& ix : t.indexes) out += " index " + quote(ix);
    out += "\n";
  }
  for (const JournalAppend& a : e.appends) out += "append " + std::to_string(a.table) + valuesText(a.values) + "\n";
  for (const JournalRewrite& r : e.rewrites)
    out += "rewrite " + std::to_string(r.table) + " " + std::to_string(r.recno) + " before" + valuesText(r.before) +
           " after" + valuesText(r.after) + "\n";
  for (const JournalDelete& d : e.deletes)
    out += "delete " + std::to_string(d.table) + " " + std::to_string(d.recno) + " before" + valuesText(d.before) + "\n";
  for (const JournalTouch& t : e.touches) out += "touch " + quote(t.kind) + " " + quote(t.key) + "\n";
  // out already ends in "\n", so the sum written here is the one parseJournal recomputes over its
  // body.
  return out + "end " + checksum(out) + "\n";
}

Result<JournalEntry> parseJournal(std::string_view all) {
  // Uses the last "\nend ", so the end line must follow at least one other line; whatever follows
  // it is the checksum.
  const std::size_t endLine = all.rfind("\nend ");
  if (endLine == std::string_view::npos) return damaged("sin línea final");
  const std::string_view body = all.substr(0, endLine + 1);
  std::string_view sum = all.substr(endLine + 5);
  while (!sum.empty() && (sum.back() == '\n' || sum.back() == '\r')) sum.remove_suffix(1);
  if (sum != checksum(body)) return damaged("suma de control");
  JournalEntry e;
  Reader reader(e);
  std::size_t pos = 0;
  bool first = true;
  // body ends with the newline before "end", so find always succeeds inside this loop.
  while (pos < body.size()) {
    std::size_t nl = body.find('\n', pos);
    std::string_view line = body.substr(pos, nl - pos);
    pos = nl + 1;
    if (first) {
      if (line != kHeader) return damaged("encabezado");
      first = false;
      continue;
    }
    auto t = tokens(line);
    // Blank lines, and lines of spaces only, are skipped.
    if (t.empty()) continue;
    ORV_RETURN_IF_ERROR(reader.line(t));
  }
  return e;
}

}  // namespace orv::datastore
