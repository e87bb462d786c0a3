#include "forms/ruleform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/awardfiles.h"
#include "app/colorscheme.h"
#include "forms/formhelp.h"
#include "tests/forms/formfixture.h"
#include "userlog/logimport.h"

namespace {

class RuleFormTest : public SampleListTest {
 protected:
  void SetUp() override {
    SampleListTest::SetUp();
    ASSERT_TRUE(ImportLog(std::string(ADIF_DIR) + "/latin1.adi").Result.Ok());
    ASSERT_TRUE(log_.Load().Ok());
    award_ = Award(28);  // prefix DL, 25 points needed
  }
  static QStringList Calls(QTableWidget* t) {
    QStringList calls;
    for (int r = 0; r < t->rowCount(); ++r) calls << t->item(r, 0)->text();
    return calls;
  }
  LoadedLog log_;
  AwardRecord award_;
};

// The dialog counts as the fields are typed: the award's prefix when none is given, the typed
// prefixes, bands and date; a field that is no part of a rule says so and counts nothing.
TEST_F(RuleFormTest, CountsAsTheFieldsAreTyped) {
  TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
  auto* table = form.findChild<QTableWidget*>("Table");
  auto* stand = form.findChild<QLabel*>("lStand");
  EXPECT_EQ(Calls(table), QStringList({"DL1ABC"}));
  EXPECT_EQ(stand->text(), QStringLiteral("1 von 25 Punkten"));
  form.findChild<QLineEdit*>("ePrefixe")->setText("*");
  EXPECT_EQ(Calls(table), QStringList({"F5ÄÖÜ", "EA8/DL2XX/P", "OE3XYZ", "DL1ABC"}));
  EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("MFSK (FT4)"));
  EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("23:59:59"));
  form.findChild<QLineEdit*>("eBaender")->setText("20m, 40m");
  EXPECT_EQ(Calls(table), QStringList({"OE3XYZ", "DL1ABC"}));
  form.findChild<QLineEdit*>("eAbDatum")->setText("01.01.2024");
  EXPECT_EQ(Calls(table), QStringList({"DL1ABC"}));
  form.findChild<QLineEdit*>("eAbDatum")->setText("1.1.24");
  EXPECT_EQ(table->rowCount(), 0);
  EXPECT_TRUE(stand->text().startsWith("Kein Datum (TT.MM.JJJJ)")) << stand->text().toStdString();
}

// OK writes the rule into the rules file, beside the rules of other awards; a rule that is none
// is refused with a message and nothing written.
TEST_F(RuleFormTest, OkWritesTheRuleAndRefusesABadOne) {
  RuleSet rules;
  AwardRule other;
  other.Number = 5;
  other.Unit = CountUnit::kCall;
  rules.Put(other);
  ASSERT_TRUE(rules.Save().Ok());
  {
    TAwardRuleForm form(nullptr, award_, rules, log_);
    form.findChild<QLineEdit*>("eBetriebsarten")->setText("cw ssb");
    form.findChild<QCheckBox*>("cbEinmal")->setChecked(true);
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  const std::string text = Content("Zaehlregeln.txt");
  EXPECT_NE(text.find("\r\n5;;;;;J\r\n28;;;CW,SSB;;J\r\n"), std::string::npos) << text;
  TAwardRuleForm form(nullptr, award_, rules, log_);
  form.findChild<QLineEdit*>("eBaender")->setText("20m;40m");
  QString told;
  OnNextModal([&told](QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) told = message->text();
    box->close();
  });
  form.accept();
  EXPECT_NE(form.result(), QDialog::Accepted);
  EXPECT_TRUE(told.startsWith(QString::fromUtf8("Ungültiges Zeichen"))) << told.toStdString();
  EXPECT_EQ(Content("Zaehlregeln.txt"), text);
}

// The program's own window handling, as the other dialogs have it: the form's colours, centred on
// the screen, and F1 or "Hilfe" opens its help page.
TEST_F(RuleFormTest, StyledCentredAndHelpShowsItsPage) {
  TApplication* app = TApplication::Instance();
  QTemporaryDir helpDir;
  app->HelpFile = helpDir.filePath("Zertano.hlp");  // no help beside it: the build's help is used
  TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
  EXPECT_EQ(form.Color(), PanelColor);
  form.resize(600, 400);  // within the test screen
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QRect screen = form.screen()->availableGeometry();
  EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(form.frameGeometry().center().y() - screen.center().y()), 1);
  for (const bool byKey : {true, false}) {
    if (byKey) {
      QTest::keyClick(form.findChild<QLineEdit*>("ePrefixe"), Qt::Key_F1);
    } else {
      form.findChild<QPushButton*>("btnhilfe")->click();
    }
    ASSERT_NE(app->HelpWindow(), nullptr);
    EXPECT_TRUE(app->HelpWindow()->isVisible());
    EXPECT_EQ(app->HelpWindow()->CurrentPage(), QString::number(kHelpRuleForm) + ".html");
    app->HelpCommand(HELP_QUIT, 0);
  }
  delete app->HelpWindow();
}

TEST_F(RuleFormTest, Picture) {
  TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
  form.findChild<QLineEdit*>("ePrefixe")->setText("DL,OE,F");
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  EXPECT_TRUE(Snapshot(&form).save(out.filePath("awardrule.png")));
}

}  // namespace
