// The application sheet as a PDF file, written by Qt's printing without a printer.
#pragma once

#include <string>

// Writes the HTML page to a PDF at `path` (A4). False when the file cannot be written whole; a
// regular file that was cut is removed.
bool WriteSheetPdf(const std::string& html, const std::string& path, const std::string& title);
