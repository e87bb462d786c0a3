/*
 * Builds and shows the dialog that lists the award changes found by an import. ShowChangeReport
 * shows nothing unless the lists were compared and at least one award changed. Otherwise it
 * renders the report text with the current time and runs the form modally. The constructor lays
 * out the summary label, the table, the label naming the saved file and the buttons. It then loads
 * the report text into a hidden rich edit that is kept only for printing, and fills the table.
 * Printing passes a title taken from the report file's base name and keeps what Print returns as
 * the last PDF.
 */
#include "forms/changereportform.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "forms/formhelp.h"
#include "forms/formstyle.h"
#include "ui/controls.h"
#include "ui/qtbridge.h"

namespace {

const char* const kColumns[] = {"Art", "Nr", "Name", "Ge\xE4nderte Felder", "Eigenes Diplom"};

// kChanged leaves the switch and takes the text after it, and so does any value outside the three
// cases.
QString KindText(AwardChange::Kind kind) {
  switch (kind) {
    case AwardChange::kNew:
      return QStringLiteral("neu");
    case AwardChange::kWithdrawn:
      return QString::fromUtf8("zurückgezogen");
    case AwardChange::kChanged:
      break;
  }
  return QString::fromUtf8("geändert");
}

// Gives one part per changed field, joined with "; ". A text field is named by its label alone;
// any other gives label, old and new value, e.g. Name: "A" → "B".
QString FieldsText(const AwardChange& c) {
  QStringList parts;
  for (const FieldChange& f : c.Fields) {
    parts << (f.IsText ? FromAnsi(f.Label)
                       : FromAnsi(f.Label) + QStringLiteral(": \"") + FromAnsi(f.Old) +
                             QString::fromUtf8("\" → \"") + FromAnsi(f.New) + QStringLiteral("\""));
  }
  return parts.join(QStringLiteral("; "));
}

QString Utf8(const std::string& s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// Where the report was kept: the file's full name, so that the user finds it again.
QString SavedText(const std::string& reportFile) {
  if (reportFile.empty()) {
    return QString::fromUtf8("Der Bericht wurde in keiner Datei gespeichert.");
  }
  // The stored name may be relative: absoluteFilePath resolves it against the current directory,
  // and toNativeSeparators gives the platform's separators, so the label shows a path the user can
  // look up.
  const QString path = QDir::toNativeSeparators(QFileInfo(Utf8(reportFile)).absoluteFilePath());
  return QString::fromUtf8("Der Bericht wurde in der Datei \"%1\" gespeichert.").arg(path);
}

QTableWidgetItem* Item(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Without ItemIsEditable the cells can be selected but not edited.
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

}  // namespace

TChangeReportForm::TChangeReportForm(QWidget* owner, const ListChanges& changes,
                                     const std::string& reportText, const std::string& reportFile)
    : TForm(owner, QStringLiteral("changereport")) {
  ScreenCenter = true;
  HelpContext = kHelpChangeReport;
  setWindowTitle(QString::fromUtf8("Änderungen der Diplomliste"));
  // title_ names the printout. Without a report file a fixed name is used; otherwise
  // completeBaseName drops only the last suffix, so "bericht.2.txt" gives "bericht.2".
  title_ = reportFile.empty() ? QStringLiteral("Listenaenderungen")
                              : QFileInfo(QString::fromStdString(reportFile)).completeBaseName();
  auto* layout = new QVBoxLayout(this);
  lSumme = new QLabel(Utf8(ChangeSummaryText(changes)), this);
  lSumme->setObjectName(QStringLiteral("lSumme"));
  layout->addWidget(lSumme);
  Table = new QTableWidget(this);
  Table->setObjectName(QStringLiteral("Table"));
  layout->addWidget(Table);
  lDatei = new QLabel(SavedText(reportFile), this);
  lDatei->setObjectName(QStringLiteral("lDatei"));
  lDatei->setWordWrap(true);
  lDatei->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(lDatei);
  auto* buttons = new QHBoxLayout;
  btnHilfe = new QPushButton(QStringLiteral("Hilfe"), this);
  btnHilfe->setObjectName(QStringLiteral("btnHilfe"));
  buttons->addWidget(btnHilfe);
  buttons->addStretch();
  btnDrucken = new QPushButton(QStringLiteral("Drucken"), this);
  btnDrucken->setObjectName(QStringLiteral("btnDrucken"));
  btnSchliessen = new QPushButton(QString::fromUtf8("Schließen"), this);
  btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
  buttons->addWidget(btnDrucken);
  buttons->addWidget(btnSchliessen);
  layout->addLayout(buttons);
  // Only the printing uses it; it is never shown.
  PrintText = new TRichEdit(this, QStringLiteral("PrintText"));
  // A fixed-pitch font keeps the columns of the plain-text report aligned on paper.
  PrintText->setFont(QFont(QStringLiteral("Courier New"), 9));
  PrintText->setPlainText(QString::fromUtf8(reportText.data(), qsizetype(reportText.size())));
  PrintText->hide();
  Fill(changes);
  connect(btnDrucken, &QPushButton::clicked, this, &TChangeReportForm::btnDruckenClick);
  // Closing only accepts the dialog; no result of it is read by ShowChangeReport.
  connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnHilfe, &QPushButton::clicked, this, [] { ShowFormHelp(kHelpChangeReport); });
  resize(900, 500);
  StyleForm(this);
}

void TChangeReportForm::Fill(const ListChanges& changes) {
  Table->setColumnCount(int(std::size(kColumns)));
  QStringList titles;
  for (const char* t : kColumns) titles << FromAnsi(t);
  Table->setHorizontalHeaderLabels(titles);
  Table->setRowCount(int(changes.Awards.size()));
  int row = 0;
  for (const AwardChange& c : changes.Awards) {
    // The item starts with empty text; putting the number in as data makes 9 sort before 10, where
    // text would put "10" first.
    auto* nr = Item({});
    nr->setData(Qt::DisplayRole, c.DipNr);  // sorts as a number
    Table->setItem(row, 0, Item(KindText(c.Type)));
    Table->setItem(row, 1, nr);
    Table->setItem(row, 2, Item(FromAnsi(c.Name)));
    Table->setItem(row, 3, Item(FieldsText(c)));
    Table->setItem(row, 4, Item(c.HiddenByOwn ? QStringLiteral("ja") : QString()));
    ++row;
  }
  Table->verticalHeader()->hide();
  // Sorting is turned on only after every row is set, since setItem on a sorting table can move
  // rows while they are being filled.
  Table->setSortingEnabled(true);
  // The first view is ordered by award number, ascending.
  Table->sortByColumn(1, Qt::AscendingOrder);
  Table->resizeColumnsToContents();
  Table->horizontalHeader()->setStretchLastSection(true);
}

void TChangeReportForm::btnDruckenClick() {
  lastPdf_ = PrintText->Print(title_);
}

void ShowChangeReport(QWidget* owner, const ListChanges& changes, const std::string& reportFile) {
  // No dialog when no comparison was made or nothing changed.
  if (!changes.Compared || changes.Awards.empty()) return;
  TChangeReportForm form(owner, changes, ChangeReportText(changes, ReportTimeNow()), reportFile);
  form.ShowModal();
}
