// INFINVENT, "Informes de Inventario": five inventory reports, run as print
// actions "23002" ... "23006" through the dispatcher.
#pragma once

#include <QDialog>

class QButtonGroup;

namespace orv::datastore {
struct Session;
}

namespace orv::inventory {

class InventoryReportsDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit InventoryReportsDialog(QWidget* parent = nullptr);
  // "23002" for the first choice ... "23006" for the fifth.
  QString actionCode() const;
  QButtonGroup* choices() const { return options_; }

  static void run(datastore::Session& s, QWidget* parent);

 private:
  QButtonGroup* options_ = nullptr;
};

}  // namespace orv::inventory
