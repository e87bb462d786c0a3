// The text dialog's rules without the dialog: editing an award's announcement text or own note
// through the text files, and the print work file.
//
// Texts are Windows-1252 bytes with CR LF between their lines.
#pragma once

#include <string>
#include <string_view>

inline constexpr const char* kPrintWorkFile = "DIP.TMP";

// The text dialog as EditText sees it.
class TextDialog {
 public:
  virtual ~TextDialog() = default;
  // Creates the dialog, shows `text` in the memo modally and frees it again. True when the user
  // confirmed with OK; `text` then holds the memo's whole text (lines separated by CR LF or LF).
  virtual bool Execute(std::string& text) = 0;
};

// The routine behind the entry form's text buttons. `reference` is a text reference (`DText` or
// `EText`, at most 10 characters). The text is read from the text files and shown; on OK it is
// stored at once and `reference` receives the reference that SaveText gives: an edited imported
// text becomes an own copy with a new number above 200000 (the imported text stays as it was), an
// own text keeps its number, and an empty text removes an own text and empties the reference.
// True when the user confirmed.
bool EditText(std::string& reference, TextDialog& dialog);

// Writes the memo's lines to the print work file DIP.TMP in the current directory, each ended by
// CR LF (an empty memo gives an empty file). False when the file cannot be written.
bool WritePrintFile(std::string_view memoText);
