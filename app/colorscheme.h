// The program's fixed colour scheme: the named colours of its windows and list panel.
#pragma once

#include "base/color.h"

constexpr TColor MainColor = 0x02CF9F7F;
constexpr TColor PanelColor = 0x02F7D2C0;
constexpr TColor LabelColor = 0x00FFFFFF;
constexpr TColor TitleColor = 0x0000FFFF;
constexpr TColor GridColor = 0x00FFFFFF;
constexpr TColor GridFontColor = 0x00000000;
constexpr TColor CaptionColor = 0x0055BFFF;
constexpr TColor GeneralPanelColor = 0x00FFFFFF;
constexpr TColor GeneralFontColor = 0x00000000;
constexpr TColor ButtonColor = 0x00AADFFF;
constexpr TColor ListHeaderColor = clBtnFace;
constexpr TColor ListCursorColor = 0x00800000;
constexpr TColor ListRowColor = 0x00FFFFFF;
constexpr TColor ListRowTextColor = 0x00000000;
