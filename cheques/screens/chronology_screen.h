// The chronology screen (LSTCHECRONO): "Listado de Cheques Postfechados
// recibidos" / "... girados". The range label and its calendar button
// (RANGFECCHE), the outstanding cheques by deposit date and bank ("Fecha
// Dep.", "Cheq.Número", "Banco", "Fecha Giro", "Referencia", "Valor
// Cheque"), the drawer or beneficiary of the current row, and the buttons
// "&Depositar" (FILTRADEP, then CHEQ_DEP), "&Imprimir" (print action
// "24001") and "&Salir".
#pragma once

#include <QDialog>

#include <memory>

#include "expr/value.h"

class QLabel;
class QPushButton;

namespace orv::datastore {
struct Session;
}
namespace orv::ui::qt {
class BrowseGrid;
class WorkAreaSource;
}  // namespace orv::ui::qt

namespace orv::cheques {

struct ChequeKind;
class Chronology;

class ChronologyScreen final : public QDialog {
  Q_OBJECT

 public:
  ChronologyScreen(std::unique_ptr<Chronology> chronology, QWidget* parent = nullptr);
  ~ChronologyScreen() override;

  // LSTCHECRONO(kind).
  static void run(datastore::Session& s, const ChequeKind& kind, QWidget* parent);
  // The chronology screen open now, if any (RANGFECCHE, FILTRADEP, CHEQ_DEP by name).
  static ChronologyScreen* active();

  Chronology& chronology() { return *chronology_; }
  ui::qt::BrowseGrid* grid() const { return grid_; }
  QLabel* rangeLabel() const { return range_; }
  QLabel* partyLabel() const { return party_; }
  QPushButton* depositButton() const { return deposit_; }

  // RANGFECCHE.
  void chooseRange();
  // FILTRADEP: the deposit range, then the deposit dialog.
  void depositCheques();
  // CHEQ_DEP for a range; true when the dialog was shown.
  bool depositRange(expr::Date first, expr::Date last, bool* refused = nullptr);
  void print();
  // ACTUBROWINIC.
  void recount();

 private:
  void showCurrent();

  std::unique_ptr<Chronology> chronology_;
  std::unique_ptr<ui::qt::WorkAreaSource> source_;
  ui::qt::BrowseGrid* grid_ = nullptr;
  QLabel* range_ = nullptr;
  QLabel* partyCaption_ = nullptr;
  QLabel* party_ = nullptr;
  QPushButton* deposit_ = nullptr;
};

}  // namespace orv::cheques
