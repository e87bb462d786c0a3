// Gradient-filled strip and box: title strips and the work-area background of the main window.
#pragma once

#include <QWidget>

#include "base/color.h"

enum class TGradientStyle { gsHorizontal, gsVertical };

class TGradientStrip : public QWidget {
  Q_OBJECT

 public:
  TGradientStrip(QWidget* parent, const QString& name);

  TColor StartColor() const { return start_; }
  TColor EndColor() const { return end_; }
  TGradientStyle Style() const { return style_; }
  void SetStartColor(TColor c);
  void SetEndColor(TColor c);
  // Vertical runs from the start colour at the top to the end colour at the bottom; horizontal
  // from left to right.
  void SetStyle(TGradientStyle s);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TColor start_ = clWhite;
  TColor end_ = clBlack;
  TGradientStyle style_ = TGradientStyle::gsVertical;
};

// The same gradient as a background box with docked children.
class TGradientBox : public TGradientStrip {
  Q_OBJECT

 public:
  TGradientBox(QWidget* parent, const QString& name);
};
