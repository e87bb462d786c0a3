#include "forms/memoform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QTest>

#include "app/textfiles.h"
#include "tests/forms/formfixture.h"
#include "ui/controltable.h"
#include "ui/qtbridge.h"

namespace {

using TextDialogTest = AppTest;

// The text of a PDF file as pdftotext reads it.
QString PdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"),
          {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
  if (!p.waitForFinished(30000)) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(TextDialogTest, TheDialogHasItsCaptionSizeMemoAndButtons) {
  Tmemodiplom form(nullptr);
  form.SetText("erste Zeile\r\nzweite Zeile");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.windowTitle(), "Notizen");
  EXPECT_EQ(form.size(), QSize(602, 399));
  EXPECT_EQ(Control<TMemo>(&form, "Memo1")->font().family(), "Courier New");
  EXPECT_EQ(Control<TMemo>(&form, "Memo1")->font().pointSize(), 13);
  EXPECT_EQ(Control<TMemo>(&form, "Memo1")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Control<TMemo>(&form, "Memo1")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(Control<TMemo>(&form, "Memo1")->geometry().bottom() + 1,
            Control<TPanel>(&form, "Panel1")->y());
  EXPECT_EQ(Control<TPanel>(&form, "Panel1")->height(), 41);
  EXPECT_EQ(Control<TPanel>(&form, "Panel1")->width(), 602);
  EXPECT_EQ(Control<TButton>(&form, "btnok")->text(), "OK");
  EXPECT_EQ(Control<TButton>(&form, "btnabbruch")->text(), "Abbruch");
  EXPECT_EQ(Control<TButton>(&form, "Button1")->text(), "Drucken");
  EXPECT_FALSE(Control<TRichEdit>(&form, "RichEdit1")->isVisible());
  EXPECT_EQ(Control<TMemo>(&form, "Memo1")->toPlainText(), "erste Zeile\nzweite Zeile");
}

// What the user leaves in the memo is stored on OK: an edited imported text becomes an own copy
// above 200000, a cleared own note is removed, a line beginning with eight digits comes back as
// a text of its own.
TEST_F(TextDialogTest, ConfirmedTextsAreStoredAsTheTextRulesSay) {
  Put(kImportTextFile, "00000017Erste Zeile\r\nzweite Zeile\r\n");
  Put(kOwnTextFile, "00200001Notiz A\r\nweiter\r\n00200002Notiz B\r\n");
  struct Case {
    std::string ref;
    QString shown;  // the memo's text when it opens
    QString typed;  // what the user puts in its place
    std::string refAfter;
  };
  for (const Case& c : {
           Case{"        17", "Erste Zeile\nzweite Zeile",
                QString::fromUtf8("Erste Zeile\ngeändert"), "00200003"},
           Case{"00200001", "Notiz A\nweiter", "", ""},
           Case{"", "", "Anfang\n12345678 Rest\nEnde", "00200004"},
       }) {
    InNextModal<Tmemodiplom>([&c](Tmemodiplom* memo) {
      EXPECT_EQ(Control<TMemo>(memo, "Memo1")->toPlainText(), c.shown);
      TypeInto(Control<TMemo>(memo, "Memo1"), c.typed);
      QTest::mouseClick(Control<TButton>(memo, "btnok"), Qt::LeftButton);
    });
    std::string ref = c.ref;
    EXPECT_TRUE(EditText(nullptr, ref));
    EXPECT_EQ(ref, c.refAfter) << c.ref;
  }
  EXPECT_EQ(Content(kImportTextFile), "00000017Erste Zeile\r\nzweite Zeile\r\n");
  EXPECT_EQ(Content(kOwnTextFile),
            "00200002Notiz B\r\n"
            "00200003Erste Zeile\r\nge\xE4ndert\r\n"
            "00200004Anfang\r\n"
            "12345678 Rest\r\nEnde\r\n");
  std::string text;
  EXPECT_EQ(ReadText("00200004", text), kTextOwn);
  EXPECT_EQ(text, "Anfang");
}

// An imported text's end-of-file marks are not shown; cancelled, the file keeps them.
TEST_F(TextDialogTest, AnImportedTextShowsWithoutItsEndOfFileMarks) {
  const std::string file = "00000017Erste Zeile\r\nletztes Wort\x1A\x1A\r\n";
  Put(kImportTextFile, file);
  InNextModal<Tmemodiplom>([](Tmemodiplom* memo) {
    EXPECT_EQ(Control<TMemo>(memo, "Memo1")->toPlainText(), "Erste Zeile\nletztes Wort");
    QTest::mouseClick(Control<TButton>(memo, "btnabbruch"), Qt::LeftButton);
  });
  std::string ref = "17";
  EXPECT_FALSE(EditText(nullptr, ref));
  EXPECT_EQ(Content(kImportTextFile), file);
}

TEST_F(TextDialogTest, EscapeInTheMemoDiscardsTheChanges) {
  Put(kOwnTextFile, "00200001Notiz A\r\n");
  InNextModal<Tmemodiplom>([](Tmemodiplom* memo) {
    TypeText(Control<TMemo>(memo, "Memo1"), QStringLiteral("\nnoch etwas"));
    QTest::keyClick(Control<TMemo>(memo, "Memo1"), Qt::Key_Escape);
  });
  std::string ref = "00200001";
  EXPECT_FALSE(EditText(nullptr, ref));
  EXPECT_EQ(ref, "00200001");
  EXPECT_EQ(Content(kOwnTextFile), "00200001Notiz A\r\n");
}

// Without a printer the document goes to a PDF beside the print work file, and the user is told
// its name; the dialog stays open with the text as it was.
TEST_F(TextDialogTest, PrintingWritesThePrintWorkFileAndWithoutAPrinterAPdf) {
  if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed";
  Tmemodiplom form(nullptr);
  form.SetText(
      "Ausschreibung f\xFCr das K\xFCstendiplom\r\nGr\xF6\xDF"
      "e: \xC4\xD6\xDC \xDF");
  TypeText(Control<TMemo>(&form, "Memo1"), QString::fromUtf8("Zusatz für Köln\n"));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QString told;
  InNextModal<QMessageBox>([&told](QMessageBox* box) {
    told = box->text();
    box->buttons().first()->click();
  });
  QTest::mouseClick(Control<TButton>(&form, "Button1"), Qt::LeftButton);

  EXPECT_EQ(Content(kPrintWorkFile),
            "Zusatz f\xFCr K\xF6ln\r\n"
            "Ausschreibung f\xFCr das K\xFCstendiplom\r\n"
            "Gr\xF6\xDF"
            "e: \xC4\xD6\xDC \xDF\r\n");
  const QString pdf = form.LastPdf();
  ASSERT_FALSE(pdf.isEmpty());
  EXPECT_TRUE(pdf.endsWith("/DIP.pdf")) << pdf.toStdString();
  EXPECT_TRUE(told.contains(pdf)) << told.toStdString();
  const QString printed = PdfText(pdf);
  EXPECT_TRUE(printed.contains(QString::fromUtf8("Zusatz für Köln"))) << printed.toStdString();
  EXPECT_TRUE(printed.contains(QString::fromUtf8("Ausschreibung für das Küstendiplom")));
  EXPECT_TRUE(printed.contains(QString::fromUtf8("Größe: ÄÖÜ ß"))) << printed.toStdString();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Text(),
            "Zusatz f\xFCr K\xF6ln\r\nAusschreibung f\xFCr das K\xFCstendiplom\r\nGr\xF6\xDF"
            "e: \xC4\xD6\xDC \xDF");
}

// A print work file that cannot be written is reported; nothing is printed.
TEST_F(TextDialogTest, APrintWorkFileThatCannotBeWrittenIsReported) {
  ASSERT_TRUE(QDir().mkdir(kPrintWorkFile));  // a folder in its place
  Tmemodiplom form(nullptr);
  form.SetText("Text");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QString told;
  InNextModal<QMessageBox>([&told](QMessageBox* box) {
    told = box->text();
    box->buttons().first()->click();
  });
  QTest::mouseClick(Control<TButton>(&form, "Button1"), Qt::LeftButton);
  EXPECT_TRUE(told.contains("DIP.TMP")) << told.toStdString();
  EXPECT_TRUE(form.LastPdf().isEmpty());
  EXPECT_FALSE(QFile::exists("DIP.pdf"));
  EXPECT_TRUE(form.isVisible());
}

}  // namespace
