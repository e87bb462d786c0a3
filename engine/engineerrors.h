// Error numbers of the record engine core.
//
// Every engine operation reports through the global error state (enginebase.h); these are the
// values EngineError can take. The application turns them into messages for the user.
#pragma once

#include <cstdint>

enum EngineErrorNumber : int32_t {
  kErrNone = 0,

  // File primitives.
  kErrPathNotFound = 9900,   // OS error 3
  kErrTooManyFiles = 9901,   // OS error 4
  kErrFileNotFound = 9903,   // OS error 2
  kErrInvalidHandle = 9904,  // OS error 6
  kErrInvalidAccess = 9908,  // OS error 12
  kErrIo = 10140,            // any other failure of a file primitive
  kErrIoReadOnly = 10397,    // 10140 on an engine file opened read-only
  kErrShortRead = 10070,     // file shorter than its headers say
  kErrShortWrite = 10075,    // disk full, or a file copy failed

  // Engine start and memory.
  kErrNoPageBuffers = 10000,  // fewer than 8 page buffers could be allocated
  kErrNoMemKeyInfo = 10030,
  kErrNoMemSection = 10040,
  kErrNoMemCreate = 10090,
  kErrNoMemOpen = 10100,
  kErrAlreadyStarted = 10450,
  kErrTooFewBuffers = 10451,
  kErrNotStarted = 10455,

  // Operations undone from the journal file.
  kErrInsertRecordUndone = 10001,
  kErrFreeRecordUndone = 10002,
  kErrInsertKeyUndone = 10003,
  kErrRemoveKeyUndone = 10004,
  kErrUndoFailed = 10180,
  kErrUndoReadOnly = 10430,

  // Data and index files.
  kErrIndexMustRebuild = 10010,
  kErrRecLenTooSmall = 10020,
  kErrTooManyKeys = 10050,
  kErrBadKeyLen = 10055,
  kErrFileTooManyKeys = 10060,
  kErrReadOnly = 10065,
  kErrNotOpen = 10080,
  kErrPageSizeMismatch = 10120,
  kErrDerivedKeyLen = 10121,
  kErrItemsPerPage = 10122,
  kErrKeyTooLong = 10125,
  kErrIndexTooDeep = 10126,  // an insert would make the tree deeper than a cursor's path
  kErrRefZero = 10130,
  kErrRefOutOfRange = 10135,
  kErrCloseFailed = 10160,
  kErrBadKeyNr = 10164,
  kErrChainDamaged = 10170,
  kErrBadEngineFile = 10445,

  // Searches that end without a hit.
  kErrKeyNotFound = 10200,
  kErrReadFromFifthByte = 10205,
  kErrNoGreaterKey = 10210,
  kErrRemoveNotFound = 10220,
  kErrDuplicateKey = 10230,
  kErrEndOfIndex = 10250,
  kErrStartOfIndex = 10260,
  kErrPairNotFound = 10270,
  kErrAtPositionEmpty = 10280,
  kErrPositionEmpty = 10285,
  kErrAtPositionScale = 10420,
  kErrPositionScale = 10425,

  // Rebuild and reorganisation.
  kErrReorgRename = 10399,
  kErrReorgNoSaved = 10410,
  kErrRebuildNoMem = 10411,
  kErrRebuildRecLen = 10412,
  kErrRebuildVarChain = 10415,
  kErrRebuildStopped = 10460,
  kErrReorgBothExist = 10465,
  kErrRebuildKeyProc = 10470,
  kErrReorgConvert = 10475,
  kErrDataHeaderMismatch = 10215,  // data header does not fit the file size or its deleted chain
  kErrRebuildLogBase = 9500,       // 9500 + I/O result of writing the log file

  // Ranges of the classification (EngineErrorClassOf).
  kErrUndoneFirst = 10001,  // operations undone from the journal: 10001..10009
  kErrUndoneLast = 10009,
  kErrSearchMissFirst = 10200,  // searches that end without a hit: 10200..10299
  kErrSearchMissLast = 10299,

  // Numbers this engine never raises; they only take part in the classification (the file is not
  // accessible at the moment) and in the retry situations of the file operations.
  kErrForeign10110 = 10110,
  kErrForeign10306 = 10306,
  kErrForeign10330 = 10330,
  kErrForeign10332 = 10332,
  kErrForeign10335 = 10335,
  kErrForeign10355 = 10355,
  kErrForeign10360 = 10360,
  kErrForeign10390 = 10390,
  kErrForeign10141 = 10141,  // never raised either; its message carries the hints of kErrIo
};
