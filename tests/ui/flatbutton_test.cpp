/*
 * Checks how flat buttons, speed buttons, field lines and gradient strips paint and change state,
 * by grabbing them to images and comparing single pixels or colour bounding boxes with fixed
 * colours. FlatFixture puts a button on a panel whose colour the button never paints, so any pixel
 * of that colour proves the button left it unpainted. Shot grabs that region of the panel, and
 * Hover sends enter and leave events without a real mouse. InkOf reduces an image to the box
 * covered by one colour, so caption placement can be compared with a reference drawn by QPainter.
 * LineFixture gives a field line two sibling widgets that it lines up with.
 */
#include "ui/flatbutton.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QEnterEvent>
#include <QGroupBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "app/colorscheme.h"
#include "tests/ui/uitestsupport.h"
#include "ui/gradient.h"
#include "ui/qtbridge.h"

namespace {

const QRgb kFill = qRgb(0xFF, 0xDF, 0xAA);  // platform colour 00AADFFF
const QRgb kSilver = qRgb(0xC0, 0xC0, 0xC0);
const QRgb kBlack = qRgb(0, 0, 0);
// Same colour as the one FlatFixture gives the panel; it must differ from every colour the button
// paints, or the transparency checks could match painted pixels.
const QRgb kParent = qRgb(0x11, 0x88, 0x22);

// A flat button on a panel of a colour that appears nowhere on the button itself.
struct FlatFixture {
  // Declared before the button pointer, so the panel exists before the constructor body creates
  // the button as its child; the panel owns the button and deletes it with itself.
  TPanel parent{nullptr, "panel"};
  TFlatButton* button;
  FlatFixture(int w, int h, const QString& caption) {
    parent.SetColor(RGBColor(0x11, 0x88, 0x22));
    parent.SetBevels(TBevelCut::bvNone, TBevelCut::bvNone);
    // The button sits at (10,10), so a 10-pixel margin of panel surrounds it on each side.
    parent.resize(w + 20, h + 20);
    button = new TFlatButton(&parent, "btnFilterNotiz", caption);
    button->setGeometry(10, 10, w, h);
  }
  // The button as seen on its panel (it paints no background of its own).
  QImage Shot() {
    // The grab is taken from the parent, not the button, so unpainted button pixels read as the
    // panel colour; RGB32 makes pixel() comparable with opaque qRgb values.
    return parent.grab(button->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
  }
  void Hover(bool in) {
    if (in) {
      // Local, window and screen positions are all (5,5), inside the button; sendEvent delivers
      // synchronously, so the state changes before the next line.
      QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(button, &e);
    } else {
      QEvent e(QEvent::Leave);
      QApplication::sendEvent(button, &e);
    }
  }
};

// The bounding box of the pixels of a colour.
QRect InkOf(const QImage& img, QRgb colour, const QRect& within) {
  // Starts null; QRect's | with a null rect yields the other rect, so the first match starts the
  // box, and no match leaves it empty.
  QRect box;
  for (int y = within.top(); y <= within.bottom(); ++y) {
    for (int x = within.left(); x <= within.right(); ++x) {
      if (img.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

// For a 120x30 button the outline runs one pixel in (x 1 and 118, y 1 and 28), the outermost ring
// shows the panel, and (1,1) shows it because the corner is rounded.
TEST(FlatButton, UpStateIsAFilledRoundedRectangleWithBlackOutline) {
  FlatFixture f(120, 30, "");
  const QImage img = f.Shot();
  EXPECT_EQ(kFill, img.pixel(60, 15));
  EXPECT_EQ(kFill, img.pixel(4, 15));
  EXPECT_EQ(kBlack, img.pixel(60, 1));    // top edge of the rounded rectangle
  EXPECT_EQ(kBlack, img.pixel(60, 28));   // bottom edge
  EXPECT_EQ(kBlack, img.pixel(1, 15));    // left edge
  EXPECT_EQ(kBlack, img.pixel(118, 15));  // right edge
  EXPECT_EQ(kParent, img.pixel(0, 0));    // transparent outside, corners rounded
  EXPECT_EQ(kParent, img.pixel(1, 1));
  EXPECT_EQ(kParent, img.pixel(60, 0));
  EXPECT_EQ(kParent, img.pixel(119, 15));
}

// Disabling alone must give bsDisabled. No black may remain anywhere, and the silver found 3
// pixels in from the edge can only come from the caption, since the outline lies in the outer two
// pixels.
TEST(FlatButton, DisabledOutlineAndCaptionAreSilver) {
  FlatFixture f(120, 30, "Notiz");
  f.button->setEnabled(false);
  EXPECT_EQ(TButtonState::bsDisabled, f.button->State());
  const QImage img = f.Shot();
  EXPECT_EQ(kSilver, img.pixel(60, 1));
  EXPECT_EQ(kSilver, img.pixel(1, 15));
  EXPECT_TRUE(InkOf(img, kBlack, img.rect()).isEmpty());
  EXPECT_FALSE(InkOf(img, kSilver, img.rect().adjusted(3, 3, -3, -3)).isEmpty());  // the caption
}

// The origin is (w - text width)/2 and (h - font height)/2, truncated toward zero. With a 40-pixel
// button and a 55-pixel caption, -7.5 gives -7, where rounding down would give -8; the odd sizes
// 121x31 cover positive halves.
TEST(FlatButton, CaptionIsCentredWithHalvesTowardZero) {
  const QFontMetrics fm(QApplication::font());
  const struct {
    int w, h;
    QString caption;
  } cases[] = {{120, 30, "OK"},
               {121, 31, "OK"},
               {101, 24, "Ausschreibungstext"},
               {40, 25, "Ausschreibungstext"}};
  for (const auto& c : cases) {
    FlatFixture f(c.w, c.h, c.caption);
    const int tw = fm.horizontalAdvance(c.caption);
    const QPoint want(static_cast<int>(std::trunc((c.w - tw) / 2.0)),
                      static_cast<int>(std::trunc((c.h - fm.height()) / 2.0)));
    EXPECT_EQ(want, f.button->CaptionOrigin()) << c.caption.toStdString() << " in " << c.w;
    // A caption wider than the button is clipped, so for it only the origin is compared, not the
    // ink.
    if (tw > c.w) continue;
    // The caption's ink sits where the same text drawn at that origin would put it.
    QImage ref(c.w, c.h, QImage::Format_RGB32);
    ref.fill(kFill);
    QPainter p(&ref);
    p.setFont(QApplication::font());
    p.setPen(Qt::black);
    // drawText takes the baseline, so the ascent is added to the origin's top.
    p.drawText(QPoint(want.x(), want.y() + fm.ascent()), c.caption);
    p.end();
    // Shrinking by 4 on each side leaves out the black outline one pixel in, so only caption ink
    // is compared.
    const QRect inner(4, 4, c.w - 8, c.h - 8);
    EXPECT_EQ(InkOf(ref, kBlack, inner), InkOf(f.Shot(), kBlack, inner)) << c.caption.toStdString();
  }
}

// Under the mouse the raised edge covers even the corner pixel (0,0), which is otherwise panel
// colour; after the leave event the corner is transparent again.
TEST(FlatButton, EdgesFollowTheMouseAndTheGroupState) {
  FlatFixture f(80, 26, "");
  const QRgb face = qRgb(0xF0, 0xF0, 0xF0);
  const QRgb light = qRgb(0xFF, 0xFF, 0xFF);
  const QRgb shadow = qRgb(0xA0, 0xA0, 0xA0);
  f.Hover(true);
  QImage img = f.Shot();
  EXPECT_EQ(light, img.pixel(0, 0));  // raised edge under the mouse
  EXPECT_EQ(shadow, img.pixel(79, 25));
  EXPECT_EQ(kFill, img.pixel(40, 13));
  f.Hover(false);
  EXPECT_EQ(kParent, f.Shot().pixel(0, 0));

  // A nonzero GroupIndex with SetDown(true) gives bsExclusive, drawn with light and shadow swapped
  // (a sunken edge).
  f.button->GroupIndex = 1;
  f.button->SetDown(true);
  EXPECT_EQ(TButtonState::bsExclusive, f.button->State());
  img = f.Shot();
  EXPECT_EQ(shadow, img.pixel(0, 0));  // sunken edge
  EXPECT_EQ(light, img.pixel(79, 25));
  // Outside the rounded corner the checkered face shows: button face and highlight alternating.
  const QRgb a = img.pixel(1, 1);
  const QRgb b = img.pixel(2, 1);
  EXPECT_TRUE((a == face && b == light) || (a == light && b == face)) << std::hex << a << " " << b;
  // The face alternates with the parity of x+y: (2,1) and (1,2) share a parity, so they must
  // match.
  EXPECT_EQ(b, img.pixel(1, 2));

  f.button->setEnabled(false);
  EXPECT_EQ(TButtonState::bsDisabled, f.button->State());
  // Re-enabling must bring back bsExclusive, so the down state survives a spell as disabled.
  f.button->setEnabled(true);
  EXPECT_EQ(TButtonState::bsExclusive, f.button->State());
}

// A click that opens a modal dialog: the dialog takes the mouse's leaving, so when it closes the
// button is raised only if the mouse is still on it.
TEST(FlatButton, IsFlatAgainAfterADialogDuringWhichTheMouseLeftIt) {
  FlatFixture f(80, 26, "Suche");
  f.parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.parent));
  const QPoint onButton = f.button->mapToGlobal(f.button->rect().center());
  const QPoint beside = f.parent.mapToGlobal(QPoint(f.parent.width() - 3, 3));
  // Both cases share one fixture; each pass moves the cursor back onto the button and resends the
  // enter event, so it starts hovered.
  for (const bool leaves : {true, false}) {
    QCursor::setPos(onButton);
    f.Hover(true);
    f.button->OnClick = [&f, leaves, beside] {
      QDialog dialog(&f.parent);
      // The zero-delay timer fires inside dialog.exec()'s own loop, so the cursor moves and the
      // dialog closes while the click is still being handled.
      QTimer::singleShot(0, &dialog, [&dialog, leaves, beside] {
        if (leaves) QCursor::setPos(beside);
        dialog.accept();
      });
      dialog.exec();
    };
    QTest::mouseClick(f.button, Qt::LeftButton);
    EXPECT_EQ(f.button->MouseInControl(), !leaves) << leaves;
    // Pixel (0,0) shows the panel only while the button is flat, so it must be flat exactly when
    // the mouse left.
    EXPECT_EQ(f.Shot().pixel(0, 0) == kParent, leaves) << leaves;
  }
}

// a and b share group 1, so pressing b releases a. Clicking the down b again leaves it down until
// AllowAllUp is set. loose has no group index set, so a click only fires OnClick and never
// latches.
TEST(SpeedButton, GroupedButtonsStayDownOneAtATime) {
  TPanel parent(nullptr, "row");
  auto* a = new TSpeedButton(&parent, "a", "A");
  auto* b = new TSpeedButton(&parent, "b", "B");
  auto* loose = new TSpeedButton(&parent, "c", "C");
  a->GroupIndex = b->GroupIndex = 1;
  int clicks = 0;
  loose->OnClick = [&] { ++clicks; };
  QTest::mouseClick(a, Qt::LeftButton);
  EXPECT_TRUE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_TRUE(b->Down());  // stays down without AllowAllUp
  b->AllowAllUp = true;
  QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_FALSE(b->Down());
  QTest::mouseClick(loose, Qt::LeftButton);
  EXPECT_EQ(1, clicks);
  EXPECT_FALSE(loose->Down());
}

struct LineFixture {
  TPanel panel{nullptr, "panelAllgemein"};
  QWidget* left;
  QWidget* right;
  TFieldLine* line;
  explicit LineFixture(TColor colour) {
    panel.SetColor(colour);
    panel.resize(400, 200);
    left = new QWidget(&panel);
    right = new QWidget(&panel);
    line = new TFieldLine(&panel, "FieldLine1");
    // Starts at (5,50,30,1) so the tests can tell which coordinates the owners change and which
    // stay.
    line->setGeometry(5, 50, 30, 1);
  }
};

TEST(FieldLine, BothOwnersCentreTheLeftOneAndUnderlineBoth) {
  const struct {
    QRect left, right;
    int leftTop;
  } cases[] = {
      {{10, 20, 80, 16}, {100, 15, 150, 24}, 19},
      {{10, 20, 80, 17}, {100, 15, 150, 24}, 18},  // 3.5 → 3
      {{10, 40, 80, 21}, {100, 15, 150, 16}, 13},  // -2.5 → -2
  };
  for (const auto& c : cases) {
    LineFixture f(clWhite);
    f.left->setGeometry(c.left);
    f.right->setGeometry(c.right);
    f.line->SetOwnerLeft(f.left);
    f.line->SetOwnerRight(f.right);
    EXPECT_EQ(c.leftTop, f.left->y());
    EXPECT_EQ(QRect(10, c.right.bottom(), c.right.right() + 1 - 10, 1), f.line->geometry());
  }
}

// With only a left owner the line starts at its x (20), is its width plus 10 (70) long and keeps y
// 50. With only a right owner it starts 10 left (110), is 110 long and sits on the owner's bottom
// row, 30+22-1 = 51.
TEST(FieldLine, OneOwnerGivesATenPixelLongerLine) {
  LineFixture f(clWhite);
  f.left->setGeometry(20, 30, 60, 16);
  f.line->SetOwnerLeft(f.left);
  EXPECT_EQ(QRect(20, 50, 70, 1), f.line->geometry());  // keeps its own top

  LineFixture g(clWhite);
  g.right->setGeometry(120, 30, 100, 22);
  g.line->SetOwnerRight(g.right);
  EXPECT_EQ(QRect(110, 51, 110, 1), g.line->geometry());
}

// Pixel (150,51) lies on the line (x 110 to 219). A plain QGroupBox with a white palette also
// gives clSilver, so the rule is not limited to TPanel parents.
TEST(FieldLine, IsSilverOnWhiteAndLightGreyElsewhere) {
  LineFixture white(clWhite);
  white.right->setGeometry(120, 30, 100, 22);
  white.line->SetOwnerRight(white.right);
  EXPECT_EQ(clSilver, white.line->PenColor());
  EXPECT_EQ(kSilver, Snapshot(&white.panel).pixel(150, 51));

  LineFixture blue(PanelColor);
  blue.right->setGeometry(120, 30, 100, 22);
  blue.line->SetOwnerRight(blue.right);
  EXPECT_EQ(FieldLineColor, blue.line->PenColor());
  EXPECT_EQ(qRgb(0xEF, 0xEF, 0xEF), Snapshot(&blue.panel).pixel(150, 51));

  QGroupBox box;
  QPalette pal = box.palette();
  pal.setColor(QPalette::Window, Qt::white);
  box.setPalette(pal);
  auto* line = new TFieldLine(&box, "FieldLine2");
  line->SetOwnerLeft(new QWidget(&box));
  EXPECT_EQ(clSilver, line->PenColor());
}

// By default the colour changes from top (start) to bottom (end) and is constant along a row;
// gsHorizontal turns it so the right column has the end colour and each column is constant.
TEST(Gradient, RunsFromStartToEndColour) {
  TGradientStrip strip(nullptr, "gradientTiteloben");
  strip.resize(40, 10);
  strip.SetStartColor(ShiftColor(MainColor, 50));
  strip.SetEndColor(MainColor);
  QImage img = Snapshot(&strip);
  EXPECT_EQ(ToQColor(ShiftColor(MainColor, 50)).rgb(), img.pixel(20, 0));
  EXPECT_EQ(ToQColor(MainColor).rgb(), img.pixel(20, 9));
  EXPECT_EQ(img.pixel(0, 5), img.pixel(39, 5));
  strip.SetStyle(TGradientStyle::gsHorizontal);
  img = Snapshot(&strip);
  EXPECT_EQ(ToQColor(MainColor).rgb(), img.pixel(39, 0));
  EXPECT_EQ(img.pixel(10, 0), img.pixel(10, 9));
}

}  // namespace
