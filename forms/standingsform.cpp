#include "forms/standingsform.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>

#include "engine/dateconv.h"
#include "forms/awardunitsform.h"
#include "forms/formbuttons.h"
#include "forms/formhelp.h"
#include "forms/formstyle.h"
#include "forms/listexport.h"
#include "forms/logimportdialog.h"
#include "forms/standingsmodel.h"
#include "ui/controls.h"
#include "ui/qtbridge.h"
#include "ui/uiroutines.h"
#include "userlog/qsofile.h"
#include "userlog/usefulcall.h"

namespace {

// The counting thread's lines are taken up at this interval: often enough that the table fills
// smoothly, seldom enough that the window spends its time on the user.
constexpr int kPollMs = 20;

}  // namespace

TStandingsForm::TStandingsForm(QWidget* owner) : TForm(owner, QStringLiteral("standings")) {
  ScreenCenter = true;
  HelpContext = kHelpStandingsForm;
  setModal(false);
  setWindowTitle(QString::fromUtf8(kStandingsMenuText));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(BuildTop());
  model_ = new StandingsModel(this);
  filter_ = new StandingsFilter(this);
  filter_->setSourceModel(model_);
  filter_->setDynamicSortFilter(true);
  Table = new QTableView(this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setModel(filter_);
  Table->setItemDelegateForColumn(kColShare, new StandingsBarDelegate(Table));
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->hide();
  Table->setSortingEnabled(true);
  SizeColumns();
  layout->addWidget(Table, 1);
  layout->addLayout(BuildUseful());
  BuildButtons();
  PrintText = new TRichEdit(this, QStringLiteral("PrintText"));
  PrintText->hide();
  poll_ = new QTimer(this);
  poll_->setInterval(kPollMs);
  connect(poll_, &QTimer::timeout, this, &TStandingsForm::Poll);
  connect(Table, &QTableView::doubleClicked, this, [this] { ShowCurrentAward(); });
  Table->installEventFilter(this);
  StandingsView view;
  viewReadable_ = LoadStandingsView(view);
  ApplyView(view);
  connect(eFilter, &QLineEdit::textChanged, filter_, &StandingsFilter::SetText);
  connect(cbOffen, &QCheckBox::toggled, filter_, &StandingsFilter::SetOnlyOpen);
  connect(filter_, &QAbstractItemModel::rowsInserted, this, &TStandingsForm::ShowStatus);
  connect(filter_, &QAbstractItemModel::rowsRemoved, this, &TStandingsForm::ShowStatus);
  connect(filter_, &QAbstractItemModel::modelReset, this, &TStandingsForm::ShowStatus);
  // Wide enough that the names (the column that takes the room left) mostly show whole beside
  // the eight narrow columns, and still inside a screen of 1024 pixels.
  resize(940, 560);
  StyleForm(this);
  // The award list is read at the loop's next turn: the click that opens the window returns
  // once the widgets are made, and reading thousands of awards is a turn of its own.
  refreshPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (refreshPending_) Refresh();
  });
  ShowStatus();
}

TStandingsForm::~TStandingsForm() = default;

QHBoxLayout* TStandingsForm::BuildTop() {
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Suche (Nr. oder Name):"), this);
  eFilter = new QLineEdit(this);
  eFilter->setObjectName(QStringLiteral("eFilter"));
  eFilter->setClearButtonEnabled(true);
  label->setBuddy(eFilter);
  cbOffen = new QCheckBox(QString::fromUtf8("nur &offene Diplome"), this);
  cbOffen->setObjectName(QStringLiteral("cbOffen"));
  lStatus = new QLabel(this);
  lStatus->setObjectName(QStringLiteral("lStatus"));
  Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setTextVisible(false);
  Progress->setMaximumHeight(QFontMetrics(font()).height());
  Progress->setFixedWidth(120);
  row->addWidget(label);
  row->addWidget(eFilter, 1);
  row->addWidget(cbOffen);
  row->addSpacing(12);
  row->addWidget(lStatus);
  row->addWidget(Progress);
  return row;
}

QVBoxLayout* TStandingsForm::BuildUseful() {
  auto* box = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  const auto field = [&](const char* name, const QString& caption, int chars) {
    auto* label = new QLabel(caption, this);
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setClearButtonEnabled(true);
    edit->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QString(chars, QLatin1Char('M'))));
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit, chars);
    connect(edit, &QLineEdit::textChanged, this, &TStandingsForm::ShowUseful);
    return edit;
  };
  eRufzeichen = field("eRufzeichen", QString::fromUtf8("&Wofür gut? Rufzeichen:"), 10);
  eBand = field("eBand", QStringLiteral("Ba&nd:"), 4);
  eBetriebsart = field("eBetriebsart", QStringLiteral("Betriebs&art:"), 5);
  lNutzen = new QLabel(this);
  lNutzen->setObjectName(QStringLiteral("lNutzen"));
  row->addWidget(lNutzen, 6);
  NutzenTable = new QTableWidget(0, 4, this);
  NutzenTable->setObjectName(QStringLiteral("NutzenTable"));
  NutzenTable->setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Zugewinn"),
                                          QStringLiteral("Einheit"), QStringLiteral("Name")});
  NutzenTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  NutzenTable->setSelectionBehavior(QAbstractItemView::SelectRows);
  NutzenTable->verticalHeader()->hide();
  NutzenTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  NutzenTable->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 6);
  NutzenTable->setWordWrap(false);
  NutzenTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  NutzenTable->horizontalHeader()->setStretchLastSection(true);
  NutzenTable->setMaximumHeight((QFontMetrics(font()).height() + 8) * 7);
  NutzenTable->hide();
  box->addLayout(row);
  box->addWidget(NutzenTable);
  return box;
}

// The awards a contact with the typed station would count for; a few thousand rules are asked
// in well under the time between two key presses, so it is answered at every one.
void TStandingsForm::ShowUseful() {
  NutzenTable->setRowCount(0);
  const QString call = eRufzeichen->text().trimmed();
  NutzenTable->setVisible(!call.isEmpty());
  if (call.isEmpty()) {
    lNutzen->clear();
    return;
  }
  if (job_ == nullptr || !CountingDone() || !loadError_.isEmpty()) {
    lNutzen->setText(loadError_.isEmpty() ? QString::fromUtf8("wartet auf die Zählung …")
                                          : QString());
    return;
  }
  ProspectQso qso;
  const LogResult made =
      MakeProspect(ToAnsi(call), ToAnsi(eBand->text()), ToAnsi(eBetriebsart->text()),
                   CurrentDayNumber(), &log_->Cty(), qso);
  if (!made.Ok()) {
    lNutzen->setText(LogMessageText(made));
    return;
  }
  const std::vector<UsefulAward> found = UsefulFor(job_->Awards(), *log_, qso);
  int gains = 0;
  NutzenTable->setRowCount(int(found.size()));
  for (int r = 0; r < int(found.size()); ++r) {
    const UsefulAward& a = found[size_t(r)];
    gains += GainsSomething(a.Gain) ? 1 : 0;
    const QString cells[] = {QString::number(a.Number),
                             QString::fromUtf8(GainText(a.Gain, LogLanguage::kGerman)),
                             QString::fromStdString(a.Unit), FromAnsi(a.Name)};
    for (int c = 0; c < 4; ++c) NutzenTable->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  lNutzen->setText(
      QString::fromUtf8("zählt für %1 Diplome, neu für %2").arg(found.size()).arg(gains));
}

void TStandingsForm::BuildButtons() {
  btnHilfe = FormButton(this, "btnHilfe", QStringLiteral("Hilfe"));
  btnDetails = FormButton(this, "btnDetails", QStringLiteral("&Einheiten und QSOs"));
  btnExport = FormButton(this, "btnExport", QStringLiteral("CSV e&xportieren"));
  btnDrucken = FormButton(this, "btnDrucken", QStringLiteral("&Drucken"));
  btnSchliessen = FormButton(this, "btnSchliessen", QString::fromUtf8("Schließen"));
  auto* row = new QHBoxLayout;
  row->addWidget(btnHilfe);
  row->addStretch();
  for (QPushButton* b : {btnDetails, btnExport, btnDrucken, btnSchliessen}) row->addWidget(b);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  connect(btnHilfe, &QPushButton::clicked, this, [] { ShowFormHelp(kHelpStandingsForm); });
  connect(btnDetails, &QPushButton::clicked, this, &TStandingsForm::ShowCurrentAward);
  connect(btnExport, &QPushButton::clicked, this, &TStandingsForm::btnExportClick);
  connect(btnDrucken, &QPushButton::clicked, this, &TStandingsForm::PrintTable);
  connect(btnSchliessen, &QPushButton::clicked, this, &QWidget::close);
}

// Widths from the font, never from the contents: measuring thousands of rows would hold up the
// window, and the rows fill in later. The name takes the room that is left.
void TStandingsForm::SizeColumns() {
  const QFontMetrics fm(Table->font());
  QHeaderView* header = Table->horizontalHeader();
  const int pad = fm.horizontalAdvance(QStringLiteral("MM"));
  for (int c = 0; c < kStandingsColumns; ++c) {
    const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const QString sample = c == kColUnit    ? QStringLiteral("GRIDSQUARE:4")
                           : c == kColShare ? QStringLiteral("100 %  100 %")
                                            : QStringLiteral("000000");
    header->resizeSection(
        c, std::max(fm.horizontalAdvance(title), fm.horizontalAdvance(sample)) + pad);
  }
  header->setSectionResizeMode(kColName, QHeaderView::Stretch);
  Table->setWordWrap(false);
  Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Table->verticalHeader()->setDefaultSectionSize(fm.height() + 6);
}

// ---- counting ----

void TStandingsForm::Refresh() {
  refreshPending_ = false;
  job_.reset();  // stops a counting under way (invariant 3 of the job)
  poll_->stop();
  loadError_.clear();
  std::vector<AwardToCount> awards;
  log_ = std::make_shared<LoadedLog>();
  if (const LogResult loaded = rules_.Load(); !loaded.Ok()) {
    loadError_ = LogMessageText(loaded);
  } else if (!AwardsToCount(rules_, awards)) {
    loadError_ = QString::fromUtf8("Die Diplomdatei konnte nicht ganz gelesen werden.");
  }
  model_->Reset(awards);
  Progress->setRange(0, int(awards.size()));
  Progress->setValue(0);
  // The marks are handed to the log before it is read: they are found in it once it is there.
  if (AwardMarks marks; loadError_.isEmpty()) {
    if (const LogResult r = marks.Load(); !r.Ok()) loadError_ = LogMessageText(r);
    log_->SetMarks(marks);
  }
  if (loadError_.isEmpty()) {
    // A log of the earlier record form is read here: the record files are the window's.
    const bool loadThere = QFileInfo::exists(QString::fromLatin1(kLogFileName));
    if (!loadThere) {
      if (const LogResult r = log_->Load(); !r.Ok()) loadError_ = LogMessageText(r);
    }
    if (loadError_.isEmpty()) {
      job_ = std::make_unique<StandingsJob>(std::move(awards), log_, loadThere);
      poll_->start();
    }
  }
  ShowStatus();
}

bool TStandingsForm::CountingDone() const {
  if (refreshPending_) return false;
  return job_ == nullptr || (job_->Done() && !poll_->isActive());
}

void TStandingsForm::Poll() {
  if (job_ == nullptr) return;
  const bool done = job_->Done();  // before Take: the last lines are ready once Done says so
  const std::vector<StandingsJob::Counted> got = job_->Take();
  if (!got.empty()) {
    for (const StandingsJob::Counted& c : got) model_->SetCounted(c.Index, c.Line);
    model_->Changed(got.front().Index, got.back().Index);
    Progress->setValue(int(model_->CountedRows()));
  }
  if (done) {
    poll_->stop();
    if (!job_->LoadResult().Ok()) loadError_ = LogMessageText(job_->LoadResult());
    ShowUseful();  // asked while the counting ran
  }
  ShowStatus();
}

void TStandingsForm::ShowStatus() {
  const size_t total = size_t(model_->rowCount());
  const bool running = poll_->isActive();
  Progress->setVisible(running);
  if (refreshPending_) {
    lStatus->setText(QString::fromUtf8("lese die Diplome …"));
    return;
  }
  if (!loadError_.isEmpty()) {
    lStatus->setText(loadError_);
    return;
  }
  const QString shown = QString::fromUtf8("%1 von %2 Diplomen").arg(filter_->rowCount()).arg(total);
  lStatus->setText(running ? QString::fromUtf8("zähle … ") + shown : shown);
}

// ---- the view kept ----

void TStandingsForm::ApplyView(const StandingsView& view) {
  eFilter->setText(FromAnsi(view.Filter));
  filter_->SetText(eFilter->text());
  cbOffen->setChecked(view.OnlyOpen);
  filter_->SetOnlyOpen(view.OnlyOpen);
  const bool known = view.Column >= 0 && view.Column < kStandingsColumns;
  Table->sortByColumn(known ? view.Column : kColShare,
                      known && !view.Descending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

StandingsView TStandingsForm::CurrentView() const {
  StandingsView view;
  const int column = Table->horizontalHeader()->sortIndicatorSection();
  const bool descending = Table->horizontalHeader()->sortIndicatorOrder() == Qt::DescendingOrder;
  if (column != kColShare || !descending) {
    view.Column = column;
    view.Descending = descending;
  }
  view.Filter = ToAnsi(eFilter->text());
  view.OnlyOpen = cbOffen->isChecked();
  return view;
}

// A file that could not be read is never written over; an unchanged view is not written.
void TStandingsForm::SaveView() {
  StandingsView before;
  const StandingsView now = CurrentView();
  if (viewReadable_ && LoadStandingsView(before) && !(before == now)) SaveStandingsView(now);
}

// Closed by its button or the title bar, or hidden by Esc: the view is kept either way.
void TStandingsForm::closeEvent(QCloseEvent* e) {
  SaveView();
  TForm::closeEvent(e);
}

void TStandingsForm::hideEvent(QHideEvent* e) {
  SaveView();
  TForm::hideEvent(e);
}

// ---- the award in depth, export and print ----

// Enter in the table shows the award under the cursor in depth, as a double click does.
bool TStandingsForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Table && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ShowCurrentAward();
      return true;
    }
  }
  return TForm::eventFilter(watched, e);
}

void TStandingsForm::ShowCurrentAward() {
  const QModelIndex current = Table->currentIndex();
  if (!current.isValid()) return;
  if (!CountingDone()) {
    lStatus->setText(QString::fromUtf8("Bitte warten: der Diplomstand wird noch gezählt."));
    return;
  }
  if (!loadError_.isEmpty()) return;
  const size_t row = size_t(filter_->mapToSource(current).row());
  // The award and the log are kept for the award in depth: a Refresh meanwhile replaces both.
  const AwardToCount award = job_->Awards()[row];
  const std::shared_ptr<LoadedLog> log = log_;
  TAwardUnitsForm form(this, award, *log);
  form.OnGoToAward = OnGoToAward;
  form.OnMarksChanged = [this, log, row](const AwardMarks& marks) { ApplyMarks(*log, row, marks); };
  form.ShowModal();
  if (form.RuleChanged()) {
    Refresh();
    if (OnRuleChanged) OnRuleChanged();
  }
}

// The marks the award in depth saved, handed to the log it shows, and the award's row counted
// again. The log may be changed only while no counting thread holds it (invariant 1 of the job):
// the award in depth opens only once the counting is done. Should the window have started
// counting since (a Refresh, on this log or a new one), that counting read the marks file before
// this change: it is started anew and reads it again; the log the award in depth shows is then
// held by no thread any more.
void TStandingsForm::ApplyMarks(LoadedLog& log, size_t row, const AwardMarks& marks) {
  if (job_ != nullptr && job_->Done() && poll_->isActive()) Poll();  // the last lines first
  if (log_.get() != &log || !CountingDone()) Refresh();
  log.SetMarks(marks);
  if (job_ == nullptr || log_.get() != &log) return;  // counted anew
  model_->SetCounted(row, CountAward(job_->Awards()[row], log));
  model_->Changed(row, row);
}

std::vector<AwardStanding> TStandingsForm::ShownLines() const {
  std::vector<AwardStanding> lines;
  for (int r = 0; r < filter_->rowCount(); ++r) {
    lines.push_back(model_->Line(filter_->mapToSource(filter_->index(r, 0)).row()));
  }
  return lines;
}

bool TStandingsForm::ExportTo(const QString& path) {
  if (!SaveCsv(path, StandingsCsv(ShownLines()))) return false;
  lastExport_ = path;
  return true;
}

void TStandingsForm::btnExportClick() {
  const QString path = AskCsvPath(this, QStringLiteral("Diplomstand"));
  if (!path.isEmpty()) ExportTo(path);
}

void TStandingsForm::PrintTable() {
  PrintedList table;
  table.Title = QString::fromUtf8(kStandingsMenuText);
  table.Note = lStatus->text();
  for (int c = 0; c < kStandingsColumns; ++c)
    table.Columns << model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
  for (int r = 0; r < filter_->rowCount(); ++r) {
    QStringList cells;
    for (int c = 0; c < kStandingsColumns; ++c) cells << filter_->index(r, c).data().toString();
    table.Rows.push_back(cells);
  }
  lastPdf_ = PrintList(PrintText, table);
}

TStandingsForm* ShowStandings(QWidget* owner, QPointer<TStandingsForm>& open) {
  if (open == nullptr) {
    open = new TStandingsForm(owner);
  } else if (!open->isVisible()) {
    open->Refresh();  // closed meanwhile: it was not told of the changes
  }
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}
