/*
 * Paints small pictures with QPainter instead of loading image files. toolbar_icon prepares a
 * transparent pixmap of W by H and hands its painter to draw_command, which picks the shapes by
 * command id and builds many of them from the shared helpers above it. The helpers leave their
 * pen, brush and font set on the painter, and some cases go on drawing with what a helper left
 * behind, so the order of calls matters. program_picture draws separately, on a 16-unit grid
 * scaled to the wanted size.
 */
#include "ToolbarIcons.h"

#include "model/CommandIds.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace {

constexpr int W = 16;
constexpr int H = 15;

const QColor ink(40, 40, 40);
const QColor paper(255, 255, 255);
const QColor accent(30, 90, 200);

void draw_page(QPainter& p, const QRect& r) {
  p.setPen(ink);
  p.setBrush(paper);
  p.drawRect(r);
}

// The point (x, y) is the top left of the triangle's box, h its height and h / 2 its width.
// Integer division puts the tip slightly above the middle for odd heights: h = 9 gives a width of
// 4, with the tip 4 below the top.
void draw_triangle(QPainter& p, bool right, int x, int y, int h) {
  QPolygon tri;
  if (right)
    tri << QPoint(x, y) << QPoint(x + h / 2, y + h / 2) << QPoint(x, y + h);
  else
    tri << QPoint(x + h / 2, y) << QPoint(x, y + h / 2) << QPoint(x + h / 2, y + h);
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawPolygon(tri);
}

void draw_bar(QPainter& p, int x) {
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawRect(x, 3, 2, 9);
}

// The circle is centred on (6, 6), where the two strokes of the plus sign cross. The horizontal
// stroke is shared by both signs, so zooming out only leaves out the vertical one.
void draw_magnifier(QPainter& p, bool plus) {
  p.setPen(QPen(ink, 1.5));
  p.setBrush(paper);
  p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
  p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
  p.setPen(QPen(accent, 1.5));
  p.drawLine(QPointF(3.5, 6), QPointF(8.5, 6));
  if (plus) p.drawLine(QPointF(6, 3.5), QPointF(6, 8.5));
}

void draw_swatches(QPainter& p, const QColor& a, const QColor& b, const QColor& c) {
  p.setPen(ink);
  p.setBrush(a);
  p.drawRect(1, 2, 5, 5);
  p.setBrush(b);
  p.drawRect(8, 2, 5, 5);
  p.setBrush(c);
  p.drawRect(4, 8, 5, 5);
}

// The size is set in pixels, so the glyph fits the small picture whatever the screen's resolution.
// The text is centred in the whole picture, not in the shape drawn beneath it.
void draw_text(QPainter& p, const QString& text, const QColor& colour) {
  QFont font = p.font();
  font.setPixelSize(11);
  font.setBold(true);
  p.setFont(font);
  p.setPen(colour);
  p.drawText(QRect(0, 0, W, H), Qt::AlignCenter, text);
}

void draw_command(QPainter& p, int id) {
  switch (id) {
  case cmd::FileOpen:
    p.setPen(ink);
    p.setBrush(QColor(240, 200, 80));
    p.drawRect(1, 4, 12, 9);
    p.drawLine(1, 4, 4, 2);
    p.drawLine(4, 2, 7, 4);
    break;
  case cmd::FileSave:
    p.setPen(ink);
    p.setBrush(accent);
    p.drawRect(1, 1, 13, 13);
    p.setBrush(paper);
    p.drawRect(4, 1, 7, 5);
    p.drawRect(3, 9, 9, 5);
    break;
  case cmd::Acquire:
    p.setPen(ink);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(1, 7, 13, 5);
    p.setBrush(paper);
    p.drawRect(4, 1, 7, 6);
    p.setPen(accent);
    p.drawLine(2, 9, 12, 9);
    break;
  case cmd::EditUndo:
  case cmd::EditRedo: {
    // One curve serves both commands: each redo x is 15 minus the undo x (4 and 11, 10 and 5, 15
    // and 0, 9 and 6), which mirrors it left to right. Change the numbers in pairs.
    const bool undo = id == cmd::EditUndo;
    QPainterPath arc;
    arc.moveTo(undo ? 4 : 11, 6);
    arc.cubicTo(undo ? 10 : 5, 2, undo ? 15 : 0, 9, undo ? 9 : 6, 13);
    p.setPen(QPen(accent, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    draw_triangle(p, !undo, undo ? 1 : 10, 3, 6);
    break;
  }
  case cmd::EditCopy:
    draw_page(p, QRect(1, 1, 8, 10));
    // The second sheet is painted after the first, so it covers the corner where they overlap.
    draw_page(p, QRect(6, 4, 8, 10));
    break;
  case cmd::PasteAsNewImage:
    p.setPen(ink);
    p.setBrush(QColor(190, 140, 80));
    p.drawRect(1, 2, 10, 12);
    draw_page(p, QRect(6, 5, 8, 9));
    break;
  case cmd::Refresh: {
    p.setPen(QPen(accent, 1.6));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. A sweep of
    // 280 degrees from 60 leaves a gap of 80, and the arrowhead sits at the start of the arc.
    p.drawArc(QRectF(2, 2, 11, 11), 60 * 16, 280 * 16);
    draw_triangle(p, true, 8, 0, 6);
    break;
  }
  case cmd::FilePrint:
    draw_page(p, QRect(4, 1, 7, 5));
    // The outline pen is still the one set by draw_page, so only the brush changes for the
    // printer's body.
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(1, 6, 13, 5);
    draw_page(p, QRect(4, 10, 7, 4));
    break;
  case cmd::About:
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(1, 0, 14, 14);
    draw_text(p, "?", paper);
    break;
  case cmd::HyperlinkRect:
    p.setPen(QPen(accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 3, 11, 8));
    break;
  case cmd::HyperlinkOval:
    p.setPen(QPen(accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 2.5, 12, 9));
    break;
  case cmd::HyperlinkPolygon: {
    QPolygon poly;
    poly << QPoint(2, 11) << QPoint(5, 2) << QPoint(13, 4) << QPoint(10, 12);
    p.setPen(QPen(accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(poly);
    break;
  }
  case cmd::EditMode: {
    QPolygon arrow;
    arrow << QPoint(4, 1) << QPoint(4, 13) << QPoint(7, 10) << QPoint(10, 14) << QPoint(12, 13)
          << QPoint(9, 9) << QPoint(13, 9);
    p.setPen(ink);
    p.setBrush(paper);
    p.drawPolygon(arrow);
    break;
  }
  case cmd::PanMode:
    p.setPen(QPen(accent, 1.4));
    p.drawLine(8, 1, 8, 14);
    p.drawLine(1, 7, 15, 7);
    draw_triangle(p, true, 12, 4, 6);
    draw_triangle(p, false, 1, 4, 6);
    break;
  case cmd::ZoomIn:
  case cmd::ZoomOut:
    draw_magnifier(p, id == cmd::ZoomIn);
    break;
  case cmd::ModeColor:
    draw_swatches(p, QColor(220, 40, 40), QColor(40, 170, 60), QColor(40, 80, 220));
    break;
  case cmd::ModeBlackAndWhite:
    draw_swatches(p, Qt::black, Qt::white, Qt::black);
    break;
  case cmd::ModeForeground:
    draw_page(p, QRect(1, 1, 13, 12));
    draw_text(p, "A", QColor(200, 30, 30));
    break;
  case cmd::ModeBackground:
    p.setPen(ink);
    p.setBrush(QColor(170, 210, 240));
    p.drawRect(1, 1, 13, 12);
    break;
  case cmd::FirstPage:
    draw_bar(p, 2);
    draw_triangle(p, false, 5, 3, 9);
    break;
  case cmd::Back10Pages:
    draw_triangle(p, false, 1, 3, 9);
    draw_triangle(p, false, 7, 3, 9);
    break;
  case cmd::PreviousPage:
    draw_triangle(p, false, 5, 3, 9);
    break;
  case cmd::NextPage:
    draw_triangle(p, true, 6, 3, 9);
    break;
  case cmd::Forward10Pages:
    draw_triangle(p, true, 3, 3, 9);
    draw_triangle(p, true, 9, 3, 9);
    break;
  case cmd::LastPage:
    draw_triangle(p, true, 5, 3, 9);
    draw_bar(p, 12);
    break;
  default:
    break;
  }
}

} // namespace

QIcon toolbar_icon(int command_id) {
  QPixmap pixmap(W, H);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  draw_command(p, command_id);
  // Painting ends before the pixmap is copied into the icon.
  p.end();
  return QIcon(pixmap);
}

QPixmap program_picture(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size / 16.0;
  // The scale applies to pen widths too: at size 32, s is 2, so the page of 10 by 14 becomes 20 by
  // 28 and its outline of 0.6 becomes 1.2.
  p.scale(s, s);
  p.setPen(QPen(ink, 0.6));
  p.setBrush(paper);
  p.drawRect(QRectF(2.5, 1, 10, 14));
  p.setPen(Qt::NoPen);
  p.setBrush(accent);
  p.drawRect(QRectF(4, 3, 7, 1.2));
  p.drawRect(QRectF(4, 5.5, 7, 1.2));
  p.drawRect(QRectF(4, 8, 5, 1.2));
  p.setBrush(QColor(230, 140, 40));
  p.drawEllipse(QRectF(8.5, 9.5, 6, 6));
  return pixmap;
}
