// "Consecutivos de Documentos" (CONSECUTIVOS): the company's sequences in
// physical order, the document's name frozen and read-only, its next
// number edited in place (an empty number is refused; the new number is
// written into the row under its lock), and "&Salir".
#pragma once

#include <memory>

#include "expr/value.h"
#include "ui/qt/screen.h"

namespace orv::datastore {
struct Session;
}
namespace orv::tables {
class WorkArea;
}

namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::numbering {

class SequencesScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  SequencesScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~SequencesScreen() override;

  ui::qt::BrowseGrid* grid() const { return grid_; }

 protected:
  bool load() override;
  void refresh() override;
  void release() override;

 private:
  bool validateNumber(const expr::Value& value);
  bool writeNumber(const expr::Value& value);

  datastore::Session& s_;
  tables::WorkArea* area_ = nullptr;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
};

}  // namespace orv::numbering
