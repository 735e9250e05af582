// The product card (DATOSPRODUCT), "Ficha de Inventario - " + description
// + " - " + code: the pages "&Datos Generales" (the product's fields, saved
// by GRABAPROD with "&Aceptar"), "&Kardex", "&Precios de Compra" and
// "&Estadística (E/S)"; only the first page is enabled while the product
// has no transactions. The first page's "Producto compues&to" marks a
// composite product (COMPUESTO); its components (CARGACOMP) are edited from
// "Co&mponentes" once the product is saved.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace orv::ui::qt {
class BrowseGrid;
class PictureLineEdit;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::inventory {

class KardexPage;
class ProductRegister;
class StatisticsPage;

// "&Datos Generales".
class ProductGeneralPage final : public QWidget {
  Q_OBJECT

 public:
  ProductGeneralPage(ProductRegister& reg, char mode, QWidget* parent = nullptr);

  ui::qt::PictureLineEdit* codeField() const { return code_; }
  // The field editing a buffer ("MDESCRIP"); nullptr when none.
  ui::qt::PictureLineEdit* field(const char* variable) const;
  QComboBox* lineBox() const { return line_; }
  QComboBox* classBox() const { return class_; }
  QLabel* rateLabel() const { return rate_; }
  QPushButton* componentsButton() const { return components_; }
  QCheckBox* compositeBox() const { return composite_; }
  // Commits every field into its buffer; false when a field refuses.
  bool commitAll();
  // Commits and saves (GRABAPROD); true when saved.
  bool save();

 signals:
  void saved();
  void cancelled();

 private:
  struct Bound {
    const char* variable;
    ui::qt::PictureLineEdit* edit;
  };
  ui::qt::PictureLineEdit* addField(const char* variable, const QString& picture, int width = -1);
  void classChosen(int index);
  void editComponents();

  ProductRegister& reg_;
  char mode_;
  std::vector<Bound> fields_;
  ui::qt::PictureLineEdit* code_ = nullptr;
  QComboBox* line_ = nullptr;
  QComboBox* class_ = nullptr;
  QLabel* rate_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
  QCheckBox* composite_ = nullptr;
  QPushButton* components_ = nullptr;
};

class ProductCard final : public QDialog {
  Q_OBJECT

 public:
  ProductCard(ProductRegister& reg, char mode, QWidget* parent = nullptr);
  ~ProductCard() override;

  // DATOSPRODUCT over an open register: true when the first page was saved.
  static bool run(ProductRegister& reg, char mode, QWidget* parent);

  QTabWidget* pages() const { return pages_; }
  ProductGeneralPage* generalPage() const { return general_; }
  KardexPage* kardexPage() const { return kardex_; }
  ui::qt::BrowseGrid* pricesGrid() const { return prices_; }
  StatisticsPage* statisticsPage() const { return statistics_; }

 private:
  void pageChosen(int index);

  ProductRegister& reg_;
  std::string code_;
  QTabWidget* pages_ = nullptr;
  ProductGeneralPage* general_ = nullptr;
  KardexPage* kardex_ = nullptr;
  std::unique_ptr<ui::qt::WorkAreaSource> pricesSource_;
  ui::qt::BrowseGrid* prices_ = nullptr;
  StatisticsPage* statistics_ = nullptr;
};

}  // namespace orv::inventory
