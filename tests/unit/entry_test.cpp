#include "entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "fault_hook.h"

namespace {

using testhook::fault_of;
using Entry = testhook::WithThrowingFault;

TEST_F(Entry, DistanceTakesTheLeadingSignedDigits) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    const Case cases[] = {
        {"12.7", 12},
        {"abc", 0},
        {"", 0},
        {"  -3", -3},
        {"+25xyz", 25},
        {"\t\n\v\f\r 7", 7},
        {"007", 7},
        {"1e3", 1},
        {"0x1F", 0},
        {"- 5", 0},
        {"+-5", 0},
        {"5 6", 5},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        // Too long for 32 bits: the low 32 bits of the value.
        {"2147483648", INT32_MIN},
        {"4294967296", 0},
        {"4294967297", 1},
        {"-2147483649", INT32_MAX},
        {"99999999999", 1215752191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(distance_entry(c.text), c.value);
    }
}

TEST_F(Entry, FloatTakesTheLeadingDecimalNumber) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {
        {"73", 73},
        {" 7.5", 7.5f},
        {"\t\n\v\f\r 2", 2},
        {".5", 0.5f},
        {"5.", 5},
        {"-.25e1", -2.5f},
        {"+30", 30},
        {"1e3", 1000},
        {"1E2", 100},
        {"75e-2", 0.75f},
        // An exponent without digits is not part of the number.
        {"1e", 1},
        {"1e+", 1},
        {"1e-x", 1},
        {"1.5.3", 1.5f},
        {"12,5", 12},
        {"7 8", 7},
        {"", 0},
        {"abc", 0},
        {".", 0},
        {"-", 0},
        {"-.e5", 0},
        {"e5", 0},
        // Only decimal forms are numbers.
        {"0x10", 0},
        {"inf", 0},
        {"-infinity", 0},
        {"nan", 0},
        // Rounded to the nearest float, ties to even.
        {"0.1", 0.1f},
        {"43.123", 43.123f},
        {"16777217", 16777216},
        {"16777219", 16777220},
        {"3.4e38", 3.4e38f},
        // Too small for a float: it underflows to 0 silently.
        {"1e-50", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(float_entry(c.text), c.value);
    }
}

TEST_F(Entry, FloatTooLargeForAFloatOverflows) {
    for (const char* text : {"1e39", "-1e39", "3.5e38", "1e400", "-1e400", "1" "000000000000"
                             "000000000000000000000000000000"}) {
        SCOPED_TRACE(std::string("text \"") + text + "\"");
        EXPECT_EQ(fault_of([&] { float_entry(text); }), "Overflow");
    }
}

}  // namespace
