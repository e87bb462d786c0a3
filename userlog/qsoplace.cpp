/*
 * Works out where a contact's station is: DXCC, continent, CQ and ITU zones and country name. It
 * draws on the call resolved against a country file, the written DXCC and the CONT, CQZ and ITUZ
 * fields. A written DXCC overrides the resolved one, and resolved continent and zones are kept
 * only for that same entity. Valid written continent and zones override both. QsoPlaceJsonMembers
 * writes the result as JSON members, unknown values as null.
 */
#include "userlog/qsoplace.h"

#include "app/awardexport.h"
#include "userlog/entity.h"

namespace {

// A whole number of at most 3 digits (blanks and leading zeros allowed, "05"), -1 when none.
int SmallNumber(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty() || s.size() > 4) return -1;
  int n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return -1;
    // " 05 " gives 5; any character other than a digit gives -1.
    n = n * 10 + (c - '0');
  }
  return n;
}

Continent ContinentOf(std::string_view s) {
  if (s.size() != 2) return Continent::kNone;
  const auto up = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  // Upper-cased so that "eu" and "EU" give the same continent.
  const char code[2] = {up(s[0]), up(s[1])};
  return ContinentFromCode({code, 2});
}

int Zone(std::string_view s, int most) {
  const int n = SmallNumber(s);
  // 0 means no zone, so an out-of-range value such as CQ zone 41 leaves the derived zone in place.
  return n >= 1 && n <= most ? n : 0;
}

}  // namespace

QsoPlace PlaceOfQso(const Qso& q, const CountryFile* cty) {
  return PlaceOfQso(q, cty, {q.Field("CONT"), q.Field("CQZ"), q.Field("ITUZ")}, true);
}

QsoPlace PlaceOfQso(const Qso& q, const CountryFile* cty, const QsoPlaceFields& fields,
                    bool withName) {
  QsoPlace p;
  // A country file with no entities counts as none.
  const bool haveCty = cty != nullptr && cty->EntityCount() > 0;
  const EntityInfo resolved = haveCty ? ResolveCall(*cty, q.Call) : EntityInfo();
  const int written = SmallNumber(q.Dxcc);
  // A written DXCC wins whenever it reads as a number; the resolved one is used only otherwise.
  p.Dxcc = written >= 0 ? written : resolved.Dxcc;
  const CtyEntity* entity = haveCty && p.Dxcc > 0 ? cty->FindDxcc(p.Dxcc) : nullptr;
  // The resolved continent and zones hold for the entity the call resolved to; for another one
  // (a written DXCC the call does not give) the entity's own.
  const bool sameEntity = resolved.Resolved && resolved.Dxcc == p.Dxcc;
  if (sameEntity) {
    p.Cont = resolved.Cont;
    p.CqZone = resolved.CqZone;
    p.ItuZone = resolved.ItuZone;
  } else if (entity != nullptr) {
    p.Cont = entity->Cont;
    p.CqZone = entity->CqZone;
    p.ItuZone = entity->ItuZone;
  }
  if (const Continent c = ContinentOf(fields.Cont); c != Continent::kNone) p.Cont = c;
  if (const int z = Zone(fields.CqZone, 40)) p.CqZone = z;
  if (const int z = Zone(fields.ItuZone, 90)) p.ItuZone = z;
  if (!withName) return p;
  if (entity != nullptr) {
    p.Name = entity->Name;
  } else if (p.Dxcc > 0) {
    p.Name = q.Country;
  }
  return p;
}

std::string QsoPlaceJsonMembers(const QsoPlace& p) {
  // Zero or negative means unknown and is written as null.
  const auto number = [](int n) { return n > 0 ? std::to_string(n) : std::string("null"); };
  const std::string_view cont = ContinentCode(p.Cont);
  return "\"dxcc\": " + number(p.Dxcc) +
         ", \"country\": " + (p.Name.empty() ? "null" : JsonString(p.Name)) +
         ", \"cont\": " + (cont.empty() ? "null" : JsonString(cont)) +
         ", \"cqz\": " + number(p.CqZone) + ", \"ituz\": " + number(p.ItuZone);
}
