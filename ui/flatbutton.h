// The program's own two small components: the flat rounded button and the field underline.
#pragma once

#include <QPointer>

#include "ui/controls.h"

// A flat, transparent speed button drawn as a rounded rectangle in its fill colour with a black
// outline and its caption centred; disabled, outline and caption are silver. It shows no glyph.
class TFlatButton : public TSpeedButton {
  Q_OBJECT

 public:
  TFlatButton(QWidget* parent, const QString& name, const QString& caption = {});

  TColor FillColor() const { return fill_; }
  void SetFillColor(TColor c);
  // Where the caption's top left corner goes: centred, halves rounded toward zero.
  QPoint CaptionOrigin() const;

 protected:
  void Paint(QPainter& p) override;

 private:
  void PaintFace(QPainter& p);
  TColor fill_ = 0x00AADFFF;
};

// The colour of the field underline (silver on white panels).
constexpr TColor FieldLineColor = 0x02EFEFEF;

// The line under an entry field. It follows its owners: under the left owner, under the right
// owner, or from the left owner's left edge to the right owner's right edge with the left owner
// centred vertically on the right one.
class TFieldLine : public TShape {
  Q_OBJECT

 public:
  TFieldLine(QWidget* parent, const QString& name);

  QWidget* OwnerLeft() const { return left_; }
  QWidget* OwnerRight() const { return right_; }
  void SetOwnerLeft(QWidget* w);
  void SetOwnerRight(QWidget* w);

 private:
  void Rearrange();
  QPointer<QWidget> left_;
  QPointer<QWidget> right_;
};
