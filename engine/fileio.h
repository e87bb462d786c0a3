// File primitives of the engine and the rules for its file names.
//
// Each primitive works on a FileHandle, returns true on success and, on failure, records the
// primitive's function code and the (Windows-numbered) OS error in the global error state the first
// time something fails since the last clear, then sets EngineError as the table of each primitive
// says. Files are opened without sharing: an exclusive advisory lock is taken at open, and a file
// held by someone else is a sharing violation (OS error 32).
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/mappedread.h"

constexpr int kMaxFileName = 2000;

// Function codes recorded in EngineOSFunction.
enum FileFunction : uint16_t {
  kFnOpen = 0x6C00,
  kFnClose = 0x3E00,
  kFnRead = 0x3F00,
  kFnWrite = 0x4000,  // also truncate
  kFnSeek = 0x4200,
  kFnTell = 0x4201,
  kFnSize = 0x4202,
  kFnDelete = 0x4100,
  kFnRename = 0x5600,
  kFnFlush = 0x6800,
  kFnExists = 0x4300,
};

// OS error numbers as the engine reports them.
enum OsError : int32_t {
  kOsFileNotFound = 2,
  kOsPathNotFound = 3,
  kOsTooManyOpenFiles = 4,
  kOsAccessDenied = 5,
  kOsInvalidHandle = 6,
  kOsInvalidAccess = 12,
  kOsSharingViolation = 32,
  kOsFileExists = 80,
  kOsDiskFull = 112,
  kOsAlreadyExists = 183,
  kOsNameTooLong = 206,
};

struct FileHandle {
  int Fd = -1;
  int64_t Pos = 0;  // current position, for the append primitives
  char Name[kMaxFileName + 1] = {};
  FileMapping Map;  // reads come from here where they can (mappedread.h)
  // Created and not yet flushed: its first flush syncs the folder too, so that the file's name is
  // on disk before anything relies on the file (a journal that is not found cannot undo).
  bool FolderUnsynced = false;
};

// A copy of an open handle for reading only, which never touches the original's mapping (the
// original keeps it and may remap or unmap it at any time).
FileHandle BorrowHandle(const FileHandle& h);

// Maps an errno value to the OS error number the engine reports. `path` (may be null) decides
// between "file not found" and "path not found" for ENOENT.
int32_t MapOsError(int err, const char* path);

// Records a failure of primitive `fn` with OS error `osErr` (only the first one is kept).
void RecordOsFailure(uint16_t fn, int32_t osErr);

bool FileOpen(FileHandle& h, std::string_view name, bool readOnly);
bool FileCreate(FileHandle& h, std::string_view name);
bool FileClose(FileHandle& h);
bool FileIsOpen(const FileHandle& h);

bool FileRead(FileHandle& h, int64_t offset, uint32_t length, void* buffer);
// A length of 0 truncates the file at `offset`.
bool FileWrite(FileHandle& h, int64_t offset, uint32_t length, const void* buffer);
bool FileReadNext(FileHandle& h, uint32_t length, void* buffer);
bool FileWriteNext(FileHandle& h, uint32_t length, const void* buffer);
bool FileSeek(FileHandle& h, int64_t offset);
bool FileTell(FileHandle& h, int64_t& pos);
bool FileSize(FileHandle& h, int64_t& size);
bool FileFlush(FileHandle& h);
bool FileZeroFill(FileHandle& h, int64_t offset, int64_t length);

bool FileDelete(std::string_view name);
bool FileRename(std::string_view oldName, std::string_view newName);
bool FileCopy(std::string_view source, std::string_view dest, bool move);
bool FileExists(std::string_view name);

// ---- Names ------------------------------------------------------------------------------------

// A file name in a fixed buffer (no allocation, so no failure on memory shortage).
struct EngineName {
  char Text[kMaxFileName + 1] = {};
  std::string_view View() const { return Text; }
};

// "A;B" gives first "A" and rest "B"; a name without ';' gives the whole name for both.
void SplitName(std::string_view name, std::string_view& first, std::string_view& rest);

// Replaces the extension of `name` (the text after its last '.', when that text holds no '/') or
// appends '.' and `ext`. Returns false when the result would exceed kMaxFileName characters.
bool ForceExtension(std::string_view name, std::string_view ext, EngineName& out);

// The names of an engine file's files: data D.DAT, index I.IX, journal D.DIA, where D;I;R is the
// caller's name split twice. `third` is the rest after the index part (used by reorganisation).
struct EngineFileNames {
  EngineName Data;
  EngineName Index;
  EngineName Journal;
  std::string_view DataBase;
  std::string_view IndexBase;
  std::string_view Third;
};
// `dataExt` replaces "DAT" for the data file (the index rebuild makes a throw-away data file).
bool ResolveEngineFileNames(std::string_view name, EngineFileNames& out,
                            std::string_view dataExt = "DAT");
