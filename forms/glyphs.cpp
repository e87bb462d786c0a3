/*
 * Draws the main window's button pictures as vector shapes on a 24 x 24 design grid. ButtonGlyph
 * wraps a GlyphEngine in a QIcon. Whenever Qt needs the icon at some size, the engine scales the
 * painter from the grid to the target rectangle and calls the drawing routine for its kind, so no
 * bitmap is kept. Pixmaps start transparent and are painted through the same path.
 */
#include "forms/glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kInk(40, 60, 110);

// Draws a page outline with a folded top-right corner; the two extra lines are the fold's edges.
// It leaves pen and brush set, so the callers that draw next set their own.
void Sheet(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(Qt::white);
  QPainterPath page;
  page.moveTo(5, 2);
  page.lineTo(15, 2);
  page.lineTo(19, 6);
  page.lineTo(19, 22);
  page.lineTo(5, 22);
  page.closeSubpath();
  p.drawPath(page);
  p.drawLine(QPointF(15, 2), QPointF(15, 6));
  p.drawLine(QPointF(15, 6), QPointF(19, 6));
}

void DrawNew(QPainter& p) {
  Sheet(p);
  p.setPen(QPen(QColor(0, 140, 0), 2.5));
  p.drawLine(QPointF(12, 10), QPointF(12, 18));
  p.drawLine(QPointF(8, 14), QPointF(16, 14));
}

void DrawChange(QPainter& p) {
  Sheet(p);
  // A flat cap stops the thick stroke exactly at (9, 19), where the thin tip line then starts.
  p.setPen(QPen(QColor(200, 140, 0), 3.5, Qt::SolidLine, Qt::FlatCap));
  p.drawLine(QPointF(9, 19), QPointF(20, 8));
  p.setPen(QPen(kInk, 1.5));
  p.drawLine(QPointF(7, 21), QPointF(9, 19));
}

void DrawDelete(QPainter& p) {
  p.setPen(QPen(QColor(190, 20, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(6, 6), QPointF(18, 18));
  p.drawLine(QPointF(18, 6), QPointF(6, 18));
}

void DrawSearch(QPainter& p) {
  p.setPen(QPen(kInk, 2.2));
  p.setBrush(QColor(210, 230, 255));
  p.drawEllipse(QRectF(3, 3, 12, 12));
  p.setPen(QPen(kInk, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(14, 14), QPointF(20, 20));
}

// Three bars of rising height on a base line: the standings of the awards.
void DrawStandings(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(85, 191, 255));
  p.drawRect(QRectF(4, 13, 4, 8));
  p.drawRect(QRectF(10, 9, 4, 12));
  p.drawRect(QRectF(16, 4, 4, 17));
  p.drawLine(QPointF(2, 21), QPointF(22, 21));
}

void DrawImport(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(230, 200, 120));
  p.drawRect(QRectF(4, 11, 16, 10));
  p.drawEllipse(QRectF(4, 8, 16, 6));
  p.setPen(QPen(QColor(0, 110, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 1), QPointF(12, 8));
  p.drawLine(QPointF(9, 5), QPointF(12, 8));
  p.drawLine(QPointF(15, 5), QPointF(12, 8));
}

void DrawClose(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(170, 120, 70));
  p.drawRect(QRectF(4, 3, 11, 18));
  p.setPen(QPen(QColor(190, 20, 20), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(12, 12), QPointF(21, 12));
  p.drawLine(QPointF(18, 9), QPointF(21, 12));
  p.drawLine(QPointF(18, 15), QPointF(21, 12));
}

void DrawHelp(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(60, 110, 200));
  p.drawEllipse(QRectF(2, 2, 20, 20));
  // The font size is applied under the painter's scaling, so the question mark grows with the
  // icon.
  QFont f(QStringLiteral("Arial"), 11);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
}

// A value outside the listed kinds matches no case and draws nothing.
void DrawGlyph(QPainter& p, ButtonGlyphKind kind) {
  switch (kind) {
    case ButtonGlyphKind::New:
      DrawNew(p);
      break;
    case ButtonGlyphKind::Change:
      DrawChange(p);
      break;
    case ButtonGlyphKind::Delete:
      DrawDelete(p);
      break;
    case ButtonGlyphKind::Search:
      DrawSearch(p);
      break;
    case ButtonGlyphKind::Import:
      DrawImport(p);
      break;
    case ButtonGlyphKind::Close:
      DrawClose(p);
      break;
    case ButtonGlyphKind::Help:
      DrawHelp(p);
      break;
    case ButtonGlyphKind::Standings:
      DrawStandings(p);
      break;
  }
}

// Paints the glyph's 24 x 24 design scaled into whatever rectangle is asked for.
class GlyphEngine : public QIconEngine {
 public:
  explicit GlyphEngine(ButtonGlyphKind kind) : kind_(kind) {}
  // The mode and state arguments are not used, so every mode gets the same drawing.
  void paint(QPainter* p, const QRect& rect, QIcon::Mode, QIcon::State) override {
    // save and restore hand the painter back with the caller's transform and hints unchanged.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->translate(rect.topLeft());
    // Example: a 48 x 48 rectangle gives a scale of 2 on both axes, so the grid point (12, 8)
    // lands at (24, 16) from the rectangle's corner. A width that differs from the height
    // stretches the glyph.
    p->scale(rect.width() / double(kButtonGlyphSize.width()),
             rect.height() / double(kButtonGlyphSize.height()));
    DrawGlyph(*p, kind_);
    p->restore();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pm(size);
    // The pixmap is filled transparent first, because a new QPixmap's content is undefined.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(&p, QRect(QPoint(0, 0), size), mode, state);
    return pm;
  }
  // Asked for a screen of the given scale, size counts that screen's pixels.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    QPixmap pm = pixmap(size, mode, state);
    // Example: a 48 x 48 size at scale 2 is painted on 48 device pixels and marked as 24 x 24
    // logical, so high-density screens get full detail.
    pm.setDevicePixelRatio(scale);
    return pm;
  }
  // The kind is the engine's only state, so a new engine of the same kind is a complete copy.
  QIconEngine* clone() const override { return new GlyphEngine(kind_); }

 private:
  ButtonGlyphKind kind_;
};

}  // namespace

QIcon ButtonGlyph(ButtonGlyphKind kind) {
  // The QIcon takes ownership of the engine.
  return QIcon(new GlyphEngine(kind));
}
