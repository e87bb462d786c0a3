/*
 * Turns a LogResult into text for the user, in German or English, and maps a system error number
 * to a file reason. Every LogError has one entry in a constant table of two wording patterns, and
 * the table is looked up by the reason's number. Two static assertions check at compile time that
 * the entries sit in enumeration order and reach the last reason. LogReason picks the pattern for
 * the language and fills in the result's values. LogText puts the file and line in front of that
 * reason, unless the wording already names the file.
 */
#include "userlog/logresult.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <string_view>

namespace {

// The wordings of each reason; %1 and %2 stand for Value and Value2, %F for the file (a wording
// that names the file itself is not put after it).
struct Wording {
  // Only InOrder reads this, to check the entry's position at compile time; the lookups never read
  // it.
  LogError Error;
  // LogReason uses this pattern when the language is German; LogText also scans it for %F to
  // decide whether to name the file in front.
  const char* German;
  // LogReason uses this pattern for any language other than German.
  const char* English;
};

// LogReason and LogText index this table directly by the LogError value, so entry i must be the
// wording of reason i. The empty wording of kNone is what LogReason returns for an ok result.
constexpr Wording kWordings[] = {
    {LogError::kNone, "", ""},
    {LogError::kFileUnreadable, "die Datei %F kann nicht gelesen werden", "%F cannot be read"},
    {LogError::kFileNotWritten, "die Datei %F kann nicht geschrieben werden",
     "%F cannot be written"},
    {LogError::kLogNotComplete, "das Logbuch %F konnte nicht alle QSOs aufnehmen",
     "the log %F could not take every QSO"},
    {LogError::kLogDamaged, "das Logbuch %F ist beschädigt oder nicht von diesem Programm",
     "the log %F is damaged or not written by this program"},
    {LogError::kFileNotFound, "die Datei %F gibt es nicht", "%F does not exist"},
    {LogError::kFileNoAccess, "keine Berechtigung für die Datei %F", "%F: permission denied"},
    {LogError::kFileIsFolder, "%F ist ein Ordner, keine Datei", "%F is a folder, not a file"},
    {LogError::kFolderNotFound, "den Ordner für %F gibt es nicht",
     "the folder of %F does not exist"},
    {LogError::kAdifBinaryBetween, "Steuerzeichen (Binärdaten) zwischen den Feldern",
     "control characters (binary data) between the fields"},
    {LogError::kAdifRecordNotClosed,
     "der Datensatz endet nicht mit <EOR>: die Datei ist hier abgeschnitten",
     "the record does not end with <EOR>: the file is cut short here"},
    {LogError::kAdifNothingRead,
     "in der Datei steht kein Datensatz und kein Kopf mit <EOH> (keine ADIF-Datei?)",
     "the file holds no record and no header ending in <EOH> (no ADIF file?)"},
    {LogError::kAdifTagNotClosed,
     "ein Feld endet nicht mit \">\": die Datei ist hier abgeschnitten",
     "a field does not end with \">\": the file is cut short here"},
    {LogError::kAdifBadName, "ungültiger Feldname \"%1\"", "invalid field name \"%1\""},
    {LogError::kAdifBadLength, "ungültige Länge im Feld %1 (oder Text direkt nach dem Wert)",
     "invalid length in field %1 (or text right after the value)"},
    {LogError::kAdifNoLength, "Feld %1 ohne Länge", "field %1 without a length"},
    {LogError::kAdifPastEnd,
     "der Wert von %1 reicht über das Ende der Datei: die Datei ist hier abgeschnitten",
     "the value of %1 runs past the end of the file: the file is cut short here"},
    {LogError::kAdifBinaryValue, "Steuerzeichen (Binärdaten) im Wert von %1",
     "control characters (binary data) in the value of %1"},
    {LogError::kAdifIntoNext, "die Länge von %1 reicht in das nächste Feld",
     "the length of %1 runs into the next field"},
    {LogError::kAdifFieldTwice, "Feld %1 zweimal im Datensatz (fehlt ein <EOR>?)",
     "field %1 twice in the record (is an <EOR> missing?)"},
    {LogError::kXmlPiNotEnded, "Eine Verarbeitungsanweisung endet nicht (Datei abgeschnitten?)",
     "a processing instruction does not end (file cut short?)"},
    {LogError::kXmlCommentNotEnded, "Ein Kommentar endet nicht (Datei abgeschnitten?)",
     "a comment does not end (file cut short?)"},
    {LogError::kXmlCdataNotEnded, "Ein CDATA-Abschnitt endet nicht (Datei abgeschnitten?)",
     "a CDATA section does not end (file cut short?)"},
    {LogError::kXmlDoctype, "Dokumenttypen mit eigenen Definitionen werden nicht gelesen",
     "document types with definitions of their own are not read"},
    {LogError::kXmlBadDeclaration, "ungültige XML-Deklaration", "invalid XML declaration"},
    {LogError::kXmlEncoding, "der Zeichensatz %1 wird nicht gelesen (nur UTF-8 und Latin-1)",
     "the encoding %1 is not read (only UTF-8 and Latin-1)"},
    {LogError::kXmlNotUtf8, "die Datei ist als UTF-8 angegeben, enthält aber andere Zeichen",
     "the file declares UTF-8 but holds other characters"},
    {LogError::kXmlBadElement, "ungültiges XML-Element", "invalid XML element"},
    {LogError::kXmlBadNamedElement, "ungültiges XML-Element <%1>", "invalid XML element <%1>"},
    {LogError::kXmlElementNotEnded, "ein XML-Element endet nicht (Datei abgeschnitten?)",
     "an XML element does not end (file cut short?)"},
    {LogError::kXmlBinary, "Steuerzeichen (Binärdaten) im XML-Text",
     "control characters (binary data) in the XML text"},
    {LogError::kXmlBadAmpersand, "ungültiges \"&\" im Text", "invalid \"&\" in the text"},
    {LogError::kXmlUnknownEntity, "unbekannte Entität &%1;", "unknown entity &%1;"},
    {LogError::kXmlBadCharRef, "ungültiger Zeichenverweis &%1;",
     "invalid character reference &%1;"},
    {LogError::kXmlCharRefNotLatin1, "Zeichenverweis &%1; außerhalb von Latin-1",
     "character reference &%1; outside Latin-1"},
    {LogError::kXmlTooDeep, "XML zu tief verschachtelt", "XML nested too deeply"},
    {LogError::kXmlTextOutsideField, "Text außerhalb eines Feldes in <%1>",
     "text outside a field in <%1>"},
    {LogError::kXmlNotClosed, "<%1> aus Zeile %2 wird nicht geschlossen (Datei abgeschnitten?)",
     "<%1> of line %2 is not closed (file cut short?)"},
    {LogError::kXmlEndMismatch, "</%1> passt nicht zu <%2>", "</%1> does not match <%2>"},
    {LogError::kXmlNoRoot, "kein XML-Element am Anfang (keine ADX-Datei?)",
     "no XML element at the beginning (no ADX file?)"},
    {LogError::kXmlWrongRoot, "das oberste Element ist <%1>, nicht <ADX>",
     "the root element is <%1>, not <ADX>"},
    {LogError::kXmlAfterRoot, "Inhalt nach dem Ende von <ADX>", "content after the end of <ADX>"},
    {LogError::kXmlFieldNotClosed, "<%1> wird nicht geschlossen (Datei abgeschnitten?)",
     "<%1> is not closed (file cut short?)"},
    {LogError::kXmlFieldNested, "im Feld <%1> steht ein weiteres Element",
     "the field <%1> holds another element"},
    {LogError::kXmlFieldMismatch, "</%1> passt nicht zu <%2>", "</%1> does not match <%2>"},
    {LogError::kQsoNoCall, "QSO ohne Rufzeichen (CALL)", "QSO without a call (CALL)"},
    {LogError::kQsoCallTooLong, "Rufzeichen %1 länger als 20 Zeichen",
     "call %1 longer than 20 characters"},
    {LogError::kQsoBadDate, "QSO mit %1 ohne gültiges Datum (QSO_DATE \"%2\")",
     "QSO with %1 without a valid date (QSO_DATE \"%2\")"},
    {LogError::kQsoBadTime, "QSO mit %1: ungültige Zeit (TIME_ON \"%2\")",
     "QSO with %1: invalid time (TIME_ON \"%2\")"},
    {LogError::kRuleFieldCount, "eine Regel hat sechs bis elf Felder, getrennt durch \";\"",
     "a rule has six to eleven fields separated by \";\""},
    {LogError::kRuleNoNumber, "keine Diplomnummer: \"%1\"", "no award number: \"%1\""},
    {LogError::kRuleBadPrefix, "ungültiges Zeichen \"%1\" in den Prefixen",
     "invalid character \"%1\" in the prefixes"},
    {LogError::kRuleBadBand, "ungültiges Zeichen \"%1\" in den Bändern",
     "invalid character \"%1\" in the bands"},
    {LogError::kRuleBadMode, "ungültiges Zeichen \"%1\" in den Betriebsarten",
     "invalid character \"%1\" in the modes"},
    {LogError::kRuleBadDate, "kein Datum (TT.MM.JJJJ): \"%1\"",
     "not a date (dd.mm.yyyy or yyyy-mm-dd): \"%1\""},
    {LogError::kRuleBadOnce, "einmal je Station ist J oder N, nicht \"%1\"",
     "once per station is J or N, not \"%1\""},
    {LogError::kRuleTwice, "eine zweite Regel für Diplom %1", "a second rule for award %1"},
    {LogError::kAwardNotFound, "kein Diplom mit der Nummer %1", "no award with number %1"},
    {LogError::kAwardNothingToCount, "Diplom %1 hat keine Zählregel und keinen Prefix",
     "award %1 has no counting rule and no prefix"},
    {LogError::kRuleBadUnit,
     "keine Zähleinheit: \"%1\" (qso, call, dxcc, cont, cqz, ituz oder ein ADIF-Feld, FELD:N)",
     "not a unit to count: \"%1\" (qso, call, dxcc, cont, cqz, ituz or an ADIF field, FIELD:N)"},
    {LogError::kRuleBadSlots, "je \"%1\": nur band und mode", "per \"%1\": only band and mode"},
    {LogError::kRuleBadDxcc, "keine DXCC-Nummer (1 bis 999): \"%1\"",
     "not a DXCC entity number (1 to 999): \"%1\""},
    {LogError::kRuleBadQsl, "unbekannte Bestätigung \"%1\" (card, lotw, eqsl, dcl, any oder -)",
     "unknown confirmation \"%1\" (card, lotw, eqsl, dcl, any or -)"},
    {LogError::kRuleOnceAndUnit, "J (jede Station einmal) widerspricht der Zähleinheit %1",
     "J (each station once) contradicts the unit %1"},
    {LogError::kRuleDatesReversed, "das letzte Datum %2 liegt vor dem ersten %1",
     "the last date %2 is before the first date %1"},
    {LogError::kAwardPrefixUnusable,
     "die Regel von Diplom %1 nennt keine Prefixe, und der Prefix des Diploms \"%2\" ist keiner: "
     "nichts zu zählen (Prefixe angeben oder * für jedes Rufzeichen)",
     "the rule of award %1 names no prefixes and the award's prefix field \"%2\" is none: "
     "nothing to count by (give prefixes, or * for every call)"},
    {LogError::kRuleFileNoRules, "die Datei %F enthält keine Zählregel",
     "%F holds no counting rule"},
    {LogError::kCtyTooMany, "mehr als 65535 Einträge", "more than 65535 entries"},
    {LogError::kCtyFieldCount, "die Zeile hat nicht %1 Felder, sondern %2",
     "the line has %2 fields, not %1"},
    {LogError::kCtyNoPrefix, "das Hauptpräfix fehlt", "the main prefix is missing"},
    {LogError::kCtyNoName, "der Name fehlt", "the name is missing"},
    {LogError::kCtyBadDxcc, "die DXCC-Nummer „%1“ ist keine Zahl von 1 bis 999",
     "the DXCC number \"%1\" is no number from 1 to 999"},
    {LogError::kCtyBadContinent, "der Kontinent „%1“ ist keiner von AF AN AS EU NA OC SA",
     "the continent \"%1\" is none of AF AN AS EU NA OC SA"},
    {LogError::kCtyBadCqZone, "die CQ-Zone „%1“ ist keine Zahl von 1 bis 40",
     "the CQ zone \"%1\" is no number from 1 to 40"},
    {LogError::kCtyBadItuZone, "die ITU-Zone „%1“ ist keine Zahl von 1 bis 90",
     "the ITU zone \"%1\" is no number from 1 to 90"},
    {LogError::kCtyBadLatitude, "die Breite „%1“ ist keine Zahl",
     "the latitude \"%1\" is no number"},
    {LogError::kCtyBadLongitude, "die Länge „%1“ ist keine Zahl",
     "the longitude \"%1\" is no number"},
    {LogError::kCtyBadUtcOffset, "der Abstand zu UTC „%1“ ist keine Zahl",
     "the offset from UTC \"%1\" is no number"},
    {LogError::kCtyBadPosition, "die Position „%1“ ist nicht Breite/Länge",
     "the position \"%1\" is not latitude/longitude"},
    {LogError::kCtyNoListEnd, "die Liste der Präfixe endet nicht mit „;“",
     "the list of prefixes does not end with \";\""},
    {LogError::kCtyBadEntry, "der Eintrag „%1“ ist kein Präfix und kein Rufzeichen",
     "the entry \"%1\" is neither a prefix nor a call"},
    {LogError::kCtyMisplaced, "im Eintrag „%1“ steht „%2“ an falscher Stelle",
     "the entry \"%1\" has \"%2\" out of place"},
    {LogError::kCtyEmpty, "die Datei enthält keinen Eintrag", "the file holds no entry"},
    {LogError::kMarkFieldCount, "eine Marke hat sieben Felder, getrennt durch „;“",
     "a mark has seven fields separated by \";\""},
    {LogError::kMarkBadText, "ungültiges Rufzeichen, Band oder Betriebsart „%1“",
     "invalid call, band or mode \"%1\""},
    {LogError::kMarkBadDate, "kein Datum (TT.MM.JJJJ oder JJJJ-MM-TT): „%1“",
     "not a date (dd.mm.yyyy or yyyy-mm-dd): \"%1\""},
    {LogError::kMarkBadTime, "keine Uhrzeit (HHMM): „%1“", "not a time (HHMM): \"%1\""},
    {LogError::kMarkBadWord, "keine Marke: „%1“ (eingereicht oder gesperrt)",
     "not a mark: \"%1\" (eingereicht or gesperrt)"},
    {LogError::kMarkTwice, "eine zweite Marke des QSOs mit %1 für Diplom %2",
     "a second mark of the QSO with %1 for award %2"},
    {LogError::kMarkNoContact, "kein QSO mit %1 am %2 im Logbuch",
     "no QSO with %1 on %2 in the log"},
    {LogError::kMarkAmbiguous,
     "mehrere QSOs mit %1 am %2 im Logbuch (auf verschiedenen Bändern oder in verschiedenen "
     "Betriebsarten)",
     "several QSOs with %1 on %2 in the log (on different bands or in different modes)"},
};

// The table holds every reason once, in the order of the enumeration, so a reason is found by
// its number.
constexpr bool InOrder() {
  // Walks every entry and fails at the first one whose reason number differs from its position;
  // being constexpr, it runs inside the static_assert below.
  for (size_t i = 0; i < std::size(kWordings); ++i) {
    if (static_cast<size_t>(kWordings[i].Error) != i) return false;
  }
  return true;
}
// With this check, a wording that is missing, doubled or moved in the table stops the build
// instead of showing the wrong text at run time.
static_assert(InOrder(), "kWordings must list every LogError in order");
// InOrder alone passes a table that stops early. This check requires the table to run through
// kMarkAmbiguous, so a reason dropped from the end also fails the build.
static_assert(static_cast<size_t>(LogError::kMarkAmbiguous) + 1 == std::size(kWordings),
              "kWordings must end with the last LogError");

// Copies the pattern character by character and puts a result field in place of each placeholder.
// For example, "field %1 twice in the record (is an <EOR> missing?)" with Value "CALL" gives
// "field CALL twice in the record (is an <EOR> missing?)".
std::string Filled(const char* pattern, const LogResult& r) {
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    // Only %1, %2 and %F are placeholders. Any other percent sign is copied as it stands,
    // including one at the very end, where p[1] is the terminator.
    if (p[0] == '%' && (p[1] == '1' || p[1] == '2' || p[1] == 'F')) {
      out += p[1] == '1' ? r.Value : p[1] == '2' ? r.Value2 : r.File;
      // Skips the placeholder's letter; the loop's own increment then moves past it.
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

// Maps a system error number to the reason shown for a file; the first matching test wins.
LogError FileError(int e) {
  // ENOTDIR, where a part of the path is not a folder, is reported like a missing file.
  if (e == ENOENT || e == ENOTDIR) return LogError::kFileNotFound;
  if (e == EACCES || e == EPERM) return LogError::kFileNoAccess;
  if (e == EISDIR) return LogError::kFileIsFolder;
  // Every other number, 0 included, falls back to the general wording that the file cannot be
  // read.
  return LogError::kFileUnreadable;
}

std::string LogReason(const LogResult& r, LogLanguage language) {
  // Precondition: Error is one of the enumeration's values, because it is used as an index into
  // the table without a bounds check.
  const Wording& w = kWordings[static_cast<size_t>(r.Error)];
  return Filled(language == LogLanguage::kGerman ? w.German : w.English, r);
}

std::string LogText(const LogResult& r, LogLanguage language) {
  // An ok result gives empty text, never a bare file or line prefix.
  if (r.Ok()) return {};
  const Wording& w = kWordings[static_cast<size_t>(r.Error)];
  // Only the German pattern is scanned. In every entry of the table, the German and English
  // wordings either both contain %F or both lack it, so the answer holds for either language.
  const bool namesFile = std::string_view(w.German).find("%F") != std::string_view::npos;
  // When the wording names the file itself, the prefix leaves the file out so it is not named
  // twice.
  std::string where = namesFile ? std::string() : r.File;
  // A line of 0 or less means the result has no line, and nothing is added for it.
  if (r.Line > 0) {
    if (!where.empty()) where += ", ";
    where += (language == LogLanguage::kGerman ? "Zeile " : "line ") + std::to_string(r.Line);
  }
  const std::string reason = LogReason(r, language);
  return where.empty() ? reason : where + ": " + reason;
}
