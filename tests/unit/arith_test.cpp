#include "arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "fault_hook.h"
#include "mapdata.h"

namespace {

using testhook::fault_of;
using Arith = testhook::WithThrowingFault;

struct Angle {
    float D, M, S;
};

// The map most examples are measured on: 73 0 0 to 73 7 30 West, 43 0 0 to
// 43 7 30 North, 400 by 550.
constexpr Angle E0{73, 0, 0}, W0{73, 7, 30}, N0{43, 7, 30}, S0{43, 0, 0};

struct Map {
    float ELONT, WLONT, NLATT, SLATT;
    float LONT, LATT, RATLO, RATLT;
};

// What the version-2 program does: a total per boundary, then the ratios.
Map make_map(Angle e, Angle w, Angle n, Angle s, float CMW, float CMH) {
    Map m{};
    m.ELONT = dms(e.D, e.M, e.S);
    m.WLONT = dms(w.D, w.M, w.S);
    m.NLATT = dms(n.D, n.M, n.S);
    m.SLATT = dms(s.D, s.M, s.S);
    calc(m.ELONT, m.WLONT, m.NLATT, m.SLATT, CMW, CMH, m.LONT, m.LATT, m.RATLO, m.RATLT);
    return m;
}

location locate_point(std::int32_t south, std::int32_t east, float RATLO, float RATLT,
                      float ELONT, float SLATT) {
    location p{};
    p.HOMH = south;
    p.HOMW = east;
    locate(p, RATLO, RATLT, ELONT, SLATT);
    return p;
}

// ---------------------------------------------------------------------------
// Worked examples, from the four boundaries to the six result numbers.

struct Example {
    const char* name;
    Angle e, w, n, s;
    float width, height;
    std::int32_t south, east;
    std::int32_t HOMW, HOMH;  // arc-seconds after locate
    std::int16_t LDX, LMX, LSX, NDX, NMX, NSX;
};

const Example examples[] = {
    // 275 x RATLT is 224.9999985: the stored ratio, not 9/11, decides the 44.
    {"InteriorPoint", E0, W0, N0, S0, 400, 550, 275, 200, 263025, 155024, 73, 3, 45, 43, 3, 44},
    {"NorthWestCorner", E0, W0, N0, S0, 400, 550, 550, 400, 263250, 155249, 73, 7, 30, 43, 7, 29},
    {"SouthEastCorner", E0, W0, N0, S0, 400, 550, 0, 0, 262800, 154800, 73, 0, 0, 43, 0, 0},
    // 224.75 and 262800.5 are truncated apart; their sum would give 45.
    {"FractionalBoundarySecond", {73, 0, 0.5f}, W0, N0, S0, 400, 550, 275, 200, 263024, 155024,
     73, 3, 44, 43, 3, 44},
    {"BeyondTheWidth", E0, W0, N0, S0, 400, 550, 275, 500, 263362, 155024, 73, 9, 22, 43, 3, 44},
    {"EastOfTheMapExact", E0, W0, N0, S0, 400, 550, 0, -40, 262755, 154800, 72, 59, 15, 43, 0, 0},
    {"EastOfTheMapTruncatedTowardZero", E0, W0, N0, S0, 400, 550, 0, -41, 262754, 154800, 72, 59,
     14, 43, 0, 0},
    {"NegativeLongitudeTotal", {0, 0, 0}, {0, 7, 30}, N0, S0, 400, 550, 0, -1000, -1125, 154800, 0,
     -18, -45, 43, 0, 0},
    {"NegativeLatitudeTotal", E0, W0, {0, 7, 30}, {0, 0, 0}, 400, 550, -1000, 0, 262800, -818, 73,
     0, 0, 0, -13, -38},
    {"BoundariesInWrongOrder", W0, E0, N0, S0, 400, 550, 275, 200, 263025, 155024, 73, 3, 45, 43,
     3, 44},
    {"MinutesBeyond59", E0, {73, 75, 0}, N0, S0, 400, 550, 275, 200, 265050, 155024, 73, 37, 30,
     43, 3, 44},
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const Example& x, std::ostream* os) { *os << x.name; }

class LocateExample : public testhook::WithThrowingFault,
                      public ::testing::WithParamInterface<Example> {};

TEST_P(LocateExample, GivesTheDegreesMinutesAndSeconds) {
    const Example& x = GetParam();
    Map m = make_map(x.e, x.w, x.n, x.s, x.width, x.height);
    location p = locate_point(x.south, x.east, m.RATLO, m.RATLT, m.ELONT, m.SLATT);

    EXPECT_EQ(p.HOMW, x.HOMW);
    EXPECT_EQ(p.HOMH, x.HOMH);
    EXPECT_EQ(p.LDX, x.LDX);
    EXPECT_EQ(p.LMX, x.LMX);
    EXPECT_EQ(p.LSX, x.LSX);
    EXPECT_EQ(p.NDX, x.NDX);
    EXPECT_EQ(p.NMX, x.NMX);
    EXPECT_EQ(p.NSX, x.NSX);
    // The seconds within the degree are what minutes and seconds are cut from.
    EXPECT_EQ(p.L1, x.LMX * 60 + x.LSX);
    EXPECT_EQ(p.N1, x.NMX * 60 + x.NSX);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, LocateExample, ::testing::ValuesIn(examples),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Stored quantities.

TEST_F(Arith, ReferenceMapStoresItsTotalsAndRatios) {
    Map m = make_map(E0, W0, N0, S0, 400, 550);
    EXPECT_EQ(m.ELONT, 262800.0f);
    EXPECT_EQ(m.WLONT, 263250.0f);
    EXPECT_EQ(m.NLATT, 155250.0f);
    EXPECT_EQ(m.SLATT, 154800.0f);
    EXPECT_EQ(m.LONT, 450.0f);
    EXPECT_EQ(m.LATT, 450.0f);
    EXPECT_EQ(m.RATLO, 1.125f);
    // 9/11 rounded to 32 bits, just below it.
    EXPECT_EQ(m.RATLT, static_cast<float>(13726813.0 / 16777216.0));
    EXPECT_LT(static_cast<double>(m.RATLT), 9.0 / 11.0);
}

TEST_F(Arith, LongitudeTotalsAndRatiosFollowTheEntries) {
    struct Case {
        const char* name;
        Angle e, w;
        float ELONT, WLONT, LONT, RATLO;
    };
    const Case cases[] = {
        {"half second", {73, 0, 0.5f}, W0, 262800.5f, 263250, 449.5f, 1.12375f},
        {"wrong order", W0, E0, 263250, 262800, -450, -1.125f},
        {"75 minutes", E0, {73, 75, 0}, 262800, 267300, 4500, 11.25f},
        {"fractional degrees", {72.5f, 0, 0}, {72.5f, 15, 0}, 261000, 261900, 900, 2.25f},
        {"negative entries", {-1, -30, 0}, {0, 0, -90}, -5400, -90, 5310, 13.275f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m = make_map(c.e, c.w, N0, S0, 400, 550);
        EXPECT_EQ(m.ELONT, c.ELONT);
        EXPECT_EQ(m.WLONT, c.WLONT);
        EXPECT_EQ(m.LONT, c.LONT);
        EXPECT_EQ(m.RATLO, c.RATLO);
    }
}

TEST_F(Arith, DmsRoundsOnlyTheTotal) {
    // 0.01f x 60 and the sum are not 32-bit values; rounding each step to 32
    // bits gives 1.3399999, rounding only the total gives 1.34.
    EXPECT_EQ(dms(0, 0.01f, 0.74f), 1.34f);
    // Large but within a float: no fault.
    EXPECT_FLOAT_EQ(dms(9e34f, 0, 0), 3.24e38f);
}

TEST_F(Arith, ProductIsTruncatedNotRounded) {
    // Each with ELONT and SLATT 0, so the product alone is the total.
    struct Case {
        const char* name;
        std::int32_t distance;
        float ratio;
        std::int32_t total;
    };
    const Case cases[] = {
        {"just below a whole second", 275, 13726813.0f / 16777216.0f, 224},
        {"negative, toward zero", -41, 1.125f, -46},
        // Beyond a float's 24 bits: the product is not rounded to 32 bits.
        {"odd above 2^24", 16777217, 1.0f, 16777217},
        // 2^31-1 times (1 + 2^-23) is 2147483903 - 2^-23, 55 significant
        // bits; a 53-bit product would round up to the next whole second.
        // The 32-bit result wraps.
        {"55-bit product", INT32_MAX, std::nextafter(1.0f, 2.0f),
         static_cast<std::int32_t>(2147483902u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(locate_point(0, c.distance, c.ratio, 1, 0, 0).HOMW, c.total);
        EXPECT_EQ(locate_point(c.distance, 0, 1, c.ratio, 0, 0).HOMH, c.total);
    }
}

// ---------------------------------------------------------------------------
// Totals that do not fit their integer widths wrap without a fault.

TEST_F(Arith, WideTotalsKeepTheirLowBits) {
    struct Case {
        const char* name;
        std::int32_t distance;
        float ratio, boundary;
        std::int32_t total;
        std::int16_t D, M, S;
    };
    const Case cases[] = {
        // 32768 degrees 1 minute 1 second: the degrees keep their low 16 bits.
        {"degrees past 16 bits", 117964861, 1.0f, 0, 117964861, -32768, 1, 1},
        {"degrees just inside 16 bits", 117961261, 1.0f, 0, 117961261, 32767, 1, 1},
        // A product of 2^32 + 32768 keeps its low 32 bits.
        {"product past 32 bits", 65536, 65536.5f, 0, 32768, 9, 6, 8},
        // 2147483647 + 262800 wraps to -2147220849 = -596450 degrees -849 s;
        // -596450 keeps its low 16 bits, -6626.
        {"sum past 32 bits", INT32_MAX, 1.0f, 262800, -2147220849, -6626, -14, -9},
        // -2^31 x 2^32 is -2^63, the last product a 64-bit integer holds.
        {"product of -2^63", INT32_MIN, 4294967296.0f, 262800, 262800, 73, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        location p = locate_point(0, c.distance, c.ratio, 1, c.boundary, 0);
        EXPECT_EQ(p.HOMW, c.total);
        EXPECT_EQ(p.LDX, c.D);
        EXPECT_EQ(p.LMX, c.M);
        EXPECT_EQ(p.LSX, c.S);
        location q = locate_point(c.distance, 0, 1, c.ratio, 0, c.boundary);
        EXPECT_EQ(q.HOMH, c.total);
        EXPECT_EQ(q.NDX, c.D);
        EXPECT_EQ(q.NMX, c.M);
        EXPECT_EQ(q.NSX, c.S);
    }
}

// ---------------------------------------------------------------------------
// Floating-point faults.

TEST_F(Arith, ZeroSizeFaultsAndTheWidthGoesFirst) {
    struct Case {
        const char* name;
        Angle e, w, n, s;
        float width, height;
        const char* fault;
    };
    const Case cases[] = {
        {"zero width", E0, W0, N0, S0, 0, 550, "Divide by 0"},
        {"negative zero width", E0, W0, N0, S0, -0.0f, 550, "Divide by 0"},
        {"zero width, no longitude extent", E0, E0, N0, S0, 0, 550, "Domain"},
        {"zero height", E0, W0, N0, S0, 400, 0, "Divide by 0"},
        {"zero height, no latitude extent", E0, W0, S0, S0, 400, 0, "Domain"},
        {"both zero", E0, W0, N0, S0, 0, 0, "Divide by 0"},
        {"both zero, no longitude extent", E0, E0, N0, S0, 0, 0, "Domain"},
        {"both zero, no latitude extent", E0, W0, S0, S0, 0, 0, "Divide by 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fault_of([&] { make_map(c.e, c.w, c.n, c.s, c.width, c.height); }), c.fault);
    }
}

TEST_F(Arith, ValuesTooLargeForAFloatOverflow) {
    float LONT, LATT, RATLO, RATLT;
    EXPECT_EQ(fault_of([] { dms(1e36f, 0, 0); }), "Overflow");
    EXPECT_EQ(fault_of([] { dms(-1e36f, 0, 0); }), "Overflow");
    EXPECT_EQ(fault_of([] { dms(0, 1e37f, 0); }), "Overflow");
    EXPECT_EQ(fault_of([] { dms(3e38f, 0, 3e38f); }), "Overflow");
    // An extent of 6e38.
    EXPECT_EQ(fault_of([&] { calc(-3e38f, 3e38f, 1, 0, 1, 1, LONT, LATT, RATLO, RATLT); }),
              "Overflow");
    EXPECT_EQ(fault_of([&] { calc(0, 1, 3e38f, -3e38f, 1, 1, LONT, LATT, RATLO, RATLT); }),
              "Overflow");
    // A ratio of 4.5e39.
    EXPECT_EQ(fault_of([&] { calc(0, 450, 1, 0, 1e-37f, 1, LONT, LATT, RATLO, RATLT); }),
              "Overflow");
    EXPECT_EQ(fault_of([&] { calc(0, 1, 450, 0, 1, 1e-37f, LONT, LATT, RATLO, RATLT); }),
              "Overflow");
}

TEST_F(Arith, LocateOfAValueNoIntegerHoldsIsADomainFault) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::int32_t south, east;
        float RATLO, RATLT, ELONT, SLATT;
    };
    const Case cases[] = {
        {"RATLO NaN", 275, 200, nan, 1, 0, 0},
        {"RATLO infinite", 275, 200, inf, 1, 0, 0},
        {"RATLO infinite, distance 0", 275, 0, inf, 1, 0, 0},
        {"RATLT NaN", 275, 200, 1, nan, 0, 0},
        {"RATLT -infinite", 275, 200, 1, -inf, 0, 0},
        {"ELONT NaN", 275, 200, 1, 1, nan, 0},
        {"ELONT infinite", 275, 200, 1, 1, inf, 0},
        {"SLATT NaN", 275, 200, 1, 1, 0, nan},
        {"SLATT -infinite", 275, 200, 1, 1, 0, -inf},
        {"product 2^63", 0, INT32_MIN, -4294967296.0f, 1, 0, 0},
        {"product 2.1e19", 0, INT32_MAX, 1e10f, 1, 0, 0},
        {"latitude product -1e30", -1, 0, 1, 1e30f, 0, 0},
        {"boundary 1e19", 0, 0, 1, 1, 1e19f, 0},
        {"boundary -1e19", 0, 0, 1, 1, 0, -1e19f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fault_of([&] { locate_point(c.south, c.east, c.RATLO, c.RATLT, c.ELONT, c.SLATT); }),
                  "Domain");
    }
}

}  // namespace
