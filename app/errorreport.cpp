/*
 * Installs one error manager whose Report, called by the engine, dumps the error entries to a
 * file, shows the German message of the worst entry and closes all files. The message text comes
 * from a per-number table of hints, converted from UTF-8 for display. InitFileManager registers
 * the manager before starting the engine, so failures during the start are reported through it.
 */
#include "app/errorreport.h"

#include <cstdio>

#include "base/cp1252.h"
#include "base/userio.h"
#include "engine/dateconv.h"
#include "engine/dbobject.h"
#include "engine/engineerrors.h"
#include "engine/strconv.h"

namespace {

// The single manager; InitFileManager points the engine's ErrorManager at it.
AppErrorManager g_manager;

// The four lines shown under the headline and the abort notice.
struct Hints {
  const char* Cause;
  const char* Remedy;
  const char* RemedyContinued;
  const char* Remark;
};

// The texts are written here in UTF-8 and shown in Windows-1252 (Utf8ToAnsi).
Hints HintsFor(int32_t n) {
  // Two error numbers share one set of hints; any other number gets four empty texts, so the
  // message keeps its six lines.
  switch (n) {
    case kErrIo:
    case kErrForeign10141:
      return {
          "Mögl.Ursachen: Programmpfad zu lang (>50) o.Schreibschutz auf Datei "
          "o.and.Quembo-Progr.aktiv.",
          "Mögl.Behebung: Progr.in Ordner \"Programme\" install. o.Schreibschutz auf Dateien "
          "des Programms entfernen o.and.Quembo-Progr.beenden!",
          "", ""};
    case kErrShortWrite:
      return {"Mögliche Fehlerursache: Zu wenig Plattenspeicher.",
              "Mögliche Fehlerbehebung: Erhöhen Sie den freien", "Festplattenspeicher.", ""};
    case kErrShortRead:
      return {"Mögliche Fehlerursache: Indexdatei defekt.",
              "Mögliche Fehlerbehebung: Tritt dieser Fehler nach",
              "Neustart wieder auf: Löschen Sie alle Dateien mit der Endung .IX im Programmordner.",
              " Beim Neustart des Programms bauen diese sich wieder auf. Es gehen keine Daten "
              "verloren.\rTritt der Fehler dann immer noch auf, nehmen Sie bitte mit der Hotline "
              "Kontakt auf."};
    case kErrReorgBothExist:
      return {"Mögliche Fehlerursache: Reorg. fehlgeschlagen.",
              "Mögliche Fehlerbehebung: Tritt gleicher Fehler",
              "nach Neustart wieder auf: Benennen Sie .SAV-", "Dateien in .DAT-Dateien um."};
    default:
      return {"", "", "", ""};
  }
}

// Line plus CR LF; false when either write falls short, which ends the dump.
bool Append(FILE* f, const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), f) == line.size() &&
         std::fwrite("\r\n", 1, 2, f) == 2;
}

std::string ObjectName(const IFDFile* f) {
  return f->FileName;
}

// Only a valid file object has a name; a failed remove is ignored.
void DeleteDamagedIndex(const IFDErrorEntry& entry) {
  if (!IsValidFile(entry.Object)) return;
  std::remove((ObjectName(entry.Object) + ".IX").c_str());
}

}  // namespace

std::string ErrorMessageText(int32_t n) {
  std::string line1;
  if (n == kErrIo) {
    line1 = "Datenbankzugriff verweigert!";
  } else {
    line1 = "Fehlercode: " + std::string(FormatNumberPicture("########", n).View());
  }
  const Hints h = HintsFor(n);
  // An unlisted number, for example, gives the code line, the notice and four empty lines.
  return line1 + "\r" + "Das Programm wird abgebrochen. " + "\r" + Utf8ToAnsi(h.Cause) + "\r" +
         Utf8ToAnsi(h.Remedy) + "\r" + Utf8ToAnsi(h.RemedyContinued) + "\r" + Utf8ToAnsi(h.Remark);
}

void ErrorMessage(int32_t n) {
  User().ShowInfo(ErrorMessageText(n));
}

void WriteErrorDump() {
  const IFDErrorManager& m = *ErrorManager;
  // Appended in binary mode, so earlier dumps stay and CR LF is written as is.
  FILE* f = std::fopen(m.DumpFileName, "ab");
  if (f == nullptr) return;
  bool ok =
      Append(f, "") && Append(f, "*->  " + std::string(FormatCurrentDate("dd/mm/yyyy").View()) +
                                     "  " + std::string(FormatCurrentTime("hh:mm").View()));
  bool otherObject = false;
  for (int i = 0; i < m.Count; ++i) otherObject |= m.Entries[i].Object != m.InitialObject;
  if (ok && otherObject && IsValidFile(m.InitialObject)) {
    ok = Append(f, "     InitialFileblock  " + ObjectName(m.InitialObject));
  }
  // Stops at the first failed write; a valid file object adds its name on a line of its own.
  for (int i = 0; ok && i < m.Count; ++i) {
    const IFDErrorEntry& e = m.Entries[i];
    std::string line;
    if (IsValidFile(e.Object)) line = "     Fileblock  " + ObjectName(e.Object) + "\r\n";
    line += "     - Err: " + std::to_string(ErrorNumber(e.Code));
    ok = Append(f, line);
  }
  std::fclose(f);
}

void AppErrorManager::Report(bool /*toScreen*/, bool toFile) {
  // Only when the result class exceeds 2 and toFile is set.
  if (IFDResult > 2 && toFile) WriteErrorDump();
  const int worst = WorstEntry();
  // No entry, or a worst entry of class 2 or less, ends the report without message or closing.
  if (worst == 0) return;
  IFDErrorEntry entry;
  GetEntry(worst, entry);
  if (entry.Class <= 2) return;
  const int32_t n = ErrorNumber(entry.Code);
  ErrorMessage(n);
  // A short read gets its index file removed, the step the message's hints describe.
  if (n == kErrShortRead) DeleteDamagedIndex(entry);
  CloseAllFiles();
}

bool InitFileManager() {
  ErrorManager = &g_manager;
  g_manager.Init();
  // The dump goes to QV.ERR while the engine starts, to IFD.ERR only once it started without
  // fault.
  SetDumpFileName("QV.ERR");
  InitEngine(0, 160, 32);
  if (IFDResult == 0) {
    SetDumpFileName("IFD.ERR");
    SetDefaultAskProc(AskRetry);
    return true;
  }
  User().ShowInfo("Dateiverwaltung konnte nicht initialisiert werden");
  return false;
}

void IndexProgress(std::string_view name, uint8_t phase, uint16_t a, int32_t b, int32_t /*c*/,
                   int32_t /*d*/, uint16_t /*e*/) {
  switch (phase) {
    case 0: {
      std::string caption = " Indexaufbau Datei: " + std::string(name.substr(0, 40)) + " ";
      if (caption.size() > 61) caption.resize(61);
      User().ProgressShow(caption, 0, 1000);
      break;
    }
    case 1:
      // Updates are thinned: a nonzero a, every hundredth b, or b below 100; the position wraps at
      // 1000, so b = 2345 shows 345.
      if (a != 0 || b % 100 == 0 || b < 100) User().ProgressPosition(static_cast<int>(b % 1000));
      break;
    case 2:
      User().ProgressHide();
      break;
    default:
      break;
  }
}

// Situations 5 and 6 retry without asking; the others ask, with the name cut to 40 characters.
bool AskRetry(std::string_view name, uint8_t situation) {
  const char* question;
  switch (situation) {
    case 1:
      question = " Record oder Datei gelockt. Noch einmal versuchen? ";
      break;
    case 2:
      question = " LockRec gescheitert. Noch einmal versuchen? ";
      break;
    case 3:
      question = " LockFileBlock gescheitert. Noch einmal versuchen? ";
      break;
    case 4:
      question = " Satz bereits gelöscht. Neuanlegen? ";
      break;
    case 5:
    case 6:
      return true;
    case 7:
      question = " Laufwerk nicht bereit. Noch einmal versuchen? ";
      break;
    default:
      question = " undefinierter Fehler. Noch einmal versuchen? ";
      break;
  }
  const std::string_view shown = name.substr(0, name.size() > 40 ? 40 : name.size());
  return User().AskYesNo(std::string(shown) + ": " + Utf8ToAnsi(question));
}
