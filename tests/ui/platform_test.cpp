/*
 * Exercises the bridges between the program and the platform: the help window reached through
 * TApplication's help calls, printing to PDF when no printer exists, a conversion error raised
 * while an event is handled, 8-bit text conversion and key-code mapping. Each help test points
 * HelpFile into a temporary folder, asks the single application object for help, then sends
 * HELP_QUIT and deletes the window. Modal boxes are answered through OnNextModal callbacks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include "base/convert.h"
#include "tests/ui/uitestsupport.h"
#include "ui/forms.h"
#include "ui/help.h"
#include "ui/qtbridge.h"
#include "ui/vkeys.h"

namespace {

TEST(Help, ShowsTheContextPagesAndTheContents) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir dir;
  app->HelpFile = dir.filePath("Zertano.hlp");  // no help beside it: the build's help is used
  const struct {
    int context;
    QString title;
  } pages[] = {
      {700001001, "Hauptfenster"}, {700002001, "Eingabe"},          {700002002, "erweiterte Suche"},
      {700002003, "Diplomliste"},  {700002004, "Zählregel"},        {700002005, "Logbuch"},
      {700002006, "Zählregeln"},   {700002007, "Diplomantrag"},     {700002008, "Stationsdaten"},
      {700002009, "Export"},       {700002010, "Diplomstand"},      {700002011, "Einheiten"}};
  // Each context must open the window on a page named "<context>.html" whose title contains the
  // listed words.
  for (const auto& p : pages) {
    ASSERT_TRUE(app->HelpContext(p.context)) << p.context;
    EXPECT_TRUE(app->HelpWindow()->isVisible());
    EXPECT_EQ(QString::number(p.context) + ".html", app->HelpWindow()->CurrentPage());
    EXPECT_TRUE(app->HelpWindow()->Browser()->documentTitle().contains(p.title)) << p.context;
  }
  // HELP_TAB shows index.html, and the contents page must link to every context page above.
  ASSERT_TRUE(app->HelpCommand(HELP_TAB, 0));
  EXPECT_EQ("index.html", app->HelpWindow()->CurrentPage());
  const QString contents = app->HelpWindow()->Browser()->toHtml();
  for (const auto& p : pages) {
    const QString link = QString::number(p.context) + ".html";
    EXPECT_TRUE(contents.contains(link)) << link.toStdString();
  }
  // An unknown context returns false; HELP_QUIT then hides the window.
  EXPECT_FALSE(app->HelpContext(12345));
  EXPECT_TRUE(app->HelpCommand(HELP_QUIT, 0));
  EXPECT_FALSE(app->HelpWindow()->isVisible());
  delete app->HelpWindow();
}

// Help asked for from a modal dialog answers the mouse: a click on a link (through the window
// system, where a modal dialog blocks the other windows) opens the linked page.
TEST(Help, FromAModalDialogFollowsLinks) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir dir;
  app->HelpFile = dir.filePath("Zertano.hlp");  // no help beside it: the build's help is used
  TForm form(nullptr, QStringLiteral("modal"));
  QString page;
  // The callback runs once the form is shown modally; ShowModal blocks until the callback closes
  // the form, so page is set before the check below.
  OnNextModal([&](QWidget* modal) {
    ASSERT_TRUE(app->HelpContext(700002004));
    THelpWindow* help = app->HelpWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QTextBrowser* browser = help->Browser();
    const QTextCursor link = browser->document()->find(QString::fromUtf8("Die Zählregeln"));
    ASSERT_FALSE(link.isNull());
    const QRect at = browser->cursorRect(link);
    // The target is the found text's cursor rectangle moved left by its width plus 20 pixels,
    // mapped from viewport to help-window coordinates, because the QWindow click below takes
    // window coordinates.
    const QPoint inLink =
        browser->viewport()->mapTo(help, at.center() - QPoint(at.width() + 20, 0));
    // Clicking through the window handle takes the window-system path, where modal blocking
    // applies; sending the event straight to the widget would skip it.
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, inLink);
    QApplication::processEvents();
    page = help->CurrentPage();
    modal->close();
  });
  form.ShowModal();
  EXPECT_EQ(page, QStringLiteral("700002006.html"));
  app->HelpCommand(HELP_QUIT, 0);
  delete app->HelpWindow();
}

// A help folder beside the help file with its own index.html must win over the build's help; the
// title proves which page was loaded.
TEST(Help, PrefersTheHelpFolderBesideTheHelpFile) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir dir;
  QDir(dir.path()).mkdir("help");
  QFile page(dir.filePath("help/index.html"));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  page.write("<html><head><title>Eigene Hilfe</title></head><body>x</body></html>");
  page.close();
  app->HelpFile = dir.filePath("Zertano.hlp");
  ASSERT_TRUE(app->HelpCommand(HELP_TAB, 0));
  EXPECT_EQ(QStringLiteral("Eigene Hilfe"), app->HelpWindow()->Browser()->documentTitle());
  app->HelpCommand(HELP_QUIT, 0);
  delete app->HelpWindow();
}

// Runs only without a default printer and needs pdftotext. The PDF must take the work file's base
// name and folder, the message must name its native path, the extracted text must match the
// Unicode form of the written bytes, and pdfinfo must show the name given to Print.
TEST(Printing, WithoutAPrinterWritesAPdfBesideTheWorkFile) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is missing";
  QTemporaryDir dir;
  QFile work(dir.filePath("DIP.TMP"));
  ASSERT_TRUE(work.open(QIODevice::WriteOnly));
  work.write(
      "Gr\xFC\xDF"
      "e aus M\xFCnchen\r\nZweite Zeile 12345\r\n");
  work.close();
  TRichEdit rich(nullptr, "RichEdit1");
  ASSERT_TRUE(rich.LoadFromFile(work.fileName()));
  QString told;
  OnNextModal([&](QWidget* w) {
    told = qobject_cast<QMessageBox*>(w)->text();
    ButtonWithText(w, "OK")->click();
  });
  const QString pdf = rich.Print("DIP.TMP");
  EXPECT_EQ(dir.filePath("DIP.pdf"), pdf);
  EXPECT_TRUE(told.contains(QDir::toNativeSeparators(pdf))) << told.toStdString();
  QProcess extract;
  extract.start(pdftotext, {pdf, "-"});
  ASSERT_TRUE(extract.waitForFinished(20000));
  const QString text = QString::fromUtf8(extract.readAllStandardOutput());
  EXPECT_TRUE(text.contains(QStringLiteral("Grüße aus München"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Zweite Zeile 12345")));
  QProcess info;
  info.start(QStandardPaths::findExecutable("pdfinfo"), {pdf});
  ASSERT_TRUE(info.waitForFinished(20000));
  EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains("DIP.TMP"));
}

// An object whose handling of an event reads a quick-search number.
class NumberReader : public QObject {
 public:
  // Only User events read the number; everything else goes to QObject::event.
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    value = StrToInt(text);
    return true;
  }
  std::string text;
  int value = 0;
};

// The first delivery fails to convert "12a" and must show the error text in a box. The second
// delivery of the same event must still reach the reader and parse 123, so the failure left event
// handling working.
TEST(ConversionError, TheMainLoopShowsItsMessageAndGoesOn) {
  NumberReader reader;
  reader.text = "12a";
  QString shown;
  OnNextModal([&](QWidget* w) {
    shown = qobject_cast<QMessageBox*>(w)->text();
    qobject_cast<QMessageBox*>(w)->accept();
  });
  QEvent e(QEvent::User);
  QApplication::sendEvent(&reader, &e);
  EXPECT_EQ(QStringLiteral("'12a' ist kein gültiger Integerwert"), shown);
  reader.text = "123";
  QApplication::sendEvent(&reader, &e);
  EXPECT_EQ(123, reader.value);
}

// Conversion must round-trip both ways; a character outside the code page becomes '?', and each
// 8-bit byte becomes exactly one UTF-16 unit, so the lengths match.
TEST(Ansi, TextCrossesToQtAsUnicodeAndBack) {
  const std::string ansi =
      "Gr\xFC\xDF"
      "e \x80 \x84Zitat\x93 \xC4\xD6\xDC";
  const QString unicode = QStringLiteral("Grüße € „Zitat“ ÄÖÜ");
  EXPECT_EQ(unicode, FromAnsi(ansi));
  EXPECT_EQ(ansi, ToAnsi(unicode));
  EXPECT_EQ("a?b", ToAnsi(QStringLiteral("aЖb")));
  EXPECT_EQ(ansi.size(), static_cast<size_t>(FromAnsi(ansi).size()));
}

// Digits and letters map to their ASCII codes and keypad digits to 97 to 105. The reverse mapping
// must also bring back the keypad flag.
TEST(VirtualKeys, QtKeysMapToWindowsCodesAndBack) {
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    int vk;
  } cases[] = {
      {Qt::Key_Return, Qt::NoModifier, VK_RETURN},
      {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
      {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
      {Qt::Key_PageUp, Qt::NoModifier, VK_PRIOR},
      {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
      {Qt::Key_Home, Qt::NoModifier, VK_HOME},
      {Qt::Key_End, Qt::NoModifier, VK_END},
      {Qt::Key_Left, Qt::NoModifier, VK_LEFT},
      {Qt::Key_Up, Qt::NoModifier, VK_UP},
      {Qt::Key_Right, Qt::NoModifier, VK_RIGHT},
      {Qt::Key_Down, Qt::NoModifier, VK_DOWN},
      {Qt::Key_Delete, Qt::NoModifier, VK_DELETE},
      {Qt::Key_0, Qt::NoModifier, 48},
      {Qt::Key_9, Qt::NoModifier, 57},
      {Qt::Key_A, Qt::NoModifier, 65},
      {Qt::Key_Z, Qt::ShiftModifier, 90},
      {Qt::Key_1, Qt::KeypadModifier, 97},
      {Qt::Key_9, Qt::KeypadModifier, 105},
      {Qt::Key_Asterisk, Qt::KeypadModifier, 106},
      {Qt::Key_Slash, Qt::KeypadModifier, 111},
      {Qt::Key_F1, Qt::NoModifier, 112},
      {Qt::Key_F11, Qt::NoModifier, 122},
      {Qt::Key_F12, Qt::NoModifier, 123},
      {Qt::Key_Adiaeresis, Qt::NoModifier, VK_OEM_7},
      {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
      {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.vk, VirtualKey(c.key, c.mods)) << std::hex << c.key;
    Qt::KeyboardModifiers mods;
    // The forward check above still covers Enter; only the reverse one is skipped.
    if (c.key == Qt::Key_Enter) continue;  // Enter reads back as Return
    EXPECT_EQ(c.key, QtKeyOf(c.vk, &mods)) << c.vk;
    EXPECT_EQ(c.mods & Qt::KeypadModifier, mods & Qt::KeypadModifier) << c.vk;
  }
  // Unmapped keys give 0 one way and Key_unknown the other; ShiftStateOf drops KeypadModifier.
  EXPECT_EQ(0, VirtualKey(Qt::Key_Launch0, Qt::NoModifier));
  EXPECT_EQ(Qt::Key_unknown, QtKeyOf(0xFF));
  EXPECT_EQ(ssShift | ssCtrl, ShiftStateOf(Qt::ShiftModifier | Qt::ControlModifier));
  EXPECT_EQ(ssAlt, ShiftStateOf(Qt::AltModifier | Qt::KeypadModifier));
}

}  // namespace
