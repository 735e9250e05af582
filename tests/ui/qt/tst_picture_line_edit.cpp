// Typing into picture fields: each mask's rules, the first-key clearing of
// "@K" fields and numbers, overwrite and insert, dates, numeric separators,
// selections, entering a field by a click at any place or by Tab, and what
// leaving the field does (commit, refusal with its message, the focus
// colour).
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "field_keys.h"
#include "modal_helper.h"
#include "ui/qt/picture_line_edit.h"

using orv::ui::qt::PictureLineEdit;
using namespace orv::ui::qt::test;

// Drives PictureLineEdit through Qt Test data-driven slots. Each _data slot builds rows of
// picture, starting value, width and key script, and its twin slot builds a field, types the
// script, then compares the visible buffer and the committed value. Values go in and come out as
// tagged strings such as "T:", "N:" and "D:" through valueOf and describe, and keys go in as
// brace-token scripts through typeScript. Tests of Tab, clicks and focus put the field between two
// others in a shown, active window, because those need real focus; tests that only type use a lone
// field. Date refusals are caught by a whenAlert handler installed before the step that raises the
// alert, which keeps the message and presses Ok.
class TstPictureLineEdit : public QObject {
  Q_OBJECT

 private slots:
  void typing_data();
  void typing();
  void display_data();
  void display();
  void entering_data();
  void entering();
  void dragSelectsPart();
  void doubleClickSelectsAll();
  void impossibleDateIsRefused();
  void leavingAnImpossibleDateTellsWhy();
  void refusalKeepsFocus();
  void cancelButtonSkipsValidation();
  void escapeRestoresValue();
  void focusedFieldIsPaleBlue();
};

void TstPictureLineEdit::typing_data()
{
  // width reaches setValue only for text values or when positive; buffer is the visible text right
  // after typing, before any commit.
  QTest::addColumn<QString>("picture");
  QTest::addColumn<QString>("initial");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("buffer");
  QTest::addColumn<QString>("value");

  // Texts.
  QTest::newRow("@K clears on a typed key") << "@K!" << "T:ABC     " << 8 << "xy" << "XY      " << "T:XY      ";
  // {End} comes before any typed key, so @K does not clear: x goes after ABC and ends up
  // upper-cased.
  QTest::newRow("@K keeps after an editing key") << "@K!" << "T:ABC     " << 8 << "{End}x" << "ABCX    " << "T:ABCX    ";
  QTest::newRow("@K keeps after Home") << "@K" << "T:abc" << 3 << "{Home}Z" << "Zbc" << "T:Zbc";
  // d overwrites only the first cell: abc becomes DBC, and the whole buffer is upper-cased.
  QTest::newRow("@! upper case, no clearing") << "@!" << "T:abc  " << 5 << "d" << "DBC  " << "T:DBC  ";
  QTest::newRow("@!N warehouse code") << "@!N" << "T: " << 1 << "a" << "A" << "T:A";
  QTest::newRow("overwrite by default") << "" << "T:HELLO" << 5 << "J" << "JELLO" << "T:JELLO";
  // With insert on, J pushes HELLO to the right and the last letter falls off the five-cell width,
  // giving JHELL.
  QTest::newRow("insert toggles") << "" << "T:HELLO" << 5 << "{Ins}J" << "JHELL" << "T:JHELL";
  QTest::newRow("typing stops at the end") << "" << "T:AB" << 2 << "xyz" << "xy" << "T:xy";
  // Two Rights put the cursor after B. Backspace removes B, C and D move left, and a blank fills
  // the end, giving "ACD ".
  QTest::newRow("backspace pulls the rest left") << "" << "T:ABCD" << 4 << "{Right}{Right}{BS}" << "ACD " << "T:ACD ";
  // The letter is dropped without using a cell, so 1 and 2 fill the first two cells.
  QTest::newRow("9 takes digits only") << "999" << "T:   " << 3 << "1a2" << "12 " << "T:12 ";
  QTest::newRow("text date keeps its dashes") << "99-99-9999" << "T:" << 10 << "15082008" << "15-08-2008"
                                              << "T:15-08-2008";

  // Dates, typed DD-MM-YYYY.
  QTest::newRow("date typed over the dashes") << "99-99-9999" << "D:" << 0 << "15082008" << "15-08-2008"
                                              << "D:15-08-2008";
  // The first digit clears 01-01-2020 because of @K, and the eight digits fill day, month and year
  // around the dashes.
  QTest::newRow("@K date clears") << "@K 99-99-9999" << "D:01-01-2020" << 0 << "31122021" << "31-12-2021"
                                  << "D:31-12-2021";
  // Right steps over the dash, so three Rights end on the second month digit and 5 replaces its 1,
  // giving 01-05-2020.
  QTest::newRow("date without @K overwrites") << "99-99-9999" << "D:01-01-2020" << 0 << "{Right}{Right}{Right}5"
                                              << "01-05-2020" << "D:01-05-2020";
  // Clearing leaves only the dashes, and a date made of blanks commits as the empty date "D:".
  QTest::newRow("date cleared to blanks is empty") << "@K 99-99-9999" << "D:01-01-2020" << 0 << "{Home}{ClearToEnd}"
                                                   << "  -  -    " << "D:";

  // Numbers: the first typed key clears, "." moves the integer part.
  QTest::newRow("money with separators") << "@K 9,999,999,999.99" << "N:0.00" << 0 << "1234.5"
                                         << "        1,234.5 " << "N:1234.50";
  // The first digit clears the number even without @K. 2 takes the first cell, the point stays in
  // its column, and commit fills the decimals as 2.00.
  QTest::newRow("number clears without @K") << "9,999,999.99" << "N:1500.00" << 0 << "2" << "2        .  "
                                            << "N:2.00";
  // A comma is drawn only once a digit follows it. No point was typed, so 12345 is all integer
  // part and commits as 12345.00.
  QTest::newRow("separator only between digits") << "9,999,999.99" << "N:0.00" << 0 << "12345"
                                                 << "1,234,5  .  " << "N:12345.00";
  // The typed point ends the integer part 19 and 5 goes after it, while the literal % keeps its
  // column.
  QTest::newRow("percent literal stays") << "99.99 %" << "N:16.00" << 0 << "19.5" << "19.5  %" << "N:19.50";
  QTest::newRow("integer mask") << "999" << "N:7" << 0 << "42" << "42 " << "N:42";
  // A leading minus is accepted, and the amount sits at the right of the eight-cell mask.
  QTest::newRow("negative amount") << "9,999.99" << "N:0.00" << 0 << "-5.25" << "   -5.25" << "N:-5.25";
  // A minus after a digit is ignored, so only the 5 is kept.
  QTest::newRow("minus refused after digits") << "9,999.99" << "N:0.00" << 0 << "5-" << "5    .  " << "N:5.00";
  // x is dropped and 1 replaces the old 3.00.
  QTest::newRow("letters refused in numbers") << "@K 99.99" << "N:3.00" << 0 << "x1" << "1 .  " << "N:1.00";
  // With no picture the number takes its width from the width column, 8 here, and commits with two
  // decimals: 12.5 becomes 12.50.
  QTest::newRow("no template: width and decimals") << "" << "N:0.00" << 8 << "12.5" << "   12.5 " << "N:12.50";

  // Selections: Ctrl+A and Shift with a movement key; typing replaces them.
  QTest::newRow("Ctrl+A then typing replaces a text") << "@!" << "T:HELLO" << 8 << "{End}{SelectAll}x"
                                                      << "X       " << "T:X       ";
  // After Select All, Backspace blanks every cell but keeps the five-cell width.
  QTest::newRow("Ctrl+A then Backspace empties") << "" << "T:HELLO" << 5 << "{SelectAll}{BS}" << "     "
                                                 << "T:     ";
  // {Left} comes first, so the number's first-key clearing no longer applies and only the
  // selection is replaced by 7.
  QTest::newRow("Ctrl+A in a number") << "9,999.99" << "N:1234.50" << 0 << "{Left}{SelectAll}7" << "7    .  "
                                      << "N:7.00";
  // Two Rights put the cursor on C. Shift+End selects CDEF, x replaces it, and blanks pad the text
  // back to six cells.
  QTest::newRow("Shift+End replaces the tail") << "" << "T:ABCDEF" << 6 << "{Right}{Right}{ShiftEnd}x"
                                               << "ABx   " << "T:ABx   ";
  // In a full field End stops on the last cell, F. Two Shift+Left then select D and E, and x
  // replaces both, giving "ABCxF ".
  QTest::newRow("Shift+Left, typing goes in its place") << "" << "T:ABCDEF" << 6 << "{End}{ShiftLeft}{ShiftLeft}x"
                                                       << "ABCxF " << "T:ABCxF ";
  // Undo after typing brings back both the starting text and the starting value.
  QTest::newRow("Ctrl+U undoes the edit") << "" << "T:ABC" << 3 << "xy{Undo}" << "ABC" << "T:ABC";
}

void TstPictureLineEdit::typing()
{
  QFETCH(QString, picture);
  QFETCH(QString, initial);
  QFETCH(int, width);
  QFETCH(QString, keys);
  QFETCH(QString, buffer);
  QFETCH(QString, value);

  PictureLineEdit field;
  field.setPicture(picture);
  const orv::expr::Value start = valueOf(initial);
  // Numbers and dates with width 0 pass -1, so the field is given no width. The "no template"
  // number row passes its 8.
  field.setValue(start, start.isText() || width > 0 ? width : -1);
  field.show();
  field.setFocus();
  typeScript(&field, keys);
  // The buffer is compared before commit, so it shows exactly what typing left, padding and
  // separators included.
  QCOMPARE(field.text(), buffer);
  // commit must accept the buffer before the committed value is compared.
  QVERIFY(field.commit());
  QCOMPARE(describe(field.value()), value);
}

void TstPictureLineEdit::display_data()
{
  QTest::addColumn<QString>("picture");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("shown");

  QTest::newRow("balance") << "@K 99,999,999,999.99" << "N:1234567.8" << "     1,234,567.80";
  QTest::newRow("negative balance") << "99,999,999,999.99" << "N:-600" << "          -600.00";
  QTest::newRow("zero") << "9,999,999.99" << "N:0" << "        0.00";
  QTest::newRow("fraction only") << "9.99" << "N:0.5" << "0.50";
  // 12345 does not fit the three cells of 999, so all three show a star.
  QTest::newRow("overflow shows stars") << "999" << "N:12345" << "***";
  QTest::newRow("percent") << "@K 99.99 %" << "N:16" << "16.00 %";
  QTest::newRow("date") << "99-99-9999" << "D:15-08-2008" << "15-08-2008";
  QTest::newRow("empty date") << "@K 99-99-9999" << "D:" << "  -  -    ";
  QTest::newRow("upper-cased text") << "@K!" << "T:acme s.a." << "ACME S.A.";
}

void TstPictureLineEdit::display()
{
  QFETCH(QString, picture);
  QFETCH(QString, value);
  QFETCH(QString, shown);
  PictureLineEdit field;
  field.setPicture(picture);
  // No width is passed, so each shown text comes only from the picture and the value.
  field.setValue(valueOf(value));
  QCOMPARE(field.text(), shown);
}

namespace {

// A field entered from another one, by Tab or by a click at a place.
struct Entry {
  // Declared first so it is destroyed last. The layout reparents the three fields to it, and they
  // are deleted with it.
  QWidget window;
  PictureLineEdit* before = new PictureLineEdit;
  PictureLineEdit* field = new PictureLineEdit;
  PictureLineEdit* after = new PictureLineEdit;

  Entry()
  {
    auto* layout = new QVBoxLayout(&window);
    for (PictureLineEdit* f : {before, field, after}) layout->addWidget(f);
    // The neighbours hold blank four-cell texts. Only field is set up by each test.
    before->setValue(orv::expr::Value(std::string(4, ' ')), 4);
    after->setValue(orv::expr::Value(std::string(4, ' ')), 4);
  }
};

}  // namespace

void TstPictureLineEdit::entering_data()
{
  QTest::addColumn<QString>("picture");
  QTest::addColumn<QString>("initial");
  QTest::addColumn<int>("width");
  QTest::addColumn<QString>("entry");  // "tab", or "click:<index>" (-1: past the text)
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("value");

  struct Case {
    const char* name;
    const char* picture;
    const char* initial;
    int width;
    const char* keys;
    const char* value;
  };
  // Whatever the place of the click, or by Tab, the same keys give the same value.
  const Case same[] = {
      {"empty e-mail field", "", "T:", 20, "ventas@nandu.co", "T:ventas@nandu.co     "},
      {"empty @K! code", "@K!", "T:", 8, "1001", "T:1001    "},
      {"@K! code replaced", "@K!", "T:CLI001", 8, "c02", "T:C02     "},
      {"amount", "9,999,999,999.99", "N:0.00", 0, "150000", "N:150000.00"},
      {"amount typed with its point", "9,999,999,999.99", "N:0.00", 0, "150000.00", "N:150000.00"},
      {"@K amount replaced", "@K 999,999,999.99", "N:170000.00", 0, "100000", "N:100000.00"},
      {"@K amount with decimals", "@K 999,999,999.99", "N:170000.00", 0, "30000.00", "N:30000.00"},
      {"@K date replaced", "@K 99-99-9999", "D:01-01-2020", 0, "31122021", "D:31-12-2021"},
      {"empty date", "99-99-9999", "D:", 0, "15032026", "D:15-03-2026"},
      {"empty @! field", "@!", "T:", 10, "bodega 1", "T:BODEGA 1  "},
  };
  // Each of the ten cases runs once per entry, giving forty rows named "case, entry". click:0
  // lands on the first cell, click:3 inside, and click:-1 past the text.
  const QString entries[] = {QStringLiteral("tab"), QStringLiteral("click:0"), QStringLiteral("click:3"),
                             QStringLiteral("click:-1")};
  for (const Case& c : same)
    for (const QString& e : entries)
      QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(c.name), e)))
          << c.picture << c.initial << c.width << e << c.keys << c.value;

  // Fields that keep their content: a click puts the cursor where it lands,
  // never past what is typed; Tab puts it on the first position.
  QTest::newRow("@! text, Tab overwrites from the start") << "@!" << "T:abc" << 8 << "tab" << "d" << "T:DBC     ";
  // A click past the end of abc puts the cursor after c, so d is appended.
  QTest::newRow("@! text, click past the end appends") << "@!" << "T:abc" << 8 << "click:-1" << "d"
                                                       << "T:ABCD    ";
  // click:2 lands before c in abcd, so x overwrites c, giving ABXD.
  QTest::newRow("@! text, click inside overwrites there") << "@!" << "T:abcd" << 8 << "click:2" << "x"
                                                          << "T:ABXD    ";
  // click:3 lands on the first month digit, so 09 replaces 08.
  QTest::newRow("date, click on the month") << "99-99-9999" << "D:15-08-2008" << 0 << "click:3" << "09"
                                            << "D:15-09-2008";
}

void TstPictureLineEdit::entering()
{
  QFETCH(QString, picture);
  QFETCH(QString, initial);
  QFETCH(int, width);
  QFETCH(QString, entry);
  QFETCH(QString, keys);
  QFETCH(QString, value);

  Entry e;
  e.field->setPicture(picture);
  const orv::expr::Value start = valueOf(initial);
  // Unlike typing(), only text values get the width here, so numbers and dates always get -1.
  e.field->setValue(start, start.isText() ? width : -1);
  e.window.show();
  // The window must really be active for focus changes, Tab and clicks to reach the fields.
  QApplication::setActiveWindow(&e.window);
  QVERIFY(QTest::qWaitForWindowActive(&e.window));
  // Focus starts in the previous field, so the field is entered by a focus change.
  e.before->setFocus();
  QTRY_VERIFY(e.before->hasFocus());
  if (entry == QLatin1String("tab")) {
    QTest::keyClick(e.before, Qt::Key_Tab);
  } else {
    // The part after the colon is the index: click:3 gives 3 and click:-1 gives -1.
    const int index = entry.section(QLatin1Char(':'), 1).toInt();
    QTest::mouseClick(e.field, Qt::LeftButton, {}, pointBefore(e.field, index));
  }
  QTRY_VERIFY(e.field->hasFocus());
  typeScript(e.field, keys);
  // Tab out commits. The value is read only after focus has reached the next field.
  QTest::keyClick(e.field, Qt::Key_Tab);
  QTRY_VERIFY(e.after->hasFocus());
  QCOMPARE(describe(e.field->value()), value);
}

void TstPictureLineEdit::dragSelectsPart()
{
  Entry e;
  e.field->setValue(orv::expr::Value("ABCDEFGH"), 8);
  e.window.show();
  QApplication::setActiveWindow(&e.window);
  QVERIFY(QTest::qWaitForWindowActive(&e.window));
  e.field->setFocus();
  QTRY_VERIFY(e.field->hasFocus());
  // Press before "C", drag to before "F", release: "CDE" is selected.
  const QPoint from = pointBefore(e.field, 2);
  const QPoint to = pointBefore(e.field, 5);
  QTest::mousePress(e.field, Qt::LeftButton, {}, from);
  // The move is built by hand so that it carries the held left button, which makes it a drag
  // rather than a hover.
  QMouseEvent move(QEvent::MouseMove, to, e.field->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(e.field, &move);
  QTest::mouseRelease(e.field, Qt::LeftButton, {}, to);
  QCOMPARE(e.field->selectedText(), QStringLiteral("CDE"));
  typeScript(e.field, QStringLiteral("x"));
  // x replaces CDE, FGH move left, and two blanks pad the text back to eight cells.
  QCOMPARE(e.field->text(), QStringLiteral("ABxFGH  "));
}

void TstPictureLineEdit::doubleClickSelectsAll()
{
  Entry e;
  e.field->setPicture(QStringLiteral("9,999.99"));
  e.field->setValue(valueOf(QStringLiteral("N:1234.50")));
  e.window.show();
  QApplication::setActiveWindow(&e.window);
  QVERIFY(QTest::qWaitForWindowActive(&e.window));
  e.field->setFocus();
  QTRY_VERIFY(e.field->hasFocus());
  typeScript(e.field, QStringLiteral("{Left}"));  // the first-key rule no longer applies
  // A double-click in the middle selects the whole number, so 9 replaces it and commit gives 9.00.
  QTest::mouseDClick(e.field, Qt::LeftButton, {}, pointBefore(e.field, 3));
  typeScript(e.field, QStringLiteral("9"));
  QVERIFY(e.field->commit());
  QCOMPARE(describe(e.field->value()), QStringLiteral("N:9.00"));
}

void TstPictureLineEdit::impossibleDateIsRefused()
{
  PictureLineEdit field;
  field.setPicture(QStringLiteral("@K 99-99-9999"));
  field.setValue(valueOf(QStringLiteral("D:01-01-2020")));
  field.show();
  // @K clears 01-01-2020 on the first digit, leaving 31-02-2008 in the buffer.
  typeScript(&field, QStringLiteral("31022008"));
  QString told;
  // Installed before commit, which raises the alert. The handler keeps the message and presses Ok
  // so that commit can return.
  whenAlert([&](QWidget* box) {
    told = box->findChild<QLabel*>(QStringLiteral("alertText"))->text();
    buttonByCaption(box, QStringLiteral("&Ok"))->click();
  });
  QVERIFY(!field.commit());
  QVERIFY2(told.startsWith(QStringLiteral("La fecha 31-02-2008 no existe.")), qPrintable(told));
  // Home then 2 turns 31-02-2008 into 21-02-2008. Home, Right, 9 then turns it into 29-02-2008,
  // which exists because 2008 is a leap year.
  typeScript(&field, QStringLiteral("{Home}2"));
  typeScript(&field, QStringLiteral("{Home}{Right}9"));  // 29-02-2008, a leap day
  QVERIFY(field.commit());
  QCOMPARE(describe(field.value()), QStringLiteral("D:29-02-2008"));
}

void TstPictureLineEdit::leavingAnImpossibleDateTellsWhy()
{
  Entry e;
  e.field->setPicture(QStringLiteral("99-99-9999"));
  e.field->setValue(valueOf(QStringLiteral("D:")));
  e.window.show();
  QApplication::setActiveWindow(&e.window);
  QVERIFY(QTest::qWaitForWindowActive(&e.window));
  e.field->setFocus();
  QTRY_VERIFY(e.field->hasFocus());
  typeScript(e.field, QStringLiteral("31022026"));

  // A click elsewhere: the message says why, and the field has the focus again.
  QString told;
  bool focusedUnderMessage = false;
  whenAlert([&](QWidget* box) {
    told = box->findChild<QLabel*>(QStringLiteral("alertText"))->text();
    // Records whether the alert is parented to the form's window.
    focusedUnderMessage = box->parentWidget() == &e.window;
    buttonByCaption(box, QStringLiteral("&Ok"))->click();
  });
  // Clicking the next field tries to leave, which raises the alert instead of moving focus.
  QTest::mouseClick(e.after, Qt::LeftButton, {}, pointBefore(e.after, 0));
  QTRY_VERIFY(!told.isEmpty());
  QVERIFY2(told.contains(QStringLiteral("31-02-2026 no existe")), qPrintable(told));
  QVERIFY(focusedUnderMessage);
  QTRY_VERIFY(e.field->hasFocus());

  // The same by Tab, with a date cut short.
  typeScript(e.field, QStringLiteral("{Home}{ClearToEnd}1203"));
  told.clear();
  whenAlert([&](QWidget* box) {
    told = box->findChild<QLabel*>(QStringLiteral("alertText"))->text();
    buttonByCaption(box, QStringLiteral("&Ok"))->click();
  });
  QTest::keyClick(e.field, Qt::Key_Tab);
  QTRY_VERIFY(!told.isEmpty());
  QVERIFY2(told.contains(QStringLiteral("está incompleta")), qPrintable(told));
  QTRY_VERIFY(e.field->hasFocus());

  // The field is as usable as before: the correction goes in and leaves.
  typeScript(e.field, QStringLiteral("2026"));
  QTest::keyClick(e.field, Qt::Key_Tab);
  QTRY_VERIFY(e.after->hasFocus());
  QCOMPARE(describe(e.field->value()), QStringLiteral("D:12-03-2026"));
}

namespace {

struct Form {
  QWidget window;
  PictureLineEdit* code = new PictureLineEdit;
  PictureLineEdit* name = new PictureLineEdit;
  QPushButton* cancel = new QPushButton(QStringLiteral("&Cancelar"));
  // Counts calls to the code validator, so tests can tell whether leaving the field ran it.
  int validations = 0;

  Form()
  {
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(code);
    layout->addWidget(name);
    layout->addWidget(cancel);
    code->setPicture(QStringLiteral("@K!"));
    code->setValue(orv::expr::Value(std::string(8, ' ')), 8);
    name->setValue(orv::expr::Value(std::string(20, ' ')), 20);
    // Each call is counted before the text is judged. A code of only blanks is refused.
    code->setValidation([this](const orv::expr::Value& v) {
      ++validations;
      return v.text().find_first_not_of(' ') != std::string::npos;  // must not be empty
    });
    // The constructor shows and activates the window and focuses code, so tests only wait for both
    // to take effect.
    window.show();
    QApplication::setActiveWindow(&window);
    code->setFocus();
  }
};

}  // namespace

void TstPictureLineEdit::refusalKeepsFocus()
{
  Form f;
  QVERIFY(QTest::qWaitForWindowActive(&f.window));
  QTRY_VERIFY(f.code->hasFocus());
  // Tab from the blank code runs validation once, is refused, and focus stays on code.
  QTest::keyClick(f.code, Qt::Key_Tab);
  QTRY_VERIFY(f.code->hasFocus());
  QCOMPARE(f.validations, 1);

  QTest::keyClicks(f.code, QStringLiteral("c01"));
  QTest::keyClick(f.code, Qt::Key_Return);  // Enter commits and moves on
  QTRY_VERIFY(f.name->hasFocus());
  QCOMPARE(f.validations, 2);
  // ! upper-cases c01, and the value keeps the eight-cell width.
  QCOMPARE(QString::fromStdString(f.code->value().text()), QStringLiteral("C01     "));
}

void TstPictureLineEdit::cancelButtonSkipsValidation()
{
  Form f;
  // Registers cancel so that focus moving to it does not validate code, even though code is blank.
  PictureLineEdit::skipValidationOn(f.cancel);
  QVERIFY(QTest::qWaitForWindowActive(&f.window));
  QTRY_VERIFY(f.code->hasFocus());
  // A mouse focus reason imitates a click on the button.
  f.cancel->setFocus(Qt::MouseFocusReason);
  QTRY_VERIFY(f.cancel->hasFocus());
  QCOMPARE(f.validations, 0);
}

void TstPictureLineEdit::escapeRestoresValue()
{
  PictureLineEdit field;
  field.setValue(orv::expr::Value("ACME"), 4);
  field.show();
  // XY overwrites AC, then Escape brings back both the text and the value.
  typeScript(&field, QStringLiteral("XY{Esc}"));
  QCOMPARE(field.text(), QStringLiteral("ACME"));
  QCOMPARE(QString::fromStdString(field.value().text()), QStringLiteral("ACME"));
}

void TstPictureLineEdit::focusedFieldIsPaleBlue()
{
  Form f;
  QVERIFY(QTest::qWaitForWindowActive(&f.window));
  QTRY_VERIFY(f.code->hasFocus());
  // The base colour of the unfocused name field is taken as the normal colour before focus moves.
  const QColor normal = f.name->palette().color(QPalette::Base);
  QCOMPARE(f.code->palette().color(QPalette::Base), PictureLineEdit::focusColor());
  QTest::keyClicks(f.code, QStringLiteral("A"));
  // After Tab the focus colour moves to name, and code returns to the normal colour.
  QTest::keyClick(f.code, Qt::Key_Tab);
  QTRY_VERIFY(f.name->hasFocus());
  QCOMPARE(f.name->palette().color(QPalette::Base), PictureLineEdit::focusColor());
  QCOMPARE(f.code->palette().color(QPalette::Base), normal);
}

QTEST_MAIN(TstPictureLineEdit)
#include "tst_picture_line_edit.moc"
