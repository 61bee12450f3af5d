#pragma once
// The map record and one measured point.
#include <cstdint>

// A map: its four boundaries, its size on paper, and what follows from them.
// Angles are in arc-seconds, lengths in the user's own unit of measure.
struct mapdata {
    char DESC[30];   // description, NUL-terminated
    float CMW;       // width, East to West margin
    float CMH;       // height, South to North margin
    float LONT;      // longitude extent: WLONT - ELONT
    float LATT;      // latitude extent: NLATT - SLATT
    float ELONT;     // West longitude of the East margin
    float WLONT;     // West longitude of the West margin
    float NLATT;     // North latitude of the North margin
    float SLATT;     // North latitude of the South margin
    float RATLO;     // arc-seconds of longitude per unit across: LONT / CMW
    float RATLT;     // arc-seconds of latitude per unit up: LATT / CMH
    float ELOND, ELONM, ELONS;  // the boundaries as entered: degrees, minutes, seconds
    float WLOND, WLONM, WLONS;
    float NLATD, NLATM, NLATS;
    float SLATD, SLATM, SLATS;
};

// One point: its distances from the South and East margins as typed, then,
// after locate, its position.
struct location {
    std::int32_t HOMW;  // distance from the East margin; then West longitude, arc-seconds
    std::int32_t HOMH;  // distance from the South margin; then North latitude, arc-seconds
    std::int16_t L1, N1;  // arc-seconds within the degree
    std::int16_t LDX, LMX, LSX;  // West longitude: degrees, minutes, seconds
    std::int16_t NDX, NMX, NSX;  // North latitude: degrees, minutes, seconds
};
