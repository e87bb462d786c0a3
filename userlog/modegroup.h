// The modes of a contact as a rule matches them: the mode, its submode, the mode a submode belongs
// to, and the group of the mode (phone, CW, data, image), after the mode enumeration of the ADIF
// format.
//
// A rule's mode item matches a contact when it is
//   1. the contact's mode or its submode ("SSB" matches SSB/USB, "USB" matches SSB/USB);
//   2. the mode that the contact's mode belongs to when the contact names a submode as its mode
//      (a log written before modes were read in one spelling: "SSB" matches a contact "USB",
//      "MFSK" one "FT4");
//   3. the contact's group: "PHONE" (SSB, AM, FM, digital voice), "CW", "IMAGE" (ATV, SSTV,
//      FAX) or "DATA" (every other mode: RTTY, PSK, FT8, MFSK/FT4 …).
#pragma once

#include <cstdint>
#include <string_view>

enum class ModeGroup : uint8_t { kNone, kPhone, kCw, kData, kImage };

// "PHONE", "CW", "DATA", "IMAGE"; "" for kNone. And back (kNone for any other word).
std::string_view ModeGroupName(ModeGroup group);
ModeGroup ModeGroupFromName(std::string_view name);

// The mode a submode belongs to ("USB" is "SSB", "FT4" "MFSK", "PSK31" "PSK"); the text itself
// when it is no submode of the enumeration.
std::string_view ParentMode(std::string_view modeOrSubmode);

// The group of a contact's mode and submode; kNone when it has no mode.
ModeGroup GroupOfMode(std::string_view mode, std::string_view submode);

// Whether a rule's mode item (upper case) matches the contact's mode and submode.
bool ModeItemMatches(std::string_view item, std::string_view mode, std::string_view submode);
