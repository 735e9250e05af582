// The picture buttons of the main window.
#include "shell/screens/button_panel.h"

#include <QGridLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdlib>

#include "shell/logic/menu_tree.h"
#include "shell/screens/panel_icons.h"
#include "ui/qt/qt_text.h"

namespace orv::shell {
namespace {

// The gap between the two rules painted at the top. The top margin is twice this plus 16, which is
// 52 pixels.
constexpr int kRuleSpace = 18;

const QString kButtonStyle = QStringLiteral(
    "QToolButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e4e9f0);"
    " border: 2px solid #8a9bb3; border-radius: 5px; color: #1d2b40; font-weight: bold; padding: 2px; }"
    "QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff7d6, stop:1 #ffe18a);"
    " border-color: #c98c00; color: #5a3300; }"
    "QToolButton:pressed { background: #f3c54a; }"
    "QToolButton:focus { border-color: #2d6fc4; }");

// A long caption on two lines, broken at the blank nearest its middle.
QString twoLines(const QString& caption)
{
  // Captions of up to 18 characters stay on one line.
  if (caption.size() <= 18)
    return caption;
  int best = -1;
  for (int i = 0; i < caption.size(); ++i)
    if (caption[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - caption.size() / 2) < std::abs(best - caption.size() / 2)))
      best = i;
  // A caption without a blank stays on one line.
  return best < 0 ? caption : caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1);
}

QToolButton* makeButton(const PanelButton& def, QWidget* parent)
{
  auto* b = new QToolButton(parent);
  const QString caption = ui::qt::toQt(def.caption);
  b->setText(twoLines(caption));
  // The accessible name keeps the one-line caption, which buttonByCaption compares against.
  b->setAccessibleName(caption);
  b->setToolTip(ui::qt::toQt(def.tooltip));
  b->setIcon(shellIcon(panelPicture(def.row, def.column)));
  b->setIconSize(QSize(30, 30));
  b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  b->setFixedSize(150, 70);
  b->setAutoRaise(false);
  b->setFocusPolicy(Qt::StrongFocus);
  b->setStyleSheet(kButtonStyle);
  b->setCursor(Qt::PointingHandCursor);
  // Named after its grid place, for example "panel_2_3".
  b->setObjectName(QStringLiteral("panel_%1_%2").arg(def.row).arg(def.column));
  return b;
}

}  // namespace

ButtonPanel::ButtonPanel(QWidget* parent) : QWidget(parent)
{
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(14);
  grid->setVerticalSpacing(12);
  for (const PanelButton& def : buttonPanel()) {
    QToolButton* b = makeButton(def, this);
    // The definitions count rows and columns from 1, the grid from 0.
    grid->addWidget(b, def.row - 1, def.column - 1);
    buttons_.push_back(b);
    // Each click emits pressed with the button's definition and the button itself.
    connect(b, &QToolButton::clicked, this, [this, &def, b] { emit pressed(def, b); });
  }
  auto* outer = new QVBoxLayout(this);
  // The top margin leaves room for the two rules and the top of the box that paintEvent draws.
  outer->setContentsMargins(20, 2 * kRuleSpace + 16, 20, 16);
  outer->addLayout(grid);
  // With a translucent background, only what paintEvent draws covers the parent.
  setAttribute(Qt::WA_TranslucentBackground);
}

QToolButton* ButtonPanel::button(int row, int column) const
{
  // The index assumes buttons_ holds four buttons to a row, row by row. Example: row 2, column 3
  // gives 4 + 2 = 6. An index outside buttons_ gives nullptr.
  const int i = (row - 1) * 4 + (column - 1);
  return i >= 0 && i < static_cast<int>(buttons_.size()) ? buttons_[static_cast<std::size_t>(i)] : nullptr;
}

QToolButton* ButtonPanel::buttonByCaption(const QString& caption) const
{
  for (QToolButton* b : buttons_)
    if (b->accessibleName() == caption)
      return b;
  return nullptr;
}

void ButtonPanel::paintEvent(QPaintEvent*)
{
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by 1.5 so the 2-pixel pen is not clipped at the widget's edges.
  const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  p.setPen(QPen(QColor(40, 70, 120), 2));
  p.drawLine(QPointF(r.left(), r.top() + 4), QPointF(r.right(), r.top() + 4));
  // The second rule lies kRuleSpace / 2 = 9 pixels below the first.
  p.drawLine(QPointF(r.left(), r.top() + 4 + kRuleSpace / 2.0), QPointF(r.right(), r.top() + 4 + kRuleSpace / 2.0));
  // The box starts 2 * kRuleSpace = 36 pixels down, below the rules. It is white at alpha 150, so
  // the window behind shows through.
  const QRectF box = r.adjusted(0, 2 * kRuleSpace, 0, 0);
  p.setBrush(QColor(255, 255, 255, 150));
  p.drawRoundedRect(box, 8, 8);
}

}  // namespace orv::shell
