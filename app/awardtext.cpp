/*
 * Edits an award's announcement text or note through a modal dialog and the text files, and writes
 * a memo's lines to the print work file.
 */
#include "app/awardtext.h"

#include "app/textfiles.h"
#include "app/textlines.h"
#include "base/userio.h"

namespace {

constexpr size_t kReferenceMax = 10;

}  // namespace

bool EditText(std::string& reference, TextDialog& dialog) {
  std::string text;
  const char* unreadable = nullptr;
  const TextState state = ReadText(reference, text, &unreadable);
  // A text that cannot be read is not empty: editing "nothing" would replace it.
  if (state == kTextUnreadable) {
    User().ShowInfo(TextFileUnreadableText(unreadable));
    return false;
  }
  if (!dialog.Execute(text)) return false;
  // The reference field holds at most ten characters, so the reference that SaveText gives is cut
  // to that length.
  reference = SaveText(state, text, reference).substr(0, kReferenceMax);
  return true;
}

bool WritePrintFile(std::string_view memoText) {
  TextLines lines;
  // An empty memo stays without lines, so the work file is written empty.
  if (!memoText.empty()) lines = SplitTextLines(memoText);
  return SaveLines(kPrintWorkFile, lines);
}
