#include "forms/ruleform.h"

#include <QBoxLayout>
#include <QCheckBox>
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
#include "forms/formbuttons.h"
#include "forms/formhelp.h"
#include "forms/formstyle.h"
#include "forms/logimportdialog.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"
#include "userlog/logloader.h"

namespace {

constexpr const char* kDatePicture = "dd.mm.yyyy";
const char* const kColumns[] = {"Rufzeichen", "Datum",       "Zeit (UTC)",
                                "Band",       "Betriebsart", "Rapport"};

QString Utf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString DateText(int32_t day) {
  return day < 0 ? QString() : Utf8(DayText(day));
}

QTableWidgetItem* Item(const std::string& text) {
  auto* item = new QTableWidgetItem(Utf8(text));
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

TAwardRuleForm::TAwardRuleForm(QWidget* owner, const AwardRecord& award, const RuleSet& rules,
                               const LoadedLog& log)
    : TForm(owner, QStringLiteral("awardrule")), award_(award), rules_(rules), log_(log) {
  ScreenCenter = true;
  HelpContext = kHelpRuleForm;
  const int32_t number = award.GetInt(diplom::DipNr);
  setWindowTitle(
      QString::fromUtf8("Zählregel: %1 %2").arg(number).arg(FromAnsi(award.Get(diplom::DName))));
  AwardRule rule;
  rule.Number = number;
  if (const AwardRule* own = rules.Find(number)) rule = *own;
  const QString prefix = FromAnsi(award.Get(diplom::DPrefix)).trimmed();
  std::vector<std::string> awardPrefixes;
  const bool usable = ParsePrefixList(award.Get(diplom::DPrefix), awardPrefixes).Ok();
  const QString prefixHint =
      prefix.isEmpty() ? QString::fromUtf8("leer: jedes Rufzeichen")
      : usable         ? QString::fromUtf8("leer: Prefix des Diploms (%1)").arg(prefix)
               : QString::fromUtf8("leer: nichts zu zählen (\"%1\" ist kein Prefix)").arg(prefix);
  ePrefixe = Field(this, "ePrefixe", Utf8(JoinList(rule.Prefixes)), prefixHint);
  eBaender =
      Field(this, "eBaender", Utf8(JoinList(rule.Bands)), QString::fromUtf8("leer: alle Bänder"));
  eBetriebsarten = Field(this, "eBetriebsarten", Utf8(JoinList(rule.Modes)),
                         QString::fromUtf8("leer: alle Betriebsarten"));
  eAbDatum = Field(this, "eAbDatum", DateText(rule.From), QStringLiteral("TT.MM.JJJJ, leer: ohne"));
  cbEinmal = new QCheckBox(QString::fromUtf8("jede Station zählt nur einmal"), this);
  cbEinmal->setObjectName(QStringLiteral("cbEinmal"));
  cbEinmal->setChecked(rule.Unit == CountUnit::kCall);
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
  const OkCancelHelpRow row = MakeOkCancelHelpRow(this);
  btnok = row.Ok;
  btnabbruch = row.Cancel;
  btnhilfe = row.Help;
  QHBoxLayout* buttons = row.Row;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(lStand);
  layout->addWidget(Table, 1);
  layout->addLayout(buttons);
  for (QLineEdit* e : {ePrefixe, eBaender, eBetriebsarten, eAbDatum}) {
    connect(e, &QLineEdit::textChanged, this, &TAwardRuleForm::Recount);
  }
  connect(cbEinmal, &QCheckBox::toggled, this, &TAwardRuleForm::Recount);
  connect(btnok, &QPushButton::clicked, this, &TAwardRuleForm::accept);
  connect(btnabbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnhilfe, &QPushButton::clicked, this, [] { ShowFormHelp(kHelpRuleForm); });
  resize(680, 520);
  Recount();
  StyleForm(this);
}

LogResult TAwardRuleForm::RuleFromFields(AwardRule& rule) const {
  // The fields the dialog does not show (last date, unit, slots, entities, confirmations) stay as
  // the rules file has them.
  rule = AwardRule();
  rule.Number = award_.GetInt(diplom::DipNr);
  if (const AwardRule* own = rules_.Find(rule.Number)) rule = *own;
  if (cbEinmal->isChecked()) {
    rule.Unit = CountUnit::kCall;
  } else if (rule.Unit == CountUnit::kCall) {
    rule.Unit = CountUnit::kQso;
  }
  for (LogResult list : {ParsePrefixList(ePrefixe->text().toStdString(), rule.Prefixes),
                         ParseBandList(eBaender->text().toStdString(), rule.Bands),
                         ParseModeList(eBetriebsarten->text().toStdString(), rule.Modes)}) {
    if (!list.Ok()) return list;
  }
  const QString from = eAbDatum->text().trimmed();
  rule.From = -1;
  if (from.isEmpty()) return {};
  rule.From = from.size() == 10 ? ParseDatePicture(kDatePicture, from.toStdString()) : NoDate;
  if (rule.From != NoDate) return {};
  return LogResult::Fail(LogError::kRuleBadDate, from.toStdString());
}

// The contacts that the rule as typed takes; a field that is no part of a rule says so instead.
void TAwardRuleForm::Recount() {
  AwardRule typed;
  Table->setRowCount(0);
  if (const LogResult typedOk = RuleFromFields(typed); !typedOk.Ok()) {
    lStand->setText(LogMessageText(typedOk));
    return;
  }
  RuleSet trial = rules_;
  trial.Put(typed);
  AwardRule rule;
  if (const LogResult effective = RuleForAward(trial, award_, rule); !effective.Ok()) {
    lStand->setText(LogMessageText(effective));
    return;
  }
  const std::vector<Qso> counting = log_.Counting(rule);
  Table->setRowCount(int(counting.size()));
  for (int row = 0; row < int(counting.size()); ++row) {
    const Qso& q = counting[size_t(row)];
    const std::string mode = q.Submode.empty() ? q.Mode : q.Mode + " (" + q.Submode + ")";
    const std::string cells[] = {
        q.Call, DateText(q.Date).toStdString(), ShownTime(q), q.Band, mode, ShownReport(q)};
    for (int col = 0; col < int(std::size(cells)); ++col)
      Table->setItem(row, col, Item(cells[col]));
  }
  const int needed = PointsNeeded(award_);
  lStand->setText(
      needed < 0
          ? QString::fromUtf8("%1 QSOs zählen (kein Punktziel angegeben)").arg(counting.size())
          : QString::fromUtf8("%1 von %2 Punkten").arg(counting.size()).arg(needed));
}

void TAwardRuleForm::accept() {
  AwardRule rule;
  if (const LogResult typed = RuleFromFields(rule); !typed.Ok()) {
    ShowInfo(LogMessageText(typed));
    return;
  }
  RuleSet saved = rules_;
  saved.Put(rule);
  if (const LogResult written = saved.Save(); !written.Ok()) {
    ShowInfo(LogMessageText(written));
    return;
  }
  rules_ = saved;
  QDialog::accept();
}

bool EditAwardRule(QWidget* owner, AwardListPanel& list) {
  AwardRecord award;
  const int32_t ref = list.CurrentAwardRef();
  if (ref <= 0 || !Awards().ReadAward(ref, award)) {
    User().ShowInfo(kMsgRecordNotRead);
    return false;
  }
  RuleSet rules;
  LoadedLog log;
  AwardMarks marks;
  if (const LogResult loaded = LoadRulesAndLog(rules, log, marks); !loaded.Ok()) {
    ShowInfo(LogMessageText(loaded));
    return false;
  }
  TAwardRuleForm form(owner, award, rules, log);
  form.ShowModal();
  return form.result() == QDialog::Accepted;
}
