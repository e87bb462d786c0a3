// Where the station of a contact was: its DXCC entity, continent, CQ zone and ITU zone, as the
// counting and the log's listing use them.
//
// A field the contact carries holds: DXCC (a number; 0 is no entity, as for a ship), CONT, CQZ,
// ITUZ, each where it is a valid value. What the contact lacks is resolved from its call with the
// country file (userlog/entity.h); a continent or zone missing beside a written DXCC is the
// resolved one when the call resolves to that entity, else that entity's own from the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "userlog/countryfile.h"
#include "userlog/qso.h"

struct QsoPlace {
  int Dxcc = 0;      // 0: no entity
  std::string Name;  // the entity's name: the country file's, else the contact's COUNTRY field
  Continent Cont = Continent::kNone;
  int CqZone = 0;  // 0: none
  int ItuZone = 0;
};

// The place of `qso`; `cty` may be null or empty (nothing is then resolved from the call).
QsoPlace PlaceOfQso(const Qso& qso, const CountryFile* cty);

// The further fields a place is read from (CONT, CQZ, ITUZ), for a caller that reads every field
// of a contact once (the columns of the log): the same as qso.Field() gives for each.
struct QsoPlaceFields {
  std::string_view Cont, CqZone, ItuZone;
};
// The place from fields found already; the entity's name left empty unless `withName` (a copy per
// contact that the columns need only once per entity).
QsoPlace PlaceOfQso(const Qso& qso, const CountryFile* cty, const QsoPlaceFields& fields,
                    bool withName);

// The place as members of a JSON object, for a listing of the log:
// "dxcc": 230, "country": "Fed. Rep. of Germany", "cont": "EU", "cqz": 14, "ituz": 28
// (null for what is not known).
std::string QsoPlaceJsonMembers(const QsoPlace& place);
