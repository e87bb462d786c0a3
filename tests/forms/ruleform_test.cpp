#include "forms/ruleform.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/awardfiles.h"
#include "app/colorscheme.h"
#include "engine/dateconv.h"
#include "forms/formhelp.h"
#include "tests/forms/formfixture.h"
#include "tests/ui/textfit.h"
#include "userlog/logimport.h"

namespace {

// A field of the dialog by its name, given a value as the user would: a text typed, a combo's
// entry chosen by its text, a box checked ("1") or not, a spin box's number.
void Enter(QWidget* form, const char* name, const QString& value) {
  QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(name));
  ASSERT_NE(w, nullptr) << name;
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(value);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    const int at = c->findText(value);
    ASSERT_GE(at, 0) << name << ": " << value.toStdString();
    c->setCurrentIndex(at);
  } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
    b->setChecked(value == "1");
  } else if (auto* n = qobject_cast<QSpinBox*>(w)) {
    n->setValue(value.toInt());
  } else {
    FAIL() << name << " is no field";
  }
}

int Rows(QTableView* t) {
  return t->model()->rowCount();
}

QString Cell(QTableView* t, int row, int column) {
  return t->model()->index(row, column).data().toString();
}

struct Entry {
  const char* Name;
  const char* Value;
};

void EnterAll(QWidget* form, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) Enter(form, e.Name, QString::fromUtf8(e.Value));
}

class RuleFormTest : public SampleListTest {
 protected:
  void SetUp() override {
    SampleListTest::SetUp();
    ASSERT_TRUE(ImportLog(std::string(ADIF_DIR) + "/latin1.adi").Result.Ok());
    ASSERT_TRUE(log_.Load().Ok());
    award_ = Award(28);  // prefix DL, 25 points needed
  }
  static QStringList Calls(QTableView* t) {
    QStringList calls;
    for (int r = 0; r < Rows(t); ++r) calls << Cell(t, r, 0);
    return calls;
  }
  // The rules file as RuleSet writes it, with the one rule of that line.
  static void SaveRuleLine(const std::string& line) {
    AwardRule rule;
    ASSERT_TRUE(ParseRuleLine(line, rule).Ok()) << line;
    RuleSet rules;
    rules.Put(rule);
    ASSERT_TRUE(rules.Save().Ok());
  }
  static RuleSet LoadedRules() {
    RuleSet rules;
    EXPECT_TRUE(rules.Load().Ok());
    return rules;
  }
  // OK on a dialog of the rules file as it is, nothing typed.
  void OpenAndSave() {
    TAwardRuleForm form(nullptr, award_, LoadedRules(), log_);
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  LoadedLog log_;
  AwardRecord award_;
};

// The dialog counts as the fields are typed: the award's prefix when none is given, the typed
// prefixes, bands and date; a field that is no part of a rule says so and counts nothing.
TEST_F(RuleFormTest, CountsAsTheFieldsAreTyped) {
  TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
  auto* table = form.findChild<QTableView*>("Table");
  auto* stand = form.findChild<QLabel*>("lStand");
  EXPECT_EQ(Calls(table), QStringList({"DL1ABC"}));
  EXPECT_EQ(stand->text(), QString::fromUtf8("gearbeitet 1 · 1 von 25 Punkten"));
  form.findChild<QLineEdit*>("ePrefixe")->setText("*");
  form.RecountNow();
  EXPECT_EQ(Calls(table), QStringList({"F5ÄÖÜ", "EA8/DL2XX/P", "OE3XYZ", "DL1ABC"}));
  EXPECT_EQ(Cell(table, 0, 4), QStringLiteral("MFSK (FT4)"));
  EXPECT_EQ(Cell(table, 2, 2), QStringLiteral("23:59:59"));
  form.findChild<QLineEdit*>("eBaender")->setText("20m, 40m");
  form.RecountNow();
  EXPECT_EQ(Calls(table), QStringList({"OE3XYZ", "DL1ABC"}));
  form.findChild<QLineEdit*>("eAbDatum")->setText("01.01.2024");
  form.RecountNow();
  EXPECT_EQ(Calls(table), QStringList({"DL1ABC"}));
  form.findChild<QLineEdit*>("eAbDatum")->setText("1.1.24");
  form.RecountNow();
  EXPECT_EQ(Rows(table), 0);
  EXPECT_TRUE(stand->text().startsWith("Kein Datum (TT.MM.JJJJ)")) << stand->text().toStdString();
}

// Keystrokes count nothing while the user types: the count follows once the typing pauses.
TEST_F(RuleFormTest, CountsOnceTheTypingPauses) {
  TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
  auto* table = form.findChild<QTableView*>("Table");
  auto* prefixes = form.findChild<QLineEdit*>("ePrefixe");
  QTest::keyClicks(prefixes, "DL,OE");
  EXPECT_EQ(Calls(table), QStringList({"DL1ABC"}));  // still the count before the typing
  EXPECT_TRUE(QTest::qWaitFor([&] { return Calls(table).size() == 2; }, 5000));
  EXPECT_EQ(Calls(table), QStringList({"OE3XYZ", "DL1ABC"}));
}

// What the dialog saves from its fields: each part of a rule in its field of the rules file; a
// rule of the six fields' parts only is written in the six-field form. Opened again and saved
// unchanged, each rule writes the same line.
TEST_F(RuleFormTest, TheFieldsGiveTheRuleSaved) {
  const struct {
    std::vector<Entry> Entries;
    std::string Line;
  } cases[] = {
      {{}, "28;;;;;N"},
      {{{"cbEinheit", "Stationen"}}, "28;;;;;J"},
      {{{"ePrefixe", "dl, =oe3xyz"},
        {"eBaender", "20M 40m"},
        {"eBetriebsarten", "cw,phone"},
        {"eAbDatum", " 01.01.2020 "}},
       "28;DL,=OE3XYZ;20m,40m;CW,PHONE;01.01.2020;N"},
      {{{"eBisDatum", "31.12.2024"}}, "28;;;;;N;31.12.2024"},
      {{{"cbEinheit", "DXCC-Gebiete"}, {"cbProBand", "1"}}, "28;;;;;N;;dxcc;band"},
      {{{"cbEinheit", "Kontinente"}}, "28;;;;;N;;cont"},
      {{{"cbEinheit", "CQ-Zonen"}, {"cbProBetriebsart", "1"}}, "28;;;;;N;;cqz;mode"},
      {{{"cbEinheit", "ITU-Zonen"}, {"cbProBand", "1"}, {"cbProBetriebsart", "1"}},
       "28;;;;;N;;ituz;band,mode"},
      {{{"cbEinheit", "ADIF-Feld"}, {"eFeld", "gridsquare"}, {"eZeichen", "4"}},
       "28;;;;;N;;GRIDSQUARE:4"},
      {{{"cbEinheit", "ADIF-Feld"}, {"eFeld", " State "}}, "28;;;;;N;;STATE"},
      {{{"eDxcc", "281, 230 230"}}, "28;;;;;N;;;;230,281"},
      {{{"cbBestaetigung", "jede Bestätigung"}}, "28;;;;;N;;;;;any"},
      {{{"cbBestaetigung", "nur diese:"}, {"cbKarte", "0"}, {"cbEqsl", "0"}},
       "28;;;;;N;;;;;lotw,dcl"},
      {{{"cbBestaetigung", "nur diese:"}, {"cbLotw", "0"}, {"cbEqsl", "0"}, {"cbDcl", "0"}},
       "28;;;;;N;;;;;card"},
      // The field's name and the characters count only while the unit is the field.
      {{{"cbEinheit", "ADIF-Feld"}, {"eFeld", "IOTA"}, {"eZeichen", "2"}, {"cbEinheit", "QSOs"}},
       "28;;;;;N"},
      {{{"ePrefixe", "DL"},
        {"eAbDatum", "01.01.2020"},
        {"eBisDatum", "31.12.2024"},
        {"cbEinheit", "Kontinente"},
        {"cbProBand", "1"},
        {"eDxcc", "230"},
        {"cbBestaetigung", "nur diese:"},
        {"cbLotw", "0"},
        {"cbEqsl", "0"},
        {"cbDcl", "0"}},
       "28;DL;;;01.01.2020;N;31.12.2024;cont;band;230;card"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    std::remove("Zaehlregeln.txt");
    {
      TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
      EnterAll(&form, c.Entries);
      form.accept();
      ASSERT_EQ(form.result(), QDialog::Accepted);
    }
    const std::string saved = Content("Zaehlregeln.txt");
    EXPECT_NE(saved.find("\r\n" + c.Line + "\r\n"), std::string::npos) << saved;
    OpenAndSave();
    EXPECT_EQ(Content("Zaehlregeln.txt"), saved);
  }
}

// Every rule of the rules file opens with its parts in their fields and, saved unchanged, writes
// its line again byte for byte: the six-field rules (a station counted once shows the unit
// "Stationen") and those with further parts.
TEST_F(RuleFormTest, RulesOfTheFileOpenAndSaveUnchanged) {
  const struct {
    std::string Line;
    const char* Unit;
  } cases[] = {
      {"28;DL,OE;20m,40m;CW,SSB;01.01.2020;J", "Stationen"},
      {"28;=DL1ABC,DA;;;;N", "QSOs"},
      {"28;*;;;;N", "QSOs"},
      {"28;;;;;N;;GRIDSQUARE:4;band,mode;230,281;lotw,dcl", "ADIF-Feld"},
      {"28;DL;;DATA;01.01.2020;J;31.12.2024;;mode;;any", "Stationen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    SaveRuleLine(c.Line);
    const std::string before = Content("Zaehlregeln.txt");
    ASSERT_NE(before.find("\r\n" + c.Line + "\r\n"), std::string::npos) << before;
    {
      TAwardRuleForm form(nullptr, award_, LoadedRules(), log_);
      EXPECT_EQ(form.findChild<QComboBox*>("cbEinheit")->currentText(), c.Unit);
    }
    OpenAndSave();
    EXPECT_EQ(Content("Zaehlregeln.txt"), before);
  }
}

// A wrong entry says why in the status line and counts nothing; OK refuses it with the same
// reason and writes nothing.
TEST_F(RuleFormTest, AWrongEntryIsRefusedWithItsReason) {
  const struct {
    std::vector<Entry> Entries;
    const char* Reason;
  } cases[] = {
      {{{"eBisDatum", "31.12.24"}}, "Kein Datum (TT.MM.JJJJ): \"31.12.24\"."},
      {{{"eBisDatum", "31.02.2024"}}, "Kein Datum (TT.MM.JJJJ): \"31.02.2024\"."},
      {{{"eAbDatum", "01.01.2025"}, {"eBisDatum", "31.12.2024"}},
       "Das letzte Datum 31.12.2024 liegt vor dem ersten 01.01.2025."},
      {{{"cbEinheit", "ADIF-Feld"}},
       "Keine Zähleinheit: \"\" (qso, call, dxcc, cont, cqz, ituz oder ein ADIF-Feld, FELD:N)."},
      {{{"cbEinheit", "ADIF-Feld"}, {"eFeld", "GRID-SQUARE"}},
       "Keine Zähleinheit: \"GRID-SQUARE\" (qso, call, dxcc, cont, cqz, ituz oder ein ADIF-Feld, "
       "FELD:N)."},
      {{{"cbEinheit", "ADIF-Feld"}, {"eFeld", "GRIDSQUARE:4"}},
       "Keine Zähleinheit: \"GRIDSQUARE:4\" (qso, call, dxcc, cont, cqz, ituz oder ein ADIF-Feld, "
       "FELD:N)."},
      {{{"eDxcc", "230, 1000"}}, "Keine DXCC-Nummer (1 bis 999): \"1000\"."},
      {{{"eDxcc", "0"}}, "Keine DXCC-Nummer (1 bis 999): \"0\"."},
      {{{"eDxcc", "DL"}}, "Keine DXCC-Nummer (1 bis 999): \"DL\"."},
      {{{"eBetriebsarten", "CW;SSB"}}, "Ungültiges Zeichen \";\" in den Betriebsarten."},
  };
  SaveRuleLine("28;DL;;;;J");
  const std::string before = Content("Zaehlregeln.txt");
  for (const auto& c : cases) {
    const QString reason = QString::fromUtf8(c.Reason);
    SCOPED_TRACE(c.Reason);
    TAwardRuleForm form(nullptr, award_, LoadedRules(), log_);
    EnterAll(&form, c.Entries);
    form.RecountNow();
    EXPECT_EQ(form.findChild<QLabel*>("lStand")->text(), reason);
    EXPECT_EQ(Rows(form.findChild<QTableView*>("Table")), 0);
    QString told;
    CatchMessage(told);
    form.accept();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_EQ(told, reason);
    EXPECT_EQ(Content("Zaehlregeln.txt"), before);
  }
}

// The first characters of a field: typed beyond what the rules file writes (two digits), the
// number stays one it writes, so the rule saved is one the file reads back.
TEST_F(RuleFormTest, FieldCharactersStayWithinTheFile) {
  TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
  Enter(&form, "cbEinheit", "ADIF-Feld");
  Enter(&form, "eFeld", "GRIDSQUARE");
  auto* chars = form.findChild<QSpinBox*>("eZeichen");
  chars->setFocus();
  chars->selectAll();
  QTest::keyClicks(chars, "150");
  EXPECT_EQ(chars->value(), 15);
  form.accept();
  ASSERT_EQ(form.result(), QDialog::Accepted);
  ASSERT_NE(LoadedRules().Find(28), nullptr);
  EXPECT_EQ(UnitText(*LoadedRules().Find(28)), "GRIDSQUARE:15");
}

// The fields that belong to a choice are open only with it: the field's name and characters with
// "ADIF-Feld", the sources with "nur diese:"; of the sources one stays checked (none accepted
// would be no rule), and choosing "nur diese:" with none checked checks them all.
TEST_F(RuleFormTest, DependentFieldsFollowTheirChoice) {
  TAwardRuleForm form(nullptr, award_, RuleSet(), log_);
  auto* field = form.findChild<QLineEdit*>("eFeld");
  auto* chars = form.findChild<QSpinBox*>("eZeichen");
  auto* card = form.findChild<QCheckBox*>("cbKarte");
  auto* lotw = form.findChild<QCheckBox*>("cbLotw");
  EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(chars->isEnabled());
  EXPECT_FALSE(card->isEnabled());
  Enter(&form, "cbEinheit", "ADIF-Feld");
  EXPECT_TRUE(field->isEnabled());
  EXPECT_TRUE(chars->isEnabled());
  Enter(&form, "cbBestaetigung", "nur diese:");
  EXPECT_TRUE(card->isEnabled());
  for (const char* name : {"cbKarte", "cbLotw", "cbEqsl", "cbDcl"})
    EXPECT_TRUE(form.findChild<QCheckBox*>(name)->isChecked()) << name;
  for (const char* name : {"cbKarte", "cbEqsl", "cbDcl"}) Enter(&form, name, "0");
  lotw->click();
  EXPECT_TRUE(lotw->isChecked());
  Enter(&form, "cbBestaetigung", "gearbeitet genügt");
  EXPECT_FALSE(lotw->isEnabled());
}

// The status line after typing, on a small log: worked, confirmed where confirmations count,
// and what counts toward the points needed; the table holds the contacts that count.
TEST_F(RuleFormTest, StatusLineShowsWorkedConfirmedAndPoints) {
  const auto contact = [](const char* call, int month, const char* band, const char* mode,
                          const char* dxcc, std::vector<AdifField> fields) {
    Qso q;
    q.Call = call;
    q.Date = DayNumberOf(1, month, 2024);
    q.Time = "1200";
    q.Band = band;
    q.Mode = mode;
    q.Dxcc = dxcc;
    q.Fields = std::move(fields);
    return q;
  };
  LoadedLog log;
  log.Assign(
      {contact("DL1ABC", 1, "20m", "SSB", "230", {{"GRIDSQUARE", "JO31AB"}, {"QSL_RCVD", "Y"}}),
       contact("DL1ABC", 2, "40m", "CW", "230", {{"GRIDSQUARE", "JO31AB"}}),
       contact("OE3XYZ", 3, "20m", "CW", "206", {{"GRIDSQUARE", "JN88EE"}}),
       contact("F5ABC", 4, "20m", "FT8", "227",
               {{"GRIDSQUARE", "JN18CU"}, {"LOTW_QSL_RCVD", "Y"}})});
  const struct {
    std::vector<Entry> Entries;
    const char* Stand;
    QStringList Calls;
  } cases[] = {
      {{}, "gearbeitet 4 · 4 von 25 Punkten", {"DL1ABC", "DL1ABC", "OE3XYZ", "F5ABC"}},
      {{{"cbEinheit", "Stationen"}},
       "gearbeitet 3 · 3 von 25 Punkten",
       {"DL1ABC", "OE3XYZ", "F5ABC"}},
      {{{"eBisDatum", "15.02.2024"}}, "gearbeitet 2 · 2 von 25 Punkten", {"DL1ABC", "DL1ABC"}},
      {{{"cbEinheit", "DXCC-Gebiete"}, {"cbProBand", "1"}},
       "gearbeitet 4 · 4 von 25 Punkten",
       {"DL1ABC", "DL1ABC", "OE3XYZ", "F5ABC"}},
      {{{"cbEinheit", "ADIF-Feld"}, {"eFeld", "GRIDSQUARE"}, {"eZeichen", "2"}},
       "gearbeitet 2 · 2 von 25 Punkten",
       {"DL1ABC", "OE3XYZ"}},
      {{{"cbEinheit", "DXCC-Gebiete"}, {"cbBestaetigung", "jede Bestätigung"}},
       "gearbeitet 3, bestätigt 2 · 2 von 25 Punkten",
       {"DL1ABC", "F5ABC"}},
      {{{"cbEinheit", "DXCC-Gebiete"},
        {"cbBestaetigung", "nur diese:"},
        {"cbKarte", "0"},
        {"cbEqsl", "0"},
        {"cbDcl", "0"}},
       "gearbeitet 3, bestätigt 1 · 1 von 25 Punkten",
       {"F5ABC"}},
      {{{"eDxcc", "206, 227"}}, "gearbeitet 2 · 2 von 25 Punkten", {"OE3XYZ", "F5ABC"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stand);
    TAwardRuleForm form(nullptr, award_, RuleSet(), log);
    Enter(&form, "ePrefixe", "*");
    EnterAll(&form, c.Entries);
    form.RecountNow();
    EXPECT_EQ(form.findChild<QLabel*>("lStand")->text(), QString::fromUtf8(c.Stand));
    EXPECT_EQ(Calls(form.findChild<QTableView*>("Table")), c.Calls);
  }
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
    Enter(&form, "cbEinheit", "Stationen");
    form.accept();
    EXPECT_EQ(form.result(), QDialog::Accepted);
  }
  const std::string text = Content("Zaehlregeln.txt");
  EXPECT_NE(text.find("\r\n5;;;;;J\r\n28;;;CW,SSB;;J\r\n"), std::string::npos) << text;
  TAwardRuleForm form(nullptr, award_, rules, log_);
  form.findChild<QLineEdit*>("eBaender")->setText("20m;40m");
  QString told;
  CatchMessage(told);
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

// No text of the dialog is cut, every part of a rule in its fields (the test runs again at the
// screen scales 1.5 and 2, see the test list), and its picture for the gallery at that scale.
TEST_F(RuleFormTest, NoTextCutAndPicture) {
  SaveRuleLine(
      "28;DL,OE,F;20m,40m,80m;CW,SSB,FT4;01.01.2020;N;31.12.2024;COUNTRY:4;band,mode;206,227,230;"
      "lotw,dcl");
  TAwardRuleForm form(nullptr, award_, LoadedRules(), log_);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_TRUE(CutTexts(&form).isEmpty()) << CutTexts(&form).join("; ").toStdString();
  Enter(&form, "cbBestaetigung", "gearbeitet genügt");  // the picture with contacts that count
  form.RecountNow();
  EXPECT_EQ(Rows(form.findChild<QTableView*>("Table")), 3);
  EXPECT_TRUE(CutTexts(&form).isEmpty()) << CutTexts(&form).join("; ").toStdString();
  const QDir out(QStringLiteral(GALLERY_OUT_DIR));
  ASSERT_TRUE(out.mkpath("."));
  const QString file = QStringLiteral("awardrule@%1x.png").arg(form.devicePixelRatioF());
  EXPECT_TRUE(form.grab().save(out.filePath(file)));
}

}  // namespace
