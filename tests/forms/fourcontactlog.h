// The small log of the standings and award-in-depth tests: four contacts, two confirmed by card.
// An award counting entities over every call has worked 230 (DL1ABC confirmed, DL2XYZ), 206
// (OE3XYZ) and 227 (F5AAA confirmed): worked 3, confirmed 2, Austria the card to ask for.
#pragma once

inline constexpr const char* kFourContactLog =
    "<EOH>\n"
    "<CALL:6>DL1ABC <QSO_DATE:8>20240315 <TIME_ON:4>1304 <BAND:3>20m <MODE:3>SSB <DXCC:3>230 "
    "<QSL_RCVD:1>Y <EOR>\n"
    "<CALL:6>DL2XYZ <QSO_DATE:8>20240316 <TIME_ON:4>1000 <BAND:3>40m <MODE:2>CW <DXCC:3>230 <EOR>\n"
    "<CALL:6>OE3XYZ <QSO_DATE:8>20231231 <TIME_ON:4>2359 <BAND:3>40m <MODE:2>CW <DXCC:3>206 <EOR>\n"
    "<CALL:5>F5AAA <QSO_DATE:8>20200229 <TIME_ON:4>1200 <BAND:3>80m <MODE:2>CW <DXCC:3>227 "
    "<QSL_RCVD:1>Y <EOR>\n";
