// The application's side of the engine: the file manager start with the progress routine of index
// rebuilds, the report of failures shown at the end of the program (German message with hints,
// dump in the log file) and the retry questions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/opframe.h"

// Replaces the engine's report with the application's.
class AppErrorManager : public IFDErrorManager {
 public:
  void Report(bool toScreen, bool toFile) override;
  void Done() override { IFDErrorManager::Done(); }
};

// Starts the engine with the application's error manager (160 page buffers, 32 handle slots).
// False when the program must end.
bool InitFileManager();

// The progress routine of index rebuilds (phase 0 start, 1 progress, 2 end), which every record
// file of the program is given when it is opened.
void IndexProgress(std::string_view name, uint8_t phase, uint16_t a, int32_t b, int32_t c,
                   int32_t d, uint16_t e);

// The six lines of the message for an error number, joined by CR.
// Test seam: the program shows it only through ErrorMessage.
std::string ErrorMessageText(int32_t n);
// Shows that message.
void ErrorMessage(int32_t n);

// Appends the dump of the current error entries to the dump file.
// Test seam: the program writes the dump only from AppErrorManager::Report.
void WriteErrorDump();

// The retry question of a conflict situation (1..8); true to try again.
// Test seam: the program hands it to the engine in InitFileManager.
bool AskRetry(std::string_view name, uint8_t situation);
