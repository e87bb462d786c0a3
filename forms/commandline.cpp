/*
 * Parses the program's own options before any Qt object exists, compacting argv so that only the
 * unrecognised arguments stay for Qt. --help and --version are gathered over the whole line and
 * printed together, and either ends with 0 before any --dir folder is touched. Otherwise a given
 * folder is created and entered, and a failure ends with 2. UseDesktopEntry sets the desktop file
 * name and the window icon from kDesktopId.
 */
#include "forms/commandline.h"

#include <QGuiApplication>
#include <QIcon>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "usage: diplome [--dir DIR] [Qt options]\n"
               "       diplome --help | --version\n"
               "The award database for radio amateurs. The program keeps its files in the\n"
               "program directory: the current directory, or DIR (created when missing).\n"
               "diplome-start starts it in the per-user data folder\n"
               "($XDG_DATA_HOME/diplome, by default ~/.local/share/diplome).\n");
}

// Creates the folder when it is missing and makes it the current directory.
bool EnterFolder(const std::string& dir, std::FILE* err) {
  if (dir.empty()) {
    std::fprintf(err, "diplome: --dir needs a folder\n");
    return false;
  }
  std::error_code ec;
  // An existing folder is no error for create_directories, so an existing DIR is simply entered;
  // the error_code overloads report failure in ec instead of throwing.
  std::filesystem::create_directories(dir, ec);
  if (!ec) std::filesystem::current_path(dir, ec);
  if (ec) {
    std::fprintf(err, "diplome: cannot use the folder %s: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

}  // namespace

int HandleCommandLine(int& argc, char** argv, std::FILE* out, std::FILE* err) {
  bool help = false, version = false, hasDir = false;
  std::string dir;
  // kept is the next free slot of argv; argv[0] always stays.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0) {
      help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      version = true;
    } else if (std::strncmp(arg, "--dir=", 6) == 0) {
      hasDir = true;
      dir = arg + 6;
    } else if (std::strcmp(arg, "--dir") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(err, "diplome: --dir needs a folder\n");
        return 2;
      }
      hasDir = true;
      dir = argv[++i];
    } else {
      argv[kept++] = argv[i];
    }
  }
  if (help) PrintHelp(out);
  if (version) std::fprintf(out, "diplome %s\n", DIPLOME_VERSION);
  if (help || version) return 0;
  if (hasDir && !EnterFolder(dir, err)) return 2;
  argc = kept;
  // The compacted argv ends with a null pointer, as main's argv does; kept never exceeds the old
  // argc.
  argv[argc] = nullptr;
  return -1;
}

void UseDesktopEntry() {
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopId));
  QGuiApplication::setWindowIcon(QIcon::fromTheme(QString::fromLatin1(kDesktopId)));
}
