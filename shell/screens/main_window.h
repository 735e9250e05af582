// The main window: a multiple-document frame titled "Sistema Administrativo
// Orvanex Desk" with its menu bar ("&Calculadora", "Calen&dario", "&Salir"),
// the message bar and, once drawn, the button panel centred on the
// workspace. Closing it by any means asks "Desea terminar su sesión ?"
// first; only "Si" closes it.
#pragma once

#include <QMainWindow>

class QMdiArea;

namespace orv::ui {
class Ui;
}

namespace orv::shell {

class ButtonPanel;
class MessageBar;

inline constexpr const char* kMainWindowTitle = "Sistema Administrativo Orvanex Desk";

class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  // `ui` asks the closing question (the session's adapter).
  explicit MainWindow(ui::Ui& ui, QWidget* parent = nullptr);
  ~MainWindow() override;

  QMdiArea* workspace() const { return mdi_; }
  MessageBar* messageBar() const { return bar_; }
  ButtonPanel* panel() const { return panel_; }
  // PINTABOTONES: draws the panel (once).
  ButtonPanel* showPanel();
  // Closing without the question (a second copy, a failed start).
  void closeWithoutAsking();

 signals:
  void calculatorRequested();
  void calendarRequested();
  // Emitted once, after the window was first shown.
  void firstShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenuBar();
  void placePanel();

  ui::Ui& ui_;
  QMdiArea* mdi_ = nullptr;
  MessageBar* bar_ = nullptr;
  ButtonPanel* panel_ = nullptr;
  bool shown_ = false;
  bool askOnClose_ = true;
};

}  // namespace orv::shell
