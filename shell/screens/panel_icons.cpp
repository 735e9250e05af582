// Drawing the shell's pictures on a 48 by 48 grid.
#include "shell/screens/panel_icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orv::shell {
namespace {

const QColor kInk(40, 52, 70);
const QColor kBlue(38, 110, 196);
const QColor kGreen(46, 150, 80);
const QColor kRed(200, 60, 50);
const QColor kGold(222, 170, 40);
const QColor kPaper(250, 250, 246);

// Sets a solid pen with round caps and joins; the width defaults to 2 grid units.
void pen(QPainter& p, const QColor& c, qreal w = 2.0) { p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)); }

// Draws a page whose top-right corner is cut 8 units diagonally, then rules lines every 6 units
// from 12 below the top until 4 above the bottom. For the rectangle {8, 5, 26, 36} the bottom is
// 41, so lines fall at y = 17, 23, 29 and 35.
void document(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - 8, r.top());
  path.lineTo(r.right(), r.top() + 8);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  pen(p, kInk, 1.8);
  p.setBrush(kPaper);
  p.drawPath(path);
  pen(p, QColor(150, 160, 175), 1.6);
  for (qreal y = r.top() + 12; y < r.bottom() - 4; y += 6) p.drawLine(QPointF(r.left() + 5, y), QPointF(r.right() - 6, y));
}

// Draws a figure: a head of radius 5s centred 7s above the point, and a body shaped as a closed
// cubic arch from 9s left to 9s right at 11s below. The factor s scales the whole figure.
void person(QPainter& p, QPointF at, qreal s, const QColor& c) {
  pen(p, c.darker(140), 1.5);
  p.setBrush(c);
  p.drawEllipse(QPointF(at.x(), at.y() - 7 * s), 5 * s, 5 * s);
  QPainterPath body;
  body.moveTo(at.x() - 9 * s, at.y() + 11 * s);
  body.cubicTo(at.x() - 9 * s, at.y() - 2 * s, at.x() + 9 * s, at.y() - 2 * s, at.x() + 9 * s, at.y() + 11 * s);
  body.closeSubpath();
  p.drawPath(body);
}

// The dollar sign's pixel size is 1.4 times the radius, truncated; r = 7 gives 9.8, so the text is
// 9 pixels.
void coin(QPainter& p, QPointF c, qreal r) {
  pen(p, kGold.darker(150), 1.5);
  p.setBrush(kGold);
  p.drawEllipse(c, r, r);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(static_cast<int>(r * 1.4));
  p.setFont(f);
  p.setPen(kGold.darker(170));
  p.drawText(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), Qt::AlignCenter, "$");
}

void clients(QPainter& p) {
  person(p, {17, 24}, 1.0, QColor(110, 160, 220));
  person(p, {29, 28}, 1.1, kBlue);
  coin(p, {38, 36}, 7);
}

// The handle runs diagonally from 0.7r to 1.7r. It is drawn first so the semi-transparent lens is
// painted over its inner end.
void magnifier(QPainter& p, QPointF c, qreal r) {
  pen(p, kInk, 3.5);
  p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.7, r * 1.7));
  pen(p, kInk, 2.2);
  p.setBrush(QColor(200, 225, 250, 200));
  p.drawEllipse(c, r, r);
}

void invoiceQuery(QPainter& p) {
  document(p, {8, 5, 26, 36});
  magnifier(p, {30, 28}, 8);
}

// The plus sign is two 12-unit white strokes crossing at the circle's centre (34, 34).
void newInvoice(QPainter& p) {
  document(p, {8, 5, 26, 36});
  pen(p, kGreen.darker(130), 1.5);
  p.setBrush(kGreen);
  p.drawEllipse(QPointF(34, 34), 10, 10);
  pen(p, Qt::white, 3);
  p.drawLine(QPointF(34, 28), QPointF(34, 40));
  p.drawLine(QPointF(28, 34), QPointF(40, 34));
}

// Draws a truck: a cargo box, a cab outline with a sloped front, a window, and two wheels at x =
// 12 and 36 with lighter hubs.
void suppliers(QPainter& p) {
  pen(p, kInk, 1.8);
  p.setBrush(QColor(230, 120, 40));
  p.drawRoundedRect(QRectF(4, 14, 26, 20), 2, 2);
  p.setBrush(kBlue);
  QPainterPath cab;
  cab.moveTo(30, 20);
  cab.lineTo(38, 20);
  cab.lineTo(44, 27);
  cab.lineTo(44, 34);
  cab.lineTo(30, 34);
  cab.closeSubpath();
  p.drawPath(cab);
  p.setBrush(QColor(200, 230, 250));
  p.drawRect(QRectF(32, 22, 5, 5));
  p.setBrush(QColor(60, 60, 60));
  for (qreal x : {12.0, 36.0}) p.drawEllipse(QPointF(x, 36), 5, 5);
  p.setBrush(QColor(200, 200, 200));
  for (qreal x : {12.0, 36.0}) p.drawEllipse(QPointF(x, 36), 2, 2);
}

// Draws axes and four bars spaced 8.5 units apart and 6.5 wide, each ending at y = 41, just above
// the axis at 42. The fourth bar starts at x = 10 + 3 × 8.5 = 35.5 and, at height 30, its top is
// at y = 11.
void accounts(QPainter& p) {
  pen(p, kInk, 2);
  p.drawLine(QPointF(6, 6), QPointF(6, 42));
  p.drawLine(QPointF(6, 42), QPointF(44, 42));
  const QColor bars[] = {kBlue, kGreen, kGold, kRed};
  const qreal heights[] = {14, 24, 18, 30};
  for (int i = 0; i < 4; ++i) {
    pen(p, bars[i].darker(140), 1.2);
    p.setBrush(bars[i]);
    p.drawRect(QRectF(10 + i * 8.5, 41 - heights[i], 6.5, heights[i]));
  }
}

// The side path goes down the left edge, along the lower half of the bottom ellipse and up the
// right edge. The top cap is drawn afterwards, over the side. arcTo takes degrees, while drawArc
// below takes sixteenths of a degree, hence the factor 16.
void cylinder(QPainter& p, QRectF r) {
  pen(p, kInk, 1.6);
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, QColor(120, 170, 230));
  g.setColorAt(1, QColor(50, 100, 170));
  p.setBrush(g);
  const qreal e = 5;
  QPainterPath side;
  side.moveTo(r.left(), r.top() + e);
  side.lineTo(r.left(), r.bottom() - e);
  side.arcTo(QRectF(r.left(), r.bottom() - 2 * e, r.width(), 2 * e), 180, 180);
  side.lineTo(r.right(), r.top() + e);
  side.closeSubpath();
  p.drawPath(side);
  p.setBrush(QColor(160, 200, 245));
  p.drawEllipse(QRectF(r.left(), r.top(), r.width(), 2 * e));
  p.setBrush(Qt::NoBrush);
  for (qreal y : {r.top() + r.height() / 3, r.top() + 2 * r.height() / 3})
    p.drawArc(QRectF(r.left(), y - e, r.width(), 2 * e), 180 * 16, 180 * 16);
}

void maintenance(QPainter& p) {
  cylinder(p, {6, 6, 26, 36});
  // save and restore keep the wrench's translation and rotation from affecting anything drawn
  // later.
  p.save();
  p.translate(34, 30);
  p.rotate(-45);
  pen(p, QColor(90, 90, 95), 1.4);
  p.setBrush(QColor(170, 170, 180));
  p.drawRoundedRect(QRectF(-3, -2, 6, 18), 2, 2);
  QPainterPath head;
  head.addEllipse(QPointF(0, -5), 7, 7);
  QPainterPath jaw;
  jaw.addRect(QRectF(-2.5, -13, 5, 8));
  // The jaw is a rectangle cut out of the round head.
  p.drawPath(head.subtracted(jaw));
  p.restore();
}

// Draws a filled rectangle with a tape line running down the centre for the top 35% of its height.
void box(QPainter& p, QRectF r, const QColor& c) {
  pen(p, c.darker(160), 1.5);
  p.setBrush(c);
  p.drawRect(r);
  pen(p, c.darker(130), 1.2);
  p.drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.top() + r.height() * 0.35));
  p.setBrush(c.lighter(115));
}

// Two boxes sit side by side at the bottom, with a lighter one stacked between them on top.
void inventory(QPainter& p) {
  const QColor kraft(205, 160, 100);
  box(p, {4, 26, 19, 17}, kraft);
  box(p, {24, 26, 19, 17}, kraft);
  box(p, {14, 8, 19, 17}, kraft.lighter(110));
}

// Draws a cheque: a rounded slip, two text lines, a wavy blue signature and a white amount box.
void cheques(QPainter& p) {
  pen(p, kInk, 1.6);
  p.setBrush(QColor(225, 240, 225));
  p.drawRoundedRect(QRectF(3, 12, 42, 24), 2, 2);
  pen(p, kGreen.darker(130), 1.4);
  p.drawLine(QPointF(7, 19), QPointF(26, 19));
  p.drawLine(QPointF(7, 25), QPointF(20, 25));
  p.setBrush(Qt::NoBrush);
  QPainterPath sign;
  sign.moveTo(24, 31);
  sign.cubicTo(28, 25, 30, 35, 33, 29);
  sign.cubicTo(35, 26, 37, 33, 41, 30);
  pen(p, kBlue, 1.4);
  p.drawPath(sign);
  pen(p, kInk, 1.2);
  p.setBrush(Qt::white);
  p.drawRect(QRectF(31, 15, 11, 6));
}

// Traces 16 segments, each π/8 wide and centred on a multiple of π/8. Even segments lie at radius
// r (teeth) and odd ones at 0.78r (gaps), so joining their ends gives square teeth. A hole of
// radius 0.32r is then cut out. For r = 14 the gap radius is 10.92 and the hole 4.48.
void gear(QPainter& p, QPointF c, qreal r, const QColor& col) {
  QPainterPath g;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal a = i * M_PI / teeth;
    const qreal rr = (i % 2 == 0) ? r : r * 0.78;
    const qreal a0 = a - M_PI / teeth / 2, a1 = a + M_PI / teeth / 2;
    QPointF p0 = c + QPointF(std::cos(a0) * rr, std::sin(a0) * rr);
    QPointF p1 = c + QPointF(std::cos(a1) * rr, std::sin(a1) * rr);
    if (i == 0)
      g.moveTo(p0);
    else
      g.lineTo(p0);
    g.lineTo(p1);
  }
  g.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(c, r * 0.32, r * 0.32);
  pen(p, col.darker(150), 1.3);
  p.setBrush(col);
  p.drawPath(g.subtracted(hole));
}

// A larger grey gear with a smaller gold one overlapping its lower right.
void utilities(QPainter& p) {
  gear(p, {19, 20}, 14, QColor(120, 130, 150));
  gear(p, {35, 35}, 9, kGold);
}

// Ten points alternate between radius 20 and 8.5, 36 degrees apart, starting straight up from (24,
// 25). This gives a five-pointed star with one tip at the top.
void otherProducts(QPainter& p) {
  QPainterPath star;
  for (int i = 0; i < 10; ++i) {
    const qreal a = -M_PI / 2 + i * M_PI / 5;
    const qreal r = (i % 2 == 0) ? 20 : 8.5;
    QPointF pt(24 + std::cos(a) * r, 25 + std::sin(a) * r);
    if (i == 0)
      star.moveTo(pt);
    else
      star.lineTo(pt);
  }
  star.closeSubpath();
  pen(p, kGold.darker(150), 1.6);
  QLinearGradient g(0, 5, 0, 45);
  g.setColorAt(0, QColor(255, 220, 90));
  g.setColorAt(1, kGold);
  p.setBrush(g);
  p.drawPath(star);
}

// Two curved pages meet at x = 24, with lines slanting toward the spine and a red bookmark on the
// right page.
void tutorial(QPainter& p) {
  pen(p, kInk, 1.6);
  p.setBrush(kPaper);
  QPainterPath left, right;
  left.moveTo(24, 12);
  left.cubicTo(18, 8, 10, 8, 4, 10);
  left.lineTo(4, 38);
  left.cubicTo(10, 36, 18, 36, 24, 40);
  left.closeSubpath();
  right.moveTo(24, 12);
  right.cubicTo(30, 8, 38, 8, 44, 10);
  right.lineTo(44, 38);
  right.cubicTo(38, 36, 30, 36, 24, 40);
  right.closeSubpath();
  p.drawPath(left);
  p.drawPath(right);
  pen(p, QColor(150, 160, 175), 1.3);
  for (qreal y : {17.0, 22.0, 27.0, 32.0}) {
    p.drawLine(QPointF(8, y - 1), QPointF(20, y + 1));
    p.drawLine(QPointF(28, y + 1), QPointF(40, y - 1));
  }
  pen(p, kRed, 2.5);
  p.drawLine(QPointF(36, 8), QPointF(36, 20));
}

// Draws a door with a knob and a red arrow pointing out to the right.
void closeApp(QPainter& p) {
  pen(p, kInk, 1.6);
  p.setBrush(QColor(140, 95, 60));
  p.drawRect(QRectF(8, 5, 22, 38));
  p.setBrush(QColor(235, 235, 235));
  p.drawEllipse(QPointF(25, 25), 1.8, 1.8);
  pen(p, kRed, 3.5);
  p.drawLine(QPointF(30, 24), QPointF(44, 24));
  p.drawLine(QPointF(38, 17), QPointF(44, 24));
  p.drawLine(QPointF(38, 31), QPointF(44, 24));
}

// Each key is drawn in its own saved, translated and rotated frame. The ring, shaft and two bits
// are merged by simplified() under winding fill so their overlaps draw as one outline; the ring's
// hole is then cut out.
void keys(QPainter& p) {
  for (int k = 0; k < 2; ++k) {
    p.save();
    p.translate(k == 0 ? 18 : 28, k == 0 ? 18 : 22);
    p.rotate(k == 0 ? -30 : 20);
    const QColor c = k == 0 ? kGold : QColor(170, 175, 185);
    pen(p, c.darker(160), 1.4);
    p.setBrush(c);
    QPainterPath key;
    key.addEllipse(QPointF(0, 0), 7, 7);
    key.addRect(QRectF(5, -2, 18, 4));
    key.addRect(QRectF(16, 2, 3, 5));
    key.addRect(QRectF(20, 2, 3, 4));
    key.setFillRule(Qt::WindingFill);
    QPainterPath hole;
    hole.addEllipse(QPointF(-2, 0), 2.5, 2.5);
    p.drawPath(key.simplified().subtracted(hole));
    p.restore();
  }
}

// A rounded blue square with a gradient, a white ring and a gold stroke toward the top-right
// corner.
void emblem(QPainter& p) {
  QLinearGradient g(0, 0, 48, 48);
  g.setColorAt(0, QColor(50, 120, 210));
  g.setColorAt(1, QColor(20, 60, 130));
  pen(p, QColor(15, 40, 90), 1.5);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(3, 3, 42, 42), 9, 9);
  pen(p, Qt::white, 5);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(24, 24), 11, 11);
  pen(p, kGold, 3);
  p.drawLine(QPointF(31, 17), QPointF(40, 8));
}

using Painter = void (*)(QPainter&);

// Every enumerator has a case; the final return covers any value outside the enum.
Painter painterFor(ShellPicture picture) {
  switch (picture) {
    case ShellPicture::Clients: return clients;
    case ShellPicture::InvoiceQuery: return invoiceQuery;
    case ShellPicture::NewInvoice: return newInvoice;
    case ShellPicture::Suppliers: return suppliers;
    case ShellPicture::Accounts: return accounts;
    case ShellPicture::Maintenance: return maintenance;
    case ShellPicture::Inventory: return inventory;
    case ShellPicture::Cheques: return cheques;
    case ShellPicture::Utilities: return utilities;
    case ShellPicture::OtherProducts: return otherProducts;
    case ShellPicture::Tutorial: return tutorial;
    case ShellPicture::Close: return closeApp;
    case ShellPicture::Keys: return keys;
    case ShellPicture::Emblem: return emblem;
  }
  return emblem;
}

}  // namespace

// Rows and columns count from 1, with four pictures per row. Row 2, column 3 gives index 6, which
// is Inventory; anything outside the twelve gives the emblem.
ShellPicture panelPicture(int row, int column) {
  static const ShellPicture order[] = {
      ShellPicture::Clients,   ShellPicture::InvoiceQuery,  ShellPicture::NewInvoice, ShellPicture::Suppliers,
      ShellPicture::Accounts,  ShellPicture::Maintenance,   ShellPicture::Inventory,  ShellPicture::Cheques,
      ShellPicture::Utilities, ShellPicture::OtherProducts, ShellPicture::Tutorial,   ShellPicture::Close};
  const int i = (row - 1) * 4 + (column - 1);
  return i >= 0 && i < 12 ? order[i] : ShellPicture::Emblem;
}

// The pixmap is size × ratio device pixels and is tagged with the ratio so it lays out at the
// logical size. The scale maps the 48-unit grid onto that size: size 16 at ratio 2 makes 32x32
// pixels with a scale of 1/3.
QPixmap drawShellPicture(ShellPicture picture, int size, qreal devicePixelRatio) {
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(size / 48.0, size / 48.0);
  painterFor(picture)(p);
  return pm;
}

QIcon shellIcon(ShellPicture picture) {
  QIcon icon;
  // Five sizes are added so Qt can pick the closest one for each place the icon appears.
  for (int size : {16, 24, 32, 48, 64}) icon.addPixmap(drawShellPicture(picture, size));
  return icon;
}

}  // namespace orv::shell
