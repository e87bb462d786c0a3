// A hand-made country file for the counting tests: Germany, Austria, the Canary Islands,
// Belgium and the United States, each with its prefixes, continent and zones.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "userlog/countryfile.h"

inline const CountryFile& HandMadeCty() {
  static constexpr std::string_view kCty =
      "DL,Fed. Rep. of Germany,230,EU,14,28,51.00,-10.00,-1.0,DA DK DL;\n"
      "OE,Austria,206,EU,15,28,47.33,-13.33,-1.0,OE;\n"
      "EA8,Canary Islands,29,AF,33,36,28.32,15.85,0.0,EA8;\n"
      "ON,Belgium,209,EU,14,27,50.70,-4.85,-1.0,ON;\n"
      "K,United States,291,NA,5,8,37.60,91.87,5.0,K N W;\n";
  static const CountryFile cty = [] {
    CountryFile c;
    EXPECT_TRUE(c.Load(kCty).Ok());
    return c;
  }();
  return cty;
}
