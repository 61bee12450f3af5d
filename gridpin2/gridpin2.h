#pragma once
// gridpin2: one map, one location, one pass.

// The map, as its screens enter it; all zero at start.
extern float CMW, CMH, LONT, LATT, ELONT, WLONT, NLATT, SLATT, RATLO, RATLT;
extern float ELOND, ELONM, ELONS, WLOND, WLONM, WLONS;
extern float NLATD, NLATM, NLATS, SLATD, SLATM, SLATS;

// The screens, in the order of a run; each returns the one that comes next.
enum class state { hello, lon, lat, cm, coord, result, bye, end };

state hello();
state lon();
state lat();
state cm();
state coord();
state result();
state bye();
