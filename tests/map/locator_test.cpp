/*
 * Checks locate against a plain reference that does the same arithmetic in long double. Both run
 * on a fresh location with the same map numbers and distances, and each result or fault becomes
 * one string, so a fault on one side alone fails just as a differing field does. The inputs go
 * from worked examples through seeded random maps to ratios and boundaries that are not finite or
 * are too large.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "arith.h"
#include "fault_hook.h"

namespace {

using testhook::fault_of;
using Locator = testhook::WithThrowingFault;

// The whole outcome of one point: every field, or the fault it raised.
std::string outcome_of(auto&& run, std::int32_t east, std::int32_t south) {
    location p{};
    p.HOMW = east;
    p.HOMH = south;
    std::string fault = fault_of([&] { run(p); });
    if (!fault.empty()) return "fault " + fault;
    return std::to_string(p.HOMW) + " " + std::to_string(p.HOMH) + " " + std::to_string(p.L1) + " " +
           std::to_string(p.N1) + " " + std::to_string(p.LDX) + " " + std::to_string(p.LMX) + " " +
           std::to_string(p.LSX) + " " + std::to_string(p.NDX) + " " + std::to_string(p.NMX) + " " +
           std::to_string(p.NSX);
}

// The arithmetic as it is defined: every product exact in a 64-bit
// significand, each truncated toward zero to 64 bits and kept to its low 32.
std::int32_t exact_part(long double v) {
    long double t = std::trunc(v);
    // The range is half open because -2^63 fits a 64-bit integer and 2^63 does not. fpfault must
    // not return here, since the cast below is undefined outside that range.
    if (!std::isfinite(t) || t >= 9223372036854775808.0L || t < -9223372036854775808.0L) fpfault("Domain");
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(t)));
}

void reference_locate(location& p, float RATLO, float RATLT, float ELONT, float SLATT) {
    // A float has 24 significant bits and a distance at most 32, so the product needs no more than
    // 56 and loses nothing.
    std::int32_t w = exact_part(static_cast<long double>(p.HOMW) * RATLO);
    std::int32_t h = exact_part(static_cast<long double>(p.HOMH) * RATLT);
    // Product and boundary are truncated separately, then added as unsigned so that an overflowing
    // sum wraps instead of being undefined.
    p.HOMW = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) + static_cast<std::uint32_t>(exact_part(ELONT)));
    p.HOMH = static_cast<std::int32_t>(static_cast<std::uint32_t>(h) + static_cast<std::uint32_t>(exact_part(SLATT)));
    auto split = [](std::int32_t total, std::int16_t& rest, std::int16_t& D, std::int16_t& M, std::int16_t& S) {
        // 263025 gives 73, rest 225, then 3 and 45. Division truncates toward zero, so a negative
        // total gives parts that are negative or zero.
        D = static_cast<std::int16_t>(total / 3600);
        rest = static_cast<std::int16_t>(total % 3600);
        M = static_cast<std::int16_t>(rest / 60);
        S = static_cast<std::int16_t>(rest % 60);
    };
    split(p.HOMW, p.L1, p.LDX, p.LMX, p.LSX);
    split(p.HOMH, p.N1, p.NDX, p.NMX, p.NSX);
}

// ASSERT_EQ leaves only this helper, so a caller's loop goes on after a mismatch.
void expect_same(float RATLO, float RATLT, float ELONT, float SLATT, std::int32_t east, std::int32_t south) {
    auto fast = [&](location& p) { locate(p, RATLO, RATLT, ELONT, SLATT); };
    auto exact = [&](location& p) { reference_locate(p, RATLO, RATLT, ELONT, SLATT); };
    ASSERT_EQ(outcome_of(fast, east, south), outcome_of(exact, east, south))
        << "RATLO " << RATLO << " RATLT " << RATLT << " ELONT " << ELONT << " SLATT " << SLATT << " east "
        << east << " south " << south;
}

TEST_F(Locator, AgreesWithLocateOnTheWorkedExamples) {
    // This ratio lies just under 9/11, so 275 times it is a hair below 225 and truncates to 224; a
    // product rounded to float first would give 225.
    const float RATLT = std::bit_cast<float>(0x3f51745du);
    for (auto [east, south] : {std::pair{200, 275}, {400, 550}, {0, 0}, {500, 0}, {-40, 0}, {-41, 0}, {-1000, 0}})
        expect_same(1.125f, RATLT, 262800.0f, 154800.0f, east, south);
    // 224.75 and 262800.5 truncate to 224 and 262800, total 263024; truncating their sum would
    // give 263025.
    expect_same(1.12375f, RATLT, 262800.5f, 154800.0f, 200, 275);
    expect_same(-1.125f, RATLT, 263250.0f, 154800.0f, 200, 275);
    expect_same(1.125f, RATLT, 0.0f, 0.0f, -1000, 0);
}

TEST_F(Locator, AgreesWithLocateOverRandomMapsAndDistances) {
    std::mt19937 rng(20240501);
    std::uniform_real_distribution<float> ratio(-40.0f, 40.0f), boundary(-600000.0f, 600000.0f);
    std::uniform_int_distribution<std::int32_t> near(-100000, 100000), any(INT32_MIN, INT32_MAX);
    // Distances on either side of the limit of the short way, and the extremes.
    const std::int32_t edges[] = {(1 << 29) - 1, 1 << 29, -(1 << 29), -(1 << 29) + 1, INT32_MAX, INT32_MIN};
    for (int i = 0; i < 20000; ++i) {
        float RATLO = ratio(rng), RATLT = ratio(rng), ELONT = boundary(rng), SLATT = boundary(rng);
        expect_same(RATLO, RATLT, ELONT, SLATT, near(rng), near(rng));
        expect_same(RATLO, RATLT, ELONT, SLATT, any(rng), any(rng));
        // The two indices run through all 36 pairs of edges every 36 rounds.
        expect_same(RATLO, RATLT, ELONT, SLATT, edges[i % 6], edges[(i / 6) % 6]);
    }
}

TEST_F(Locator, FaultsAsLocateDoesOnADamagedMap) {
    const float nan = std::bit_cast<float>(0x7fc00000u), inf = std::bit_cast<float>(0x7f800000u);
    for (float bad : {nan, inf, -inf, 3e38f}) {
        expect_same(bad, 1.0f, 0.0f, 0.0f, 1, 1);
        expect_same(1.0f, bad, 0.0f, 0.0f, 1, 1);
        expect_same(1.0f, 1.0f, bad, 0.0f, 1, 1);
        expect_same(1.0f, 1.0f, 0.0f, bad, 0, 0);
        // Huge but finite ratios only fault for distances that carry them past 64 bits.
        expect_same(1.0f, 1.0f, 0.0f, 0.0f, 0, 0);
    }
    expect_same(3e18f, 1.0f, 0.0f, 0.0f, 3, 1);
    expect_same(3e18f, 1.0f, 0.0f, 0.0f, 2, 1);
}

}  // namespace
