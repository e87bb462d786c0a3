// The application sheet of the award under the list's cursor, printed from the window: on the
// default printer, or as a PDF in the program directory when there is none.
#pragma once

#include <QString>

class AwardListPanel;

// The menu text of the list's popup entry that prints the sheet.
inline constexpr const char* kAwardSheetMenuText = "Diplomantrag drucken";

// Prints the sheet; answers the PDF's path when it went to a PDF, else an empty string (also
// when the cursor row cannot be read).
QString PrintAwardSheet(AwardListPanel& list);
