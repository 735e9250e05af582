// The calendar of twelve months.
#include "shell/screens/calendar_dialog.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace orv::shell {

// selected_ starts at today, so run returns today when no day is clicked.
CalendarDialog::CalendarDialog(QWidget* parent) : QDialog(parent), selected_(QDate::currentDate())
{
  setWindowTitle(QStringLiteral("Calendario"));
  setObjectName(QStringLiteral("CALEND2"));
  const QLocale spanish(QLocale::Spanish, QLocale::Spain);
  auto* grid = new QGridLayout;
  // The months fill three rows of four: month m goes to row (m-1)/4, column (m-1)%4. For example,
  // May is row 1, column 0.
  for (int m = 1; m <= 12; ++m) {
    auto* cal = new QCalendarWidget(this);
    cal->setLocale(spanish);
    cal->setNavigationBarVisible(true);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setFixedSize(210, 170);
    // Only the clicked signal records a day. Moving the highlight by other means leaves selected_
    // unchanged.
    connect(cal, &QCalendarWidget::clicked, this, &CalendarDialog::pickDay);
    grid->addWidget(cal, (m - 1) / 4, (m - 1) % 4);
    months_.push_back(cal);
  }
  yearLabel_ = new QLabel(this);
  QFont big = yearLabel_->font();
  big.setPointSize(28);
  big.setBold(true);
  yearLabel_->setFont(big);
  yearLabel_->setStyleSheet(QStringLiteral("color: #1d3d6e;"));
  back_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QString(), this);
  back_->setToolTip(QStringLiteral("Año anterior"));
  forward_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward), QString(), this);
  forward_->setToolTip(QStringLiteral("Año siguiente"));
  today_ = new QPushButton(QStringLiteral("&Hoy"), this);
  auto* exit = new QPushButton(QStringLiteral("&Salir"), this);
  selection_ = new QLabel(this);
  selection_->setMinimumWidth(160);

  auto* top = new QHBoxLayout;
  top->addWidget(back_);
  top->addWidget(yearLabel_);
  top->addWidget(forward_);
  top->addStretch();
  top->addWidget(selection_);
  top->addWidget(today_);
  top->addWidget(exit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(grid);

  // Back and forward step year_ by one. The today button only shows the current year and leaves
  // selected_ as it is.
  connect(back_, &QPushButton::clicked, this, [this] { showYear(year_ - 1); });
  connect(forward_, &QPushButton::clicked, this, [this] { showYear(year_ + 1); });
  connect(today_, &QPushButton::clicked, this, [this] { showYear(QDate::currentDate().year()); });
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  showYear(QDate::currentDate().year());
}

void CalendarDialog::showYear(int year)
{
  year_ = year;
  yearLabel_->setText(QString::number(year));
  const QDate today = QDate::currentDate();
  for (int m = 1; m <= 12; ++m) {
    QCalendarWidget* cal = months_[static_cast<std::size_t>(m - 1)];
    const QDate first(year, m, 1);
    // Each widget is limited to its own month, so its navigation cannot leave it. The last day is
    // the first of the next month minus one; for February 2024 that is the 29th.
    cal->setDateRange(first, first.addMonths(1).addDays(-1));
    // Only the current month of the current year highlights today; other months highlight their
    // first day. This highlight is display only and does not change selected_.
    cal->setSelectedDate(year == today.year() && m == today.month() ? today : first);
  }
}

void CalendarDialog::pickDay(const QDate& date)
{
  selected_ = date;
  // selectionText uses CR LF, and the label is given a plain line break instead.
  selection_->setText(selectionText().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString CalendarDialog::selectionText() const
{
  return QStringLiteral("Fecha seleccionada:\r\n") + selected_.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate CalendarDialog::run(QWidget* parent)
{
  CalendarDialog d(parent);
  d.exec();
  // The dialog's result is ignored, so Salir, Escape or closing the window all return the last day
  // clicked.
  return d.selected();
}

}  // namespace orv::shell
