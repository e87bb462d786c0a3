/*
 * Drives the Qt edit field as a user would: values go in through SetValue and come back through
 * GetValue after keys are typed. The tests cover Windows-1252 text, pictured whole numbers,
 * character and decimal fields, the typed text that an unchanged double leaves alone, and the
 * OnChange and OnKeyDown callbacks.
 */
#include "browserqt/qvedit.h"

#include <gtest/gtest.h>

#include <QTest>

#include "engine/shortstr.h"

namespace {

// A field as the forms use it, shown so that it takes typed keys.
struct EditFixture {
  TqvEdit edit{nullptr, "eDName"};
  EditFixture(qveditdatatype type, const char* picture = "") {
    edit.SetDataType(type);
    edit.SetPictureMask(picture);
    edit.show();
  }
  // Types the text key by key; characters without a key of their own arrive as typed text.
  void Type(const QString& text) {
    // Clearing first makes each typed case start from empty text.
    edit.clear();
    for (QChar ch : text) {
      if (ch.unicode() < 128) {
        QTest::keyClick(&edit, ch.toLatin1());
      } else {
        // Characters beyond ASCII, such as Ä or €, are sent as a key event that carries only the
        // text.
        QTest::sendKeyEvent(QTest::Press, &edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
    }
  }
};

TEST(qvEdit, PublishedPropertiesHaveTheirDefaultsAndStoreNinesAsHashes) {
  TqvEdit edit(nullptr, "eDipNr");
  EXPECT_EQ(dtString, edit.DataType());
  EXPECT_EQ("", edit.PictureMask());
  edit.SetPictureMask("99.99");
  EXPECT_EQ("##.##", edit.PictureMask());
}

TEST(qvEdit, StringsCrossBetweenWindows1252AndTheScreen) {
  EditFixture f(dtString);
  f.edit.SetValue(
      ShortStr("Gr\xFC\xDF"
               "e aus K\xF6ln"));
  // The stored bytes show as their Windows-1252 characters, and the typed euro sign reads back as
  // 0x80, where that code page keeps it.
  EXPECT_EQ(QStringLiteral("Grüße aus Köln"), f.edit.text());
  f.Type(QStringLiteral("Ärger €"));
  ShortStr read;
  f.edit.GetValue(read);
  EXPECT_EQ(std::string_view("\xC4rger \x80"), read.View());
}

TEST(qvEdit, WholeNumbersAreShownThroughThePictureAndReadLeniently) {
  EditFixture f(dtLongint, "#####");
  const struct {
    int32_t value;
    QString shown;
  } shows[] = {{42, "42"}, {123456, "*****"}, {10000, "10000"}, {-12, "-12"}};
  for (const auto& c : shows) {
    f.edit.SetValue(c.value);
    EXPECT_EQ(c.shown, f.edit.text()) << c.value;
  }
  // The @ places pad with zeros, and with no picture a number shows as empty text.
  f.edit.SetPictureMask("@@@@@");
  f.edit.SetValue(int32_t{42});
  EXPECT_EQ("00042", f.edit.text());
  f.edit.SetPictureMask("");
  f.edit.SetValue(int32_t{42});
  EXPECT_EQ("", f.edit.text());

  const struct {
    QString typed;
    int32_t read;
  } reads[] = {{"123", 123}, {"12a", 0}, {"", 0}, {"  77", 77}, {"-8", -8}};
  for (const auto& c : reads) {
    f.Type(c.typed);
    int32_t v = -1;
    f.edit.GetValue(v);
    EXPECT_EQ(c.read, v) << c.typed.toStdString();
  }
  f.edit.SetDataType(dtWord);
  f.Type("70000");
  uint16_t w = 0;
  f.edit.GetValue(w);
  // 70000 does not fit 16 bits, so the field keeps the low part: 70000 - 65536 = 4464.
  EXPECT_EQ(4464, w);
}

TEST(qvEdit, CharacterFieldTrimsBlanksAndReadsEmptyAsCodeZero) {
  EditFixture f(dtChar);
  char c = 'J';
  f.edit.SetValue(c);
  EXPECT_EQ("J", f.edit.text());
  f.edit.SetValue('\0');
  EXPECT_EQ("", f.edit.text());
  // Surrounding blanks are trimmed, and empty text reads as code 0.
  f.Type(" x ");
  f.edit.GetValue(c);
  EXPECT_EQ('x', c);
  f.Type("");
  f.edit.GetValue(c);
  EXPECT_EQ('\0', c);
}

TEST(qvEdit, DecimalFractionsReadWithCommaOrPoint) {
  EditFixture f(dtDouble, "###,##");
  const struct {
    QString typed;
    double read;
  } cases[] = {{"12,", 12}, {",5", 0.5}, {"1.5", 1.5}, {"-1,5", -1.5}, {"-0,5", -0.5}, {"1,x", 0}};
  for (const auto& c : cases) {
    f.Type(c.typed);
    double v = 99;
    f.edit.GetValue(v);
    EXPECT_DOUBLE_EQ(c.read, v) << c.typed.toStdString();
  }
}

TEST(qvEdit, AnUnchangedDoubleDoesNotOverwriteWhatTheUserTyped) {
  EditFixture f(dtDouble, "###,##");
  f.edit.SetValue(2.5);
  EXPECT_EQ("2,50", f.edit.text());
  f.Type("7,1");
  f.edit.SetValue(2.5);
  EXPECT_EQ("7,1", f.edit.text());  // the same value again: the typed text stays
  double read = 0;
  f.edit.GetValue(read);  // reads 7.1, which becomes the last value
  f.edit.SetValue(2.5);
  EXPECT_EQ("2,50", f.edit.text());
}

TEST(qvEdit, ChangesAndKeysReachTheOwner) {
  EditFixture f(dtString);
  int changes = 0;
  std::vector<int> keys;
  f.edit.OnChange = [&] { ++changes; };
  f.edit.OnKeyDown = [&](int& key, TShiftState) {
    keys.push_back(key);
    // Setting the key to 0 consumes it. Keys arrive as virtual-key codes, so typed a and b come
    // through as A and B.
    if (key == VK_DOWN || key == VK_RETURN) key = 0;
  };
  QTest::keyClicks(&f.edit, "ab");
  QTest::keyClick(&f.edit, Qt::Key_Down);
  QTest::keyClick(&f.edit, Qt::Key_Return);
  EXPECT_EQ((std::vector<int>{'A', 'B', VK_DOWN, VK_RETURN}), keys);
  // Only the two letters changed the text.
  EXPECT_EQ(2, changes);
  f.edit.SetValue(ShortStr(""));
  EXPECT_EQ(3, changes);  // the program's changes count too
}

}  // namespace
