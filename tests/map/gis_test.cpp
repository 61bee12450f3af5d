// gridpin-map with the tools of GIS: the datum moved by PROJ, checked against
// cs2cs; pins checked by locate; world files checked by gdalinfo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"

namespace {

using mapt::outcome;
using mapt::read_file;
using mapt::write_file;

const std::string prog = GRIDPIN_MAP;

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    std::istringstream in(s);
    while (std::getline(in, cur, sep)) out.push_back(cur);
    return out;
}

// The rows of a CSV output without quoted fields, header dropped.
std::vector<std::vector<std::string>> rows(const std::string& csv) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> lines = split(csv, '\n');
    for (std::size_t i = 1; i < lines.size(); ++i) out.push_back(split(lines[i], ','));
    return out;
}

// "73 degrees 3 minutes 43 seconds West." as an arc-second total.
long seconds_of(const std::string& line) {
    long d, m, s;
    EXPECT_EQ(std::sscanf(line.c_str(), "%ld degrees %ld minutes %ld seconds", &d, &m, &s), 3) << line;
    return d * 3600 + m * 60 + s;
}

// Corners, edges and inside of the example map (550 high, 400 wide).
const std::vector<std::pair<int, int>> map_points = {
    {0, 0}, {0, 400}, {550, 0}, {550, 400}, {0, 200}, {550, 200}, {275, 0}, {275, 400}, {275, 200}, {1, 1},
    {549, 399}, {137, 311}, {412, 89},
};

std::string points_csv() {
    std::string csv = "name,south,east\n";
    for (auto [s, e] : map_points) csv += "p" + std::to_string(s) + "_" + std::to_string(e) + "," +
                                          std::to_string(s) + "," + std::to_string(e) + "\n";
    return csv;
}

class Gis : public ::testing::Test {
protected:
    mapt::temp_dir dir;
    std::string map = dir / "demo-map";
    void SetUp() override { write_file(map, read_file(EXAMPLE_MAP)); }
    outcome gm(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), prog);
        return mapt::run(dir.path, args, input);
    }
    // cs2cs on "longitude latitude" pairs, giving them back in that order.
    std::vector<std::pair<double, double>> cs2cs(const std::string& from, const std::string& to,
                                                 const std::vector<std::pair<double, double>>& lonlat) {
        std::string in;
        char line[96];
        for (auto [lon, lat] : lonlat) std::snprintf(line, sizeof line, "%.12f %.12f\n", lat, lon), in += line;
        outcome r = mapt::run(dir.path, {"/usr/bin/cs2cs", "-f", "%.12f", from, to}, in);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::pair<double, double>> out;
        for (const std::string& l : split(r.out, '\n')) {
            double lat, lon;
            EXPECT_EQ(std::sscanf(l.c_str(), "%lf %lf", &lat, &lon), 2) << l;
            out.emplace_back(lon, lat);
        }
        return out;
    }
};

// locate and export --datum

TEST_F(Gis, LocateOnNad27AgreesWithCs2csAndTruncatesAfterTheMove) {
    outcome plain = gm({"locate", "demo-map", "--exact"}, points_csv());
    ASSERT_EQ(plain.status, 0) << plain.err;
    std::vector<std::pair<double, double>> positions;
    for (auto& r : rows(plain.out)) positions.emplace_back(std::stod(r[3]), std::stod(r[4]));
    ASSERT_EQ(positions.size(), map_points.size());
    auto expected = cs2cs("EPSG:4267", "EPSG:4326", positions);
    ASSERT_EQ(expected.size(), positions.size());

    outcome exact = gm({"locate", "demo-map", "--datum", "NAD27", "--exact"}, points_csv());
    ASSERT_EQ(exact.status, 0) << exact.err;
    EXPECT_EQ(exact.err, "gridpin-map: NAD27 to WGS 84 (4), accuracy 10 m\n");
    outcome truncated = gm({"locate", "demo-map", "--datum", "NAD27"}, points_csv());
    ASSERT_EQ(truncated.status, 0) << truncated.err;
    auto e = rows(exact.out), t = rows(truncated.out);
    ASSERT_EQ(e.size(), expected.size());
    ASSERT_EQ(t.size(), expected.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(e[i][0]);
        EXPECT_NEAR(std::stod(e[i][3]), expected[i].first, 1e-7);
        EXPECT_NEAR(std::stod(e[i][4]), expected[i].second, 1e-7);
        // The text is the moved position truncated to the second, the same
        // with and without --exact, and the default degrees are its own.
        long west = static_cast<long>(std::trunc(-expected[i].first * 3600));
        long north = static_cast<long>(std::trunc(expected[i].second * 3600));
        EXPECT_EQ(seconds_of(e[i][1]), west);
        EXPECT_EQ(seconds_of(e[i][2]), north);
        EXPECT_EQ(t[i][1], e[i][1]);
        EXPECT_EQ(t[i][2], e[i][2]);
        EXPECT_NEAR(std::stod(t[i][3]), -west / 3600.0, 6e-7);
        EXPECT_NEAR(std::stod(t[i][4]), north / 3600.0, 6e-7);
    }
    // The map's datum is not WGS 84: the move is more than a second here.
    EXPECT_NE(t[8][1], rows(plain.out)[8][1]);
}

TEST_F(Gis, LocateExactGivesThePositionBeforeTruncation) {
    outcome r = gm({"locate", "demo-map", "--exact"}, "Test point,275,200\nCorner,550,400\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "name,west,north,longitude,latitude\n"
              "Test point,73 degrees 3 minutes 45 seconds West.,43 degrees 3 minutes 44 seconds North.,"
              "-73.062500000,43.062500000\n"
              "Corner,73 degrees 7 minutes 30 seconds West.,43 degrees 7 minutes 29 seconds North.,"
              "-73.125000000,43.124999999\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Gis, MovedGeoJsonAndGpxOpenInAReaderAtTheMovedPlace) {
    for (std::string f : {"geojson", "gpx"}) {
        outcome r = gm({"locate", "demo-map", "--datum", "NAD27", "--exact", "--format", f}, "Test point,275,200\n");
        ASSERT_EQ(r.status, 0) << r.err;
        write_file(dir / ("out." + f), r.out);
        std::vector<std::string> args = {"/usr/bin/ogrinfo", "-ro", "-al", "out." + f};
        if (f == "gpx") args.push_back("waypoints");
        outcome info = mapt::run(dir.path, args);
        ASSERT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find("POINT (-73.062021721 43.062476342)"), std::string::npos) << info.out;
    }
}

TEST_F(Gis, ExportMovesEachRecordsSecondLikeCs2cs) {
    write_file(dir / "coords",
               "\r\nLocation: A\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n"
               "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n"
               "\r\nLocation: B\r\nMap-file: demo-map\r\nEntered: 2-15-1992\r\n"
               "73 degrees 7 minutes 30 seconds West.\r\n43 degrees 0 minutes 0 seconds North.\r\n");
    outcome r = gm({"export", "coords", "--datum", "NAD27"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "gridpin-map: NAD27 to WGS 84 (4), accuracy 10 m\n");
    auto expected = cs2cs("EPSG:4267", "EPSG:4326", {{-(73 * 3600 + 3 * 60 + 45) / 3600.0, (43 * 3600 + 3 * 60 + 44) / 3600.0},
                                                   {-73.125, 43.0}});
    auto got = rows(r.out);
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        long west = static_cast<long>(std::trunc(-expected[i].first * 3600));
        long north = static_cast<long>(std::trunc(expected[i].second * 3600));
        EXPECT_EQ(seconds_of(got[i][2]), west);
        EXPECT_EQ(seconds_of(got[i][3]), north);
    }
    EXPECT_EQ(got[0][2], "73 degrees 3 minutes 43 seconds West.");
}

TEST_F(Gis, AnUnknownDatumIsAUsageErrorNamingTheAcceptedForms) {
    for (std::string d : {"NAD28", "", "EPSG:", "EPSG:99999", "EPSG:3857", "EPSG:12x", "4267"}) {
        for (std::vector<std::string> args : {std::vector<std::string>{"locate", "demo-map"}, {"export", "coords"}}) {
            args.push_back("--datum");
            args.push_back(d);
            outcome r = gm(args, "a,1,1\n");
            EXPECT_EQ(r.status, 2) << d;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("use NAD27, NAD83, WGS84 or EPSG:code of a geographic coordinate system"),
                      std::string::npos)
                << r.err;
        }
    }
    // Any case, and EPSG codes of geographic systems.
    for (std::string d : {"nad83", "WGS84", "EPSG:4267", "epsg:4269"}) {
        outcome r = gm({"locate", "demo-map", "--datum", d}, "a,1,1\n");
        EXPECT_EQ(r.status, 0) << d << r.err;
    }
}

}  // namespace
