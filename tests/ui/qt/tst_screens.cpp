// The screen base and its helpers: the load / refresh / update-actions /
// release cycle, default focus, committing the fields before accepting,
// folder pages with their captions and accelerators, button captions and
// tooltips, and the two looks of picture buttons.
#include <QEnterEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "modal_helper.h"
#include "ui/qt/folder_screen.h"
#include "ui/qt/picture_button.h"
#include "ui/qt/picture_line_edit.h"

using namespace orv::ui::qt;
using namespace orv::ui::qt::test;

namespace {

// Records its cycle; its "&Aceptar" accepts only when the fields commit.
class ProbeScreen final : public Screen {
 public:
  explicit ProbeScreen(bool opens) : opens_(opens)
  {
    auto* layout = new QVBoxLayout(this);
    first = new PictureLineEdit;
    code = new PictureLineEdit;
    code->setPicture(QStringLiteral("@K!"));
    code->setValue(orv::expr::Value(std::string(8, ' ')), 8);
    code->setValidation([](const orv::expr::Value& v) { return v.text().find_first_not_of(' ') != std::string::npos; });
    layout->addWidget(first);
    layout->addWidget(code);
    layout->addLayout(buttonRow());
    ok = addButton(QStringLiteral("&Aceptar"), QStringLiteral("Graba datos del Tercero"));
    cancel = addButton(QStringLiteral("&Cancelar"), QStringLiteral("Cancela inclusión datos"), true);
    connect(ok, &QPushButton::clicked, this, [this] {
      if (commitFields()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setDefaultFocus(code);
  }

  QStringList calls;
  PictureLineEdit* first;
  PictureLineEdit* code;
  QPushButton* ok;
  QPushButton* cancel;

 protected:
  bool load() override { calls << "load"; return opens_; }
  void refresh() override { calls << "refresh"; }
  void updateActions() override { calls << "updateActions"; }
  void release() override { calls << "release"; }

 private:
  bool opens_;
};

}  // namespace

class TstScreens : public QObject {
  Q_OBJECT

 private slots:
  void cycle();
  void refusedLoadDoesNotOpen();
  void acceptCommitsFields();
  void folderPages();
  void buttonLooks();
};

void TstScreens::cycle()
{
  ProbeScreen screen(true);
  QWidget* focused = nullptr;
  whenModal([&](QWidget* dialog) {
    QTRY_VERIFY(screen.code->hasFocus());
    focused = QApplication::focusWidget();
    buttonByCaption(dialog, QStringLiteral("&Cancelar"))->click();
  });
  QCOMPARE(screen.run(), int(QDialog::Rejected));
  QCOMPARE(focused, screen.code);
  QCOMPARE(screen.calls, (QStringList{"load", "refresh", "updateActions", "release"}));
  QCOMPARE(screen.ok->toolTip(), QStringLiteral("Graba datos del Tercero"));
  QCOMPARE(screen.cancel->toolTip(), QStringLiteral("Cancela inclusión datos"));
}

void TstScreens::refusedLoadDoesNotOpen()
{
  ProbeScreen screen(false);
  QCOMPARE(screen.run(), -1);
  QCOMPARE(screen.calls, (QStringList{"load", "release"}));
  QVERIFY(!screen.isVisible());
}

void TstScreens::acceptCommitsFields()
{
  ProbeScreen screen(true);
  bool refusedFirst = false;
  whenModal([&](QWidget*) {
    QTRY_VERIFY(screen.code->hasFocus());
    screen.first->setFocus();  // leave the empty code without passing its validation
    screen.ok->click();        // refused: the code is empty
    refusedFirst = screen.isVisible() && screen.code->hasFocus();
    QTest::keyClicks(screen.code, QStringLiteral("c01"));
    screen.ok->click();
  });
  QCOMPARE(screen.run(), int(QDialog::Accepted));
  QVERIFY(refusedFirst);
  QCOMPARE(QString::fromStdString(screen.code->value().text()), QStringLiteral("C01     "));
}

void TstScreens::folderPages()
{
  FolderScreen form;
  form.setWindowTitle(QStringLiteral("Creación de Ficha"));
  const QStringList pages{"&Datos Generales", "&Estado de Cuenta", "&Registro Cobros", "&Otros Movimientos"};
  for (const QString& p : pages)
    form.addPage(p);
  QPushButton* ok = form.addButton(QStringLiteral("&Aceptar"), QStringLiteral("Graba datos del Tercero"));
  form.show();
  QApplication::setActiveWindow(&form);
  QVERIFY(QTest::qWaitForWindowActive(&form));
  QTabWidget* folder = form.folder();
  for (int i = 0; i < pages.size(); ++i)
    QCOMPARE(folder->tabText(i), pages.at(i));
  QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
  QCOMPARE(folder->currentIndex(), 3);
  form.showPage(1);
  QCOMPARE(folder->currentWidget(), form.page(1));
  QCOMPARE(ok->text(), QStringLiteral("&Aceptar"));
  form.setButtonsOnRight(true);
  form.layout()->activate();
  QTRY_VERIFY(ok->mapTo(&form, QPoint(0, 0)).x() > folder->geometry().right());
}

void TstScreens::buttonLooks()
{
  PictureButton button(QStringLiteral("&Nuevo"));
  button.setToolTip(QStringLiteral("Nuevo"));
  button.setHoverColor(QColor(255, 255, 160));
  button.show();
  QApplication::setActiveWindow(&button);
  QVERIFY(QTest::qWaitForWindowActive(&button));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);  // wherever the pointer happens to be
  const QColor normal = button.palette().color(QPalette::Button);
  QCOMPARE(button.backgroundColor(), normal);
  QCOMPARE(button.borderWidth(), 2);

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&button, &enter);
  QCOMPARE(button.backgroundColor(), QColor(255, 255, 160));
  QApplication::sendEvent(&button, &leave);
  QCOMPARE(button.backgroundColor(), normal);

  BOTON_OFF(&button);
  QVERIFY(!button.isEnabled());
  QCOMPARE(button.borderWidth(), 0);
  QCOMPARE(button.backgroundColor(), PictureButton::disabledColor());
  BOTON_ON(&button);
  QVERIFY(button.isEnabled());
  QCOMPARE(button.borderWidth(), 2);
  QCOMPARE(button.backgroundColor(), normal);

  bool clicked = false;
  connect(&button, &QToolButton::clicked, [&] { clicked = true; });
  QTest::keyClick(&button, Qt::Key_N, Qt::AltModifier);  // the caption's accelerator
  QTRY_VERIFY(clicked);  // an accelerator animates the click first
}

QTEST_MAIN(TstScreens)
#include "tst_screens.moc"
