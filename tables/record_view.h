// A record's bytes seen as the fields of a work area, for evaluating index
// keys, FOR conditions and filters over records that are not the current
// one (index builds, the integrity check). RecordSource is what DELETED()
// and RECNO() ask of the area an expression is evaluated over.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "expr/runtime.h"
#include "tables/dbf_format.h"

namespace orv::tables {

class MemoFile;

class RecordSource : public expr::FieldSource {
 public:
  virtual bool isDeleted() const = 0;
  virtual std::uint32_t recordNumber() const = 0;
};

class RecordView final : public RecordSource {
 public:
  RecordView(const TableHeader& h, const std::string& path, const MemoFile* memo, std::string alias,
             std::uint64_t layoutId)
      : h_(h), path_(path), memo_(memo), alias_(std::move(alias)), layout_(layoutId) {}

  // REQUIRES: `rec` outlives the evaluations that follow.
  void set(std::string_view rec, std::uint32_t recno) {
    rec_ = rec;
    recno_ = recno;
  }

  std::string_view alias() const override { return alias_; }
  int fieldIndex(std::string_view upperName) const override { return h_.fieldIndex(upperName); }
  expr::Value getField(int index) const override;
  void putField(int index, const expr::Value& value) override;
  std::uint64_t layoutId() const override { return layout_; }
  bool isDeleted() const override { return !rec_.empty() && rec_[0] == kDeletedFlag; }
  std::uint32_t recordNumber() const override { return recno_; }

 private:
  const TableHeader& h_;
  const std::string& path_;
  const MemoFile* memo_;
  std::string alias_;
  std::uint64_t layout_;
  std::string_view rec_;
  std::uint32_t recno_ = 0;
};

// Decodes field `index` of `rec` (memo fields through `memo`); throws expr::Error.
expr::Value readFieldValue(const TableHeader& h, const std::string& path, const MemoFile* memo,
                           std::string_view rec, int index);

}  // namespace orv::tables
