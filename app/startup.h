// The program's start-up and shutdown: the program directory, the engine start with the
// application's error manager, the award file opened and rebuilt; at the end the own awards
// written back, the award file closed and the engine stopped.
#pragma once

#include <string>
#include <string_view>

// The program directory for a working directory: "/" appended unless it already ends in "/" or
// ":" or is empty.
// Test seam: StartUp applies it to the working directory.
std::string ProgramDirectory(std::string_view cwd);

// Fixes the program directory, starts the file manager (the program ends with exit code 1 when
// that fails), settles what an interrupted import left, opens the award file and rebuilds it.
void StartUp();

// Writes the own awards back, closes the award file and stops the engine.
void ShutDown();
