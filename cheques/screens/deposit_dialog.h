// The deposit dialog (CHEQ_DEP) "Cheques a depositar": the cheques of the
// deposit range (double click marks one), "&Aceptar Selección" (ACTUDEPOS),
// the selection (the Delete key removes a cheque: DELCHEDEP), "Total a
// depositar", the deposit date under "Depósito del día", and
// "&Generar Depósito" (GENERADEP) / "&Salir".
#pragma once

#include <QDialog>

#include <vector>

#include "cheques/logic/deposit.h"

class QLabel;
class QPushButton;

namespace orv::ui::qt {
class ArrayGrid;
class PictureLineEdit;
}  // namespace orv::ui::qt

namespace orv::cheques {

class Chronology;

class DepositDialog final : public QDialog {
  Q_OBJECT

 public:
  DepositDialog(Chronology& chronology, std::vector<DepositCandidate> candidates, QWidget* parent = nullptr);

  // CHEQ_DEP for the range: false (no dialog) when the range is refused
  // (dates reversed: `refused` is set) or holds no cheque. True when the
  // dialog was shown; `posted` tells whether a deposit was generated.
  static bool run(Chronology& chronology, expr::Date first, expr::Date last, QWidget* parent, bool* refused,
                  bool* posted);

  ui::qt::ArrayGrid* candidatesGrid() const { return candidatesGrid_; }
  ui::qt::ArrayGrid* selectionGrid() const { return selectionGrid_; }
  ui::qt::PictureLineEdit* dateField() const { return date_; }
  QPushButton* generateButton() const { return generate_; }
  QLabel* totalLabel() const { return total_; }
  const DepositSelection& selection() const { return selection_; }
  bool posted() const { return posted_; }

  void toggleMark(int index);
  void acceptSelection();
  void removeSelected();
  void generate();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showCandidates();
  void showSelection();

  Chronology& chronology_;
  std::vector<DepositCandidate> candidates_;
  DepositSelection selection_;
  ui::qt::ArrayGrid* candidatesGrid_ = nullptr;
  ui::qt::ArrayGrid* selectionGrid_ = nullptr;
  QLabel* total_ = nullptr;
  ui::qt::PictureLineEdit* date_ = nullptr;
  QPushButton* generate_ = nullptr;
  bool posted_ = false;
};

}  // namespace orv::cheques
