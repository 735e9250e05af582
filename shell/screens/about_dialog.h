// "Otros Productos Orvanex": the about box of the program, with "&Ok".
#pragma once

#include <QDialog>

namespace orv::shell {

class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace orv::shell
