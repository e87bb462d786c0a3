// The text files QXDIPT.DAT (announcement texts of the import) and QXDIPTE.DAT (texts written or
// changed by the user).
//
// A text entry is a first line that begins with the text number as exactly 8 decimal digits,
// followed directly by the text's first line; every following line that does not begin a new entry
// belongs to the text. Texts of the user carry numbers above 200000.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/textlines.h"

inline constexpr const char* kImportTextFile = "QXDIPT.DAT";
inline constexpr const char* kOwnTextFile = "QXDIPTE.DAT";

// Text numbers are written as 8 digits.
constexpr long kLargestTextNumber = 99999999;

// The text number of a reference (an award's text field, or a memo reference of the import): the
// decimal digits with blanks around them, leading zeros allowed, from 1 to 99999999. 0 (no text)
// for a blank reference and for anything else (a sign, other characters, a larger number): every
// text that the program writes under a reference must be found again under it.
long TextNumber(std::string_view reference);

// kTextUnreadable: a text file that would have to be searched exists but cannot be read, so
// whether the text exists is not known. It is never taken for "no text".
enum TextState { kTextNotFound = 0, kTextOwn = 1, kTextImported = 2, kTextUnreadable = 3 };

// What the user is told when a text file cannot be read.
std::string TextFileUnreadableText(const char* file);

// True when the line begins an entry: at least 8 characters, the first 8 all digits.
bool IsTextStart(std::string_view line);

// The text of a reference (a number, possibly with blanks), with CR LF between its lines. With
// kTextUnreadable, `unreadable` (when given) gets the name of the file that cannot be read.
TextState ReadText(std::string_view reference, std::string& text,
                   const char** unreadable = nullptr);

// Both text files, each read once at its first use, for walks that read the texts of many awards
// (the extended search), where reading the files anew for every award made the walk quadratic in
// the number of texts. Answers exactly as ReadText does while the files are not changed.
class TextSnapshot {
 public:
  TextState Read(std::string_view reference, std::string& text, const char** unreadable = nullptr);

  // Loads the text files a piece at a time, about `bytes` characters per call, so that a walk
  // can let the window handle its messages meanwhile; true once both files are loaded. Read
  // loads at once whatever is still missing.
  bool LoadSome(size_t bytes);

 private:
  struct File {
    bool Loaded = false;    // all lines split and indexed
    bool Readable = false;  // false: the file exists but cannot be read
    std::unique_ptr<FILE, int (*)(FILE*)> In{nullptr, &std::fclose};
    bool Started = false;
    bool AllRead = false;
    std::string Bytes;  // the file's bytes while they are being split into lines
    size_t Pos = 0;
    std::string Line;  // the line being split
    TextLines Lines;
    std::unordered_map<long, size_t> FirstStart;  // entry number -> its first start line
  };
  static void LoadPiece(File& file, const char* name, size_t bytes);
  static void Load(File& file, const char* name);
  bool Find(File& file, const char* name, long n, std::string& text);

  File own_;
  File imported_;
};

// Stores a text edited by the user and answers the new reference (empty when the text is empty).
// An imported text is never changed: editing it makes an own copy with a new number. When
// QXDIPTE.DAT cannot be read or written, nothing is stored, the user is told and the reference
// comes back unchanged.
std::string SaveText(TextState state, std::string_view text, std::string_view reference);

// Removes the text of a reference from both text files. The name of a text file that may hold it
// but cannot be read or written (the text stays there), nullptr when the text is gone.
const char* RemoveText(std::string_view reference);

// RemoveText that tells the user when the text could not be removed (false then).
// Test seam: the program removes texts with RemoveText and tells the user once for all of them
// (AwardFiles::DeleteAward).
bool DeleteText(std::string_view reference);

// What the user is told when a text could not be removed from `file`.
std::string TextNotDeletedText(const char* file);
