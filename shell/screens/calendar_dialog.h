// The twelve-month calendar (MICALENDAR, dialog "CALEND2"): the months of a
// year, the current month showing today and the others their first day, the
// year in large digits, pictures to go a year back or forward, a button for
// today and "&Salir". Clicking a day keeps it and shows "Fecha
// seleccionada:" with the date; the result is the last day clicked, today
// when none was.
#pragma once

#include <QDate>
#include <QDialog>

#include <vector>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace orv::shell {

class CalendarDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit CalendarDialog(QWidget* parent = nullptr);

  int year() const { return year_; }
  QDate selected() const { return selected_; }
  QString selectionText() const;
  QCalendarWidget* month(int m) const { return months_[static_cast<std::size_t>(m - 1)]; }
  QPushButton* backButton() const { return back_; }
  QPushButton* forwardButton() const { return forward_; }
  QPushButton* todayButton() const { return today_; }

  void showYear(int year);
  void pickDay(const QDate& date);

  static QDate run(QWidget* parent);

 private:
  int year_ = 0;
  QDate selected_;
  std::vector<QCalendarWidget*> months_;
  QLabel* yearLabel_ = nullptr;
  QLabel* selection_ = nullptr;
  QPushButton* back_ = nullptr;
  QPushButton* forward_ = nullptr;
  QPushButton* today_ = nullptr;
};

}  // namespace orv::shell
