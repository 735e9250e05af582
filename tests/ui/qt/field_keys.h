// Typing helpers for the picture field tests: a key script where plain
// characters are typed and {Name} presses an editing key.
#pragma once

#include <QString>
#include <QTest>
#include <QLineEdit>
#include <QWidget>

#include "expr/value.h"

namespace orv::ui::qt::test {

inline void typeScript(QWidget* w, const QString& script)
{
  static const QHash<QString, Qt::Key> keys = {
      {"Left", Qt::Key_Left}, {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
      {"BS", Qt::Key_Backspace}, {"Del", Qt::Key_Delete}, {"Ins", Qt::Key_Insert},
      {"Enter", Qt::Key_Return}, {"Esc", Qt::Key_Escape}, {"Tab", Qt::Key_Tab}};
  for (int i = 0; i < script.size(); ++i) {
    if (script.at(i) == QLatin1Char('{')) {
      const int close = script.indexOf(QLatin1Char('}'), i);
      const QString name = script.mid(i + 1, close - i - 1);
      if (name == QLatin1String("ClearToEnd"))
        QTest::keyClick(w, Qt::Key_Y, Qt::ControlModifier);
      else if (name == QLatin1String("SelectAll"))
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
      else if (name == QLatin1String("Undo"))
        QTest::keyClick(w, Qt::Key_U, Qt::ControlModifier);
      else if (name == QLatin1String("ShiftEnd"))
        QTest::keyClick(w, Qt::Key_End, Qt::ShiftModifier);
      else if (name == QLatin1String("ShiftLeft"))
        QTest::keyClick(w, Qt::Key_Left, Qt::ShiftModifier);
      else
        QTest::keyClick(w, keys.value(name));
      i = close;
    } else {
      QTest::keyClicks(w, QString(script.at(i)));
    }
  }
}

// A point inside `field` where a click puts the cursor before character
// `index` (index -1: past the end of the text, in the field's blank tail).
inline QPoint pointBefore(QLineEdit* field, int index)
{
  const int y = field->height() / 2;
  if (index < 0)
    return {field->width() - 4, y};
  for (int x = 1; x < field->width(); ++x)
    if (field->cursorPositionAt(QPoint(x, y)) >= index)
      return {x, y};
  return {field->width() - 4, y};
}

// "T:text", "N:1234.50", "D:15-08-2008" (empty after the colon: the empty date).
inline expr::Value valueOf(const QString& coded)
{
  const QString body = coded.mid(2);
  switch (coded.at(0).unicode()) {
    case 'N': return expr::Value(*expr::Number::parse(body.toStdString()));
    case 'D': return expr::Value(expr::Date::ctod(body.toStdString()));
    default: return expr::Value(body.toStdString());
  }
}

inline QString describe(const expr::Value& v)
{
  if (v.isNumber()) return QStringLiteral("N:") + QString::fromStdString(v.number().toString());
  if (v.isDate()) return QStringLiteral("D:") + QString::fromStdString(v.date().isEmpty() ? "" : v.date().dtoc());
  if (v.isText()) return QStringLiteral("T:") + QString::fromStdString(v.text());
  return QStringLiteral("?");
}

}  // namespace orv::ui::qt::test
