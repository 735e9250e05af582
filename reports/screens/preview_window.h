// The print preview: the pages of a finished document, one at a time,
// with paging ("&Primera", "&Anterior", "&Siguiente", "&Última", PgUp /
// PgDn), zoom (percentages, whole page, page width; Ctrl + wheel), and
// "&Imprimir" (the printer and copies chosen in the print dialog, the
// report's printer proposed) and "Guardar &PDF". Modal, like every screen.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "reports/logic/page_document.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace orv::reports {

class PreviewWindow final : public QDialog {
  Q_OBJECT

 public:
  PreviewWindow(std::shared_ptr<const Document> doc, std::string printer, QWidget* parent = nullptr);
  ~PreviewWindow() override;

  int page() const { return page_; }  // 0-based
  int pageCount() const;
  double zoom() const { return zoom_; }
  void showPage(int page);
  void setZoom(double factor);  // 1.0 is the paper's real size on the screen
  void fitPage();
  void fitWidth();
  QLabel* pageLabel() const { return counter_; }
  // The rendered page as it is shown (tests).
  const QImage& pageImage() const { return image_; }

  // Print / save as PDF through the dialogs.
  void print();
  void savePdf();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void render();
  void updateActions();

  std::shared_ptr<const Document> doc_;
  std::string printer_;
  int page_ = 0;
  double zoom_ = 1.0;
  int fit_ = 1;  // 0 none, 1 whole page, 2 width
  QImage image_;
  QScrollArea* scroll_ = nullptr;
  QLabel* canvas_ = nullptr;
  QLabel* counter_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QPushButton *first_ = nullptr, *prev_ = nullptr, *next_ = nullptr, *last_ = nullptr;
};

}  // namespace orv::reports
