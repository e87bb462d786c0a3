// Whole-number reading with the conversion error that the main loop shows in a message box.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised when a text is not a whole number. The message (Windows-1252) is
// "'<text>' ist kein gültiger Integerwert".
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// The message of the conversion error for a text.
std::string InvalidIntegerMessage(std::string_view text);

// Reads a signed decimal whole number (leading blanks allowed, optional sign, digits only, within
// 32 bits). Anything else raises EConvertError.
int32_t StrToInt(std::string_view text);
