// What the program folder must keep whatever befalls the program: the user's own awards and own
// texts, keyed by number, and record file pairs that pass ifdtool's checks. Shared by the
// failure-injection tests and the kill loop.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Award number or text number -> its line(s). Two own awards may share a number (two awards of
// the user): a number then holds the lines of all of them, in sorted order, so that each number's
// awards compare as a multiset.
using Keyed = std::map<long, std::string>;

// The own awards of QXDIPEIG.DAT in `dir` by award number, each line ended by LF ({-1,
// "unreadable"} when the file cannot be read).
Keyed OwnAwards(const std::string& dir);
// The own texts of QXDIPTE.DAT in `dir` by text number, each with its lines.
Keyed OwnTexts(const std::string& dir);

// Each key holds what it held before or what the operation gives it when nothing fails; "" when
// that holds, else the first key that breaks it.
std::string CompareKeyed(const char* what, const Keyed& before, const Keyed& done,
                         const Keyed& after);

// ifdtool's checks of QXDIPD and QXDIPDT in `dir`: "" when both are sound, else their faults.
std::string VerifyPairs(const std::string& dir);

// The first `rows` rows of the sample list (all of it when it has no more) with its memo file, as
// DIPLOME.DBF and DIPLOME.DBT in `dir`.
void PutSmallList(const std::string& dir, uint32_t rows);
