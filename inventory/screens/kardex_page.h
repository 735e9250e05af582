// The product card's page "&Kardex": the period label, the filter button
// (SELEFILTR1: a date range and a warehouse range "1" to "4"), the
// product's transactions in Control1 order with their entries, exits,
// transaction cost and running stock, the footers (SUMENTSAL), the party
// or document under the grid (PONETERCERO), double click to reprint an
// inventory document (REIMPRINV), right click for the cost popup
// (DATOSADIC), "&Imprimir" (print action "23001") and "&Salir".
#pragma once

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "inventory/logic/kardex.h"

class QLabel;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class PictureLineEdit;
class RowSource;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::inventory {

class ProductRegister;

// The transaction under a grid's cursor (a row of OrvTrInv).
Transaction rowTransaction(ui::qt::RowSource& row);

// SELEFILTR1's dialog.
class KardexFilterDialog final : public QDialog {
  Q_OBJECT

 public:
  KardexFilterDialog(datastore::Session& s, QWidget* parent = nullptr);
  ui::qt::PictureLineEdit* fromDate() const { return from_; }
  ui::qt::PictureLineEdit* toDate() const { return to_; }
  ui::qt::PictureLineEdit* fromWarehouse() const { return fromBod_; }
  ui::qt::PictureLineEdit* toWarehouse() const { return toBod_; }
  // The dates and warehouses as typed, completed by the rules of the filter.
  KardexFilter filter() const;

 private:
  datastore::Session& s_;
  ui::qt::PictureLineEdit* from_ = nullptr;
  ui::qt::PictureLineEdit* to_ = nullptr;
  ui::qt::PictureLineEdit* fromBod_ = nullptr;
  ui::qt::PictureLineEdit* toBod_ = nullptr;
};

class KardexPage final : public QWidget {
  Q_OBJECT

 public:
  KardexPage(ProductRegister& reg, std::string code, QWidget* parent = nullptr);
  ~KardexPage() override;

  ui::qt::BrowseGrid* grid() const { return grid_; }
  QLabel* periodLabel() const { return period_; }
  QLabel* partyLabel() const { return party_; }

  // The page got the focus: the product's rows again, no filter.
  void activate();
  // Applies a filter as SELEFILTR1's "&Aceptar" does.
  void applyKardexFilter(const KardexFilter& f);
  void chooseFilter();
  void reprint();
  void showCost();

 signals:
  void closeRequested();

 private:
  void refreshFooters();
  void showParty();

  ProductRegister& reg_;
  std::string code_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QLabel* period_ = nullptr;
  QLabel* party_ = nullptr;
};

}  // namespace orv::inventory
