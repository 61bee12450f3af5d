// gridpin-map with the tools of GIS: the datum moved by PROJ, checked against
// cs2cs; pins checked by locate; world files checked by gdalinfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ptyscreen.h"
#include "run.h"

namespace {

using mapt::outcome;
using mapt::point_name;
using mapt::read_file;
using mapt::write_file;

// Used where a test makes the whole command line itself, as for make, on a terminal or behind
// /bin/sh; the other runs go through the fixture's gm, which is given the arguments without the
// program.
const std::string prog = GRIDPIN_MAP;

using mapt::rows;
using mapt::split;

// "73 degrees 3 minutes 43 seconds West." as an arc-second total.
long seconds_of(const std::string& line) {
    // The hemisphere word is not read, so the total has no sign and West counts upwards: 73
    // degrees 3 minutes 43 seconds gives 262800 + 180 + 43 = 263023. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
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
    for (auto [s, e] : map_points)
        csv += point_name(s) + "_" + std::to_string(e) + "," + std::to_string(s) + "," + std::to_string(e) + "\n";
    return csv;
}

class Gis : public mapt::on_example_map {
protected:
    std::vector<std::pair<double, double>> cs2cs(const std::string& from, const std::string& to,
                                                 const std::vector<std::pair<double, double>>& lonlat) {
        return mapt::cs2cs_lonlat(dir.path, from, to, lonlat);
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
    // PROJ's choice is told with its area of use and how far the others put the map.
    EXPECT_EQ(exact.err.rfind("gridpin-map: NAD27 to WGS 84 (4), accuracy 10 m, for United States (USA) - CONUS onshore", 0), 0)
        << exact.err;
    EXPECT_EQ(std::count(exact.err.begin(), exact.err.end(), '\n'), 1) << exact.err;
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

// Far more points than a batch: the batches come back whole and in order,
// on every thread, and pin takes them all back.
TEST_F(Gis, ALongInputIsMovedInOrderAndPinnedBack) {
    std::string in = "name,south,east\n";
    std::vector<std::pair<double, double>> positions;
    auto spread = [](std::size_t i) { return std::pair<long, long>((i * 7919) % 551, (i * 104729) % 401); };
    for (std::size_t i = 0; i < 40000; ++i) {
        auto [s, e] = spread(i);
        in += point_name(i) + "," + std::to_string(s) + "," + std::to_string(e) + "\n";
        positions.emplace_back(-(262800 + e * 1.125) / 3600, (154800 + s * 0.8181818127632141) / 3600);
    }
    outcome r = gm({"locate", "demo-map", "--datum", "NAD27", "--exact"}, in);
    ASSERT_EQ(r.status, 0) << r.err;
    auto expected = cs2cs("EPSG:4267", "EPSG:4326", positions);
    auto got = rows(r.out);
    ASSERT_EQ(got.size(), positions.size());
    std::string pins = "name,longitude,latitude\n";
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i][0], point_name(i));
        ASSERT_NEAR(std::stod(got[i][3]), expected[i].first, 1e-7) << i;
        ASSERT_NEAR(std::stod(got[i][4]), expected[i].second, 1e-7) << i;
        pins += got[i][0] + "," + got[i][3] + "," + got[i][4] + "\n";
    }
    outcome p = gm({"pin", "demo-map", "--datum", "NAD27"}, pins);
    ASSERT_EQ(p.status, 0) << p.err;
    auto back = rows(p.out);
    ASSERT_EQ(back.size(), positions.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        auto [s, e] = spread(i);
        ASSERT_EQ(back[i][0] + "," + back[i][1] + "," + back[i][2],
                  point_name(i) + "," + std::to_string(s) + ".0," + std::to_string(e) + ".0");
    }
}

// On a terminal nothing waits for a batch: each typed point is answered as
// its line ends.
TEST_F(Gis, OnATerminalEachMovedPointIsAnsweredAtOnce) {
    // Two typed lines with the answer awaited after each. The second line is not sent until the
    // first wait has ended, so an answer held back for a fuller batch misses its own wait.
    struct Case {
        std::vector<std::string> args;
        std::string first, answer1, second, answer2;
    };
    // The answers differ from the typed text after the name, so the terminal's echo of a line
    // cannot be taken for its answer. In the pin case B is given in whole seconds: 43 seconds is
    // 0.278 short of the exact West, or 0.25 mm, which turns 200.0 into 199.8.
    const Case cases[] = {
        {{"locate", "demo-map", "--datum", "NAD27"}, "A,1,1", "A,72 degrees 59 minutes 59 seconds West.", "B,275,200",
         "B,73 degrees 3 minutes 43 seconds West."},
        {{"pin", "demo-map", "--datum", "NAD27"}, "A,-73.062021721,43.062476342", "A,275.0,200.0,true",
         "B,73 3 43 W,43 3 44 N", "B,273.9,199.8,true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        pty::launch l;
        l.argv = {prog};
        l.argv.insert(l.argv.end(), c.args.begin(), c.args.end());
        l.cwd = dir.path;
        pty::screen s(l);
        // Typing starts once the screen shows the text with the column names, so the program is
        // known to be up before the first line is sent.
        ASSERT_TRUE(s.wait_text("name,", 5)) << s.dump();
        s.send(c.first + "\r");
        EXPECT_TRUE(s.wait_text(c.answer1, 5)) << s.dump();
        s.send(c.second + "\r");
        EXPECT_TRUE(s.wait_text(c.answer2, 5)) << s.dump();
        // Control-D at the start of a line is the end of input on a terminal. The program then has
        // to finish with status 0, as it would at the end of a file.
        s.send("\x04");
        EXPECT_EQ(s.wait_exit(), 0) << s.dump();
    }
}

TEST_F(Gis, LocateExactGivesThePositionBeforeTruncation) {
    // The input has no header line: the first line is already a point, and it is taken as one.
    outcome r = gm({"locate", "demo-map", "--exact"}, "Test point,275,200\nCorner,550,400\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The corner shows why the text reads 29 seconds and not 30. The map's ratio is just below
    // 450/550, so 550 mm come to 449.999997 seconds; truncation gives 7 minutes 29 seconds, while
    // nine decimals still show 43.124999999.
    EXPECT_EQ(r.out,
              "name,west,north,longitude,latitude\n"
              "Test point,73 degrees 3 minutes 45 seconds West.,43 degrees 3 minutes 44 seconds North.,"
              "-73.062500000,43.062500000\n"
              "Corner,73 degrees 7 minutes 30 seconds West.,43 degrees 7 minutes 29 seconds North.,"
              "-73.125000000,43.124999999\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Gis, MovedGeoJsonGpxAndKmlOpenInAReaderAtTheMovedPlace) {
    for (std::string f : {"geojson", "gpx", "kml"}) {
        outcome r = gm({"locate", "demo-map", "--datum", "NAD27", "--exact", "--format", f}, "Test point,275,200\n");
        ASSERT_EQ(r.status, 0) << r.err;
        // The file is written to the folder ogrinfo runs in, so the bare name is enough there, and
        // its extension matches the format it holds.
        write_file(dir / ("out." + f), r.out);
        std::vector<std::string> args = {"/usr/bin/ogrinfo", "-ro", "-al", "out." + f};
        // GDAL presents a GPX file as several layers, for waypoints, routes and tracks; the point
        // is a waypoint, so that layer is asked for by name.
        if (f == "gpx") args.push_back("waypoints");
        outcome info = mapt::run(dir.path, args);
        ASSERT_EQ(info.status, 0) << info.err;
        // All three formats must give one and the same point, longitude first, to nine decimals.
        // It is the position the terminal test pins back to 275.0,200.0.
        EXPECT_NE(info.out.find("POINT (-73.062021721 43.062476342)"), std::string::npos) << info.out;
    }
}

// export moves where the map's readings put a record's point, before the
// programs truncated it, as locate moves it: the same readings give the same
// lines, whichever command measured them (locate's against cs2cs above).
// Each of these seconds is given by one reading on the map alone.
TEST_F(Gis, ExportMovesTheRecordsPositionBeforeTruncationAsLocateDoes) {
    const std::string points = "a,25,0\nb,63,400\nc,200,137\nd,300,311\ne,441,54\nf,2,200\ng,547,1\n";
    outcome located = gm({"locate", "demo-map"}, points);
    ASSERT_EQ(located.status, 0) << located.err;
    std::string coords;
    for (const auto& f : rows(located.out))
        coords += "\r\nLocation: " + f[0] + "\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n" + f[1] + "\r\n" + f[2] + "\r\n";
    write_file(dir / "coords", coords);
    outcome moved = gm({"locate", "demo-map", "--datum", "NAD27"}, points);
    outcome r = gm({"export", "coords", "--datum", "NAD27"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "gridpin-map: NAD27 to WGS 84 (4), accuracy 10 m\n");
    auto want = rows(moved.out), got = rows(r.out);
    ASSERT_EQ(got.size(), 7u);
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i][0]);
        EXPECT_EQ(got[i][2], want[i][1]);
        EXPECT_EQ(got[i][3], want[i][2]);
        EXPECT_EQ(got[i][4], want[i][3]);
        EXPECT_EQ(got[i][5], want[i][4]);
    }
}

TEST_F(Gis, AnUnknownDatumIsAUsageErrorNamingTheAcceptedForms) {
    for (std::string d : {"NAD28", "", "EPSG:", "EPSG:99999", "EPSG:3857", "EPSG:12x", "4267"}) {
        for (std::vector<std::string> args : {std::vector<std::string>{"locate", "demo-map"}, {"export", "coords"}}) {
            args.push_back("--datum");
            args.push_back(d);
            outcome r = gm(args, "a,1,1\n");
            EXPECT_EQ(r.status, 2) << d;
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("use NAD27, NAD83, WGS84, EPSG:code of a geographic system, or a datum's or "
                                 "geographic system's name in PROJ's database (ED50, GDA94), or map for the map's "
                                 "own coordinates"),
                      std::string::npos)
                << r.err;
        }
    }
    // Any case, and EPSG codes of geographic systems.
    for (std::string d : {"nad83", "WGS84", "EPSG:4267", "epsg:4269"}) {
        outcome r = gm({"locate", "demo-map", "--datum", d}, "a,1,1\n");
        EXPECT_EQ(r.status, 0) << d << r.err;
    }
    // The code is a number: leading zeros neither change the system nor turn the move around.
    outcome plain = gm({"locate", "demo-map", "--datum", "EPSG:4267", "--exact"}, "a,1,1\n");
    for (std::string d : {"EPSG:04267", "EPSG:0000000000004267"}) {
        outcome r = gm({"locate", "demo-map", "--datum", d, "--exact"}, "a,1,1\n");
        EXPECT_EQ(r.status, 0) << d << r.err;
        EXPECT_EQ(r.out, plain.out) << d;
        // The same operation, told up to its area: the show command names the datum as given.
        EXPECT_EQ(r.err.substr(0, r.err.find(", for ")), plain.err.substr(0, plain.err.find(", for "))) << d;
    }
}

// pin

// locate's results for the table's points: the console's text, and the
// position before truncation.
struct located {
    std::string west, north;
    std::string longitude, latitude;
};

TEST_F(Gis, PinThenLocateGivesBackTheProgramsSecondOnCornersEdgesAndInside) {
    for (std::string datum : {"", "NAD27"}) {
        SCOPED_TRACE(datum);
        // For the empty case the option is left out altogether, because --datum with an empty
        // value is a usage error.
        std::vector<std::string> with_datum;
        if (!datum.empty()) with_datum = {"--datum", datum};
        auto args = [&](std::vector<std::string> a) {
            a.insert(a.end(), with_datum.begin(), with_datum.end());
            return a;
        };
        outcome text = gm(args({"locate", "demo-map"}), points_csv());
        // pin is fed the exact positions and not the truncated ones. A position cut to the second
        // can lie up to about 1.2 mm from its point on this map, as 273.8 instead of 275 does in
        // the next test, and would not come back to the whole millimetre.
        outcome exact = gm(args({"locate", "demo-map", "--exact"}), points_csv());
        ASSERT_EQ(exact.status, 0) << exact.err;
        // Each reads the other's output as it is.
        outcome pinned = gm(args({"pin", "demo-map"}), exact.out);
        ASSERT_EQ(pinned.status, 0) << pinned.err;
        EXPECT_EQ(split(pinned.out, '\n')[0], "name,south_mm,east_mm,on_map");
        auto p = rows(pinned.out);
        ASSERT_EQ(p.size(), map_points.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            auto [s, e] = map_points[i];
            // Whole millimetres went in, so the tenth must be 0. This holds at the corners too,
            // where the point has to be counted as on the map.
            EXPECT_EQ(p[i][1], std::to_string(s) + ".0") << p[i][0];
            EXPECT_EQ(p[i][2], std::to_string(e) + ".0") << p[i][0];
            EXPECT_EQ(p[i][3], "true") << p[i][0];
        }
        // The pinned CSV goes back in unchanged, header and on_map column included, so locate has
        // to cope with the column it has no use for.
        outcome back = gm(args({"locate", "demo-map"}), pinned.out);
        ASSERT_EQ(back.status, 0) << back.err;
        // Whole outputs are compared. The 550 mm edge is the hard case: its latitude is three
        // millionths of a second below a full one, and a pinned value a tenth of a millimetre
        // higher would put it in the next second.
        EXPECT_EQ(back.out, text.out);
    }
}

// The CSV that locate and export write, and any CSV whose header names the
// columns: pin takes name, longitude and latitude where the header puts them.
TEST_F(Gis, PinTakesTheColumnsItsHeaderNames) {
    write_file(dir / "coords",
               "\r\nLocation: Test point\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n"
               "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n");
    outcome located = gm({"locate", "demo-map"}, "Test point,275,200\n");
    outcome exported = gm({"export", "coords"});
    ASSERT_EQ(located.status, 0) << located.err;
    ASSERT_EQ(exported.status, 0) << exported.err;
    // The inputs carry whole seconds, so the point returns a little south of where it was: 224
    // seconds over 0.81818 per mm are 273.8, not 275. West is 225 seconds over 1.125, exactly
    // 200.0.
    const std::string pinned = "name,south_mm,east_mm,on_map\nTest point,273.8,200.0,true\n";
    struct Case {
        std::string input, output;
    };
    // The cases cover the two commands' own output, names in another order and in capitals, and a
    // header that names longitude twice. There the first column counts and the x in the second is
    // not read. A name holding a comma comes back quoted, so that it stays one field.
    const Case cases[] = {
        {located.out, pinned},
        {exported.out, pinned},
        {"LATITUDE,Name,Longitude\n43 3 44 N,Test point,73 3 45 W\n", pinned},
        {"name,longitude,latitude,longitude\n\"a,b\",-73.0625,43.0625,x\n",
         "name,south_mm,east_mm,on_map\n\"a,b\",275.0,200.0,true\n"},
    };
    for (const Case& c : cases) {
        outcome r = gm({"pin", "demo-map"}, c.input);
        EXPECT_EQ(r.status, 0) << c.input << r.err;
        EXPECT_EQ(r.out, c.output) << c.input;
    }
    // Every record has the header's fields; a header without the three names is a record.
    struct Bad {
        std::string input, message;
    };
    const Bad bad[] = {
        {"name,west,north,longitude,latitude\na,-73,43\n",
         "line 2: a missing field: 3 fields where the header on line 1 has 5"},
        {"name,longitude,latitude,x\na,-73,43,1,2\n", "line 2: a stray comma: 5 fields where the header on line 1 has 4"},
        {"name,lon,lat\n", "line 1: the longitude \"lon\" is not one"},
    };
    for (const Bad& b : bad) {
        outcome r = gm({"pin", "demo-map"}, b.input);
        EXPECT_EQ(r.status, 1) << b.input;
        EXPECT_EQ(r.err.find("gridpin-map: standard input: " + b.message), 0u) << r.err;
    }
}

// Points as a receiver gives them, to the paper and measured back: the same
// seconds. Each lies within its second by more than the 0.05 mm pin rounds
// to (0.06 seconds East, 0.04 North here): one on the edge of a second may
// be measured just below it.
TEST_F(Gis, PointsPinnedThenLocatedComeBackToTheirSeconds) {
    std::string in = "name,longitude,latitude\n";
    std::vector<std::pair<long, long>> seconds;  // West, North
    for (int i = 0; i < 200; ++i) {
        long west = 262800 + (i * 37) % 450, north = 154800 + (i * 53) % 450;
        double fraction = 0.1 + 0.8 * ((i * 7) % 10) / 9.0;
        char line[96];
        std::snprintf(line, sizeof line, "p%d,%.9f,%.9f\n", i, -(west + fraction) / 3600, (north + 1 - fraction) / 3600);
        in += line;
        seconds.emplace_back(west, north);
    }
    outcome pinned = gm({"pin", "demo-map"}, in);
    ASSERT_EQ(pinned.status, 0) << pinned.err;
    outcome back = gm({"locate", "demo-map"}, pinned.out);
    ASSERT_EQ(back.status, 0) << back.err;
    auto got = rows(back.out);
    ASSERT_EQ(got.size(), seconds.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i][0], point_name(i));
        EXPECT_EQ(seconds_of(got[i][1]), seconds[i].first) << got[i][0];
        EXPECT_EQ(seconds_of(got[i][2]), seconds[i].second) << got[i][0];
    }
}

TEST_F(Gis, PinTakesEachDocumentedFormAlike) {
    // All the rows say 73 3 45 W, 43 3 45 N, where 225 seconds are 0.0625 degrees or 3.75 minutes.
    // The marks are the UTF-8 degree sign, prime and double prime. Some literals are cut in two
    // because a hexadecimal escape would swallow a digit that follows it.
    outcome r = gm({"pin", "demo-map"},
                   "name,longitude,latitude\n"
                   "decimal,-73.0625,43.0625\n"
                   "blanks,73 3 45 W,43 3 45 N\n"
                   "letters,\"73d3'45\"\"W\",\"43d3'45\"\"N\"\n"
                   "marks,73\xc2\xb0" "3\xe2\x80\xb2" "45\xe2\x80\xb3W,43\xc2\xb0 3\xe2\x80\xb2 45\xe2\x80\xb3 N\n"
                   "colons,-73:03:45,43:03:45\n"
                   "fraction of a second,73 3 45.0 W,+43 3 45\n"
                   "minutes,73 3.75 W,43:3.75\n"
                   "unquoted marks,73d3'45\"W,43d3'45\"N\n"
                   "lower case,73 3 45 w,43 3 45 n\n"
                   "letter first,W73 3 45,n 43 3 45\n"
                   "as a receiver shows it,W073 03.750,N43 03.750\n"
                   "letter first with marks,W73\xc2\xb0" "3\xe2\x80\xb2" "45\xe2\x80\xb3,N43d3'45\"\n");
    ASSERT_EQ(r.status, 0) << r.err;
    for (auto& row : rows(r.out)) {
        EXPECT_EQ(row[1], "275.0") << row[0];
        EXPECT_EQ(row[2], "200.0") << row[0];
    }
    // The loop above passes on no rows at all, so the count makes sure that none of the twelve
    // forms was dropped.
    EXPECT_EQ(rows(r.out).size(), 12u);
}

TEST_F(Gis, PinKeepsPointsOffTheMapAndMarksThem) {
    outcome r = gm({"pin", "demo-map"},
                   "South-east corner,-73,43\nJust east,-72.99999,43.01\nNorth-west,73 7 30 W,43 7 30 N\n"
                   "Just north,-73.1,43.12503\nFar away,2.35,48.85\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // The margins belong to the map. Just east lies 0.03 mm outside, is written as 0.0 without a
    // minus sign and counts as on the map; Just north lies 0.13 mm outside, is written as 550.1
    // and does not. Far away shows that distance is no error: 5.85 degrees of latitude are 25740
    // mm.
    EXPECT_EQ(r.out,
              "name,south_mm,east_mm,on_map\n"
              "South-east corner,0.0,0.0,true\n"
              "Just east,44.0,0.0,true\n"
              "North-west,550.0,400.0,true\n"
              "Just north,550.1,320.0,false\n"
              "Far away,25740.0,-241120.0,false\n");
}

TEST_F(Gis, PinRefusesEachMalformedLineNamingIt) {
    struct Case {
        std::string line, message;
    };
    // The entries give as much of the message as tells the reasons apart; some leave out the line
    // number and the field. Near pairs are chosen on purpose, such as a sign with a letter against
    // two letters, or a missing mark after the minutes against one after the seconds.
    const Case cases[] = {
        {"a,-73.06", "line 2: a missing field: 2 fields where name,longitude,latitude are 3"},
        {"a,-73,43,x", "line 2: a stray comma"},
        {"a,73 3 45 N,43", "line 2: the longitude \"73 3 45 N\" is not one (the letter N is not one of a longitude's"},
        {"a,-73 3 45 W,43", "both a sign and a hemisphere letter"},
        {"a,W-73 3 45,43", "both a sign and a hemisphere letter"},
        {"a,W73 3 45 W,43", "line 2: the longitude \"W73 3 45 W\" is not one (two hemisphere letters"},
        {"a,-73,e43", "line 2: the latitude \"e43\" is not one (the letter e is not one of a latitude's, N or S"},
        {"a,x73,43", "no number where the degrees should be"},
        {"a,73 61 0 W,43", "the minutes are not below 60"},
        {"a,73 3 60 W,43", "the seconds are not below 60"},
        {"a,181 W,43", "beyond 180 degrees"},
        {"a,-73,91", "line 2: the latitude \"91\" is not one (beyond 90 degrees"},
        {"a,73.5 3 W,43", "a fraction of degrees before the minutes"},
        {"a,73d3 45 W,43", "an unexpected character after the minutes"},
        {"a,73d3'45W,43", "the seconds without their mark"},
        {"a,73 3 45 6 W,43", "more than degrees, minutes and seconds"},
        {"a,,43", "no number where the degrees should be"},
        {"a,73.,43", "no number where the degrees should be"},
        {"a,73 x W,43", "no number where the minutes should be"},
        {"a,73:3 45,43", "an unexpected character after the minutes"},
        {"\x01,-73,43", "line 2: the name holds U+0001, a control character"},
    };
    for (const Case& c : cases) {
        outcome r = gm({"pin", "demo-map"}, "name,longitude,latitude\n" + c.line + "\n");
        EXPECT_EQ(r.status, 1) << c.line;
        EXPECT_NE(r.err.find("gridpin-map: standard input: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.line << ": " << r.err;
    }
}

// Floats least significant byte first.
std::string patched(std::string record, std::size_t offset, const char (&le)[5]) {
    // The length is given with the bytes because they may hold zeros, where a plain C string would
    // end. Four bytes replace four, so the record keeps its size and the fields behind keep their
    // offsets.
    record.replace(offset, 4, le, 4);
    return record;
}

TEST_F(Gis, PinAndWorldfileRefuseAMapThatWouldPlaceThemWrongly) {
    // Offsets in the record: CMW 30, CMH 34, ELONT 46, WLONT 50, RATLO 62, RATLT 66.
    const std::string good = read_file(EXAMPLE_MAP);
    struct Case {
        std::string record, message;
    };
    // Read as floats, the bytes 00 00 c0 7f are not a number, 00 00 80 7f are infinity and 00 00
    // 00 80 are minus zero, which equals zero and so is not above it. A western margin of 0 lies
    // East of the eastern one at 73, hence the swapped margins. The last case cuts the record
    // short.
    const Case cases[] = {
        {patched(good, 62, {0, 0, 0, 0}), "a scale ratio of the map is zero"},
        {patched(good, 66, {0, 0, '\xc0', '\x7f'}), "the map's latitude ratio is not a finite number"},
        {patched(good, 30, {0, 0, '\x80', '\x7f'}), "the map's width is not a finite number"},
        {patched(good, 50, {0, 0, 0, 0}), "the margins are swapped"},
        {patched(good, 34, {0, 0, 0, '\x80'}), "width or height is not above zero"},
        {good.substr(0, 100), "100 bytes long, not a 118-byte map record"},
    };
    for (const Case& c : cases) {
        // Overwrites demo-map itself with the whole altered record. Each case starts again from
        // the good one, so a single field is wrong at a time.
        write_file(map, c.record);
        outcome p = gm({"pin", "demo-map"}, "a,-73,43\n");
        EXPECT_EQ(p.status, 1) << c.message;
        // Not even the header may come out: the map is judged before anything is written, so a
        // reader of the output does not take an empty table for a result.
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err.rfind("gridpin-map: demo-map: ", 0), 0u) << p.err;
        EXPECT_NE(p.err.find(c.message), std::string::npos) << c.message << ": " << p.err;
        outcome w = gm({"worldfile", "demo-map", "--dpi", "300", "--datum", "NAD27"});
        EXPECT_EQ(w.status, 1) << c.message;
        EXPECT_EQ(w.err.rfind("gridpin-map: demo-map: ", 0), 0u) << w.err;
        EXPECT_NE(w.err.find(c.message), std::string::npos) << w.err;
        // The datum was asked for as well, so neither the world file nor the .prj may appear when
        // the map is refused.
        EXPECT_FALSE(mapt::exists(dir / "demo-map.wld"));
        EXPECT_FALSE(mapt::exists(dir / "demo-map.prj"));
    }
}

// Figures too large for their field: written in full while they fit, and
// beyond that an error naming the line, after the lines before it.
TEST_F(Gis, ANumberTooLargeToWriteIsAnErrorNamingItsLine) {
    // Makes a sheet of one second by one second at 73 W, 43 N with the size given. One millimetre
    // then stands for 1/width of a second, so the size alone drives the figures to either extreme.
    auto made = [&](const std::string& file, std::vector<std::string> extent) {
        std::vector<std::string> args = {prog,      "make",   file,      "--desc", "Odd", "--east", "73", "0", "0",
                                         "--west",  "73",     "0",       "1",      "--north", "43", "0", "1",
                                         "--south", "43",     "0",       "0",      "--width", extent[0], "--height",
                                         extent[1]};
        ASSERT_EQ(mapt::run(dir.path, args).status, 0);
    };
    // One arc-second over a float's largest size: distances of 44 digits.
    made("vast", {"3.4e38", "3.4e38"});
    // The first point is far outside the sheet and the second 0.36 seconds inside it on both axes,
    // so one run shows both the longest figures and an ordinary position on the same map.
    outcome r = gm({"pin", "vast"}, "a,-180,-90\ninside,-73.0001,43.0001\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::vector<std::string>> written = rows(r.out);
    ASSERT_EQ(written.size(), 2u);
    ASSERT_EQ(written[0].size(), 4u) << r.out;
    EXPECT_EQ(written[0][3], "false");
    EXPECT_EQ(written[1][3], "true") << r.out;
    // Worked out in double, since the results, about -1.6e44 and 1.3e44, are beyond what a float
    // can hold. The order is that of the output's columns, South first and then East.
    const double want[] = {(-90 * 3600.0 - 154800) * 3.4e38, (180 * 3600.0 - 262800) * 3.4e38};
    for (int i = 0; i < 2; ++i) {
        const std::string& f = written[0][1 + i];
        EXPECT_EQ(f.find_first_not_of("-0123456789."), std::string::npos) << f;
        EXPECT_EQ(f.substr(f.size() - 2), ".0") << f;
        // The quotient is compared, since a fixed distance means nothing at 1e44. One part in a
        // million allows for the size being kept as a float, which has about seven digits.
        EXPECT_NEAR(std::stod(f) / want[i], 1.0, 1e-6) << f;
    }

    // A scale ratio of the smallest float: the second point is 1e47 from the East margin.
    std::string record = read_file(EXAMPLE_MAP);
    // Lowest byte 1 and the rest 0 is the smallest float, about 1.4e-45. The 0.1 degree of the
    // second point is 360 seconds, and 360 over that is about 2.6e47; the first point lies on the
    // East margin, where the distance stays 0.
    record.replace(62, 4, "\x01\x00\x00\x00", 4);  // RATLO
    write_file(dir / "faint", record);
    // A map a millionth wide: 1e8 across is 28 billion degrees.
    made("tiny", {"0.000001", "0.000001"});
    struct Case {
        std::vector<std::string> args;
        std::string input, message;
    };
    // Each input has a first point that can be written and a second that cannot. On the tiny map 1
    // mm is a million seconds, so 1e8 mm are 1e14 seconds, or 2.77778e10 degrees.
    const Case cases[] = {
        {{"pin", "faint"}, "a,-73,43.01\nb,-73.1,43.01\n",
         "gridpin-map: standard input: line 2: the distance from the East margin, 2.5"},
        {{"locate", "tiny", "--exact"}, "a,0,0\nb,0,100000000\n",
         "gridpin-map: standard input: line 2: the longitude -2.77778e+10 is too large to write in degrees"},
        {{"locate", "tiny", "--exact"}, "a,0,0\nb,100000000,0\n",
         "gridpin-map: standard input: line 2: the latitude 2.77778e+10 is too large to write in degrees"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        r = gm(c.args, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A zero byte in the output would be a sign that more of a buffer was written than the
        // number filled.
        EXPECT_EQ(r.out.find('\0'), std::string::npos);
        // The first point and nothing of the second.
        EXPECT_NE(r.out.find("\na,"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find(",b"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\nb,"), std::string::npos) << r.out;
    }
}

// worldfile

struct corners {
    // Longitude at index 0 and latitude at index 1, in degrees, in the order gdalinfo prints them.
    double ul[2], ll[2], ur[2], lr[2];
};

// Reads the four corner lines of gdalinfo's report; a blank in the format matches any run of
// spaces, so the column width does not matter. An ASSERT inside the lambda leaves the lambda
// alone, so a corner that is not found stays at 0,0 and also fails the comparison that follows.
corners corners_of(const std::string& info) {
    corners c{};
    auto at = [&](const char* label, double (&xy)[2]) {
        std::size_t i = info.find(label);
        ASSERT_NE(i, std::string::npos) << info;
        ASSERT_EQ(std::sscanf(info.c_str() + i + std::strlen(label), " ( %lf , %lf )", &xy[0], &xy[1]), 2) << info;
    };
    at("Upper Left", c.ul);
    at("Lower Left", c.ll);
    at("Upper Right", c.ur);
    at("Lower Right", c.lr);
    return c;
}

// The example map: 73 7 30 W to 73 0 0 W, 43 0 0 N to 43 7 30 N.
void expect_map_corners(const corners& c, double pixel_x, double pixel_y) {
    // Pixel sizes are in degrees, and half a pixel is allowed because a scan has whole pixels
    // while the map's face need not come out at a whole number of them.
    EXPECT_NEAR(c.ul[0], -73.125, pixel_x / 2);
    EXPECT_NEAR(c.ul[1], 43.125, pixel_y / 2);
    EXPECT_NEAR(c.ll[0], -73.125, pixel_x / 2);
    EXPECT_NEAR(c.ll[1], 43.0, pixel_y / 2);
    EXPECT_NEAR(c.ur[0], -73.0, pixel_x / 2);
    EXPECT_NEAR(c.ur[1], 43.125, pixel_y / 2);
    EXPECT_NEAR(c.lr[0], -73.0, pixel_x / 2);
    EXPECT_NEAR(c.lr[1], 43.0, pixel_y / 2);
}

TEST_F(Gis, GdalPlacesAScanByItsWorldFileAndNamesItsDatum) {
    struct Case {
        std::string datum, crs, epsg;
    };
    const Case cases[] = {{"NAD27", "GEOGCRS[\"NAD27\"", "EPSG:4267"},
                          {"NAD83", "GEOGCRS[\"NAD83\"", "EPSG:4269"},
                          {"WGS84", "GEOGCRS[\"WGS 84\"", "EPSG:4326"}};
    // 800 by 1100 pixels are two to the millimetre in both directions. The picture's content does
    // not matter, only its size.
    outcome made = mapt::run(dir.path, {"/usr/bin/gdal_create", "-q", "-of", "PNG", "-outsize", "800", "1100", "scan.png"});
    ASSERT_EQ(made.status, 0) << made.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datum);
        // The size is read from the scan.
        outcome r = gm({"worldfile", "demo-map", "--image", "scan.png", "--datum", c.datum, "--force"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "scan.pgw\nscan.prj\nscan.png.aux.xml\n");
        EXPECT_EQ(r.err, "");
        outcome info = mapt::run(dir.path, {"/usr/bin/gdalinfo", "scan.png"});
        ASSERT_EQ(info.status, 0) << info.err;
        // A world file holds numbers without a coordinate system, so the name found here has to
        // come from a file beside it; scan.png.aux.xml is the one GDAL keeps such data in. The
        // corners checked next come from scan.pgw.
        EXPECT_NE(info.out.find("Coordinate System is:\n" + c.crs), std::string::npos) << info.out;
        expect_map_corners(corners_of(info.out), 0.125 / 800, 0.125 / 1100);
        // The .prj, for the tools that read one.
        outcome srs = mapt::run(dir.path, {"/usr/bin/gdalsrsinfo", "-e", "scan.prj"});
        ASSERT_EQ(srs.status, 0) << srs.err;
        EXPECT_NE(srs.out.find(c.epsg), std::string::npos) << srs.out;
    }
}

TEST_F(Gis, WorldFilesByResolutionAndForJpegAndTiff) {
    // 50 dpi: 400 mm are 787.4 pixels, 550 mm 1082.7; the scan has whole pixels.
    ASSERT_EQ(mapt::run(dir.path, {"/usr/bin/gdal_create", "-q", "-of", "GTiff", "-outsize", "787", "1083", "scan.tif"})
                  .status,
              0);
    // With --dpi the pixel's size comes from the resolution, 25.4 / 50 = 0.508 mm, and not from
    // the scan's size divided into the map.
    outcome r = gm({"worldfile", "demo-map", "--dpi", "50", "--image", "scan.tif", "--datum", "NAD27"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "scan.tfw\nscan.prj\nscan.tif.aux.xml\n");
    outcome info = mapt::run(dir.path, {"/usr/bin/gdalinfo", "scan.tif"});
    ASSERT_EQ(info.status, 0) << info.err;
    // The tolerance is taken from the unrounded pixel counts. The scan is 787 wide instead of
    // 787.4, so its right corners lie 0.4 of a pixel short of the map's edge, still within the
    // half that is allowed.
    expect_map_corners(corners_of(info.out), 0.125 / 787.4, 0.125 / 1082.7);

    // A JPEG's size from its frame header.
    ASSERT_EQ(mapt::run(dir.path, {"/usr/bin/convert", "-size", "400x550", "xc:white", "photo.jpg"}).status, 0);
    // Neither --dpi nor --pixels is given, so the 400 by 550 pixels can come from nowhere but the
    // file.
    r = gm({"worldfile", "demo-map", "--image", "photo.jpg", "--datum", "NAD27"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "photo.jgw\nphoto.prj\nphoto.jpg.aux.xml\n");
    info = mapt::run(dir.path, {"/usr/bin/gdalinfo", "photo.jpg"});
    ASSERT_EQ(info.status, 0) << info.err;
    expect_map_corners(corners_of(info.out), 0.125 / 400, 0.125 / 550);
    EXPECT_NE(info.out.find("GEOGCRS[\"NAD27\""), std::string::npos) << info.out;
}

// A JPEG whose resolution is in its Exif block alone: convert's JPEG with
// the JFIF segment swapped for an APP1 holding a big-endian TIFF directory
// of XResolution, YResolution and ResolutionUnit (2: the inch).
std::string exif_jpeg(const std::string& jfif_jpeg, unsigned dpi) {
    // Writes the low n bytes of v, the highest first: be(0x011a, 2) is the bytes 01 1a.
    auto be = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(v >> (8 * i) & 0xff));
        return s;
    };
    // The header: MM for most significant byte first, then 42, which is the star, then the
    // directory's offset 8, and its count of three entries. The length 4 is needed because the
    // literal holds a zero byte.
    std::string tiff = std::string("MM\0*", 4) + be(8, 4) + be(3, 2);
    // Tag, type 5 (a rational), one value, and where it lies. The header takes 8 bytes, the count
    // 2, three entries of 12 take 36 and the link to the next directory 4, so the first rational
    // is at 50 and the second at 58. Another entry would move both.
    tiff += be(0x011a, 2) + be(5, 2) + be(1, 4) + be(50, 4);
    tiff += be(0x011b, 2) + be(5, 2) + be(1, 4) + be(58, 4);
    // Type 3 is a 16-bit number, small enough to sit in the entry itself. It goes to the front of
    // the four-byte field, with two zero bytes after it.
    tiff += be(0x0128, 2) + be(3, 2) + be(1, 4) + be(2, 2) + be(0, 2);
    // A link of 0 ends the chain of directories; then come the two rationals, dpi over 1, at the
    // offsets named above.
    tiff += be(0, 4) + be(dpi, 4) + be(1, 4) + be(dpi, 4) + be(1, 4);
    // The segment's length counts its own two bytes, the six of the Exif tag and the directory,
    // but not the ff e1 marker: 2 + 6 + 66 = 74.
    std::string app1 = "\xff\xe1" + be(static_cast<std::uint32_t>(2 + 6 + tiff.size()), 2) + std::string("Exif\0\0", 6) + tiff;
    // The JFIF segment's length is at bytes 4 and 5 and counts from there, so its end is 4 plus
    // that length; the usual 16 gives 20. The casts keep a byte above 127 from turning negative.
    std::size_t jfif_end = 4 + ((static_cast<unsigned char>(jfif_jpeg[4]) << 8) | static_cast<unsigned char>(jfif_jpeg[5]));
    // The two bytes that open a JPEG stay first, then the new segment takes the JFIF one's place.
    // Dropping the JFIF segment matters, as its density would otherwise be a second record of the
    // resolution.
    return jfif_jpeg.substr(0, 2) + app1 + jfif_jpeg.substr(jfif_end);
}

// Each format's size and recorded resolution, from files the usual tools
// write: the size places a scan of the whole face, and --dpi must agree with
// a resolution recorded in real units.
TEST_F(Gis, ScansGiveTheirSizeAndHoldDpiToTheResolutionTheyRecord) {
    // A blank picture of 400 by 550 pixels, one for each millimetre of the map, with the
    // resolution recorded in the unit asked for. The pixels stay the same throughout, so the place
    // worked out from the size must not vary with the record.
    auto convert = [&](const std::string& file, const std::string& units, const std::string& density) {
        outcome r = mapt::run(dir.path, {"/usr/bin/convert", "-size", "400x550", "xc:white", "-units", units,
                                         "-density", density, file});
        ASSERT_EQ(r.status, 0) << r.err;
    };
    auto gdal = [&](const std::string& from, const std::string& to, const std::vector<std::string>& options) {
        std::vector<std::string> args = {"/usr/bin/gdal_translate", "-q"};
        for (const std::string& o : options) args.insert(args.end(), {"-co", o});
        args.insert(args.end(), {from, to});
        outcome r = mapt::run(dir.path, args);
        ASSERT_EQ(r.status, 0) << r.err;
    };
    convert("inch.png", "PixelsPerInch", "300");
    convert("inch.jpg", "PixelsPerInch", "300");
    convert("cm.jpg", "PixelsPerCentimeter", "118");  // 299.72 dpi, the nearest whole dots per cm
    convert("inch.tif", "PixelsPerInch", "300");
    // 118.11 per centimetre is 299.9994 dpi and is told as 300; cm.jpg above, with whole dots
    // alone, is told as 299.7.
    convert("cm.tif", "PixelsPerCentimeter", "118.11");
    convert("default.png", "PixelsPerInch", "72");
    convert("default.jpg", "PixelsPerInch", "96");
    gdal("inch.tif", "big-endian.tif", {"ENDIANNESS=BIG"});
    gdal("inch.tif", "bigtiff.tif", {"BIGTIFF=YES"});
    gdal("inch.tif", "bigtiff-be.tif", {"BIGTIFF=YES", "ENDIANNESS=BIG"});
    // The directory after the pixels, where libtiff leaves it.
    ASSERT_EQ(mapt::run(dir.path, {"/usr/bin/convert", "-size", "400x550", "xc:white", "none.tif"}).status, 0);
    std::string jpeg = read_file(dir / "inch.jpg");
    write_file(dir / "exif.jpg", exif_jpeg(jpeg, 300));
    outcome exif = mapt::run(dir.path, {"/usr/bin/gdalinfo", "exif.jpg"});
    // Checks the test's own Exif block with an independent reader, so that a mistake in exif_jpeg
    // is not taken for one in the program.
    ASSERT_NE(exif.out.find("EXIF_XResolution=(300)"), std::string::npos) << exif.out;
    // Byte 13 follows the two opening bytes, the marker, the length, the five bytes of the JFIF
    // name and two of version. The numbers 300 stay in the file, but without a unit they are no
    // resolution, so aspect.jpg must act as if it recorded none.
    jpeg[13] = '\0';  // JFIF units 0: only the pixels' aspect
    write_file(dir / "aspect.jpg", jpeg);

    struct Case {
        std::string file;
        std::string recorded;   // as the refusal names it; empty: none recorded, any --dpi is taken
        bool careless = false;  // 72 or 96: a warning only
        bool gdal = false;      // the scan's place checked by gdalinfo too
    };
    const Case cases[] = {
        {"inch.png", "300 dpi", false, true},
        {"inch.jpg", "300 dpi"},
        {"cm.jpg", "299.7 dpi"},
        {"exif.jpg", "300 dpi", false, true},
        {"inch.tif", "300 dpi"},
        {"cm.tif", "300 dpi"},
        {"big-endian.tif", "300 dpi", false, true},
        {"bigtiff.tif", "300 dpi", false, true},
        {"bigtiff-be.tif", "300 dpi"},
        {"none.tif", "", false, true},
        {"aspect.jpg", ""},
        {"default.png", "72 dpi", true},
        {"default.jpg", "96 dpi", true},
    };
    // scan.png's is scan.pgw, scan.jpg's scan.jgw, scan.tif's scan.tfw.
    auto world_of = [&](const std::string& file) {
        // The first and last letters of the extension with a w behind them; this relies on
        // extensions of three letters and on names with a single dot.
        std::size_t dot = file.find('.');
        return dir / (file.substr(0, dot + 1) + file[dot + 1] + file[dot + 3] + "w");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // --force is there because the loop runs the command up to three times on a scan, and the
        // files of an earlier run would otherwise stop the next.
        std::vector<std::string> args = {"worldfile", "demo-map", "--image", c.file, "--datum", "NAD27", "--force"};
        outcome r = gm(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // Without --dpi there is nothing to compare the record with, so even the 72 and 96 dpi
        // files give no warning.
        EXPECT_EQ(r.err, "");
        // 400 pixels across the 0.125 degrees of the face.
        EXPECT_DOUBLE_EQ(std::stod(read_file(world_of(c.file))), 0.125 / 400);
        if (c.gdal) {
            outcome info = mapt::run(dir.path, {"/usr/bin/gdalinfo", c.file});
            ASSERT_EQ(info.status, 0) << info.err;
            EXPECT_NE(info.out.find("Size is 400, 550"), std::string::npos) << info.out;
            expect_map_corners(corners_of(info.out), 0.125 / 400, 0.125 / 550);
        }

        // 300 dpi, as recorded, or near it as the unit can record it.
        args.insert(args.end(), {"--dpi", "300"});
        // 300 agrees with neither 72 nor 96, so the careless files are left out here and tried
        // with the 200 below. cm.jpg is the close case: its 299.7 has to pass as 300.
        if (!c.careless) {
            r = gm(args);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        }
        // The last argument is the value of --dpi, put there a few lines above; anything added
        // after it would be changed in its place.
        args.back() = "200";
        r = gm(args);
        if (c.recorded.empty() || c.careless) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, c.careless ? "gridpin-map: " + c.file + ": warning: the scan records " + c.recorded +
                                              ", which programs often write without meaning it; --dpi 200 is taken\n"
                                        : "");
            // 200 dpi: a pixel is 0.127 mm, 0.142875 arc-seconds of longitude.
            std::string world = read_file(world_of(c.file));
            // 25.4 / 200 is 0.127 mm, at 1.125 seconds to the millimetre. stod stops at the end of
            // the first line, which is the pixel's width in degrees. It shows that the 200 was
            // used and not just let through.
            EXPECT_NEAR(std::stod(world), 0.142875 / 3600, 1e-12) << world;
        } else {
            EXPECT_EQ(r.status, 1);
            // The remedy repeats the record without its unit: taking the four characters of " dpi"
            // off "299.7 dpi" leaves 299.7, which can be typed as it stands.
            EXPECT_EQ(r.err, "gridpin-map: " + c.file + ": the scan records " + c.recorded +
                                 ", not the 200 of --dpi: give its true resolution (--dpi " +
                                 c.recorded.substr(0, c.recorded.size() - 4) + " if the record is right); nothing written\n");
        }
    }
}

// scan.png and scan.jpg want one scan.prj: the same system is no conflict,
// another names the scan whose it is.
TEST_F(Gis, ScansOfOneNameShareAPrjThatHoldsTheirSystem) {
    for (const char* scan : {"scan.png", "scan.jpg", "scan.tif"})
        ASSERT_EQ(mapt::run(dir.path, {"/usr/bin/convert", "-size", "800x1100", "xc:white", scan}).status, 0);
    auto worldfile = [&](const std::string& scan, const std::string& datum, bool force = false) {
        std::vector<std::string> args = {"worldfile", "demo-map", "--image", scan, "--datum", datum};
        if (force) args.push_back("--force");
        return gm(args);
    };
    outcome r = worldfile("scan.png", "NAD27");
    ASSERT_EQ(r.status, 0) << r.err;
    // Kept as the measure for the rest of the test: neither a second scan with the same system nor
    // a refused one may alter the file.
    const std::string nad27 = read_file(dir / "scan.prj");
    r = worldfile("scan.jpg", "NAD27");
    ASSERT_EQ(r.status, 0) << r.err;
    // No --force was given although scan.prj exists. It passes because the content is the same,
    // and it is still listed as belonging to the set.
    EXPECT_EQ(r.out, "scan.jgw\nscan.prj\nscan.jpg.aux.xml\n");
    EXPECT_EQ(read_file(dir / "scan.prj"), nad27);
    for (const char* scan : {"scan.png", "scan.jpg"}) {
        outcome info = mapt::run(dir.path, {"/usr/bin/gdalinfo", scan});
        EXPECT_NE(info.out.find("Coordinate System is:\nGEOGCRS[\"NAD27\""), std::string::npos) << info.out;
        expect_map_corners(corners_of(info.out), 0.125 / 800, 0.125 / 1100);
    }

    // Another system: the .prj is scan.png's, for its world file is beside it.
    r = worldfile("scan.tif", "NAD83");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: scan.prj: already exists and holds the coordinate system of scan.png, not this "
                     "one: name this scan otherwise, or use --force to replace it for both; nothing written\n");
    // The refusal covers the whole set: the world file, which nothing stood in the way of, is not
    // written either.
    EXPECT_FALSE(mapt::exists(dir / "scan.tfw"));
    EXPECT_EQ(read_file(dir / "scan.prj"), nad27);
    // A .prj with no scan beside it to tell.
    write_file(dir / "lone.prj", "GEOGCS[\"other\"]\n");
    // There is no lone.tif in the folder, so the size is given with --pixels. With no scan to name
    // as the owner, the message falls back to the plain one.
    r = gm({"worldfile", "demo-map", "--image", "lone.tif", "--pixels", "800", "1100", "--datum", "NAD83"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: lone.prj: already exists (use --force to replace it); nothing written\n");
    r = worldfile("scan.tif", "NAD83", true);
    EXPECT_EQ(r.status, 0) << r.err;
    outcome srs = mapt::run(dir.path, {"/usr/bin/gdalsrsinfo", "-e", "scan.prj"});
    EXPECT_NE(srs.out.find("EPSG:4269"), std::string::npos) << srs.out;
}

// -o names the world file; "-" prints it, and writes none for it.
TEST_F(Gis, WorldfileOutputNamesOrPrintsTheWorldFile) {
    ASSERT_EQ(mapt::run(dir.path, {"/usr/bin/convert", "-size", "800x1100", "xc:white", "scan.png"}).status, 0);
    const std::vector<std::string> scan = {"worldfile", "demo-map", "--image", "scan.png"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = scan;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    // The six lines the world file beside the scan holds.
    ASSERT_EQ(gm(scan).status, 0);
    const std::string world = read_file(dir / "scan.pgw");
    // Taken away so that the later checks for its absence show that -o - does not write it again.
    std::filesystem::remove(dir / "scan.pgw");
    outcome r = gm(with({"-o", "-"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, world);
    // Two pixel sizes, two rotations and the place of the first pixel, one to a line.
    EXPECT_EQ(std::count(world.begin(), world.end(), '\n'), 6);
    // The remark on the missing datum goes to standard error, so redirected output is still a
    // valid world file.
    EXPECT_NE(r.err.find("no --datum"), std::string::npos) << r.err;
    EXPECT_FALSE(mapt::exists(dir / "scan.pgw"));

    // With --datum, the coordinate system is still written beside the scan,
    // and standard output holds the six lines alone.
    r = gm(with({"--datum", "NAD27", "--output", "-"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, world);
    // The list of files moves to standard error here, since standard output is taken by the world
    // file; it lacks scan.pgw, which was printed and not written.
    EXPECT_EQ(r.err, "gridpin-map: wrote scan.prj\ngridpin-map: wrote scan.png.aux.xml\n");
    EXPECT_FALSE(mapt::exists(dir / "scan.pgw"));
    r = gm(with({"--datum", "NAD27", "-o", "-", "--force"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // Even with --force a .prj of equal content is left as it is and told so, while the .aux.xml
    // is written again.
    EXPECT_EQ(r.err, "gridpin-map: scan.prj holds this coordinate system already\ngridpin-map: wrote scan.png.aux.xml\n");
    // Saving the printed text under the scan's name must serve as well as the file the program
    // writes itself, and gdalinfo is the judge of that.
    write_file(dir / "scan.pgw", r.out);
    outcome info = mapt::run(dir.path, {"/usr/bin/gdalinfo", "scan.png"});
    EXPECT_NE(info.out.find("GEOGCRS[\"NAD27\""), std::string::npos) << info.out;
    expect_map_corners(corners_of(info.out), 0.125 / 800, 0.125 / 1100);

    // A name of its own; the .prj and .aux.xml keep the scan's.
    r = gm(with({"--datum", "NAD27", "-o", "placed.wld", "--force"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "placed.wld\nscan.prj\nscan.png.aux.xml\n");
    EXPECT_EQ(read_file(dir / "placed.wld"), world);
    // The scan's .prj passes because it holds the same system; placed.wld is what stops the run,
    // as the earlier command wrote it.
    r = gm(with({"--datum", "NAD27", "-o", "placed.wld"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: placed.wld: already exists (use --force to replace it); nothing written\n");
    // --force does not help, since two contents cannot share one file. The fault lies in the
    // command line, hence status 2.
    r = gm(with({"--datum", "NAD27", "-o", "scan.prj", "--force"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gridpin-map: scan.prj: would be both the world file and the scan's .prj: give -o another name\n");

    // Standard output that fails leaves nothing written.
    std::vector<std::string> full = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full", prog, "worldfile",
                                     "demo-map", "--pixels", "800", "1100", "--image", "other.png", "--datum",
                                     "NAD27", "-o", "-"};
    // The shell sends the output to /dev/full, where writing fails for lack of space, and exec
    // puts the program in the shell's place, so the status is the program's own. In the -c text $0
    // is the program and $@ its arguments.
    r = mapt::run(dir.path, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: standard output: cannot write: No space left on device\n");
    EXPECT_FALSE(mapt::exists(dir / "other.prj"));
    EXPECT_FALSE(mapt::exists(dir / "other.png.aux.xml"));
}

TEST_F(Gis, WorldfileWithoutDatumOrImageAndOverExistingFiles) {
    outcome r = gm({"worldfile", "demo-map", "--pixels", "4000", "5500"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "demo-map.wld\n");
    EXPECT_NE(r.err.find("no --datum, so no coordinate system is written"), std::string::npos) << r.err;
    // 0.125 / 4000 is the width. The height is negative because rows run southwards. The last two
    // lines are the centre of the first pixel, not the corner: -73.125 plus half a width is
    // -73.124984375. Seventeen digits give a double back unchanged.
    EXPECT_EQ(read_file(dir / "demo-map.wld"),
              "3.1250000000000001e-05\n0\n0\n-2.2727272576755947e-05\n-73.124984374999997\n43.124988635535871\n");
    EXPECT_FALSE(mapt::exists(dir / "demo-map.prj"));

    // An existing file refuses the whole set, until --force.
    write_file(dir / "scan.png.aux.xml", "<PAMDataset/>\n");
    // One of the three files exists, the last in the list, so a program that checked as it wrote
    // would already have left scan.pgw behind.
    r = gm({"worldfile", "demo-map", "--pixels", "800", "1100", "--image", "scan.png", "--datum", "NAD27"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("gridpin-map: scan.png.aux.xml: already exists (use --force to replace it); nothing written"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(mapt::exists(dir / "scan.pgw"));
    EXPECT_EQ(read_file(dir / "scan.png.aux.xml"), "<PAMDataset/>\n");
    r = gm({"worldfile", "demo-map", "--pixels", "800", "1100", "--image", "scan.png", "--datum", "NAD27", "--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir / "scan.png.aux.xml").find("<SRS"), std::string::npos);

    // What the size cannot be known from.
    for (std::vector<std::string> bad : {std::vector<std::string>{"worldfile", "demo-map"},
                                         {"worldfile", "demo-map", "--dpi", "0"},
                                         {"worldfile", "demo-map", "--dpi", "300", "--pixels", "1", "1"},
                                         {"worldfile", "demo-map", "--pixels", "0", "10"}}) {
        r = gm(bad);
        // No size at all, a resolution of zero, a size given in two ways, and a width of zero: all
        // can be told from the command line alone, so they count as usage errors.
        EXPECT_EQ(r.status, 2) << r.err;
    }
    // The size of this kind of scan is not read. That is a matter of the file and not of the
    // options, so the status is 1, and the message gives the way round it.
    write_file(dir / "scan.gif", "GIF89a");
    r = gm({"worldfile", "demo-map", "--image", "scan.gif"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("give --pixels WIDTH HEIGHT"), std::string::npos) << r.err;
}

// With --dpi the scan names the files alone until it is made: a scan that
// cannot be read has no resolution to hold --dpi to. The map is 7.5 minutes
// on 400 by 550 mm.
TEST_F(Gis, WorldfileByDpiForAScanNotYetMade) {
    for (const char* datum : {"", "NAD27"}) {
        SCOPED_TRACE(datum);
        std::vector<std::string> args = {"worldfile", "demo-map", "--image", "scan.png", "--dpi", "300", "--force"};
        if (*datum) args.insert(args.end(), {"--datum", datum});
        outcome r = gm(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, *datum ? "scan.pgw\nscan.prj\nscan.png.aux.xml\n" : "scan.pgw\n");
        EXPECT_FALSE(mapt::exists(dir / "scan.png"));
        std::istringstream world(read_file(dir / "scan.pgw"));
        double a, d, b, e, x, y;
        ASSERT_TRUE(world >> a >> d >> b >> e >> x >> y);
        // As near as the programs' ratios hold the corners: a hundredth of a pixel.
        const double mm = 25.4 / 300;  // a pixel on the paper
        EXPECT_NEAR(a, 0.125 / 400 * mm, 1e-6 * a);
        EXPECT_EQ(d, 0);
        EXPECT_EQ(b, 0);
        EXPECT_NEAR(e, -0.125 / 550 * mm, -1e-6 * e);
        EXPECT_NEAR(x, -73.125 + a / 2, a / 100);
        EXPECT_NEAR(y, 43.125 + e / 2, -e / 100);
    }
}

// The set is checked whole before any file of it is written; the names go
// out escaped, and a failed write of them is an error.
TEST_F(Gis, WorldfileWritesNoneOfASetItCannotWriteWholeAndTellsWhatItWrote) {
    const std::vector<std::string> scan = {"worldfile", "demo-map", "--pixels", "800", "1100", "--datum", "NAD27"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = scan;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    write_file(dir / "scan.pgw", "old world\n");
    write_file(dir / "scan.prj", "old prj\n");
    // A folder under the name of the last file cannot be replaced, even with --force. The other
    // two can, which makes them the ones that would be lost if the check came too late.
    std::filesystem::create_directory(dir / "scan.png.aux.xml");
    outcome r = gm(with({"--image", "scan.png", "--force"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: scan.png.aux.xml: is a folder; nothing written\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(dir / "scan.pgw"), "old world\n");
    EXPECT_EQ(read_file(dir / "scan.prj"), "old prj\n");

    // A name that would retitle the terminal.
    const std::string odd = "t\x1b]2;owned\x07";
    // ESC ] 2 ; up to BEL is the terminal's command to set its title. The files bear the raw bytes
    // in their names, and just the printed list shows them as \x1b and \x07.
    r = gm(with({"--image", odd + ".png"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "t\\x1b]2;owned\\x07.pgw\nt\\x1b]2;owned\\x07.prj\nt\\x1b]2;owned\\x07.png.aux.xml\n");
    EXPECT_TRUE(mapt::exists(dir / (odd + ".pgw")));

    std::vector<std::string> full = with({"--image", "other.png"});
    // The shell's words go in front of the finished arguments. Here standard output carries the
    // list of files, not the world file, and failing to write it is an error all the same.
    full.insert(full.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" > /dev/full", prog});
    r = mapt::run(dir.path, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: standard output: cannot write: No space left on device\n");
}

// A sheet of Brittany, West of Greenwich as every map is: 3 0 0 W to 3 7 30 W,
// 48 0 0 N to 48 7 30 N, 400 wide and 550 high.
std::vector<std::string> brittany(const std::string& file) {
    // The whole command line with the program first, as it is passed to run and not to gm. At 400
    // by 550 mm for an eighth of a degree it has the example map's scale, so the figures worked
    // out for that map hold here.
    return {prog,     "make", file, "--desc", "Brittany", "--east", "3",  "0",  "0",       "--west", "3",  "7",
            "30",     "--north", "48", "7",   "30",       "--south", "48", "0", "0", "--width", "400", "--height", "550"};
}

// The numbers of gdalinfo -json's "wgs84Extent": the corners, as GDAL places
// a scan by its world file and coordinate system, moved to WGS 84.
std::vector<double> wgs84_extent(const std::string& json) {
    // Stays empty when the report has no such entry, as when GDAL knows no coordinate system; the
    // comparison refuses an empty list, so that cannot pass for agreement.
    std::vector<double> v;
    std::size_t at = json.find("\"wgs84Extent\"");
    if (at == std::string::npos) return v;
    at = json.find("\"coordinates\"", at);
    std::size_t end = json.find('}', at);
    // Eight numbers are four corners of longitude and latitude; the polygon repeats its first
    // corner at the end, which is not wanted. The search begins after the word coordinates and
    // ends at the brace that closes the polygon.
    for (std::size_t i = at; i < end && v.size() < 8; ++i)
        if (json[i] == '-' || (json[i] >= '0' && json[i] <= '9')) {
            char* next;
            v.push_back(std::strtod(json.c_str() + i, &next));
            // Goes on behind the number. The loop's own step then skips the separator after it,
            // which is never part of the next number.
            i = static_cast<std::size_t>(next - json.c_str());
        }
    return v;
}

// Systems in grads, or from Paris or Ferro, take the map's degrees from
// Greenwich: moved, pinned and written beside a scan at the right place.
TEST_F(Gis, SystemsInGradsOrFromAnotherMeridianAreConverted) {
    ASSERT_EQ(mapt::run(dir.path, brittany("bzh")).status, 0);
    ASSERT_EQ(mapt::run(dir.path, {"/usr/bin/gdal_create", "-q", "-of", "PNG", "-outsize", "800", "1100", "scan.png"})
                  .status,
              0);
    struct Case {
        std::string datum;
        std::string same_place;  // a system in degrees from Greenwich; empty: the map's own degrees
        double degrees;          // how near it, in degrees
    };
    // NTF from Paris in grads and NTF from Greenwich in degrees are one
    // datum, moved by operations a metre or two apart; the others have no
    // operation here, and a datum moves a point far less than 0.01 degree.
    const Case cases[] = {{"EPSG:4807", "EPSG:4275", 1e-4}, {"EPSG:4901", "", 0.01}, {"EPSG:4818", "", 0.01}};
    const std::string points = "a,0,0\nb,275,200\nc,550,400\n";
    const std::string lonlat = "a,-3.0,48.0\nb,-3.06,48.06\nc,-3.12,48.12\n";
    // An empty name leaves the option out, so that the answer is in the map's own degrees from
    // Greenwich.
    auto with_datum = [](std::vector<std::string> args, const std::string& d) {
        if (!d.empty()) args.insert(args.end(), {"--datum", d});
        return args;
    };
    // Collects two neighbouring columns of every row, starting with first: 3 for locate's
    // longitude and latitude, 1 for pin's two distances. A row that is too short adds less, and
    // the difference in size is caught by the comparison.
    auto numbers = [](const std::string& csv, std::size_t first) {
        std::vector<double> v;
        for (const auto& row : rows(csv))
            for (std::size_t i = first; i < first + 2 && i < row.size(); ++i) v.push_back(std::stod(row[i]));
        return v;
    };
    auto expect_near = [](const std::vector<double>& got, const std::vector<double>& want, double within) {
        ASSERT_EQ(got.size(), want.size());
        // Two empty lists would agree with each other, so an empty result is a failure of its own.
        ASSERT_FALSE(got.empty());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], within) << i;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datum);
        outcome moved = gm(with_datum({"locate", "bzh", "--exact"}, c.datum), points);
        outcome there = gm(with_datum({"locate", "bzh", "--exact"}, c.same_place), points);
        ASSERT_EQ(moved.status, 0) << moved.err;
        expect_near(numbers(moved.out, 3), numbers(there.out, 3), c.degrees);

        // Millimetres: a degree of latitude is 4400 mm on this sheet.
        outcome pinned = gm(with_datum({"pin", "bzh"}, c.datum), lonlat);
        outcome pinned_there = gm(with_datum({"pin", "bzh"}, c.same_place), lonlat);
        ASSERT_EQ(pinned.status, 0) << pinned.err;
        // 550 mm for 0.125 degrees are 4400 to a degree; longitude has 3200, so the larger figure
        // covers both. 1e-4 degrees then allow 0.44 mm, and the 0.1 is for the tenths the two
        // outputs are rounded to.
        expect_near(numbers(pinned.out, 1), numbers(pinned_there.out, 1), c.degrees * 4400 + 0.1);

        // The world file is in the system's unit from its meridian, as GDAL reads it.
        std::vector<double> extent[2];
        for (int k = 0; k < 2; ++k) {
            // The reference needs a coordinate system even when the case has none, because GDAL
            // cannot work out the WGS 84 corners without one; EPSG:4326 leaves the map's degrees
            // as they are.
            const std::string& d = k == 0 ? c.datum : c.same_place.empty() ? "EPSG:4326" : c.same_place;
            outcome w = gm({"worldfile", "bzh", "--image", "scan.png", "--datum", d, "--force"});
            ASSERT_EQ(w.status, 0) << w.err;
            outcome info = mapt::run(dir.path, {"/usr/bin/gdalinfo", "-json", "scan.png"});
            ASSERT_EQ(info.status, 0) << info.err;
            extent[k] = wgs84_extent(info.out);
        }
        // Degrees written where grads are meant would show at once: 48 grads are 43.2 degrees. A
        // meridian left out would move the corners by the whole longitude of Paris or Ferro.
        expect_near(extent[0], extent[1], c.degrees);
    }
}

}  // namespace

// The notice of PROJ's choice is one line of at most 200 characters besides
// the file names it quotes, its area of use cut short; the show command it
// names is the one that lists the candidates, the area whole, as projinfo
// gives it.
TEST_F(Gis, TheNoticeOfTheOperationIsOneShortLineNamingTheShowCommandThatListsThem) {
    write_file(dir / "my map", read_file(map));
    // A Vermont quadrangle, whose operation PROJ chooses.
    write_file(dir / "chosen.sheet", "west = \"72 37 30 W\"\neast = \"72 30 0 W\"\nsouth = \"44 7 30 N\"\n"
                                     "north = \"44 15 N\"\nwidth = 416.4\nheight = 578.7\ndatum = \"NAD27\"\n"
                                     "projection = \"polyconic\"\n");
    const std::string point = "a,275,200\n";
    struct run_of {
        std::vector<std::string> args;
        std::string input;
        std::string file;  // the file the notice quotes, as quoted; empty: it lists no others
        std::string show;  // the command that lists them
    };
    const run_of runs[] = {
        {{"locate", "demo-map", "--datum", "NAD83"}, point, "", "show demo-map --datum NAD83"},
        {{"locate", "demo-map", "--datum", "NAD27"}, point, "demo-map", "show demo-map --datum NAD27"},
        {{"locate", "my map", "--datum", "nad27"}, point, "'my map'", "show 'my map' --datum nad27"},
        {{"locate", "chosen.sheet"}, point, "chosen.sheet", "show chosen.sheet"},
        {{"pin", "demo-map", "--datum", "NAD27"}, "a,-73.05,43.05\n", "demo-map", "show demo-map --datum NAD27"},
    };
    for (const run_of& c : runs) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        outcome r = gm(c.args, c.input);
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        const std::string notice = r.err.substr(0, r.err.size() - 1);
        auto characters = [](const std::string& s) {
            return std::count_if(s.begin(), s.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xc0) != 0x80; });
        };
        EXPECT_LE(characters(notice) - characters(c.file), 200) << notice;
        if (!c.file.empty())
            EXPECT_NE(notice.find("(gridpin-map " + c.show + " lists them)"), std::string::npos) << notice;
        else
            EXPECT_EQ(notice.find("gridpin-map show"), std::string::npos) << notice;

        // That command, through a shell as the user would type it.
        outcome show = mapt::run(dir.path, {"/bin/sh", "-c", "'" + prog + "' " + c.show});
        ASSERT_EQ(show.status, 0) << show.err;
        std::size_t at = show.out.find("\nOperation:         ");
        ASSERT_NE(at, std::string::npos) << show.out;
        const std::string code = show.out.substr(at + 20, show.out.find(' ', at + 20) - at - 20);
        outcome wkt = mapt::run(dir.path, {"/usr/bin/projinfo", "-k", "operation", "-o", "WKT2_2019", "-q", code});
        ASSERT_EQ(wkt.status, 0) << code << wkt.err;
        std::size_t area_at = wkt.out.find("AREA[\"");
        ASSERT_NE(area_at, std::string::npos) << wkt.out;
        const std::string area = wkt.out.substr(area_at + 6, wkt.out.find("\"]", area_at) - area_at - 6);
        EXPECT_NE(show.out.find(", used; for " + area + "\n"), std::string::npos) << show.out;
        // The notice's area is the start of it, cut short with an ellipsis.
        std::size_t from = notice.find(", for ");
        ASSERT_NE(from, std::string::npos) << notice;
        std::string told = notice.substr(from + 6);
        told = told.substr(0, std::min(told.find("\u2026"), told.find("; ")));
        EXPECT_EQ(area.rfind(told, 0), 0u) << told;
        EXPECT_NE(notice.find("\u2026"), std::string::npos) << "cut short: " << notice;
    }

    // export's maps, each with its sheet beside it: each notice once, however
    // often the records come back to its map.
    const std::string box = "west = \"73 7 30 W\"\neast = \"73 0 0 W\"\nsouth = \"43 0 0 N\"\nnorth = \"43 7 30 N\"\n"
                            "width = 400\nheight = 550\nprojection = \"linear\"\n";
    std::string records;
    for (const char* m : {"a", "b", "a", "b", "a"}) {
        write_file(dir / m, read_file(map));
        records += std::string("\nLocation: p\nMap-file: ") + m +
                   "\nEntered: 1-2-2024\n73 degrees 3 minutes 43 seconds West.\n43 degrees 3 minutes 44 seconds North.\n";
    }
    write_file(dir / "a.sheet", box + "datum = \"NAD27\"\n");
    write_file(dir / "b.sheet", box + "datum = \"NAD83\"\n");
    write_file(dir / "coords", records);
    outcome ex = gm({"export", "coords"});
    ASSERT_EQ(ex.status, 0) << ex.err;
    const std::vector<std::string> told = split(ex.err, '\n');
    ASSERT_EQ(told.size(), 2u) << ex.err;
    EXPECT_EQ(told[0].rfind("gridpin-map: NAD27 to WGS 84 (4)", 0), 0u) << ex.err;
    EXPECT_NE(told[0].find("(gridpin-map show a.sheet lists them)"), std::string::npos) << ex.err;
    EXPECT_EQ(told[1].rfind("gridpin-map: NAD83 to WGS 84 (1)", 0), 0u) << ex.err;
}

// A NAD27 quadrangle in Vermont: PROJ's choice goes by boxes of areas of use
// and picks eastern Canada's operation, which the user is told, with the
// ones that put the map elsewhere; the United States' one, named, gives what
// PROJ's own cct gives for it.
TEST_F(Gis, TheDatumOperationIsToldWithItsAreaAndCanBeNamed) {
    outcome m = gm({"make", "vermont", "--desc", "Mill pond", "--east", "72", "30", "0", "--west", "72", "37", "30",
                    "--north", "44", "15", "0", "--south", "44", "7", "30", "--width", "416", "--height", "578"});
    ASSERT_EQ(m.status, 0) << m.err;
    outcome plain = gm({"locate", "vermont", "--exact"}, "c,289,208\n");
    ASSERT_EQ(plain.status, 0) << plain.err;
    auto p = rows(plain.out);
    ASSERT_EQ(p.size(), 1u);

    outcome chosen = gm({"locate", "vermont", "--datum", "NAD27"}, "c,289,208\n");
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.err.rfind("gridpin-map: NAD27 to WGS 84 (12), accuracy 9 m, for Canada - onshore - New Brunswick", 0),
              0) << chosen.err;
    EXPECT_NE(chosen.err.find("other operations put the map's centre up to 18."), std::string::npos) << chosen.err;
    EXPECT_NE(chosen.err.find("(gridpin-map show vermont --datum NAD27 lists them)\n"), std::string::npos) << chosen.err;

    outcome named = gm({"locate", "vermont", "--datum", "NAD27", "--operation", "EPSG:1173", "--exact"}, "c,289,208\n");
    ASSERT_EQ(named.status, 0) << named.err;
    // Named: only the operation, no choice to explain.
    EXPECT_EQ(named.err, "gridpin-map: NAD27 to WGS 84 (4), accuracy 10 m\n");
    outcome pipeline = mapt::run(dir.path, {"/usr/bin/projinfo", "urn:ogc:def:coordinateOperation:EPSG::1173", "-o",
                                            "PROJ", "-q", "--single-line"});
    ASSERT_EQ(pipeline.status, 0) << pipeline.err;
    std::vector<std::string> cct = {"/usr/bin/cct", "-d", "9"};
    for (const std::string& w : split(pipeline.out, ' '))
        if (!w.empty() && w != "\n") cct.push_back(w.back() == '\n' ? w.substr(0, w.size() - 1) : w);
    outcome ref = mapt::run(dir.path, cct, p[0][4] + " " + p[0][3] + " 0 0\n");
    ASSERT_EQ(ref.status, 0) << ref.err;
    double lat, lon;
    ASSERT_EQ(std::sscanf(ref.out.c_str(), "%lf %lf", &lat, &lon), 2) << ref.out;
    auto n = rows(named.out);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_NEAR(std::stod(n[0][3]), lon, 2e-9);  // both rounded to nine decimals
    EXPECT_NEAR(std::stod(n[0][4]), lat, 2e-9);

    // The same operation as a PROJ string in degrees gives the same point.
    outcome as_string =
        gm({"locate", "vermont", "--datum", "NAD27", "--exact", "--operation",
            "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=clrk66 "
            "+step +proj=helmert +x=-8 +y=160 +z=176 +step +inv +proj=cart +ellps=WGS84 "
            "+step +proj=unitconvert +xy_in=rad +xy_out=deg"},
           "c,289,208\n");
    ASSERT_EQ(as_string.status, 0) << as_string.err;
    EXPECT_EQ(as_string.out, named.out);

    struct refused {
        std::vector<std::string> args;
        const char* says;
    };
    for (const refused& c : std::vector<refused>{
             {{"--operation", "EPSG:1"}, "--operation: \"EPSG:1\" is not an operation PROJ knows"},
             {{"--operation", "EPSG:8606"}, "--operation: \"EPSG:8606\" cannot run here: PROJ cannot find its grid "},
             {{"--operation", "EPSG:4267"}, "--operation: \"EPSG:4267\" is not an operation PROJ knows"},
             {{"--datum", "NAD83", "--operation", "EPSG:1173"}, "not between NAD83 and WGS 84"},
             // A PROJ string must take and give degrees.
             {{"--operation", "+proj=helmert +x=-8 +y=160 +z=176"}, "does not move the map's centre to a longitude"}}) {
        std::vector<std::string> args = {"locate", "vermont"};
        if (c.args[0] != "--datum") args.insert(args.end(), {"--datum", "NAD27"});
        args.insert(args.end(), c.args.begin(), c.args.end());
        outcome r = gm(args, "c,289,208\n");
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.says;
    }
}
