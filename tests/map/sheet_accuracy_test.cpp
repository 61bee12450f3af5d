// Readings and positions on the common series of printed sheets against
// PROJ's truth: a grid of true points projected onto the paper, their
// distances from the neat lines measured here on the paper's own geometry,
// then both ways through a prepared sheet.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "sheet_mapping.h"
#include "sheet_truth.h"

namespace {

using namespace sheet_truth;

struct worst {
    double readings = 0, position = 0, exact = 0;
    int degree = 0;  // the highest the fit needed
};

TEST(SheetAccuracy, EverySeriesReadsAndPlacesPointsWithinTwoHundredthsOfAMillimetre) {
    std::map<std::string, worst> worst_of;
    std::vector<place> places;
    for (double band : {30.0, 45.0, 60.0})
        for (bool north : {true, false})
            for (bool east : {true, false}) places.push_back({band, north, east});
    places.push_back({0, true, true});

    for (const series& z : all_series)
        for (const place& at : places) {
            // A conic's standard parallels cannot lie evenly about the equator.
            if (z.drawn == series::lcc && at.band == 0) continue;
            std::string def, label;
            gpmap::sheet s = sheet_at(z, at, def, label);
            SCOPED_TRACE(label + ": " + def);

            truth t(def);
            ASSERT_NE(t.pj, nullptr);
            draw_paper(t, s, z);

            auto m = gpmap::prepare_sheet(s);
            ASSERT_EQ(m->kind, gpmap::mapping_kind::fitted);
            worst& w = worst_of[z.name];
            w.degree = std::max(w.degree, m->to_readings.degree);
            // The sheet and a tenth of it beyond each edge.
            for (int j = -1; j <= 9; ++j)
                for (int i = -1; i <= 9; ++i) {
                    gpmap::lonlat p{s.west + z.dlon * i / 8, s.south + z.dlat * j / 8};
                    xy paper = t.on_paper(p.lon, p.lat);
                    gpmap::readings_mm want{distance_to(t.south_line, paper), distance_to(t.east_line, paper)};
                    gpmap::readings_mm got;
                    ASSERT_TRUE(gpmap::readings(*m, p, got));
                    double er = std::hypot(got.south - want.south, got.east - want.east);
                    gpmap::lonlat back;
                    ASSERT_TRUE(gpmap::position(*m, want, back));
                    xy there = t.on_paper(back.lon, back.lat);
                    double ep = std::hypot(there.x - paper.x, there.y - paper.y);
                    EXPECT_LE(er, tolerance_mm) << "readings at " << p.lon << ", " << p.lat;
                    EXPECT_LE(ep, tolerance_mm) << "position of " << want.south << ", " << want.east;
                    w.readings = std::max(w.readings, er);
                    w.position = std::max(w.position, ep);
                    // The exact solve, the fit's fallback, at the corners and the middle.
                    if ((i == 0 || i == 4 || i == 8) && (j == 0 || j == 4 || j == 8)) {
                        gpmap::readings_mm exact;
                        gpmap::lonlat exact_back;
                        ASSERT_TRUE(m->exact->readings(p, exact));
                        ASSERT_TRUE(m->exact->position(want, gpmap::linear_point(s, want), exact_back))
                            << "exact position of " << want.south << ", " << want.east;
                        xy exact_there = t.on_paper(exact_back.lon, exact_back.lat);
                        double ee = std::max(std::hypot(exact.south - want.south, exact.east - want.east),
                                             std::hypot(exact_there.x - paper.x, exact_there.y - paper.y));
                        EXPECT_LE(ee, tolerance_mm) << "exact at " << p.lon << ", " << p.lat;
                        w.exact = std::max(w.exact, ee);
                    }
                }
        }
    for (const series& z : all_series) {
        const worst& w = worst_of[z.name];
        std::printf("%-40s worst: readings %.1e mm, position %.1e mm, exact solve %.1e mm; fit degree %d\n", z.name,
                    w.readings, w.position, w.exact, w.degree);
    }
}

// Well beyond the fitted area, each point is solved exactly through PROJ.
TEST(SheetAccuracy, APointFarOffTheSheetIsSolvedExactly) {
    gpmap::sheet s;
    s.west = 10, s.east = 12, s.south = -46, s.north = -45, s.width = 630, s.height = 440, s.projection = "utm";
    auto m = gpmap::prepare_sheet(s);
    ASSERT_EQ(m->kind, gpmap::mapping_kind::fitted);
    gpmap::lonlat far{9.2, -44.5}, back;
    gpmap::readings_mm r, exact;
    ASSERT_TRUE(gpmap::readings(*m, far, r));
    ASSERT_TRUE(m->exact->readings(far, exact));
    EXPECT_EQ(r.south, exact.south);
    EXPECT_EQ(r.east, exact.east);
    EXPECT_GT(r.east, 1.25 * s.width);
    ASSERT_TRUE(gpmap::position(*m, r, back));
    EXPECT_NEAR(back.lon, far.lon, 1e-9);
    EXPECT_NEAR(back.lat, far.lat, 1e-9);
}

}  // namespace
