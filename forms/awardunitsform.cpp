#include "forms/awardunitsform.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>
#include <iterator>
#include <map>

#include "app/awardexport.h"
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

// A column of a table: its title, and its title in the CSV file when that differs ("Zeit").
struct Column {
  const char* Title;
  const char* Csv = nullptr;
};

// The lists of contacts marked or confirmed: one column table for the three of them.
constexpr Column kMarkedColumns[] = {{"Rufzeichen"}, {"Datum"},       {"Zeit (UTC)", "Zeit"},
                                     {"Band"},       {"Betriebsart"}, {"Einheit"}};
constexpr Column kUnitColumns[] = {{"Einheit"}, {"Stand"}, {"QSOs"},        {"Rufzeichen"},
                                   {"Datum"},   {"Band"},  {"Betriebsart"}, {"Bestätigt durch"}};
constexpr Column kContactColumns[] = {{"Rufzeichen"}, {"Datum"},       {"Zeit (UTC)"},
                                      {"Band"},       {"Betriebsart"}, {"Einheit"},
                                      {"Bestätigt"},  {"Grund"},       {"Markierung"}};
constexpr Column kUnconfirmedColumns[] = {
    {"Einheit"}, {"Rufzeichen"}, {"Datum"}, {"Zeit (UTC)", "Zeit"}, {"Band"}, {"Betriebsart"}};

// The role of the first cell of a row that is one contact: its index into the log's contacts.
constexpr int kContactRole = Qt::UserRole;
// The role of a column title: the title in the CSV file.
constexpr int kCsvTitleRole = Qt::UserRole;

template <size_t N>
QTableWidget* MakeTable(QWidget* owner, const char* name, const Column (&columns)[N]) {
  auto* t = new QTableWidget(owner);
  t->setObjectName(QString::fromLatin1(name));
  t->setColumnCount(int(N));
  for (int c = 0; c < int(N); ++c) {
    auto* title = new QTableWidgetItem(QString::fromUtf8(columns[c].Title));
    title->setData(kCsvTitleRole, QString::fromUtf8(columns[c].Csv != nullptr ? columns[c].Csv
                                                                              : columns[c].Title));
    t->setHorizontalHeaderItem(c, title);
  }
  t->verticalHeader()->hide();
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setContextMenuPolicy(Qt::ActionsContextMenu);
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

// The columns as wide as their texts, the last one to the table's edge. Filled again while shown,
// a table keeps the last column at its texts' width until the window is resized: stretching is
// asked for anew.
void FitColumns(QTableWidget* t) {
  t->resizeColumnsToContents();
  t->horizontalHeader()->setStretchLastSection(false);
  t->horizontalHeader()->setStretchLastSection(true);
}

// A row's cells; `contact` (an index into the log's contacts) when the row is that one contact.
void SetRow(QTableWidget* t, int row, const QStringList& cells, long long contact = -1) {
  for (int c = 0; c < int(cells.size()); ++c) {
    auto* item = new QTableWidgetItem(cells[c]);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (c == 0 && contact >= 0) item->setData(kContactRole, contact);
    t->setItem(row, c, item);
  }
}

// The table as CSV (UTF-8, RFC 4180, CR LF), as it shows: the columns' CSV titles, then the cells.
std::string TableCsv(const QTableWidget* t) {
  std::string out;
  const auto line = [&out](const QStringList& fields) {
    for (int c = 0; c < int(fields.size()); ++c)
      out += (c == 0 ? "" : ",") + CsvField(fields[c].toUtf8().toStdString());
    out += "\r\n";
  };
  QStringList titles;
  for (int c = 0; c < t->columnCount(); ++c)
    titles << t->horizontalHeaderItem(c)->data(kCsvTitleRole).toString();
  line(titles);
  for (int r = 0; r < t->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < t->columnCount(); ++c) cells << t->item(r, c)->text();
    line(cells);
  }
  return out;
}

// The actions that mark the selected contacts, on the buttons and in the tables' context menu.
struct MarkAction {
  QsoMark Mark;
  const char* Name;
  const char* Text;
};
constexpr MarkAction kMarkActions[] = {
    {QsoMark::kSubmitted, "btnEingereicht", "Als &eingereicht markieren"},
    {QsoMark::kBlocked, "btnGesperrt", "Als &gesperrt markieren"},
    {QsoMark::kNone, "btnEntfernen", "Markierung ent&fernen"}};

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
  Units = MakeTable(this, "Units", kUnitColumns);
  Contacts = MakeTable(this, "Contacts", kContactColumns);
  Unconfirmed = MakeTable(this, "Unconfirmed", kUnconfirmedColumns);
  Submitted = MakeTable(this, "Submitted", kMarkedColumns);
  Confirmed = MakeTable(this, "Confirmed", kMarkedColumns);
  Blocked = MakeTable(this, "Blocked", kMarkedColumns);
  Pages->addTab(Units, QStringLiteral("Einheiten"));
  Pages->addTab(Contacts, QString::fromUtf8("QSOs und Gründe"));
  Pages->addTab(Unconfirmed, QString::fromUtf8("Gearbeitet, nicht bestätigt"));
  Pages->addTab(Submitted, QStringLiteral("Eingereicht"));
  Pages->addTab(Confirmed, QString::fromUtf8("Bestätigt"));
  Pages->addTab(Blocked, QStringLiteral("Gesperrt"));
  lists_ = {{Unconfirmed, QString::fromUtf8("gearbeitet, nicht bestätigt"),
             QStringLiteral("Nicht_bestaetigt_%1")},
            {Submitted, QStringLiteral("eingereicht"), QStringLiteral("Eingereicht_%1")},
            {Confirmed, QString::fromUtf8("bestätigt"), QStringLiteral("Bestaetigt_%1")},
            {Blocked, QStringLiteral("gesperrt"), QStringLiteral("Gesperrt_%1")}};
  for (QTableWidget* t : {Units, Contacts, Unconfirmed, Submitted, Confirmed, Blocked})
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(Pages, 1);
  BuildMarkActions();
  BuildButtons();
  connect(Pages, &QTabWidget::currentChanged, this, &TAwardUnitsForm::ShowPageButtons);
  PrintText = new TRichEdit(this, QStringLiteral("PrintText"));
  PrintText->hide();
  resize(860, 560);
  Fill();
  ShowPageButtons();
  StyleForm(this);
}

// The three marks as actions: on a row of buttons under the pages and in the context menu of
// every table (a table's rows that are no single contact are passed over).
void TAwardUnitsForm::BuildMarkActions() {
  auto* row = new QHBoxLayout;
  QPushButton** buttons[] = {&btnEingereicht, &btnGesperrt, &btnEntfernen};
  for (size_t i = 0; i < std::size(kMarkActions); ++i) {
    const MarkAction& m = kMarkActions[i];
    auto* action = new QAction(QString::fromUtf8(m.Text), this);
    connect(action, &QAction::triggered, this, [this, mark = m.Mark] { MarkSelected(mark); });
    for (QTableWidget* t : {Units, Contacts, Unconfirmed, Submitted, Confirmed, Blocked})
      t->addAction(action);
    *buttons[i] = FormButton(this, m.Name, QString::fromUtf8(m.Text));
    connect(*buttons[i], &QPushButton::clicked, action, &QAction::trigger);
    row->addWidget(*buttons[i]);
  }
  row->addStretch();
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void TAwardUnitsForm::BuildButtons() {
  btnHilfe = FormButton(this, "btnHilfe", QStringLiteral("Hilfe"));
  btnRegel = FormButton(this, "btnRegel", QString::fromUtf8("&Zählregel …"));
  btnListe = FormButton(this, "btnListe", QStringLiteral("In der &Liste zeigen"));
  btnExport = FormButton(this, "btnExport", QStringLiteral("Liste als &CSV"));
  btnDrucken = FormButton(this, "btnDrucken", QStringLiteral("Liste &drucken"));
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
    const QString path = AskCsvPath(this, CurrentList().FileName.arg(award_.Number));
    if (!path.isEmpty()) ExportPage(path);
  });
  connect(btnDrucken, &QPushButton::clicked, this, &TAwardUnitsForm::PrintPage);
  connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

// The list the export and the print take: the current page's, else the unconfirmed units.
const TAwardUnitsForm::ListPage& TAwardUnitsForm::CurrentList() const {
  for (const ListPage& l : lists_)
    if (l.Table == Pages->currentWidget()) return l;
  return lists_.front();
}

// Export and print name the list they take: the current page's when it is one.
void TAwardUnitsForm::ShowPageButtons() {
  const bool list = CurrentList().Table == Pages->currentWidget();
  btnExport->setText(list ? QStringLiteral("Liste als &CSV")
                          : QString::fromUtf8("Nicht bestätigte als &CSV"));
  btnDrucken->setText(list ? QStringLiteral("Liste &drucken")
                           : QString::fromUtf8("Nicht bestätigte &drucken"));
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
  if (a.Submitted > 0) text += QString::fromUtf8(" · eingereicht %1").arg(a.Submitted);
  lStand->setText(text);
  FillUnits(explained_);
  FillContacts(explained_);
  FillUnconfirmed(explained_);
  std::vector<size_t> confirmed;
  for (const ExplainedQso& e : explained_.Qsos)
    if (e.Verdict == QsoVerdict::kCounts && e.QslBy != 0) confirmed.push_back(e.Index);
  FillMarked(Submitted, log_.MarkedQsos(award_.Number, QsoMark::kSubmitted),
             QStringLiteral("Eingereicht"));
  FillMarked(Confirmed, confirmed, QString::fromUtf8("Bestätigt"));
  FillMarked(Blocked, log_.MarkedQsos(award_.Number, QsoMark::kBlocked),
             QStringLiteral("Gesperrt"));
}

// One row per unit, in the order the units were first worked: confirmed when a contact of it is
// confirmed by a source the rule accepts, with the contact it counts by (else its first). A unit
// of one contact is that contact's row (it can be marked).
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
            QString::number(u.Qsos), c[0], c[1], c[3], c[4], SourcesOf(u.QslBy)},
           u.Qsos == 1 ? (long long)u.Contact : -1);
  }
  FitColumns(Units);
}

void TAwardUnitsForm::FillContacts(const Explanation& x) {
  Contacts->setRowCount(int(x.Qsos.size()));
  for (int row = 0; row < int(x.Qsos.size()); ++row) {
    const ExplainedQso& e = x.Qsos[size_t(row)];
    QStringList cells = ContactCells(log_.Qsos()[e.Index]);
    cells << (e.Unit.empty() ? QStringLiteral("–") : Utf8(e.Unit)) << SourcesOf(e.QslBy)
          << Utf8(std::string(VerdictText(e.Verdict, LogLanguage::kGerman)))
          << Utf8(std::string(MarkWord(e.Mark)));
    SetRow(Contacts, row, cells, (long long)e.Index);
  }
  FitColumns(Contacts);
}

void TAwardUnitsForm::FillUnconfirmed(const Explanation& x) {
  Unconfirmed->setRowCount(int(x.Unconfirmed.size()));
  for (int row = 0; row < int(x.Unconfirmed.size()); ++row) {
    const ExplainedQso& e = x.Unconfirmed[size_t(row)];
    const Qso& q = log_.Qsos()[e.Index];
    SetRow(Unconfirmed, row,
           QStringList{e.Unit.empty() ? Utf8(q.Call) : Utf8(e.Unit)} + ContactCells(q),
           (long long)e.Index);
  }
  FitColumns(Unconfirmed);
  Pages->setTabText(
      Pages->indexOf(Unconfirmed),
      QString::fromUtf8("Gearbeitet, nicht bestätigt (%1)").arg(x.Unconfirmed.size()));
}

// The contacts in log order, each with its unit as the rule counts it ("–" for a contact the
// rule's calls do not take, or one without a unit).
void TAwardUnitsForm::FillMarked(QTableWidget* table, const std::vector<size_t>& contacts,
                                 const QString& tab) {
  std::map<size_t, const std::string*> unitOf;
  for (const ExplainedQso& e : explained_.Qsos) unitOf[e.Index] = &e.Unit;
  table->setRowCount(int(contacts.size()));
  for (int row = 0; row < int(contacts.size()); ++row) {
    const size_t i = contacts[size_t(row)];
    const auto unit = unitOf.find(i);
    const bool has = unit != unitOf.end() && !unit->second->empty();
    SetRow(table, row,
           ContactCells(log_.Qsos()[i]) << (has ? Utf8(*unit->second) : QStringLiteral("–")),
           (long long)i);
  }
  FitColumns(table);
  Pages->setTabText(Pages->indexOf(table), QStringLiteral("%1 (%2)").arg(tab).arg(contacts.size()));
}

// ---- marks ----

// The contacts of the selected rows of the current page, each once.
std::vector<size_t> TAwardUnitsForm::SelectedContacts() const {
  std::vector<size_t> out;
  const auto* table = qobject_cast<const QTableWidget*>(Pages->currentWidget());
  if (table == nullptr) return out;
  for (const QModelIndex& row : table->selectionModel()->selectedRows()) {
    const QVariant contact = table->item(row.row(), 0)->data(kContactRole);
    if (contact.isValid()) out.push_back(size_t(contact.toLongLong()));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool TAwardUnitsForm::MarkSelected(QsoMark mark) {
  if (!OnMarksChanged) return false;  // no owner to count with the marks: nothing to do
  const std::vector<size_t> picked = SelectedContacts();
  if (picked.empty()) {
    ShowInfo(
        QString::fromUtf8("Bitte erst ein oder mehrere QSOs wählen (auf der Seite "
                          "„Einheiten“ nur Einheiten mit einem QSO)."));
    return false;
  }
  // Read anew: diplomctl may have changed the file since the window counted.
  AwardMarks marks;
  if (const LogResult read = marks.Load(); !read.Ok()) {
    ShowInfo(QString::fromUtf8("Die Markierungen wurden nicht geändert.\n") + LogMessageText(read));
    return false;
  }
  for (const size_t i : picked) marks.Set(MarkOf(award_.Number, log_.Qsos()[i], mark));
  if (const LogResult saved = marks.Save(); !saved.Ok()) {
    ShowInfo(QString::fromUtf8("Die Markierungen wurden nicht geändert.\n") +
             LogMessageText(saved));
    return false;
  }
  OnMarksChanged(marks);
  Fill();
  return true;
}

// ---- export and print ----

bool TAwardUnitsForm::ExportPage(const QString& path) {
  return SaveCsv(path, TableCsv(CurrentList().Table));
}

void TAwardUnitsForm::PrintPage() {
  const ListPage& page = CurrentList();
  PrintedList list;
  list.Title = QStringLiteral("Diplom %1: %2").arg(award_.Number).arg(page.Title);
  list.Note = FromAnsi(award_.Name);
  for (int c = 0; c < page.Table->columnCount(); ++c)
    list.Columns << page.Table->horizontalHeaderItem(c)->text();
  for (int r = 0; r < page.Table->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < page.Table->columnCount(); ++c) cells << page.Table->item(r, c)->text();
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
