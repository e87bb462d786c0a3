#include "forms/awardunitsform.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <map>

#include "app/awardfiles.h"
#include "app/datetext.h"
#include "forms/formbuttons.h"
#include "forms/formhelp.h"
#include "forms/formstyle.h"
#include "forms/listexport.h"
#include "forms/logimportdialog.h"
#include "forms/ruleform.h"
#include "ui/controls.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"

namespace {

QString Utf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QString ModeOf(const Qso& q) {
  return Utf8(q.Submode.empty() ? q.Mode : q.Mode + " (" + q.Submode + ")");
}

// The sources of a contact's confirmations ("card, lotw"), "-" for none.
QString SourcesOf(uint8_t qslBy) {
  return qslBy == 0 ? QStringLiteral("–") : Utf8(QslSourcesText(qslBy));
}

QTableWidget* MakeTable(QWidget* owner, const char* name, const QStringList& titles) {
  auto* t = new QTableWidget(owner);
  t->setObjectName(QString::fromLatin1(name));
  t->setColumnCount(int(titles.size()));
  t->setHorizontalHeaderLabels(titles);
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

void SetRow(QTableWidget* t, int row, const QStringList& cells) {
  for (int c = 0; c < int(cells.size()); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    t->setItem(row, c, item);
  }
}

// A contact's cells: call, date, time, band, mode.
QStringList ContactCells(const Qso& q) {
  return {Utf8(q.Call), Utf8(DayText(q.Date)), Utf8(ShownTime(q)), Utf8(q.Band), ModeOf(q)};
}

bool Passes(QsoVerdict v) {
  return v == QsoVerdict::kCounts || v == QsoVerdict::kUnitCounted ||
         v == QsoVerdict::kNotConfirmed;
}

}  // namespace

TAwardUnitsForm::TAwardUnitsForm(QWidget* owner, const AwardToCount& award, const LoadedLog& log)
    : TForm(owner, QStringLiteral("awardunits")), award_(award), log_(log) {
  ScreenCenter = true;
  HelpContext = kHelpAwardUnitsForm;
  setWindowTitle(QStringLiteral("Diplom %1: %2").arg(award.Number).arg(FromAnsi(award.Name)));
  auto* layout = new QVBoxLayout(this);
  lStand = new QLabel(this);
  lStand->setObjectName(QStringLiteral("lStand"));
  layout->addWidget(lStand);
  Pages = new QTabWidget(this);
  Pages->setObjectName(QStringLiteral("Pages"));
  Units = MakeTable(this, "Units",
                    {QStringLiteral("Einheit"), QStringLiteral("Stand"), QStringLiteral("QSOs"),
                     QStringLiteral("Rufzeichen"), QStringLiteral("Datum"), QStringLiteral("Band"),
                     QStringLiteral("Betriebsart"), QString::fromUtf8("Bestätigt durch")});
  Contacts = MakeTable(
      this, "Contacts",
      {QStringLiteral("Rufzeichen"), QStringLiteral("Datum"), QStringLiteral("Zeit (UTC)"),
       QStringLiteral("Band"), QStringLiteral("Betriebsart"), QStringLiteral("Einheit"),
       QString::fromUtf8("Bestätigt"), QStringLiteral("Grund")});
  Unconfirmed = MakeTable(
      this, "Unconfirmed",
      {QStringLiteral("Einheit"), QStringLiteral("Rufzeichen"), QStringLiteral("Datum"),
       QStringLiteral("Zeit (UTC)"), QStringLiteral("Band"), QStringLiteral("Betriebsart")});
  Pages->addTab(Units, QStringLiteral("Einheiten"));
  Pages->addTab(Contacts, QStringLiteral("QSOs und Gründe"));
  Pages->addTab(Unconfirmed, QString::fromUtf8("Gearbeitet, nicht bestätigt"));
  layout->addWidget(Pages, 1);
  BuildButtons();
  PrintText = new TRichEdit(this, QStringLiteral("PrintText"));
  PrintText->hide();
  resize(860, 560);
  Fill();
  StyleForm(this);
}

void TAwardUnitsForm::BuildButtons() {
  btnHilfe = FormButton(this, "btnHilfe", QStringLiteral("Hilfe"));
  btnRegel = FormButton(this, "btnRegel", QString::fromUtf8("&Zählregel …"));
  btnListe = FormButton(this, "btnListe", QStringLiteral("In der &Liste zeigen"));
  btnExport = FormButton(this, "btnExport", QString::fromUtf8("Nicht bestätigte als &CSV"));
  btnDrucken = FormButton(this, "btnDrucken", QString::fromUtf8("Nicht bestätigte &drucken"));
  btnSchliessen = FormButton(this, "btnSchliessen", QString::fromUtf8("Schließen"));
  auto* row = new QHBoxLayout;
  row->addWidget(btnHilfe);
  row->addStretch();
  for (QPushButton* b : {btnRegel, btnListe, btnExport, btnDrucken, btnSchliessen})
    row->addWidget(b);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  connect(btnHilfe, &QPushButton::clicked, this, [] { ShowFormHelp(kHelpAwardUnitsForm); });
  connect(btnRegel, &QPushButton::clicked, this, &TAwardUnitsForm::EditRule);
  connect(btnListe, &QPushButton::clicked, this, [this] {
    if (OnGoToAward) OnGoToAward(award_.Number);
    accept();
  });
  connect(btnExport, &QPushButton::clicked, this, [this] {
    const QString path = AskCsvPath(this, QStringLiteral("Nicht_bestaetigt_%1").arg(award_.Number));
    if (!path.isEmpty()) ExportUnconfirmed(path);
  });
  connect(btnDrucken, &QPushButton::clicked, this, &TAwardUnitsForm::PrintUnconfirmed);
  connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

void TAwardUnitsForm::Fill() {
  explained_ = log_.Explain(award_.Rule);
  const AwardAnswer& a = explained_.Answer;
  QString text = QString::fromUtf8("zählt: %1 · gearbeitet %2, bestätigt %3")
                     .arg(Utf8(UnitText(award_.Rule)))
                     .arg(a.Worked)
                     .arg(a.Confirmed);
  text += award_.Needed > 0
              ? QString::fromUtf8(" · %1 von %2 Punkten").arg(a.Counted()).arg(award_.Needed)
              : QString::fromUtf8(" · kein Punktziel angegeben");
  lStand->setText(text);
  FillUnits(explained_);
  FillContacts(explained_);
  FillUnconfirmed(explained_);
}

// One row per unit, in the order the units were first worked: confirmed when a contact of it is
// confirmed by a source the rule accepts, with the contact it counts by (else its first).
void TAwardUnitsForm::FillUnits(const Explanation& x) {
  struct UnitRow {
    size_t Contact = 0;
    int Qsos = 0;
    uint8_t QslBy = 0;
    bool Counts = false;
  };
  std::vector<std::string> order;
  std::map<std::string, UnitRow> units;
  for (const ExplainedQso& e : x.Qsos) {
    if (!Passes(e.Verdict)) continue;
    const std::string key = e.Unit.empty() ? log_.Qsos()[e.Index].Call : e.Unit;
    auto [it, added] = units.try_emplace(key, UnitRow{e.Index});
    if (added) order.push_back(key);
    ++it->second.Qsos;
    it->second.QslBy |= e.QslBy;
    if (e.Verdict == QsoVerdict::kCounts && !it->second.Counts) {
      it->second.Counts = true;
      it->second.Contact = e.Index;
    }
  }
  Units->setRowCount(int(order.size()));
  for (int row = 0; row < int(order.size()); ++row) {
    const UnitRow& u = units[order[size_t(row)]];
    const Qso& q = log_.Qsos()[u.Contact];
    const QStringList c = ContactCells(q);
    SetRow(Units, row,
           {Utf8(order[size_t(row)]),
            u.QslBy != 0 ? QString::fromUtf8("bestätigt") : QStringLiteral("gearbeitet"),
            QString::number(u.Qsos), c[0], c[1], c[3], c[4], SourcesOf(u.QslBy)});
  }
  Units->resizeColumnsToContents();
}

void TAwardUnitsForm::FillContacts(const Explanation& x) {
  Contacts->setRowCount(int(x.Qsos.size()));
  for (int row = 0; row < int(x.Qsos.size()); ++row) {
    const ExplainedQso& e = x.Qsos[size_t(row)];
    QStringList cells = ContactCells(log_.Qsos()[e.Index]);
    cells << (e.Unit.empty() ? QStringLiteral("–") : Utf8(e.Unit)) << SourcesOf(e.QslBy)
          << Utf8(std::string(VerdictText(e.Verdict, LogLanguage::kGerman)));
    SetRow(Contacts, row, cells);
  }
  Contacts->resizeColumnsToContents();
}

void TAwardUnitsForm::FillUnconfirmed(const Explanation& x) {
  Unconfirmed->setRowCount(int(x.Unconfirmed.size()));
  for (int row = 0; row < int(x.Unconfirmed.size()); ++row) {
    const ExplainedQso& e = x.Unconfirmed[size_t(row)];
    const Qso& q = log_.Qsos()[e.Index];
    SetRow(Unconfirmed, row,
           QStringList{e.Unit.empty() ? Utf8(q.Call) : Utf8(e.Unit)} + ContactCells(q));
  }
  Unconfirmed->resizeColumnsToContents();
  Pages->setTabText(
      2, QString::fromUtf8("Gearbeitet, nicht bestätigt (%1)").arg(x.Unconfirmed.size()));
}

bool TAwardUnitsForm::ExportUnconfirmed(const QString& path) {
  return SaveCsv(path, UnconfirmedCsv(log_, explained_));
}

void TAwardUnitsForm::PrintUnconfirmed() {
  PrintedList list;
  list.Title = QString::fromUtf8("Diplom %1: gearbeitet, nicht bestätigt").arg(award_.Number);
  list.Note = FromAnsi(award_.Name);
  for (int c = 0; c < Unconfirmed->columnCount(); ++c)
    list.Columns << Unconfirmed->horizontalHeaderItem(c)->text();
  for (int r = 0; r < Unconfirmed->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < Unconfirmed->columnCount(); ++c) cells << Unconfirmed->item(r, c)->text();
    list.Rows.push_back(cells);
  }
  lastPdf_ = PrintList(PrintText, list);
}

void TAwardUnitsForm::EditRule() {
  AwardRecord award;
  RuleSet rules;
  if (!Awards().FindAward(award_.Number, award)) {
    ShowInfo(QString::fromUtf8("Das Diplom %1 ist nicht mehr in der Liste.").arg(award_.Number));
    return;
  }
  if (const LogResult loaded = rules.Load(); !loaded.Ok()) {
    ShowInfo(LogMessageText(loaded));
    return;
  }
  TAwardRuleForm form(this, award, rules, log_);
  form.ShowModal();
  if (form.result() != QDialog::Accepted) return;
  RuleSet changed;
  if (!changed.Load().Ok() || !RuleForAward(changed, award, award_.Rule).Ok()) return;
  ruleChanged_ = true;
  Fill();
}
