// The program's own command-line options, handled before the application object exists (so that
// --help and --version work without a display):
//   --dir DIR (or --dir=DIR)  make DIR the program directory: created when missing, then entered
//   --help, --version         print and end
// Every other argument is left for Qt's own options (-platform, -style, ...).
#pragma once

#include <cstdio>

// The application id of the desktop entry, the icon and the AppStream metadata.
inline constexpr const char* kDesktopId = "example.quembo.diplome";

// Handles the options above and removes them from argc/argv. Returns -1 when the program goes
// on to open its window; otherwise the exit code: 0 after --help or --version, 2 for a wrong
// option or a folder that cannot be created or entered (the reason on err).
int HandleCommandLine(int& argc, char** argv, std::FILE* out, std::FILE* err);

// Ties the running program to its desktop entry and icon (window icon from the icon theme,
// the desktop file name for the window manager). Call after the application object exists.
void UseDesktopEntry();
