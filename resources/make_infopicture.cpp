// Draws the information page's picture: a globe with a mast sending waves, over a sky gradient.
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // 221 by 221 pixels in RGB without alpha, as the picture is saved as JPEG.
  QImage img(221, 221, QImage::Format_RGB32);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 221);
  sky.setColorAt(0, QColor(40, 70, 140));
  sky.setColorAt(1, QColor(190, 215, 245));
  p.fillRect(img.rect(), sky);
  // globe
  QRadialGradient g(QPointF(95, 140), 90, QPointF(70, 115));
  // The gradient's centre and focal point lie up and to the left of the globe's centre (110,150),
  // so the lightest spot shows as a highlight there.
  g.setColorAt(0, QColor(120, 190, 255));
  g.setColorAt(1, QColor(20, 70, 150));
  p.setBrush(g);
  p.setPen(QPen(QColor(230, 240, 255), 1.5));
  p.drawEllipse(QPointF(110, 150), 80, 80);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(220, 235, 255, 160), 1));
  // Meridians: half-widths 80 - |i|*25 give 30, 55, 80, 55, 30, all 80 high; the inner two are
  // each drawn twice, over themselves.
  for (int i = -2; i <= 2; ++i) p.drawEllipse(QPointF(110, 150), 80 - std::abs(i) * 25, 80);
  // Parallels every 30 pixels from 90 to 210, each cut to the circle: y=90 gives dy=-60 and w =
  // sqrt(6400-3600), about 52.9.
  for (int y = 90; y <= 210; y += 30) {
    const double dy = y - 150;
    const double w = std::sqrt(std::max(0.0, 80.0 * 80 - dy * dy));
    p.drawLine(QPointF(110 - w, y), QPointF(110 + w, y));
  }
  // land masses
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 160, 80));
  QPainterPath land;
  land.moveTo(70, 110); land.cubicTo(95, 95, 120, 120, 105, 140); land.cubicTo(95, 165, 70, 150, 62, 135);
  land.closeSubpath();
  land.moveTo(125, 160); land.cubicTo(150, 150, 170, 175, 150, 200); land.cubicTo(135, 210, 118, 185, 125, 160);
  land.closeSubpath();
  p.drawPath(land);
  // mast
  p.setPen(QPen(QColor(200, 40, 40), 3));
  // The mast rises from the globe's top to y=20, where the yellow tip is drawn; the legs and two
  // crossbars form the lattice.
  p.drawLine(QPointF(110, 72), QPointF(110, 20));
  p.setPen(QPen(QColor(200, 40, 40), 2));
  p.drawLine(QPointF(110, 28), QPointF(96, 72));
  p.drawLine(QPointF(110, 28), QPointF(124, 72));
  p.drawLine(QPointF(101, 56), QPointF(119, 56));
  p.drawLine(QPointF(104, 44), QPointF(116, 44));
  p.setBrush(QColor(255, 220, 60));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(110, 20), 5, 5);
  // waves
  p.setBrush(Qt::NoBrush);
  // Four arc pairs of radius 16, 28, 40 and 52 around the tip, alpha 255-3r fading from 207 to 99;
  // angles are in sixteenths of a degree, so 20° to 70° on the right and 110° to 160° on the left.
  for (int r = 16; r <= 52; r += 12) {
    p.setPen(QPen(QColor(255, 230, 120, 255 - r * 3), 2.5));
    p.drawArc(QRectF(110 - r, 20 - r, 2 * r, 2 * r), 20 * 16, 50 * 16);
    p.drawArc(QRectF(110 - r, 20 - r, 2 * r, 2 * r), 110 * 16, 50 * 16);
  }
  // an award ribbon
  p.setBrush(QColor(230, 180, 40));
  p.setPen(QPen(QColor(120, 80, 10), 1.5));
  p.drawEllipse(QPointF(185, 185), 22, 22);
  p.setPen(QPen(QColor(120, 80, 10), 1));
  p.drawEllipse(QPointF(185, 185), 16, 16);
  QFont f("Liberation Sans", 10);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRectF(163, 175, 44, 20), Qt::AlignCenter, "QSL");
  p.end();
  // Exits with 0 only when the JPEG, quality 90, was written to the path given as first argument.
  return img.save(argv[1], "JPG", 90) ? 0 : 1;
}
