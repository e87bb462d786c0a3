// The work of ifdtool's commands, kept apart from its argument handling so that the fuzz target
// drives exactly the code the tool runs.
//
// A record file pair is looked at from the outside: its files are opened read-only and read as
// raw bytes through the engine's layouts, never through an engine open. So a pair that the engine
// refuses to open (in-update flag set, a journal still to be undone, an impossible index header)
// can still be examined, and nothing is ever written or undone.
//
// Every command returns the tool's exit status: 0 done (verify: sound), 1 faults found or the
// files cannot be read as far as needed, 2 the files named cannot be opened at all.
#pragma once

#include <cstdio>
#include <string_view>

constexpr int kExitOk = 0;
constexpr int kExitFaults = 1;
constexpr int kExitUsage = 2;

// Headers of the data file and every index, with each tree's height, readable for a person.
int StatPair(std::string_view path, std::FILE* out, std::FILE* err);

// Checks every structural invariant of the pair; one line per fault on `out`, or a last line
// "ok: <live records> records, <indexes> indexes" when the pair is sound.
int VerifyPair(std::string_view path, std::FILE* out, std::FILE* err);

// Every item of index keyNr in tree order: ref, a tab, the key bytes in lower-case hexadecimal.
// Faults met on the way go to `err`. keyNr outside the pair's indexes is a usage error (2).
int ListKeys(std::string_view path, int keyNr, std::FILE* out, std::FILE* err);

// Every live record in slot order: ref, a tab, the whole record in lower-case hexadecimal.
int ListRecords(std::string_view path, std::FILE* out, std::FILE* err);
