// The frame of the program: menu bar, workspace, message bar, panel.
#include "shell/screens/main_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMenuBar>
#include <QTimer>

#include "shell/screens/button_panel.h"
#include "shell/screens/message_bar.h"
#include "shell/screens/panel_icons.h"
#include "ui/qt/qt_text.h"
#include "ui/ui.h"

namespace orv::shell {

MainWindow::MainWindow(ui::Ui& ui, QWidget* parent) : QMainWindow(parent), ui_(ui)
{
  setWindowTitle(QString::fromUtf8(kMainWindowTitle));
  setWindowIcon(shellIcon(ShellPicture::Emblem));
  mdi_ = new QMdiArea(this);
  // The gradient runs over the first 900 pixels of height; below that the last colour continues.
  QLinearGradient bg(0, 0, 0, 900);
  bg.setColorAt(0, QColor(226, 234, 244));
  bg.setColorAt(1, QColor(150, 172, 200));
  mdi_->setBackground(bg);
  // Watches the viewport's resizes so the panel can be centred again.
  mdi_->viewport()->installEventFilter(this);
  setCentralWidget(mdi_);
  bar_ = new MessageBar(this);
  setStatusBar(bar_);
  buildMenuBar();
  resize(1024, 720);
}

MainWindow::~MainWindow() = default;

void MainWindow::buildMenuBar()
{
  QMenuBar* mb = menuBar();
  QAction* calc = mb->addAction(QStringLiteral("&Calculadora"));
  connect(calc, &QAction::triggered, this, &MainWindow::calculatorRequested);
  QMenu* cal = mb->addMenu(QStringLiteral("Calen&dario"));
  cal->menuAction()->setStatusTip(QStringLiteral("Calendario"));
  QAction* calEntry = cal->addAction(QStringLiteral("Calen&dario\tF3"));
  calEntry->setStatusTip(QStringLiteral("Calendario"));
  connect(calEntry, &QAction::triggered, this, &MainWindow::calendarRequested);
  QAction* quit = mb->addAction(QStringLiteral("&Salir"));
  connect(quit, &QAction::triggered, this, &QWidget::close);
}

// Creates the panel once, as a child of the viewport, so it floats over the workspace rather than
// sitting in a subwindow. Later calls only show it again and re-centre it.
ButtonPanel* MainWindow::showPanel()
{
  if (!panel_) {
    panel_ = new ButtonPanel(mdi_->viewport());
    panel_->adjustSize();
  }
  panel_->show();
  placePanel();
  return panel_;
}

void MainWindow::placePanel()
{
  if (!panel_)
    return;
  const QSize area = mdi_->viewport()->size();
  const QSize size = panel_->sizeHint();
  panel_->resize(size);
  // Centres the panel, and pins it to the top or left edge when it does not fit. For example, an
  // 800x600 viewport with a 500x700 panel gives x = 150 and y = max(0, -50) = 0.
  panel_->move(std::max(0, (area.width() - size.width()) / 2), std::max(0, (area.height() - size.height()) / 2));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
  if (watched == mdi_->viewport() && event->type() == QEvent::Resize)
    placePanel();
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeWithoutAsking()
{
  // Clears the flag before close() so closeEvent accepts without asking. The flag is never set
  // back.
  askOnClose_ = false;
  close();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
  // ask returns the index of the chosen answer. Only 0, which is "Si", lets the window close; any
  // other index keeps it open.
  if (askOnClose_ &&
      ui_.ask("Desea terminar su sesión ?", "Seleccione su opción", {"Si", "No"}, ui::Icon::Question) != 0) {
    event->ignore();
    return;
  }
  event->accept();
}

void MainWindow::showEvent(QShowEvent* event)
{
  QMainWindow::showEvent(event);
  // showEvent runs each time the window is shown, for example after it was minimised. shown_
  // limits firstShown to the first time.
  if (shown_)
    return;
  shown_ = true;
  // The zero-delay timer sends firstShown from the event loop, after the show itself has been
  // handled.
  QTimer::singleShot(0, this, &MainWindow::firstShown);
}

}  // namespace orv::shell
