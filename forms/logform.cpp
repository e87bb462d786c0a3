/*
 * Provides the log import from the window and the counting-rule dialog of one award. EditAwardRule
 * reads the award under the list's cursor, the rules file and the log, stops with a message at the
 * first that fails, and then runs the dialog modally. Every edit in the dialog reruns Recount,
 * which parses the fields, puts the typed rule into a copy of the rule set and lists the log's
 * contacts that the effective rule counts. OK parses again and saves a copy; only a successful
 * save updates the dialog's own set.
 */
#include "forms/logform.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "app/awardfiles.h"
#include "app/awardlistactions.h"
#include "app/datetext.h"
#include "base/userio.h"
#include "browser/qvbrow.h"
#include "engine/dateconv.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"

namespace {

constexpr const char* kDatePicture = "dd.mm.yyyy";
const char* const kColumns[] = {"Rufzeichen", "Datum",       "Zeit (UTC)",
                                "Band",       "Betriebsart", "Rapport"};

QString Utf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A negative day means no date and gives an empty field.
QString DateText(int32_t day) {
  return day < 0 ? QString() : Utf8(DayText(day));
}

QTableWidgetItem* Item(const std::string& text) {
  auto* item = new QTableWidgetItem(Utf8(text));
  // Only selectable and enabled: the flags leave out editing, so the contact table is read-only.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

QLineEdit* Field(QWidget* owner, const char* name, const QString& text, const QString& hint) {
  auto* e = new QLineEdit(text, owner);
  e->setObjectName(QString::fromLatin1(name));
  e->setPlaceholderText(hint);
  return e;
}

}  // namespace

QString LogImportResultText(const QString& path, const LogImportSummary& s) {
  const QString file = QFileInfo(path).fileName();
  // An unreadable file is reported before a parse error, and only a parsed file gets the counts.
  if (!s.Read) return QString::fromUtf8("Die Datei %1 kann nicht gelesen werden.").arg(file);
  if (!s.Parsed) {
    return QString::fromUtf8("%1, Zeile %2: %3.\nEs wurde nichts eingelesen.")
        .arg(file)
        .arg(s.ErrorLine)
        .arg(Utf8(s.Error));
  }
  QString text = QString::fromUtf8("%1: %2 QSOs gelesen, %3 neu im Logbuch, %4 waren schon da.")
                     .arg(file)
                     .arg(s.Records)
                     .arg(s.Added)
                     .arg(s.AlreadyThere);
  // The notes on cut fields and on storage are appended as further lines only when they apply.
  if (s.ExtraCut > 0) {
    text += QString::fromUtf8("\nBei %1 QSOs passten nicht alle weiteren Felder in das Logbuch.")
                .arg(s.ExtraCut);
  }
  if (!s.Stored) {
    text += QString::fromUtf8("\nDas Logbuch %1 konnte nicht alle QSOs aufnehmen.")
                .arg(QString::fromLatin1(kLogFileName));
  }
  return text;
}

bool ImportLogFromWindow(QWidget* owner) {
  const QString path = QFileDialog::getOpenFileName(
      owner, QStringLiteral("Logbuch einlesen"), QString(),
      QStringLiteral("ADIF-Logbuch (*.adi *.adx *.ADI *.ADX);;Alle Dateien (*)"), nullptr,
      QFileDialog::DontUseNativeDialog);
  // An empty path means the dialog was cancelled; nothing is imported or reported.
  if (path.isEmpty()) return false;
  const LogImportSummary s = ImportLog(path.toStdString());
  ShowInfo(LogImportResultText(path, s));
  return true;
}

TAwardRuleForm::TAwardRuleForm(QWidget* owner, const AwardRecord& award, const RuleSet& rules,
                               const LoadedLog& log)
    : QDialog(owner), award_(award), rules_(rules), log_(log) {
  setObjectName(QStringLiteral("awardrule"));
  const int32_t number = award.GetInt(diplom::DipNr);
  setWindowTitle(
      QString::fromUtf8("Zählregel: %1 %2").arg(number).arg(FromAnsi(award.Get(diplom::DName))));
  AwardRule rule;
  rule.Number = number;
  // Without a stored rule for this award, the fields start from a default rule that has only the
  // number set.
  if (const AwardRule* own = rules.Find(number)) rule = *own;
  const QString prefix = FromAnsi(award.Get(diplom::DPrefix)).trimmed();
  // Example: an award prefix of " X " is trimmed to X, and the hint reads "leer: Prefix des
  // Diploms (X)".
  const QString prefixHint = prefix.isEmpty()
                                 ? QString::fromUtf8("leer: jedes Rufzeichen")
                                 : QString::fromUtf8("leer: Prefix des Diploms (%1)").arg(prefix);
  ePrefixe = Field(this, "ePrefixe", Utf8(JoinList(rule.Prefixes)), prefixHint);
  eBaender =
      Field(this, "eBaender", Utf8(JoinList(rule.Bands)), QString::fromUtf8("leer: alle Bänder"));
  eBetriebsarten = Field(this, "eBetriebsarten", Utf8(JoinList(rule.Modes)),
                         QString::fromUtf8("leer: alle Betriebsarten"));
  eAbDatum = Field(this, "eAbDatum", DateText(rule.From), QStringLiteral("TT.MM.JJJJ, leer: ohne"));
  cbEinmal = new QCheckBox(QString::fromUtf8("jede Station zählt nur einmal"), this);
  cbEinmal->setObjectName(QStringLiteral("cbEinmal"));
  cbEinmal->setChecked(rule.Once);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Prefixe"), ePrefixe);
  form->addRow(QString::fromUtf8("Bänder"), eBaender);
  form->addRow(QStringLiteral("Betriebsarten"), eBetriebsarten);
  form->addRow(QStringLiteral("ab Datum"), eAbDatum);
  form->addRow(QString(), cbEinmal);
  lStand = new QLabel(this);
  lStand->setObjectName(QStringLiteral("lStand"));
  Table = new QTableWidget(this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setColumnCount(int(std::size(kColumns)));
  QStringList titles;
  for (const char* c : kColumns) titles << QString::fromUtf8(c);
  Table->setHorizontalHeaderLabels(titles);
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setStretchLastSection(true);
  btnok = new QPushButton(QStringLiteral("OK"), this);
  btnok->setObjectName(QStringLiteral("btnok"));
  btnok->setDefault(true);
  btnabbruch = new QPushButton(QStringLiteral("Abbruch"), this);
  btnabbruch->setObjectName(QStringLiteral("btnabbruch"));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnok);
  buttons->addWidget(btnabbruch);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(lStand);
  layout->addWidget(Table, 1);
  layout->addLayout(buttons);
  // Every field change and checkbox toggle recounts at once, so the table always follows the text
  // as typed.
  for (QLineEdit* e : {ePrefixe, eBaender, eBetriebsarten, eAbDatum}) {
    connect(e, &QLineEdit::textChanged, this, &TAwardRuleForm::Recount);
  }
  connect(cbEinmal, &QCheckBox::toggled, this, &TAwardRuleForm::Recount);
  connect(btnok, &QPushButton::clicked, this, &TAwardRuleForm::accept);
  connect(btnabbruch, &QPushButton::clicked, this, &QDialog::reject);
  resize(680, 520);
  // Shows the first count before the dialog appears, from the stored or the default rule.
  Recount();
}

bool TAwardRuleForm::RuleFromFields(AwardRule& rule, std::string& why) const {
  // Starting from a fresh rule means no earlier value survives a failed parse; the number is
  // always the award's own.
  rule = AwardRule();
  rule.Number = award_.GetInt(diplom::DipNr);
  rule.Once = cbEinmal->isChecked();
  // The three lists are parsed in order, and the first failure stops the parse with its reason
  // left in why.
  if (!ParsePrefixList(ePrefixe->text().toStdString(), rule.Prefixes, why) ||
      !ParseBandList(eBaender->text().toStdString(), rule.Bands, why) ||
      !ParseModeList(eBetriebsarten->text().toStdString(), rule.Modes, why)) {
    return false;
  }
  const QString from = eAbDatum->text().trimmed();
  if (from.isEmpty()) return true;
  // Only a text of exactly ten characters reaches the date parser; a shorter one such as d.m.yyyy
  // becomes NoDate and fails with the message below.
  rule.From = from.size() == 10 ? ParseDatePicture(kDatePicture, from.toStdString()) : NoDate;
  if (rule.From != NoDate) return true;
  why = "kein Datum (TT.MM.JJJJ): " + from.toStdString();
  return false;
}

// The contacts that the rule as typed takes; a field that is no part of a rule says so instead.
void TAwardRuleForm::Recount() {
  AwardRule typed;
  std::string why;
  // The table is emptied first, so an unparsable field leaves an empty list with the reason in the
  // label.
  Table->setRowCount(0);
  if (!RuleFromFields(typed, why)) {
    lStand->setText(Utf8(why));
    return;
  }
  // The typed rule replaces the stored one only in a copy; the dialog's rule set stays unchanged
  // until OK saves it.
  RuleSet trial = rules_;
  trial.Put(typed);
  AwardRule rule;
  // When no effective rule results, the table stays empty and the label keeps its previous text.
  if (!EffectiveRule(trial, award_, rule)) return;
  const std::vector<Qso> counting = log_.Counting(rule);
  Table->setRowCount(int(counting.size()));
  for (int row = 0; row < int(counting.size()); ++row) {
    const Qso& q = counting[size_t(row)];
    // Example: mode A with submode B shows as "A (B)", and without a submode just "A".
    const std::string mode = q.Submode.empty() ? q.Mode : q.Mode + " (" + q.Submode + ")";
    const std::string cells[] = {
        q.Call, DateText(q.Date).toStdString(), ShownTime(q), q.Band, mode, ShownReport(q)};
    for (int col = 0; col < int(std::size(cells)); ++col)
      Table->setItem(row, col, Item(cells[col]));
  }
  // A negative figure means the award names no points target, and the label then gives the bare
  // count.
  const int needed = PointsNeeded(award_);
  lStand->setText(
      needed < 0
          ? QString::fromUtf8("%1 QSOs zählen (kein Punktziel angegeben)").arg(counting.size())
          : QString::fromUtf8("%1 von %2 Punkten").arg(counting.size()).arg(needed));
}

void TAwardRuleForm::accept() {
  AwardRule rule;
  std::string why;
  if (!RuleFromFields(rule, why)) {
    ShowInfo(Utf8(why));
    return;
  }
  // Saving from a copy means a failed save leaves rules_ as it was and keeps the dialog open for
  // another try.
  RuleSet saved = rules_;
  saved.Put(rule);
  if (!saved.Save()) {
    ShowInfo(QString::fromUtf8("Die Zählregeln konnten nicht in %1 gesichert werden.")
                 .arg(QString::fromLatin1(kRuleFile)));
    return;
  }
  rules_ = saved;
  QDialog::accept();
}

void EditAwardRule(QWidget* owner, AwardListPanel& list) {
  AwardRecord award;
  const int32_t ref = list.CurrentAwardRef();
  // A reference of zero or less means no award under the cursor; it gets the same message as a
  // failed read.
  if (ref <= 0 || !Awards().ReadAward(ref, award)) {
    User().ShowInfo(kMsgRecordNotRead);
    return;
  }
  RuleSet rules;
  std::string why;
  if (!rules.Load(why)) {
    ShowInfo(Utf8(why));
    return;
  }
  LoadedLog log;
  if (!log.Load()) {
    ShowInfo(QString::fromUtf8("Das Logbuch %1 kann nicht gelesen werden.")
                 .arg(QString::fromLatin1(kLogFileName)));
    return;
  }
  // The dialog holds a reference to log, which lives until exec returns.
  TAwardRuleForm form(owner, award, rules, log);
  form.exec();
}
