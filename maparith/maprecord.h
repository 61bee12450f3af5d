#pragma once
// The map record's stored form: 118 bytes, the fields in order, each float
// IEEE single precision, least significant byte first, no padding.
#include <cstddef>

#include "mapdata.h"

inline constexpr std::size_t map_record_size = 118;

void encode_map(const mapdata& map, unsigned char (&bytes)[map_record_size]);

// Replaces the first n bytes of the record's stored form (n at most 118);
// the rest of map keeps what it held.
void decode_map(const unsigned char* bytes, std::size_t n, mapdata& map);
