// The registers behind the point of sale: FICHCAJVEN (cashiers, "Personal
// de Caja") and FICHEMISPG (payment issuers, "Emisores de Pago"), each a
// browse with "&Nuevo", "&Modificar", "&Borrar", "&Salir" and its form
// (DATOSVENDD, DATOSEMISPG) with "&Grabar" and "&Cancelar". The rules live
// in sales/logic/cashier_registers.h.
#pragma once

#include <memory>

#include "ui/qt/screen.h"

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::sales {

class CashierRegister;
class IssuerRegister;

class CashierListScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  CashierListScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~CashierListScreen() override;
  static void run(datastore::Session& s, QWidget* parent);

  ui::qt::BrowseGrid* grid() const { return grid_; }
  CashierRegister* cashiers() const { return reg_.get(); }
  // DATOSVENDD(mode): the form, modally; true when saved.
  bool DATOSVENDD(char mode);
  // BORRAVEND on the grid's row.
  void BORRAVEND();

 protected:
  bool load() override;
  void release() override;

 private:
  datastore::Session& s_;
  std::unique_ptr<CashierRegister> reg_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
};

class IssuerListScreen final : public ui::qt::Screen {
  Q_OBJECT

 public:
  IssuerListScreen(datastore::Session& s, QWidget* parent = nullptr);
  ~IssuerListScreen() override;
  static void run(datastore::Session& s, QWidget* parent);

  ui::qt::BrowseGrid* grid() const { return grid_; }
  IssuerRegister* issuers() const { return reg_.get(); }
  bool DATOSEMISPG(char mode);
  void BORRAEMISPG();

 protected:
  bool load() override;
  void release() override;

 private:
  datastore::Session& s_;
  std::unique_ptr<IssuerRegister> reg_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
};

// Registers VENTASPOS, FICHCAJVEN and FICHEMISPG (and the routines of the
// point of sale and the registers).
void registerPosScreens(datastore::Session& s);

}  // namespace orv::sales
