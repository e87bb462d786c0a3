// Text put into HTML or XML: the characters that would be read as markup written as entities.
#pragma once

#include <string>
#include <string_view>

// Appends `text` with &, <, > and " written as entities (UTF-8 passes through unchanged).
inline void AppendMarkupEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}
