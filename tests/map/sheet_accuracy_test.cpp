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

namespace {

constexpr double tolerance_mm = 0.02;

struct series {
    const char* name;
    double dlon, dlat, scale;
    enum { poly, utm, lcc } drawn;
    const char* datum;
    const char* ellps;
};

const series all_series[] = {
    {"7.5' x 7.5' 1:24,000 polyconic", 0.125, 0.125, 24000, series::poly, "NAD27", "clrk66"},
    {"7.5' x 7.5' 1:24,000 UTM", 0.125, 0.125, 24000, series::utm, "NAD83", "GRS80"},
    {"15' x 15' 1:62,500 polyconic", 0.25, 0.25, 62500, series::poly, "NAD27", "clrk66"},
    {"15' x 30' 1:50,000 UTM", 0.5, 0.25, 50000, series::utm, "WGS84", "WGS84"},
    {"30' x 60' 1:100,000 UTM", 1, 0.5, 100000, series::utm, "NAD83", "GRS80"},
    {"1 x 2 degrees 1:250,000 UTM", 2, 1, 250000, series::utm, "WGS84", "WGS84"},
    {"1 x 2 degrees 1:250,000 Lambert conic", 2, 1, 250000, series::lcc, "NAD83", "GRS80"},
};

struct xy {
    double x, y;
};

// The printed sheet as PROJ draws it, on paper: the truth.
struct truth {
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = nullptr;
    xy se{}, along{};  // the SE corner; the unit chord SE to SW
    double kx = 0, ky = 0;
    std::vector<xy> south_line, east_line;

    truth(const std::string& def) { pj = proj_create(ctx, def.c_str()); }
    ~truth() {
        proj_destroy(pj);
        proj_context_destroy(ctx);
    }
    xy plane(double lon, double lat) const {
        PJ_COORD c = proj_trans(pj, PJ_FWD, proj_coord(proj_torad(lon), proj_torad(lat), 0, 0));
        return {c.xy.x, c.xy.y};
    }
    // The paper: X along the South chord toward the West, Y square to it.
    xy on_paper(double lon, double lat) const {
        xy p = plane(lon, lat);
        double dx = p.x - se.x, dy = p.y - se.y;
        return {kx * (dx * along.x + dy * along.y), ky * (dx * along.y - dy * along.x)};
    }
};

// Signed distance from p to a dense polyline, positive on its left as it
// runs West to East or South to North: into the sheet. The chords' sagitta
// is far below a micrometre at this density.
double distance_to(const std::vector<xy>& line, xy p) {
    double best = INFINITY, sign = 1;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        xy a = line[i], b = line[i + 1];
        double dx = b.x - a.x, dy = b.y - a.y;
        double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        double d = std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
        if (d < best) best = d, sign = (dx * (p.y - a.y) - dy * (p.x - a.x)) > 0 ? -1 : 1;
    }
    return sign * best;
}

struct place {
    double band;  // degrees from the equator; 0: across it and across Greenwich
    bool north, east;
};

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
            gpmap::sheet s;
            s.south = at.band == 0 ? -z.dlat / 2 : at.north ? at.band : -at.band - z.dlat;
            s.north = s.south + z.dlat;
            s.west = at.band == 0 ? -z.dlon / 2 : at.east ? 151 : -72.5 - z.dlon;
            s.east = s.west + z.dlon;
            s.datum = z.datum;
            double middle = (s.west + s.east) / 2;
            char def[200], lcc[64];
            std::snprintf(lcc, sizeof lcc, "lcc:%.10g,%.10g", s.south + z.dlat / 6, s.north - z.dlat / 6);
            switch (z.drawn) {
                case series::poly:
                    s.projection = "polyconic";
                    std::snprintf(def, sizeof def, "+proj=poly +lon_0=%.10g +ellps=%s", middle, z.ellps);
                    break;
                case series::utm:
                    s.projection = "utm";
                    std::snprintf(def, sizeof def, "+proj=utm +zone=%d %s +ellps=%s",
                                  at.band == 0 ? 31 : at.east ? 56 : 18,
                                  at.north ? "" : "+south", z.ellps);
                    break;
                case series::lcc:
                    s.projection = lcc;
                    std::snprintf(def, sizeof def, "+proj=lcc +lat_1=%.10g +lat_2=%.10g +lon_0=%.10g +ellps=%s",
                                  s.south + z.dlat / 6, s.north - z.dlat / 6, middle, z.ellps);
                    break;
            }
            std::string label = std::string(z.name) + " at " +
                                (at.band == 0 ? std::string("0N 0E")
                                              : std::to_string(static_cast<int>(at.band)) + (at.north ? "N " : "S ") +
                                                    (at.east ? "E" : "W"));
            SCOPED_TRACE(label + ": " + def);

            truth t(def);
            ASSERT_NE(t.pj, nullptr);
            xy se = t.plane(s.east, s.south), sw = t.plane(s.west, s.south), ne = t.plane(s.east, s.north);
            double chord_s = std::hypot(sw.x - se.x, sw.y - se.y);
            t.se = se, t.along = {(sw.x - se.x) / chord_s, (sw.y - se.y) / chord_s};
            // A copy shrunk across and stretched up: each axis has its own scale.
            s.width = chord_s / z.scale * 1000 * 0.997;
            s.height = std::hypot(ne.x - se.x, ne.y - se.y) / z.scale * 1000 * 1.004;
            t.kx = s.width / chord_s;
            double along = ((ne.x - se.x) * t.along.x + (ne.y - se.y) * t.along.y) * t.kx;
            double across = (ne.x - se.x) * t.along.y - (ne.y - se.y) * t.along.x;
            t.ky = std::sqrt(s.height * s.height - along * along) / across;
            for (int i = 0; i <= 2000; ++i) {
                double f = -0.5 + 2.0 * i / 2000;
                t.south_line.push_back(t.on_paper(s.west + f * z.dlon, s.south));
                t.east_line.push_back(t.on_paper(s.east, s.south + f * z.dlat));
            }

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
