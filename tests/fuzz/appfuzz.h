// Shared by the fuzz targets of the application's readers: a program folder of their own (in
// memory where there is some) that is also the current directory, the engine started as the
// program starts it, and the files of an input written into the folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Creates the folder, makes it the current directory and starts the engine (once).
void StartFuzzFolder();

// Writes a file of the folder; an empty `bytes` with `removeIfEmpty` removes it instead.
void PutFile(const char* name, const std::vector<uint8_t>& bytes, bool removeIfEmpty = false);
std::vector<uint8_t> GetFile(const char* name);

// Ends the run when the engine met a severe failure: outside files never cause one.
void RequireNoSevereFailure();
