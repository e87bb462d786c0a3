/*
 * Paints the program's flat rounded button and keeps the field underline in place. TFlatButton
 * replaces TSpeedButton's painting: first background and bevel by state, then the rounded face
 * with the caption placed by CaptionOrigin, then the focus frame. TFieldLine works out its pen
 * colour and a one-pixel-high rectangle from its owners again each time an owner is set.
 */
#include "ui/flatbutton.h"

#include <QGroupBox>
#include <QPainter>

#include "ui/qtbridge.h"

namespace {

// The checkered face of an exclusive button: button face and highlight pixels alternating.
QBrush CheckeredBrush() {
  QImage pattern(2, 2, QImage::Format_RGB32);
  const QRgb face = ToQColor(clBtnFace).rgb();
  const QRgb light = ToQColor(clBtnHighlight).rgb();
  pattern.setPixel(0, 0, face);
  pattern.setPixel(1, 1, face);
  pattern.setPixel(1, 0, light);
  pattern.setPixel(0, 1, light);
  return QBrush(pattern);
}

}  // namespace

TFlatButton::TFlatButton(QWidget* parent, const QString& name, const QString& caption)
    : TSpeedButton(parent, name, caption) {
  SetFlat(true);
  SetTransparent(true);
}

void TFlatButton::SetFillColor(TColor c) {
  fill_ = c;
  update();
}

QPoint TFlatButton::CaptionOrigin() const {
  const QFontMetrics fm(font());
  // Integer division rounds the halves toward zero: a caption 41 pixels wide on a 75-pixel button
  // starts at x = 17.
  return {(width() - fm.horizontalAdvance(Caption())) / 2, (height() - fm.height()) / 2};
}

void TFlatButton::Paint(QPainter& p) {
  const TButtonState s = State();
  const bool pressed = s == TButtonState::bsDown || s == TButtonState::bsExclusive;
  QRect r = rect();
  if (Flat()) {
    // A flat button shows a bevel only while pressed or while enabled under the mouse; a
    // transparent one at rest paints no background, so the parent shows through.
    if (pressed || (MouseInControl() && isEnabled())) {
      if (!Transparent()) p.fillRect(r, ToQColor(clBtnFace));
      DrawBevel(p, r, pressed ? TBevelCut::bvLowered : TBevelCut::bvRaised);
    } else if (!Transparent()) {
      p.fillRect(r, ToQColor(clBtnFace));
    }
  } else {
    p.fillRect(r, ToQColor(clBtnFace));
    DrawBevel(p, r, pressed ? TBevelCut::bvLowered : TBevelCut::bvRaised);
  }
  r.adjust(1, 1, -1, -1);
  if (s == TButtonState::bsExclusive && (!Flat() || !MouseInControl()))
    p.fillRect(r, CheckeredBrush());
  if (Flat()) {
    PaintFace(p);
  } else {
    PaintContents(p, r);
  }
  PaintFocusFrame(p, rect().adjusted(3, 3, -3, -3));
}

void TFlatButton::PaintFace(QPainter& p) {
  const QColor line = ToQColor(isEnabled() ? clBlack : clSilver);
  p.setPen(QPen(line, 1));
  p.setBrush(ToQColor(fill_));
  // On a 75x25 button the face is a 72x22 rectangle at (1, 1) with corner radii of 5.
  p.drawRoundedRect(QRect(1, 1, width() - 3, height() - 3), 5, 5);
  p.setFont(font());
  const QPoint at = CaptionOrigin();
  p.drawText(QPoint(at.x(), at.y() + p.fontMetrics().ascent()), Caption());
}

// ---- TFieldLine ----

TFieldLine::TFieldLine(QWidget* parent, const QString& name) : TShape(parent, name) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TFieldLine::SetOwnerLeft(QWidget* w) {
  left_ = w;
  Rearrange();
}

void TFieldLine::SetOwnerRight(QWidget* w) {
  right_ = w;
  Rearrange();
}

void TFieldLine::Rearrange() {
  TColor pen = FieldLineColor;
  if (auto* panel = dynamic_cast<TPanel*>(parentWidget());
      panel != nullptr && ColorToRGB(panel->Color()) == clWhite) {
    pen = clSilver;
  }
  if (auto* box = dynamic_cast<QGroupBox*>(parentWidget());
      box != nullptr && FromQColor(box->palette().color(QPalette::Window)) == clWhite) {
    pen = clSilver;
  }
  SetPenColor(pen);
  QRect line(x(), y(), width(), 1);
  if (left_ && right_) {
    // The left owner is centred vertically on the right one: with the right at y 100, height 21,
    // and the left of height 13, the left moves to y 104; the line then lies on the right owner's
    // bottom pixel row.
    const int top = right_->y() + (right_->height() - left_->height()) / 2;
    if (left_->y() != top) left_->move(left_->x(), top);
    line = QRect(left_->x(), right_->y() + right_->height() - 1,
                 right_->x() + right_->width() - left_->x(), 1);
  } else if (left_) {
    line = QRect(left_->x(), y(), left_->width() + 10, 1);
  } else if (right_) {
    line = QRect(right_->x() - 10, right_->y() + right_->height() - 1, right_->width() + 10, 1);
  }
  if (geometry() != line) setGeometry(line);
  update();
}
