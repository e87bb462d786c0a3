#include "app/awardtext.h"

#include "app/textfiles.h"
#include "app/textlines.h"

namespace {

constexpr size_t kReferenceMax = 10;

}  // namespace

bool EditText(std::string& reference, TextDialog& dialog) {
  std::string text;
  const TextState state = ReadText(reference, text);
  if (!dialog.Execute(text)) return false;
  reference = SaveText(state, text, reference).substr(0, kReferenceMax);
  return true;
}

bool WritePrintFile(std::string_view memoText) {
  TextLines lines;
  if (!memoText.empty()) lines = SplitTextLines(memoText);
  return SaveLines(kPrintWorkFile, lines);
}
