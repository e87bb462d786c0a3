// What a contact with a station would be good for: a small log and a hand-made country file,
// the answers counted by hand in the comments.
#include "userlog/usefulcall.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/dateconv.h"
#include "userlog/awardmarks.h"

namespace usefulcall_test {

constexpr std::string_view kCty =
    "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DK DL;\n"
    "OE,Austria,206,EU,15,28,47.33,-13.33,-1.0,OE;\n"
    "EA8,Canary Islands,29,AF,33,36,28.32,15.85,0.0,EA8;\n"
    "K,United States,291,NA,5,8,37.60,91.87,5.0,K N W;\n";

const CountryFile& Cty() {
  static const CountryFile cty = [] {
    CountryFile c;
    EXPECT_TRUE(c.Load(kCty).Ok());
    return c;
  }();
  return cty;
}

Qso Contact(const char* call, const char* band, const char* mode, std::vector<AdifField> f = {}) {
  Qso q;
  q.Call = call;
  q.Date = DayNumberOf(1, 6, 2024);
  q.Time = "1200";
  q.Band = band;
  q.Mode = mode;
  q.Fields = std::move(f);
  return q;
}

// Germany worked by DL1ABC (card) and DK5AB (none), Austria on 40m only (none), W1AW in CT
// (LoTW).
const LoadedLog& Log() {
  static const LoadedLog& log = *[] {
    auto* l = new LoadedLog;
    l->Assign({Contact("DL1ABC", "20m", "SSB", {{"QSL_RCVD", "Y"}}), Contact("OE3XYZ", "40m", "CW"),
               Contact("DK5AB", "40m", "CW"),
               Contact("W1AW", "20m", "FT8", {{"STATE", "CT"}, {"LOTW_QSL_RCVD", "Y"}})},
              &Cty());
    return l;
  }();
  return log;
}

AwardRule MakeRule(const char* line) {
  AwardRule r;
  EXPECT_TRUE(ParseRuleLine(line, r).Ok()) << line;
  return r;
}

ProspectQso Asked(const char* call, const char* band = "", const char* mode = "") {
  ProspectQso q;
  EXPECT_TRUE(MakeProspect(call, band, mode, DayNumberOf(1, 7, 2024), &Cty(), q).Ok()) << call;
  return q;
}

TEST(UsefulCall, WhatAContactWouldAdd) {
  const struct {
    const char* Rule;
    ProspectQso Qso;
    ProspectGain Gain;
    QsoVerdict Verdict;
    const char* Unit;
  } cases[] = {
      // Entities, a card needed: Germany confirmed, Austria not, the Canaries never worked.
      {"1;*;;;;;;dxcc;;;card", Asked("DL2ZZ"), ProspectGain::kWorked, QsoVerdict::kCounts,
       "230 Fed. Rep. of Germany"},
      {"1;*;;;;;;dxcc;;;card", Asked("OE1AAA"), ProspectGain::kUnconfirmed, QsoVerdict::kCounts,
       "206 Austria"},
      {"1;*;;;;;;dxcc;;;card", Asked("EA8AB"), ProspectGain::kNewUnit, QsoVerdict::kCounts,
       "29 Canary Islands"},
      // Only DK calls: Germany is worked by DK5AB alone, unconfirmed; DL2ZZ is no call of it.
      {"1;DK;;;;;;dxcc;;;card", Asked("DK9ZZ"), ProspectGain::kUnconfirmed, QsoVerdict::kCounts,
       "230 Fed. Rep. of Germany"},
      {"1;DK;;;;;;dxcc;;;card", Asked("DL2ZZ"), ProspectGain::kNone, QsoVerdict::kCounts, ""},
      // Per band, worked enough: Austria on 40m only.
      {"1;*;;;;;;dxcc;band;;", Asked("OE1AAA", "20M"), ProspectGain::kNewSlot, QsoVerdict::kCounts,
       "20m 206 Austria"},
      {"1;*;;;;;;dxcc;band;;", Asked("OE1AAA", "40m"), ProspectGain::kWorked, QsoVerdict::kCounts,
       "40m 206 Austria"},
      {"1;*;;;;;;dxcc;band;;", Asked("OE1AAA"), ProspectGain::kWorked, QsoVerdict::kCounts,
       "206 Austria"},
      {"1;*;;;;;;dxcc;band,mode;;", Asked("OE1AAA", "40m", "usb"), ProspectGain::kNewSlot,
       QsoVerdict::kCounts, "40m PHONE 206 Austria"},
      // Stations: DL1ABC/P is DL1ABC; every contact is new where each one counts.
      {"1;DL;;;;J", Asked("DL1ABC/P"), ProspectGain::kWorked, QsoVerdict::kCounts, "DL1ABC"},
      {"1;DL;;;;J", Asked("DL9NEW"), ProspectGain::kNewUnit, QsoVerdict::kCounts, "DL9NEW"},
      {"1;DL;20m;;;N", Asked("DL1ABC", "20m"), ProspectGain::kNewUnit, QsoVerdict::kCounts, ""},
      // A field's value from the station's logged contacts, else not known yet.
      {"1;*;;;;;;STATE;;;lotw", Asked("W1AW"), ProspectGain::kWorked, QsoVerdict::kCounts, "CT"},
      {"1;*;;;;;;STATE;;;lotw", Asked("K1ABC"), ProspectGain::kUnitUnknown, QsoVerdict::kCounts,
       ""},
      // The filter: band, mode, last date, entities; no entity for an unknown call.
      {"1;DL;20m;;;N", Asked("DL2ZZ", "40m"), ProspectGain::kNone, QsoVerdict::kOtherBand, ""},
      {"1;DL;;CW;;N", Asked("DL2ZZ", "", "USB"), ProspectGain::kNone, QsoVerdict::kOtherMode, ""},
      {"1;DL;;;;N;31.12.2023", Asked("DL2ZZ"), ProspectGain::kNone, QsoVerdict::kAfterLastDate, ""},
      {"1;*;;;;;;qso;;206;", Asked("DL2ZZ"), ProspectGain::kNone, QsoVerdict::kOtherEntity, ""},
      {"1;*;;;;;;dxcc;;;", Asked("ZZ9ZZ"), ProspectGain::kNone, QsoVerdict::kNoEntity, ""},
  };
  for (const auto& c : cases) {
    const ProspectAnswer a = Log().Prospect(MakeRule(c.Rule), c.Qso);
    const std::string what = std::string(c.Rule) + " " + c.Qso.Call + " " + c.Qso.Band;
    EXPECT_EQ(a.Gain, c.Gain) << what;
    EXPECT_EQ(a.Verdict, c.Verdict) << what;
    EXPECT_EQ(a.Unit, c.Unit) << what;
  }
}

// The awards that take the contact, what it adds first; those that do not take it left out.
TEST(UsefulCall, AwardsInOrderOfWhatTheContactAdds) {
  const std::vector<AwardToCount> awards = {
      {10, "Worked", -1, MakeRule("10;*;;;;;;dxcc")},
      {20, "Nur DL", -1, MakeRule("20;DL;;;;J")},
      {30, "Karte", -1, MakeRule("30;OE;;;;;;dxcc;;;card")},
      {40, "Bandweise", -1, MakeRule("40;*;;;;;;dxcc;band")},
  };
  const std::vector<UsefulAward> got = UsefulFor(awards, Log(), Asked("OE1AAA", "20m"));
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].Number, 40);
  EXPECT_EQ(got[0].Gain, ProspectGain::kNewSlot);
  EXPECT_EQ(got[1].Number, 30);
  EXPECT_EQ(got[1].Gain, ProspectGain::kUnconfirmed);
  EXPECT_EQ(got[2].Number, 10);
  EXPECT_EQ(got[2].Gain, ProspectGain::kWorked);
}

// A contact blocked for an award never counts for it: its unit is new to that award again, and
// stays worked for the others.
TEST(UsefulCall, BlockedContactLeavesItsUnitNew) {
  LoadedLog log;
  log.Assign({Contact("DL1ABC", "20m", "SSB", {{"QSL_RCVD", "Y"}}), Contact("OE3XYZ", "40m", "CW")},
             &Cty());
  AwardMarks marks;
  marks.Set(MarkOf(30, log.Qsos()[1], QsoMark::kBlocked));
  log.SetMarks(marks);
  const ProspectQso oe = Asked("OE1AAA", "20m");
  const ProspectAnswer blocked = log.Prospect(MakeRule("30;*;;;;;;dxcc;;;card"), oe);
  EXPECT_EQ(blocked.Gain, ProspectGain::kNewUnit);
  EXPECT_EQ(blocked.Unit, "206 Austria");
  EXPECT_EQ(log.Prospect(MakeRule("31;*;;;;;;dxcc;;;card"), oe).Gain, ProspectGain::kUnconfirmed);
}

TEST(UsefulCall, BadQuestionsRefused) {
  const struct {
    const char *Call, *Band, *Mode;
    LogError Error;
  } cases[] = {
      {"", "", "", LogError::kQsoNoCall},
      {"DL1ABC,OE1X", "", "", LogError::kRuleBadPrefix},
      {"=DL1ABC", "", "", LogError::kRuleBadPrefix},
      {"*", "", "", LogError::kRuleBadPrefix},
      {"DL1;ABC", "", "", LogError::kRuleBadPrefix},
      {"DL1ABC", "20m;", "", LogError::kRuleBadBand},
      {"DL1ABC", "", "C W", LogError::kRuleBadMode},
  };
  for (const auto& c : cases) {
    ProspectQso q;
    EXPECT_EQ(MakeProspect(c.Call, c.Band, c.Mode, -1, &Cty(), q).Error, c.Error) << c.Call;
  }
}

}  // namespace usefulcall_test
