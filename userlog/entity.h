// The DXCC entity, continent and zones of a contact's call, resolved with the country file as
// loggers resolve them.
//
// In this order:
//   1. The call is upper-cased; blanks around it and empty parts ("ON4ABC/", "A//B") are dropped.
//   2. A station on a ship or an aircraft ("/MM", "/AM" after the call) is in no entity, even
//      where the country file lists the call: no country credits such a contact.
//   3. A call the file lists exactly ("=CALL") takes that entry, with its zone overrides.
//   4. Parts that say how the station works, not where (/P /M /QRP /QRPP /LH /A /R /B /BCN),
//      are dropped; a call that is left alone is looked up exactly, then by its longest prefix.
//   5. A single digit after the call moves it to that call area: W1AW/7 takes the longest prefix
//      of W7AW (an exact listing of W7AW would be another station's).
//   6. Otherwise the part before or after the call names where the station is (EA8/DL1ABC,
//      KH6/W1AW, DL1ABC/EA8): that part's longest prefix, and the call's own when that part
//      matches no prefix. The call is the longest part, the later one of equal length.
//   7. A WAE-only entry counts for the DXCC entity of its number: number and name are that
//      entity's, the continent and the zones are the matched entry's (IG9 is African Italy,
//      so Italy in Africa).
#pragma once

#include <string_view>

#include "userlog/countryfile.h"

struct EntityInfo {
  bool Resolved = false;
  int Dxcc = 0;
  std::string_view Name;  // the DXCC entity's name as the country file writes it; valid while the
                          // CountryFile lives and is not loaded again
  Continent Cont = Continent::kNone;
  int CqZone = 0;
  int ItuZone = 0;
};

// The entity of `call`; not Resolved when nothing of the country file matches it, for a ship or
// aircraft, and when the country file is not loaded.
EntityInfo ResolveCall(const CountryFile& cty, std::string_view call);
