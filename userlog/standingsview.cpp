/*
 * Reads and writes the standings window's view as "key;value" lines. Loading fills a fresh default
 * view from the lines it recognises and copies it into `view` only when the file was read.
 */
#include "userlog/standingsview.h"

#include <string_view>

#include "app/textlines.h"

namespace {

// The part of `line` after "key;", or false when the line is not of that key.
bool ValueOf(std::string_view line, std::string_view key, std::string_view& value) {
  // The line must hold the key and a ";" after it; "filter;" gives an empty value.
  if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ';')
    return false;
  value = line.substr(key.size() + 1);
  return true;
}

void ReadSort(std::string_view value, StandingsView& view) {
  const size_t semi = value.find(';');
  // The column takes one or two digits, 0 to 99; "7;ab" gives column 7, descending. Any other form
  // leaves the default.
  if (semi == std::string_view::npos || semi == 0 || semi > 2) return;
  int column = 0;
  for (char c : value.substr(0, semi)) {
    if (c < '0' || c > '9') return;
    column = column * 10 + (c - '0');
  }
  const std::string_view dir = value.substr(semi + 1);
  if (dir != "auf" && dir != "ab") return;
  view.Column = column;
  view.Descending = dir == "ab";
}

}  // namespace

bool LoadStandingsView(StandingsView& view) {
  TextLines lines;
  if (!LoadLines(kStandingsViewFile, lines)) return false;
  // Starting from defaults, a key absent from the file takes its default, not the value `view`
  // held before.
  StandingsView read;
  for (const std::string& line : lines) {
    std::string_view value;
    if (ValueOf(line, "sort", value)) {
      ReadSort(value, read);
    } else if (ValueOf(line, "filter", value)) {
      read.Filter = std::string(value);
    } else if (ValueOf(line, "offen", value)) {
      read.OnlyOpen = value == "J";
    }
  }
  view = read;
  return true;
}

bool SaveStandingsView(const StandingsView& view) {
  TextLines lines = {"# Ansicht des Diplomstands"};
  // The default order (-1) writes no sort line, so reading back gives -1 again.
  if (view.Column >= 0) {
    lines.push_back("sort;" + std::to_string(view.Column) + (view.Descending ? ";ab" : ";auf"));
  }
  lines.push_back("filter;" + view.Filter);
  lines.push_back(std::string("offen;") + (view.OnlyOpen ? "J" : "N"));
  return SaveLines(kStandingsViewFile, lines);
}
