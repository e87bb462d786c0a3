// The dialog of the user's own station data ("Eigene Stationsdaten"): call, name, address, DOK
// and locator, printed on every application sheet as the applicant. Reached from the main
// window's button row and from the list's popup menu. A form of the program's own, as the other
// dialogs: centred on the screen, F1 and "Hilfe" show its help page, coloured by StyleForm.
#pragma once

#include "app/stationdata.h"
#include "ui/forms.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

inline constexpr const char* kStationMenuText = "Eigene Stationsdaten";

class TStationForm : public TForm {
  Q_OBJECT

 public:
  TStationForm(QWidget* owner, const StationData& data);

  // Checks the fields and writes the station data file; stays open, telling why, when a field
  // cannot be kept or the file cannot be written.
  void accept() override;

  // The data as the file now holds them (after OK).
  const StationData& Saved() const { return saved_; }

 private:
  // The fields as station data; false, with the user told, when a field holds a character the
  // files' character set (Windows-1252) lacks.
  bool FromFields(StationData& data) const;

  QLineEdit* eRufzeichen;
  QLineEdit* eName;
  QPlainTextEdit* eAnschrift;
  QLineEdit* eDOK;
  QLineEdit* eLocator;
  QPushButton* btnok;
  QPushButton* btnabbruch;
  QPushButton* btnhilfe;
  StationData saved_;
};

// Opens the dialog with the data of the file; the user is told when the file cannot be read (it
// is then left as it is).
void EditStationData(QWidget* owner);
