#include "forms/ruleform.h"

#include <QAbstractTableModel>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>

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

const char* const kColumns[] = {"Rufzeichen", "Datum",       "Zeit (UTC)",
                                "Band",       "Betriebsart", "Rapport"};

// What a rule counts, as the combo box offers it.
struct UnitChoice {
  CountUnit Unit;
  const char* Text;
};
constexpr UnitChoice kUnitChoices[] = {
    {CountUnit::kQso, "QSOs"},          {CountUnit::kCall, "Stationen"},
    {CountUnit::kDxcc, "DXCC-Gebiete"}, {CountUnit::kCont, "Kontinente"},
    {CountUnit::kCqZone, "CQ-Zonen"},   {CountUnit::kItuZone, "ITU-Zonen"},
    {CountUnit::kField, "ADIF-Feld"}};

// The confirmations that count, as the combo box offers them; with kQslChosen the check boxes of
// the sources (in QslSource order) say which.
enum QslChoice { kQslWorked, kQslAny, kQslChosen };
const char* const kQslChoices[] = {"gearbeitet genügt", "jede Bestätigung", "nur diese:"};
struct QslBox {
  const char* Name;
  const char* Text;
};
constexpr QslBox kQslBoxes[] = {
    {"cbKarte", "QSL-Karte"}, {"cbLotw", "LoTW"}, {"cbEqsl", "eQSL"}, {"cbDcl", "DCL"}};
static_assert(std::size(kQslBoxes) == std::size(kQslSources));

// The N of "the first N characters of a field": the rules file writes one or two digits.
constexpr int kMaxUnitChars = 99;

QString Utf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

std::string Text(const QLineEdit* e) {
  return e->text().toStdString();
}

// A cell of the table of contacts, by the column of kColumns.
std::string Cell(const Qso& q, int column) {
  switch (column) {
    case 0:
      return q.Call;
    case 1:
      return RuleDateText(q.Date);
    case 2:
      return ShownTime(q);
    case 3:
      return q.Band;
    case 4:
      return q.Submode.empty() ? q.Mode : q.Mode + " (" + q.Submode + ")";
    default:
      return ShownReport(q);
  }
}

QLineEdit* Field(QWidget* owner, const char* name, const QString& text, const QString& hint) {
  auto* e = new QLineEdit(text, owner);
  e->setObjectName(QString::fromLatin1(name));
  e->setPlaceholderText(hint);
  return e;
}

QCheckBox* Box(QWidget* owner, const char* name, const char* text, bool checked) {
  auto* b = new QCheckBox(QString::fromUtf8(text), owner);
  b->setObjectName(QString::fromLatin1(name));
  b->setChecked(checked);
  return b;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  for (QWidget* w : widgets) row->addWidget(w);
  row->addStretch(1);
  return row;
}

// What the contacts give, as the standings show it: worked, confirmed where the rule asks for
// confirmations, and what counts toward the points needed.
QString StandText(const AwardAnswer& a, int needed) {
  QString text =
      a.NeedsQsl ? QString::fromUtf8("gearbeitet %1, bestätigt %2").arg(a.Worked).arg(a.Confirmed)
                 : QString::fromUtf8("gearbeitet %1").arg(a.Worked);
  if (needed < 0) return text + QString::fromUtf8(" (kein Punktziel angegeben)");
  return text + QString::fromUtf8(" · %1 von %2 Punkten").arg(a.Counted()).arg(needed);
}

QString PrefixHint(const AwardRecord& award) {
  const QString prefix = FromAnsi(award.Get(diplom::DPrefix)).trimmed();
  std::vector<std::string> awardPrefixes;
  if (prefix.isEmpty()) return QString::fromUtf8("leer: jedes Rufzeichen");
  if (ParsePrefixList(award.Get(diplom::DPrefix), awardPrefixes).Ok()) {
    return QString::fromUtf8("leer: Prefix des Diploms (%1)").arg(prefix);
  }
  return QString::fromUtf8("leer: nichts zu zählen (\"%1\" ist kein Prefix)").arg(prefix);
}

}  // namespace

// The contacts that count, as the table shows them: each cell made when the view draws it, so
// that a rule taking a whole log of 100,000 contacts shows them at once (a table of items would
// make 600,000 of them on every count).
class AwardRuleQsoModel : public QAbstractTableModel {
 public:
  AwardRuleQsoModel(const LoadedLog& log, QObject* owner) : QAbstractTableModel(owner), log_(log) {}

  // The contacts shown, as indexes into the log's contacts.
  void Show(std::vector<size_t> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : int(std::size(kColumns));
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || size_t(index.row()) >= rows_.size())
      return {};
    return Utf8(Cell(log_.Qsos()[rows_[size_t(index.row())]], index.column()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < int(std::size(kColumns))) {
      return QString::fromUtf8(kColumns[section]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
  }

 private:
  const LoadedLog& log_;
  std::vector<size_t> rows_;
};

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
  auto* left = new QFormLayout;
  auto* right = new QFormLayout;
  MakeTextFields(rule, left);
  MakeUnitFields(rule, right);
  MakeQslFields(rule, right);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  lStand = new QLabel(this);
  lStand->setObjectName(QStringLiteral("lStand"));
  lStand->setWordWrap(true);
  qsos_ = new AwardRuleQsoModel(log, this);
  Table = new QTableView(this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setModel(qsos_);
  Table->verticalHeader()->hide();
  Table->horizontalHeader()->setStretchLastSection(true);
  const OkCancelHelpRow row = MakeOkCancelHelpRow(this);
  btnok = row.Ok;
  btnabbruch = row.Cancel;
  btnhilfe = row.Help;
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(lStand);
  layout->addWidget(Table, 1);
  layout->addLayout(row.Row);
  recount_ = new QTimer(this);
  recount_->setSingleShot(true);
  recount_->setInterval(kRecountPauseMs);
  WireFields();
  resize(sizeHint().expandedTo(QSize(760, 560)));
  FieldsChanged();
  RecountNow();
  StyleForm(this);
}

// The fields of the contacts a rule takes, one table: prefixes, bands, modes, dates, entities.
void TAwardRuleForm::MakeTextFields(const AwardRule& rule, QFormLayout* form) {
  const QString dateHint = QStringLiteral("TT.MM.JJJJ, leer: ohne");
  const struct {
    QLineEdit*& Edit;
    const char* Name;
    const char* Label;
    std::string Text;
    QString Hint;
  } fields[] = {
      {ePrefixe, "ePrefixe", "Prefixe", JoinList(rule.Prefixes), PrefixHint(award_)},
      {eBaender, "eBaender", "Bänder", JoinList(rule.Bands),
       QString::fromUtf8("leer: alle Bänder")},
      {eBetriebsarten, "eBetriebsarten", "Betriebsarten", JoinList(rule.Modes),
       QString::fromUtf8("leer: alle Betriebsarten")},
      {eAbDatum, "eAbDatum", "ab Datum", RuleDateText(rule.From), dateHint},
      {eBisDatum, "eBisDatum", "bis Datum", RuleDateText(rule.To), dateHint},
      {eDxcc, "eDxcc", "DXCC-Nummern", DxccListText(rule.Dxcc),
       QString::fromUtf8("leer: alle Gebiete")},
  };
  for (const auto& f : fields) {
    f.Edit = Field(this, f.Name, Utf8(f.Text), f.Hint);
    form->addRow(QString::fromUtf8(f.Label), f.Edit);
  }
}

// What is counted, an ADIF field's name and its first characters, per band and per mode group.
void TAwardRuleForm::MakeUnitFields(const AwardRule& rule, QFormLayout* form) {
  cbEinheit = new QComboBox(this);
  cbEinheit->setObjectName(QStringLiteral("cbEinheit"));
  for (const UnitChoice& u : kUnitChoices) {
    cbEinheit->addItem(QString::fromUtf8(u.Text), int(u.Unit));
    if (u.Unit == rule.Unit) cbEinheit->setCurrentIndex(cbEinheit->count() - 1);
  }
  eFeld = Field(this, "eFeld", Utf8(rule.UnitField), QStringLiteral("z. B. GRIDSQUARE, STATE"));
  eZeichen = new QSpinBox(this);
  eZeichen->setObjectName(QStringLiteral("eZeichen"));
  eZeichen->setRange(0, kMaxUnitChars);
  eZeichen->setPrefix(QStringLiteral("erste "));
  eZeichen->setSuffix(QStringLiteral(" Zeichen"));
  eZeichen->setSpecialValueText(QStringLiteral("alle Zeichen"));
  eZeichen->setValue(rule.UnitChars);
  cbProBand = Box(this, "cbProBand", "pro Band", rule.PerBand);
  cbProBetriebsart = Box(this, "cbProBetriebsart", "pro Betriebsartengruppe", rule.PerModeGroup);
  form->addRow(QString::fromUtf8("zählt"), cbEinheit);
  auto* field = new QHBoxLayout;
  field->addWidget(eFeld, 1);
  field->addWidget(eZeichen);
  form->addRow(QStringLiteral("ADIF-Feld"), field);
  form->addRow(QString(), Row({cbProBand, cbProBetriebsart}));
}

// Which confirmations count: none (worked is enough), any, or those of the sources checked.
void TAwardRuleForm::MakeQslFields(const AwardRule& rule, QFormLayout* form) {
  cbBestaetigung = new QComboBox(this);
  cbBestaetigung->setObjectName(QStringLiteral("cbBestaetigung"));
  for (const char* c : kQslChoices) cbBestaetigung->addItem(QString::fromUtf8(c));
  const bool chosen = rule.Qsl != 0 && rule.Qsl != kQslAnySource;
  cbBestaetigung->setCurrentIndex(rule.Qsl == 0 ? kQslWorked : chosen ? kQslChosen : kQslAny);
  auto* boxes = new QHBoxLayout;
  for (size_t i = 0; i < std::size(kQslBoxes); ++i) {
    cbQsl[i] = Box(this, kQslBoxes[i].Name, kQslBoxes[i].Text, chosen && (rule.Qsl & (1u << i)));
    boxes->addWidget(cbQsl[i]);
  }
  boxes->addStretch(1);
  form->addRow(QString::fromUtf8("Bestätigungen"), cbBestaetigung);
  form->addRow(QString(), boxes);
}

// Every field restarts the count; the sources of "nur diese:" never all unchecked (no source
// accepted is no rule: worked would silently be enough), and all checked when chosen with none.
void TAwardRuleForm::WireFields() {
  for (QLineEdit* e : {ePrefixe, eBaender, eBetriebsarten, eAbDatum, eBisDatum, eDxcc, eFeld}) {
    connect(e, &QLineEdit::textChanged, this, &TAwardRuleForm::FieldsChanged);
  }
  for (QComboBox* c : {cbEinheit, cbBestaetigung}) {
    connect(c, &QComboBox::currentIndexChanged, this, &TAwardRuleForm::FieldsChanged);
  }
  connect(eZeichen, &QSpinBox::valueChanged, this, &TAwardRuleForm::FieldsChanged);
  connect(cbBestaetigung, &QComboBox::currentIndexChanged, this, [this](int choice) {
    if (choice != kQslChosen || QslFromFields() != 0) return;
    for (QCheckBox* b : cbQsl) b->setChecked(true);
  });
  for (QCheckBox* b : cbQsl) {
    connect(b, &QCheckBox::toggled, this, [this, b](bool on) {
      if (!on && cbBestaetigung->currentIndex() == kQslChosen && QslFromFields() == 0)
        b->setChecked(true);
    });
  }
  for (QCheckBox* b : {cbProBand, cbProBetriebsart, cbQsl[0], cbQsl[1], cbQsl[2], cbQsl[3]}) {
    connect(b, &QCheckBox::toggled, this, &TAwardRuleForm::FieldsChanged);
  }
  connect(recount_, &QTimer::timeout, this, &TAwardRuleForm::Recount);
  connect(btnok, &QPushButton::clicked, this, &TAwardRuleForm::accept);
  connect(btnabbruch, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnhilfe, &QPushButton::clicked, this, [] { ShowFormHelp(kHelpRuleForm); });
}

void TAwardRuleForm::FieldsChanged() {
  const bool field = cbEinheit->currentData().toInt() == int(CountUnit::kField);
  eFeld->setEnabled(field);
  eZeichen->setEnabled(field);
  for (QCheckBox* b : cbQsl) b->setEnabled(cbBestaetigung->currentIndex() == kQslChosen);
  recount_->start();
}

void TAwardRuleForm::RecountNow() {
  if (!recount_->isActive()) return;
  recount_->stop();
  Recount();
}

LogResult TAwardRuleForm::UnitFromFields(AwardRule& rule) const {
  rule.Unit = CountUnit(cbEinheit->currentData().toInt());
  rule.UnitField.clear();
  rule.UnitChars = 0;
  if (rule.Unit != CountUnit::kField) return {};
  const std::string name = eFeld->text().trimmed().toStdString();
  // The characters have a field of their own; "GRIDSQUARE:4" typed as the name would count by a
  // number the spin box does not show.
  if (name.find(':') != std::string::npos) return LogResult::Fail(LogError::kRuleBadUnit, name);
  const int chars = eZeichen->value();
  return ParseUnit(chars > 0 ? name + ":" + std::to_string(chars) : name, rule);
}

uint8_t TAwardRuleForm::QslFromFields() const {
  switch (cbBestaetigung->currentIndex()) {
    case kQslAny:
      return kQslAnySource;
    case kQslChosen: {
      uint8_t sources = 0;
      for (size_t i = 0; i < std::size(cbQsl); ++i)
        if (cbQsl[i]->isChecked()) sources |= uint8_t(1u << i);
      return sources;
    }
    default:
      return 0;
  }
}

LogResult TAwardRuleForm::RuleFromFields(AwardRule& rule) const {
  rule = AwardRule();
  rule.Number = award_.GetInt(diplom::DipNr);
  for (LogResult part :
       {ParsePrefixList(Text(ePrefixe), rule.Prefixes), ParseBandList(Text(eBaender), rule.Bands),
        ParseModeList(Text(eBetriebsarten), rule.Modes), ParseRuleDate(Text(eAbDatum), rule.From),
        ParseRuleDate(Text(eBisDatum), rule.To), UnitFromFields(rule),
        ParseDxccList(Text(eDxcc), rule.Dxcc)}) {
    if (!part.Ok()) return part;
  }
  rule.PerBand = cbProBand->isChecked();
  rule.PerModeGroup = cbProBetriebsart->isChecked();
  rule.Qsl = QslFromFields();
  // Only a rule the rules file reads back is one (a last date before the first is none).
  AwardRule read;
  return ParseRuleLine(FormatRuleLine(rule), read);
}

// The contacts that the rule as typed takes; a field that is no part of a rule says so instead.
void TAwardRuleForm::Recount() {
  AwardRule typed;
  qsos_->Show({});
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
  const Explanation x = log_.Explain(rule);
  std::vector<size_t> counting;
  for (const ExplainedQso& e : x.Qsos)
    if (e.Verdict == QsoVerdict::kCounts) counting.push_back(e.Index);
  qsos_->Show(std::move(counting));
  lStand->setText(StandText(x.Answer, PointsNeeded(award_)));
}

void TAwardRuleForm::accept() {
  AwardRule rule;
  if (const LogResult typed = RuleFromFields(rule); !typed.Ok()) {
    RecountNow();  // the status line says why, as it does once the typing pauses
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
  recount_->stop();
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
