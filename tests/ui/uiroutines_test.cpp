/*
 * Tests shared UI routines: StyleForm recolouring widgets by object name, owner-drawn popup items
 * being measured and painted, the yes/no and info message boxes, and OpenLink restricting what it
 * opens. Modal boxes are answered through OnNextModal, and URL openings are caught by a UrlCatcher
 * registered as the QDesktopServices handler.
 */
#include "ui/uiroutines.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QTest>

#include "forms/formstyle.h"
#include "tests/ui/uitestsupport.h"
#include "tests/ui/urlcatcher.h"
#include "ui/flatbutton.h"
#include "ui/forms.h"
#include "ui/menus.h"
#include "ui/qtbridge.h"

namespace {

// Panels are first coloured navy so each expectation proves StyleForm changed them. Near misses
// must be left alone: "panelAllgemein2" (name differs) and a TLabel carrying a panel's name. The
// unnamed panel between captions and caption2 must not stop the search, and the flat button nested
// in an unnamed panel still gets ButtonColor.
TEST(StyleForm, ColoursPanelsLabelsAndFlatButtonsByExactNameAtAnyDepth) {
  TForm form(nullptr, "dialog");
  auto* outer = new TPanel(&form, "panelOuter");
  auto* captions = new TPanel(outer, "panelCaptions");
  auto* caption1 = new TPanel(captions, "panelCaption1");
  auto* label1 = new TLabel(caption1, "lCaption1", "Diplomdaten");
  auto* deep = new TPanel(captions, "");
  auto* caption2 = new TPanel(deep, "panelCaption2");
  auto* general = new TPanel(outer, "panelAllgemein");
  auto* similar = new TPanel(outer, "panelAllgemein2");
  auto* notPanel = new TLabel(outer, "panelCaption1", "a label with a panel's name");
  auto* button = new TFlatButton(new TPanel(general, ""), "btnDeep", "x");
  for (TPanel* p : {captions, caption1, caption2, general, similar}) p->SetColor(clNavy);
  SetFontColor(label1, RGBColor(255, 0, 0));
  SetFontColor(notPanel, RGBColor(255, 0, 0));
  button->SetFillColor(clNavy);

  StyleForm(&form);

  EXPECT_EQ(PanelColor, form.Color());
  EXPECT_EQ(clBlack, FontColorOf(&form));
  EXPECT_EQ(GeneralPanelColor, general->Color());
  EXPECT_EQ(GeneralFontColor, FontColorOf(general));
  EXPECT_EQ(RGBColor(230, 230, 230), caption2->Color());
  EXPECT_EQ(clBlack, FontColorOf(caption2));
  EXPECT_EQ(GeneralPanelColor, captions->Color());
  EXPECT_EQ(CaptionColor, caption1->Color());
  EXPECT_EQ(ContrastColor(CaptionColor), FontColorOf(label1));
  EXPECT_EQ(ButtonColor, button->FillColor());
  EXPECT_EQ(clNavy, similar->Color());
  EXPECT_EQ(RGBColor(255, 0, 0), FontColorOf(notPanel));

  // Geometry is set only after styling; the snapshot checks that the caption colour is painted
  // inside caption1 (0..99, 0..19) and the form colour below outer, which is 150 high.
  form.resize(200, 200);
  label1->move(0, 0);
  deep->setGeometry(0, 30, 100, 30);
  similar->setGeometry(0, 100, 100, 30);
  general->setGeometry(100, 100, 100, 30);
  notPanel->move(0, 130);
  caption1->setGeometry(0, 0, 100, 20);
  captions->setGeometry(0, 0, 200, 60);
  outer->setGeometry(0, 0, 200, 150);
  const QImage shot = Snapshot(&form);
  EXPECT_EQ(ToQColor(CaptionColor).rgb(), shot.pixel(97, 17));
  EXPECT_EQ(ToQColor(PanelColor).rgb(), shot.pixel(100, 190));
}

// A short item must measure at the 120x19 minimum; a long one its Arial 9 advance plus 20. The
// shown popup must keep that height and at least that width, paint the active item in the
// selection colour and others in the list colour, sampled 3 pixels inside each item's right edge.
TEST(PopupMenu, ItemsAreAtLeast120Wide19HighAndDrawnInTheListColours) {
  TPopupMenu menu(nullptr, "popupDiplome");
  menu.OwnerDraw = true;
  TMenuItem* shortItem = menu.AddItem("menDiplomeNeu", "Neu");
  menu.AddSeparator();
  const QString longCaption = QStringLiteral("Datenbank einlesen und danach alles neu aufbauen");
  TMenuItem* longItem = menu.AddItem("menDiplomeEinlesen", longCaption);
  for (TMenuItem* mi : {shortItem, longItem}) {
    mi->OnMeasureItem = MeasureMenuItem;
    mi->OnDrawItem = DrawMenuItem;
  }
  QImage scratch(1, 1, QImage::Format_RGB32);
  QPainter canvas(&scratch);
  int w = 0;
  int h = 0;
  MeasureMenuItem(shortItem, canvas, w, h);
  EXPECT_EQ(120, w);
  EXPECT_EQ(19, h);
  MeasureMenuItem(longItem, canvas, w, h);
  EXPECT_EQ(QFontMetrics(QFont("Arial", 9)).horizontalAdvance(longCaption) + 20, w);
  canvas.end();

  menu.popup(QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  EXPECT_EQ(19, menu.actionGeometry(shortItem).height());
  EXPECT_GE(menu.actionGeometry(shortItem).width(), w);
  menu.setActiveAction(longItem);
  QTest::qWait(20);
  const QImage shot = Snapshot(&menu);
  const QRect plain = menu.actionGeometry(shortItem);
  const QRect selected = menu.actionGeometry(longItem);
  EXPECT_EQ(Rgb(178, 178, 217), shot.pixel(plain.right() - 3, plain.center().y()));
  EXPECT_EQ(Rgb(255, 191, 85), shot.pixel(selected.right() - 3, selected.center().y()));
  menu.close();
}

// Painting must stay inside the given rect (0,3,130,19): x 135 and y 1 stay green. The leftmost
// dark pixel (gray < 80) within it must fall at x 5 to 8.
TEST(DrawMenuItem, PaintsBackgroundAndCaptionInsideTheItem) {
  TMenuItem item(nullptr, "menDiplomeNeu", "Neu");
  for (bool selected : {false, true}) {
    QImage img(140, 25, QImage::Format_RGB32);
    img.fill(Qt::green);
    QPainter p(&img);
    DrawMenuItem(&item, p, QRect(0, 3, 130, 19), selected);
    p.end();
    const QRgb back = selected ? Rgb(255, 191, 85) : Rgb(178, 178, 217);
    EXPECT_EQ(back, img.pixel(100, 10));
    EXPECT_EQ(qRgb(0, 255, 0), img.pixel(135, 10));  // outside the item
    EXPECT_EQ(qRgb(0, 255, 0), img.pixel(100, 1));
    int inkLeft = 999;
    for (int y = 3; y < 22; ++y) {
      for (int x = 0; x < 130; ++x) {
        if (qGray(img.pixel(x, y)) < 80) inkLeft = std::min(inkLeft, x);
      }
    }
    EXPECT_GE(inkLeft, 5);  // the caption starts 5 pixels in
    EXPECT_LE(inkLeft, 8);
  }
}

// Yes gives true; No and Escape both give false. Every case must show the same title and exactly
// the two buttons; ShowInfo must show its title, the text unchanged and only an OK button.
TEST(MessageBoxes, AskYesNoAndShowInfoUseTheirCaptionsAndButtons) {
  const struct {
    QString press;
    bool answer;
  } cases[] = {{"&Ja", true}, {"&Nein", false}, {"", false}};
  for (const auto& c : cases) {
    QString title;
    QStringList buttons;
    OnNextModal([&](QWidget* box) {
      title = box->windowTitle();
      for (auto* b : box->findChildren<QAbstractButton*>()) buttons << b->text();
      if (c.press.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        ButtonWithText(box, c.press)->click();
      }
    });
    EXPECT_EQ(c.answer, AskYesNo(QStringLiteral(" Löschen Datensatz")));
    EXPECT_EQ(QStringLiteral("Bestätigung"), title);
    buttons.sort();
    EXPECT_EQ((QStringList{"&Ja", "&Nein"}), buttons);
  }
  QString title;
  QString text;
  QStringList buttons;
  OnNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    title = box->windowTitle();
    text = box->text();
    for (auto* b : box->findChildren<QAbstractButton*>()) buttons << b->text();
    ButtonWithText(box, "OK")->click();
  });
  ShowInfo(QStringLiteral("Datensatz konnte nicht gelesen werden"));
  EXPECT_EQ(QStringLiteral("Information"), title);
  EXPECT_EQ(QStringLiteral("Datensatz konnte nicht gelesen werden"), text);
  EXPECT_EQ(QStringList{"OK"}, buttons);
}

// The catcher handles all four schemes, so nothing reaches a real browser or mail program. Only
// the program's two own addresses may open; the refused list includes an empty string and a path
// that climbs out with "..".
TEST(OpenLink, OpensOnlyTheProgramsOwnAddresses) {
  UrlCatcher catcher;
  for (const char* scheme : {"http", "https", "file", "mailto"}) {
    QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
  }
  EXPECT_TRUE(OpenLink(ProductAddress));
  EXPECT_TRUE(OpenLink(PublisherAddress));
  for (const char* refused :
       {"https://www.evil.example/", "file:///etc/passwd", "mailto:a@b.example", "",
        "https://www.quembo.example/diplom/../../x"}) {
    EXPECT_FALSE(OpenLink(refused)) << refused;
  }
  // Handlers are removed before the ASSERT below, so a failure cannot leave them registered for
  // later tests.
  for (const char* scheme : {"http", "https", "file", "mailto"})
    QDesktopServices::unsetUrlHandler(scheme);
  // Exactly two openings, in call order, prove that no refused address reached the handler.
  ASSERT_EQ(2, catcher.opened.size());
  EXPECT_EQ(QUrl(ProductAddress), catcher.opened[0]);
  EXPECT_EQ(QUrl(PublisherAddress), catcher.opened[1]);
}

}  // namespace
