#include "maprecord.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

constexpr std::size_t desc_size = sizeof(mapdata::DESC);

// The 22 floats in stored order.
float mapdata::*const fields[] = {
    &mapdata::CMW,   &mapdata::CMH,   &mapdata::LONT,  &mapdata::LATT,  &mapdata::ELONT,
    &mapdata::WLONT, &mapdata::NLATT, &mapdata::SLATT, &mapdata::RATLO, &mapdata::RATLT,
    &mapdata::ELOND, &mapdata::ELONM, &mapdata::ELONS, &mapdata::WLOND, &mapdata::WLONM,
    &mapdata::WLONS, &mapdata::NLATD, &mapdata::NLATM, &mapdata::NLATS, &mapdata::SLATD,
    &mapdata::SLATM, &mapdata::SLATS,
};

static_assert(desc_size + 4 * std::size(fields) == map_record_size);

}  // namespace

void encode_map(const mapdata& map, unsigned char (&bytes)[map_record_size]) {
    std::memcpy(bytes, map.DESC, desc_size);
    unsigned char* p = bytes + desc_size;
    for (float mapdata::*f : fields) {
        std::uint32_t v = std::bit_cast<std::uint32_t>(map.*f);
        for (int i = 0; i < 4; ++i) *p++ = static_cast<unsigned char>(v >> (8 * i));
    }
}

void decode_map(const unsigned char* bytes, std::size_t n, mapdata& map) {
    unsigned char record[map_record_size];
    encode_map(map, record);
    std::memcpy(record, bytes, n < map_record_size ? n : map_record_size);
    std::memcpy(map.DESC, record, desc_size);
    const unsigned char* p = record + desc_size;
    for (float mapdata::*f : fields) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(*p++) << (8 * i);
        map.*f = std::bit_cast<float>(v);
    }
}
