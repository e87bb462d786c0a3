// The dialog after an import that changed the published list: the report's summary line, one row
// per new, withdrawn or changed award, sortable by every column, with the changed fields and a
// mark where an own award of the same number is shown in place of the published one, and the
// file the report was saved in. "Drucken" prints the report (a PDF
// in the program directory when there is no printer). A form of the program's own (TForm), as the
// other dialogs: centred on the screen, F1 and "Hilfe" show its help page, coloured by StyleForm.
#pragma once

#include <QString>
#include <string>

#include "app/changereport.h"
#include "ui/forms.h"

class QLabel;
class QPushButton;
class QTableWidget;
class TRichEdit;

class TChangeReportForm : public TForm {
  Q_OBJECT

 public:
  // `reportText` is the report as kept in its file (UTF-8); `reportFile` names that file.
  TChangeReportForm(QWidget* owner, const ListChanges& changes, const std::string& reportText,
                    const std::string& reportFile);

  // Where the last print went when there was no printer (the PDF written), else empty.
  QString LastPdf() const { return lastPdf_; }

 private:
  void btnDruckenClick();
  void Fill(const ListChanges& changes);

  QLabel* lSumme;
  QTableWidget* Table;
  QLabel* lDatei;
  QPushButton* btnHilfe;
  QPushButton* btnDrucken;
  QPushButton* btnSchliessen;
  TRichEdit* PrintText;
  QString title_;
  QString lastPdf_;
};

// Shown modally after an import, only when the list has changed.
void ShowChangeReport(QWidget* owner, const ListChanges& changes, const std::string& reportFile);
