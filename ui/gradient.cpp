/*
 * Paints a linear two-colour gradient, one single-pixel band per row when vertical or per column
 * when horizontal. Each setter stores its value and schedules a repaint, so the bands always come
 * from the current colours and style. The box paints exactly as the strip.
 */
#include "ui/gradient.h"

#include <QPainter>

#include "ui/controls.h"
#include "ui/qtbridge.h"

TGradientStrip::TGradientStrip(QWidget* parent, const QString& name) : QWidget(parent) {
  setObjectName(name);
}

void TGradientStrip::SetStartColor(TColor c) {
  start_ = c;
  update();
}

void TGradientStrip::SetEndColor(TColor c) {
  end_ = c;
  update();
}

void TGradientStrip::SetStyle(TGradientStyle s) {
  style_ = s;
  update();
}

// One band per pixel row (or column), the colour parts interpolated from start to end.
void TGradientStrip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const bool vertical = style_ == TGradientStyle::gsVertical;
  const int steps = vertical ? height() : width();
  const QColor a = ToQColor(start_);
  const QColor b = ToQColor(end_);
  for (int i = 0; i < steps; ++i) {
    // Example: a strip 3 pixels high gives t = 0, 0.5 and 1, so the middle row is halfway; a
    // 1-pixel strip uses t = 0, the start colour alone.
    const double t = steps > 1 ? static_cast<double>(i) / (steps - 1) : 0.0;
    const QColor c(qRound(a.red() + (b.red() - a.red()) * t),
                   qRound(a.green() + (b.green() - a.green()) * t),
                   qRound(a.blue() + (b.blue() - a.blue()) * t));
    if (vertical) {
      p.fillRect(0, i, width(), 1, c);
    } else {
      p.fillRect(i, 0, 1, height(), c);
    }
  }
}

TGradientBox::TGradientBox(QWidget* parent, const QString& name) : TGradientStrip(parent, name) {}
