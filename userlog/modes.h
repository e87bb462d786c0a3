// The modes of the log format in one spelling: a mode written as one of its submodes ("USB",
// "FT4", "PSK31") is the mode with that submode ("SSB"/"USB", "MFSK"/"FT4", "PSK"/"PSK31"), so
// the identity of a contact and the counting rules see one spelling whichever way a logger
// wrote it.
#pragma once

#include <string>
#include <string_view>

// The mode a submode belongs to ("SSB" for "USB"); empty when `submode` (upper case) is none.
std::string_view ModeOfSubmode(std::string_view submode);

// Turns a mode written as a submode into the mode with that submode; a submode given without a
// mode gets its mode. Both in upper case; anything else stays as it is.
void NormaliseMode(std::string& mode, std::string& submode);
