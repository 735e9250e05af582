// IMPREIVA(book): the VAT book dialog ("Libro de IVA en Ventas" / "Libro de
// IVA en Compras"): the order (date, number, client or supplier), the first
// and last date ("@K 99-99-9999", the current month), number ("@K!", 8) and
// client or supplier code ("@K!", 8), the page numbering (continuous, or
// from the number typed: "@K 9,999", enabled only then). "&Imprimir" fills
// AVARIMPPYG and runs "12004" (vat_book.h); the dialog stays open.
// "&Salir" leaves AVARIMPPYG with element 10 true.
#pragma once

#include <string>

#include <QDialog>

class QRadioButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class PictureLineEdit;
}

namespace orv::sales {

struct VatBookParams;

class VatBookDialog final : public QDialog {
  Q_OBJECT

 public:
  VatBookDialog(datastore::Session& s, const std::string& book, QWidget* parent = nullptr);

  static void run(datastore::Session& s, const std::string& book, QWidget* parent);

  ui::qt::PictureLineEdit* field(int i) const { return fields_[i]; }  // 0..5: dates, numbers, codes
  ui::qt::PictureLineEdit* pageField() const { return page_; }
  QRadioButton* orderButton(int i) const { return order_[i]; }
  QRadioButton* numberingButton(int i) const { return numbering_[i]; }
  VatBookParams params() const;
  // "&Imprimir".
  bool print();
  // "&Salir".
  void leave();

 private:
  datastore::Session& s_;
  std::string book_;
  QRadioButton* order_[3] = {nullptr, nullptr, nullptr};
  QRadioButton* numbering_[2] = {nullptr, nullptr};
  ui::qt::PictureLineEdit* fields_[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  ui::qt::PictureLineEdit* page_ = nullptr;
};

}  // namespace orv::sales
