#pragma once
// A linear grid between a map's boundaries: every unit across the map is
// worth the same arc-seconds of longitude, every unit up the same of latitude.
// Widths, order and the places of rounding and truncation decide results to
// the second.
#include "mapdata.h"

// Degrees, minutes and seconds to arc-seconds.
float dms(float D, float M, float S);

// Extents and scale ratios from the boundaries and the size.
void calc(float ELONT, float WLONT, float NLATT, float SLATT, float CMW, float CMH,
          float& LONT, float& LATT, float& RATLO, float& RATLT);

// The point's West longitude and North latitude from its two distances.
void locate(location& p, float RATLO, float RATLT, float ELONT, float SLATT);

// How a floating-point fault ("Divide by 0", "Domain", "Overflow") ends the
// program; each program sets its own ending. It must not return.
extern void (*fpfault)(const char* kind);
