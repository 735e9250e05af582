// Field reads over raw record bytes.
#include "tables/record_view.h"

#include "tables/codepage.h"
#include "tables/field_codec.h"
#include "tables/memo_file.h"

namespace orv::tables {

expr::Value readFieldValue(const TableHeader& h, const std::string& path, const MemoFile* memo,
                           std::string_view rec, int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= h.fields.size()) throw expr::Error("campo inexistente");
  const FieldLayout& f = h.fields[static_cast<std::size_t>(index)];
  if (f.desc.type == 'M' || f.desc.type == 'G' || f.desc.type == 'P') {
    if (rec.empty()) return expr::Value::memo(std::string());
    auto block = memoBlockOf(h, f, rec, path);
    if (!block) throw expr::Error(block.status().message());
    if (*block == 0) return expr::Value::memo(std::string());
    if (!memo) throw expr::Error(path + ": falta el archivo de memos para el campo " + f.desc.name);
    auto text = memo->read(*block);
    if (!text) throw expr::Error(text.status().message());
    return expr::Value::memo(cp1252ToUtf8(*text));
  }
  if (rec.empty()) return blankValue(f.desc);
  auto v = decodeField(f, rec, path);
  if (!v) throw expr::Error(v.status().message());
  return std::move(*v);
}

expr::Value RecordView::getField(int index) const { return readFieldValue(h_, path_, memo_, rec_, index); }

void RecordView::putField(int, const expr::Value&) {
  throw expr::Error("no se puede modificar un campo al evaluar una clave de índice");
}

}  // namespace orv::tables
