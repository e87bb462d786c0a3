// The application sheet of the award under the list's cursor, printed from the window: on the
// default printer, or, when there is none, as a PDF where the user says (Qt's German file dialog,
// in the folder a sheet was last saved to).
#pragma once

#include <QString>

class AwardListPanel;
class QWidget;

// The menu text of the list's popup entry that prints the sheet.
inline constexpr const char* kAwardSheetMenuText = "Diplomantrag drucken";

// Prints the sheet; answers the PDF's path when it went to a PDF, else an empty string (also
// when the cursor row cannot be read, the user cancelled or the PDF could not be written).
QString PrintAwardSheet(QWidget* owner, AwardListPanel& list);
