// show of a sheet: the example sheets described, the paper's scale and the
// linear grid's error checked against PROJ's own projection of the corners,
// and the datum operations PROJ lists for the sheet's area.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "run.h"

namespace {

using mapt::outcome;
using mapt::read_file;
using mapt::write_file;

class ShowSheet : public mapt::on_example_map {
protected:
    std::string example(const std::string& name) { return std::string(EXAMPLES) + "/" + name; }
    // The line of show's output that starts with label.
    static std::string line(const std::string& text, const std::string& label) {
        std::size_t at = text.find("\n" + label);
        if (at == std::string::npos) return "";
        return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    }
    // PROJ's proj on "lon lat" lines: the plane's x and y.
    std::vector<std::pair<double, double>> project(const std::vector<std::string>& def, const std::string& in) {
        std::vector<std::string> argv = {"/usr/bin/proj", "-f", "%.9f"};
        argv.insert(argv.end(), def.begin(), def.end());
        outcome r = mapt::run(dir.path, argv, in);
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::pair<double, double>> xy;
        double x, y;
        for (const char* p = r.out.c_str(); std::sscanf(p, "%lf %lf", &x, &y) == 2; p = std::strchr(p, '\n') + 1) {
            xy.emplace_back(x, y);
            if (!std::strchr(p, '\n')) break;
        }
        return xy;
    }
};

// Every shipped sheet is described, in its own hemispheres.
TEST_F(ShowSheet, DescribesEachExampleSheet) {
    struct shipped {
        const char* file;
        const char* west;
        const char* south;
        const char* projection;
        const char* datum;
    };
    for (const shipped& c : std::vector<shipped>{
             {"mill-pond.sheet", "72 degrees 37 minutes 30 seconds West. (-72.625)",
              "44 degrees 7 minutes 30 seconds North. (44.125)",
              "polyconic: +proj=poly +lat_0=0 +lon_0=-72.5625 +x_0=0 +y_0=0 +ellps=clrk66", "NAD27"},
             {"champlain-250k.sheet", "74 degrees 0 minutes 0 seconds West. (-74)",
              "44 degrees 0 minutes 0 seconds North. (44)", "utm: +proj=utm +zone=18 +ellps=GRS80", "NAD83"},
             {"sydney-50k.sheet", "151 degrees 0 minutes 0 seconds East. (151)",
              "34 degrees 0 minutes 0 seconds South. (-34)", "utm:56: +proj=utm +zone=56 +south ", "EPSG:4283"}}) {
        SCOPED_TRACE(c.file);
        outcome r = gm({"show", example(c.file)});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(line(r.out, "Western boundary:"), std::string("Western boundary:  ") + c.west);
        EXPECT_EQ(line(r.out, "Southern boundary:"), std::string("Southern boundary: ") + c.south);
        EXPECT_EQ(line(r.out, "Projection:").rfind(std::string("Projection:        ") + c.projection, 0), 0u) << r.out;
        EXPECT_EQ(line(r.out, "Datum:"), std::string("Datum:             ") + c.datum);
        // Each is a sheet the console programs' grid misplaces points on.
        EXPECT_NE(line(r.out, "Linear grid:").find("more than a ruler's 0.5 mm"), std::string::npos) << r.out;
        EXPECT_NE(line(r.out, "Operation:"), "") << r.out;
    }
}

// On a polyconic quadrangle the North neat line is shorter than the South
// one; the linear grid puts the North-West corner where the South line's
// length says, which is off by the difference. PROJ gives both lengths.
TEST_F(ShowSheet, ScaleAndLinearGridErrorAgreeWithPROJ) {
    auto xy = project({"+proj=poly", "+lon_0=-72.5625", "+ellps=clrk66"},
                      "-72.5 44.125\n-72.625 44.125\n-72.5 44.25\n-72.625 44.25\n");
    ASSERT_EQ(xy.size(), 4u);
    auto chord = [&](int a, int b) { return std::hypot(xy[a].first - xy[b].first, xy[a].second - xy[b].second); };
    double south = chord(0, 1), north = chord(2, 3);
    double width = 416.4;
    outcome r = gm({"show", example("mill-pond.sheet")});
    ASSERT_EQ(r.status, 0) << r.err;
    double denominator, shrunk, mm, metres;
    ASSERT_EQ(std::sscanf(line(r.out, "Paper scale:").c_str(),
                          "Paper scale:       1:%lf along the South neat line, %lf %% smaller", &denominator, &shrunk),
              2)
        << r.out;
    EXPECT_NEAR(denominator, south * 1000 / width, 0.5);
    EXPECT_NEAR(shrunk, (1 - 24000 / (south * 1000 / width)) * 100, 0.005);
    ASSERT_EQ(std::sscanf(line(r.out, "Linear grid:").c_str(), "Linear grid:       off by up to %lf mm on the paper, %lf m",
                          &mm, &metres),
              2)
        << r.out;
    EXPECT_NEAR(mm, width * (1 - north / south), 0.01);
    EXPECT_NEAR(metres, (south - north) * (north / south), 0.3);
    EXPECT_NE(line(r.out, "Linear grid:").find("at 578.7 mm from the South margin and 416.4 mm from the East margin"),
              std::string::npos)
        << r.out;
}

// The Vermont quadrangle: PROJ picks eastern Canada's operation by its box;
// show lists it beside the United States' ones, how far each puts the
// sheet's centre, and the grids the more accurate ones lack.
TEST_F(ShowSheet, ListsTheDatumOperationsForTheSheetsArea) {
    std::string text = read_file(example("mill-pond.sheet"));
    text = text.substr(0, text.find("operation = "));
    write_file(dir / "chosen.sheet", text);
    outcome r = gm({"show", "chosen.sheet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line(r.out, "Operation:"),
              "Operation:         EPSG:1181 NAD27 to WGS 84 (12), accuracy 9 m, PROJ's choice for the sheet's area; "
              "operation in the sheet or --operation names another");
    EXPECT_EQ(line(r.out, "  EPSG:1181").rfind("  EPSG:1181 NAD27 to WGS 84 (12), accuracy 9 m, used; for Canada - onshore", 0),
              0u)
        << r.out;
    EXPECT_EQ(line(r.out, "  EPSG:1173").rfind("  EPSG:1173 NAD27 to WGS 84 (4), accuracy 10 m, 18.6 m from the one used", 0),
              0u)
        << r.out;
    EXPECT_NE(line(r.out, "  EPSG:8606").find("accuracy 1.5 m, cannot run here: its grids us_noaa_conus.tif, "
                                              "us_noaa_nehpgn.tif are not installed (more accurate than the one used"),
              std::string::npos)
        << r.out;

    // Named, the United States' is the one used and Canada's is 18.6 m off.
    r = gm({"show", example("mill-pond.sheet")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line(r.out, "Operation:"),
              "Operation:         EPSG:1173 NAD27 to WGS 84 (4), accuracy 10 m, named by the sheet's operation");
    EXPECT_NE(line(r.out, "  EPSG:1181").find("accuracy 9 m, 18.6 m from the one used"), std::string::npos) << r.out;
    EXPECT_NE(line(r.out, "  EPSG:1173").find("used; for United States"), std::string::npos) << r.out;
}

// show --datum lists a record's operations as it lists those of a sheet of
// the same boundaries; --operation names the one used.
TEST_F(ShowSheet, ShowDatumListsARecordsOperationsAsASheets) {
    write_file(dir / "demo.sheet", "west = \"73 7 30 W\"\neast = \"73 0 0 W\"\nsouth = \"43 0 0 N\"\nnorth = \"43 7 30 N\"\n"
                                   "width = 400\nheight = 550\nprojection = \"linear\"\ndatum = \"NAD27\"\n");
    // The operation lines, from "Operation:" on, in the words for a map.
    auto operations = [](std::string text) {
        text = text.substr(std::min(text.find("\nOperation:"), text.size()));
        for (std::size_t at; (at = text.find("sheet's")) != std::string::npos;) text.replace(at, 7, "map's");
        return text;
    };
    outcome record = gm({"show", "demo-map", "--datum", "NAD27"}), sheet = gm({"show", "demo.sheet"});
    ASSERT_EQ(record.status, 0) << record.err;
    EXPECT_NE(record.out.find("\nCheck:             every derived field agrees"), std::string::npos) << record.out;
    EXPECT_EQ(line(record.out, "Datum (--datum):"), "Datum (--datum):   NAD27");
    EXPECT_NE(line(record.out, "Operation:").find("EPSG:1173 NAD27 to WGS 84 (4), accuracy 10 m, PROJ's choice for the "
                                                  "map's area"),
              std::string::npos)
        << record.out;
    EXPECT_NE(line(record.out, "  EPSG:1172").find("7.6 m from the one used at the map's centre"), std::string::npos)
        << record.out;
    EXPECT_EQ(operations(record.out),
              operations(sheet.out).replace(operations(sheet.out).find("operation in the sheet or "), 26, ""));

    // --operation, and --datum over a sheet's own.
    outcome named = gm({"show", "demo-map", "--datum", "NAD27", "--operation", "EPSG:1172"});
    EXPECT_EQ(line(named.out, "Operation:"), "Operation:         EPSG:1172 NAD27 to WGS 84 (3), accuracy 20 m, named by --operation");
    EXPECT_NE(line(named.out, "  EPSG:1173").find("7.6 m from the one used"), std::string::npos) << named.out;
    outcome over = gm({"show", "demo.sheet", "--datum", "NAD83"});
    EXPECT_EQ(line(over.out, "Datum:"), "Datum:             NAD27");
    EXPECT_EQ(line(over.out, "Datum (--datum):"), "Datum (--datum):   NAD83, over the sheet's own");
    EXPECT_NE(line(over.out, "Operation:").find("NAD83 to WGS 84"), std::string::npos) << over.out;

    // map lists none; a datum PROJ does not know is a usage error.
    outcome none = gm({"show", "demo.sheet", "--datum", "map"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out.find("\nOperation:"), std::string::npos) << none.out;
    EXPECT_EQ(gm({"show", "demo-map"}).out.find("Operation:"), std::string::npos);
    outcome bad = gm({"show", "demo-map", "--datum", "NAD28"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
}

// A sheet PROJ cannot use is refused with the key, status 1, and nothing on
// standard output.
TEST_F(ShowSheet, RefusesASheetWithAFaultNamingTheKey) {
    std::string base = "west = -72.625\neast = -72.5\nsouth = 44.125\nnorth = 44.25\nwidth = 416\nheight = 578\n";
    struct bad {
        const char* text;
        const char* says;
    };
    for (const bad& c : std::vector<bad>{
             {"datum = \"NAD27\"\noperation = \"EPSG:1\"\n", "operation: \"EPSG:1\" is not an operation PROJ knows"},
             {"datum = \"NAD27\"\noperation = \"EPSG:8606\"\n", "operation: \"EPSG:8606\" cannot run here"},
             {"datum = \"NAD83\"\noperation = \"EPSG:1173\"\n", "operation: \"EPSG:1173\" goes from NAD27 to WGS 84"},
             {"projection = \"+proj=nosuch\"\n", "projection"},
             // Outside text escaped, as every message shows it.
             {"datum = \"EPSG:9\\u001b[2J\"\n", "datum: \"EPSG:9\\x1b[2J\" is no datum or geographic system"},
             {"projection = \"utm:\\u001b[2J\"\n", "projection: \"utm:\\x1b[2J\": the UTM zone"},
             {"projection = \"+proj=x\\u001b[2J\"\n", "projection: PROJ cannot build \"+proj=x\\x1b[2J"}}) {
        SCOPED_TRACE(c.text);
        write_file(dir / "bad.sheet", base + c.text);
        outcome r = gm({"show", "bad.sheet"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// N or S after a UTM zone is taken when it is the sheet's own hemisphere;
// any other letter is refused, the hemisphere following from the sheet.
TEST_F(ShowSheet, AUtmZoneTakesTheLetterOfTheSheetsOwnHemisphereOnly) {
    const std::string north = "west = \"9 0 0 E\"\neast = \"9 15 0 E\"\nsouth = \"50 0 0 N\"\nnorth = \"50 15 0 N\"\n",
                      south = "west = \"151 0 0 E\"\neast = \"151 15 0 E\"\nsouth = \"34 0 0 S\"\nnorth = \"33 45 0 S\"\n",
                      size = "width = 400\nheight = 550\n";
    auto sheet = [&](const std::string& box, const std::string& zone) {
        write_file(dir / "z.sheet", box + size + "projection = \"utm:" + zone + "\"\n");
    };
    struct taken {
        const std::string* box;
        const char* zone;
        const char* plain;
        const char* definition;
    };
    for (const taken& c : {taken{&north, "32N", "32", "+proj=utm +zone=32 +ellps"},
                           taken{&south, "56S", "56", "+proj=utm +zone=56 +south +ellps"},
                           taken{&south, "56s", "56", "+proj=utm +zone=56 +south +ellps"}}) {
        SCOPED_TRACE(c.zone);
        sheet(*c.box, c.plain);
        outcome plain = gm({"locate", "z.sheet"}, "a,100,200\n");
        sheet(*c.box, c.zone);
        outcome lettered = gm({"locate", "z.sheet"}, "a,100,200\n"), show = gm({"show", "z.sheet"});
        ASSERT_EQ(lettered.status, 0) << lettered.err;
        EXPECT_EQ(lettered.out, plain.out);
        EXPECT_EQ(line(show.out, "Projection:"),
                  "Projection:        utm:" + std::string(c.zone) + ": " + c.definition + "=WGS84");
    }
    struct refused {
        const std::string* box;
        const char* zone;
        std::vector<std::string> says;
    };
    const std::string follows = "the hemisphere follows from the sheet";
    for (const refused& c : std::vector<refused>{
             {&north, "32S", {"the sheet is in the northern hemisphere", follows, "write utm:32 or utm:32N",
                              "a latitude band letter such as S is not a hemisphere"}},
             {&south, "56N", {"the sheet is in the southern hemisphere", follows, "write utm:56 or utm:56S"}},
             {&north, "32U", {"the sheet is in the northern hemisphere", follows, "U is not N or S"}},
             {&north, "32NN", {"the UTM zone is a whole number from 1 to 60, with at most N or S after it"}},
             {&north, "61N", {"the UTM zone is a whole number from 1 to 60"}}}) {
        SCOPED_TRACE(c.zone);
        sheet(*c.box, c.zone);
        outcome r = gm({"show", "z.sheet"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("projection: \"utm:" + std::string(c.zone) + "\": "), std::string::npos) << r.err;
        for (const std::string& s : c.says) EXPECT_NE(r.err.find(s), std::string::npos) << r.err;
    }
    // make writes no sheet the reading would refuse.
    outcome made = gm({"make", "m.sheet", "--west", "9", "0", "0", "E", "--east", "9", "15", "0", "E", "--south", "50", "0",
                       "0", "N", "--north", "50", "15", "0", "N", "--width", "400", "--height", "550", "--projection",
                       "utm:32S"});
    EXPECT_EQ(made.status, 2);
    EXPECT_NE(made.err.find("the sheet is in the northern hemisphere"), std::string::npos) << made.err;
    EXPECT_FALSE(mapt::exists(dir / "m.sheet"));
}

}  // namespace

namespace {

// make NAME.sheet in any hemisphere, read back by show; a record made from a
// sheet is the record make writes from the same numbers, and a sheet made
// from a record is its linear grid with no datum.
TEST_F(ShowSheet, MakeWritesASheetAndTheRecordOfASheet) {
    outcome m = gm({"make", "sydney.sheet", "--desc", "Sydney 1:50,000", "--west", "151", "0", "0", "E", "--east", "151",
                    "15", "0", "e", "--south", "34", "0", "0", "S", "--north", "33", "45", "0", "S", "--width", "461.9",
                    "--height", "554.6", "--datum", "EPSG:4283", "--projection", "utm:56", "--scale", "50000"});
    ASSERT_EQ(m.status, 0) << m.err;
    EXPECT_EQ(read_file(dir / "sydney.sheet"),
              "description = \"Sydney 1:50,000\"\nwest  = \"151 0 0 E\"\neast  = \"151 15 0 E\"\nsouth = \"34 0 0 S\"\n"
              "north = \"33 45 0 S\"\nwidth  = 461.9\nheight = 554.6\ndatum = \"EPSG:4283\"\nprojection = \"utm:56\"\n"
              "scale = 50000\n");
    outcome shown = gm({"show", "sydney.sheet"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(line(shown.out, "Northern boundary:"), "Northern boundary: 33 degrees 45 minutes 0 seconds South. (-33.75)");
    EXPECT_EQ(line(shown.out, "Paper scale:").rfind("Paper scale:       1:50001 along the South neat line, as the scale", 0),
              0u)
        << shown.out;
    // The shipped example is the same sheet.
    outcome example_shown = gm({"show", example("sydney-50k.sheet")});
    EXPECT_EQ(example_shown.out, shown.out);

    std::vector<std::string> numbers = {"--east", "72", "30", "0",  "--west",  "72", "37", "30",  "--north",
                                        "44",     "15", "0",  "--south", "44", "7",  "30", "--width", "416", "--height", "578"};
    std::vector<std::string> record = {"make", "made", "--desc", "Mill pond"}, as_sheet = {"make", "mill.sheet", "--desc",
                                                                                             "Mill pond"};
    record.insert(record.end(), numbers.begin(), numbers.end());
    as_sheet.insert(as_sheet.end(), numbers.begin(), numbers.end());
    as_sheet.insert(as_sheet.end(), {"--datum", "NAD27", "--projection", "polyconic"});
    ASSERT_EQ(gm(record).status, 0);
    ASSERT_EQ(gm(as_sheet).status, 0);
    outcome from = gm({"make", "from-sheet", "--from", "mill.sheet"});
    ASSERT_EQ(from.status, 0) << from.err;
    EXPECT_EQ(read_file(dir / "from-sheet"), read_file(dir / "made"));
    outcome back = gm({"make", "back.sheet", "--from", "made"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(read_file(dir / "back.sheet"),
              "description = \"Mill pond\"\nwest  = \"72 37 30 W\"\neast  = \"72 30 0 W\"\nsouth = \"44 7 30 N\"\n"
              "north = \"44 15 0 N\"\nwidth  = 416\nheight = 578\nprojection = \"linear\"\n");
    outcome linear = gm({"show", "back.sheet"});
    EXPECT_EQ(linear.status, 0) << linear.err;
    EXPECT_NE(linear.out.find("\nProjection:        linear: "), std::string::npos) << linear.out;
    EXPECT_NE(linear.out.find("\nDatum:             not known\n"), std::string::npos) << linear.out;
}

// A sheet no press prints, or drawn in what is no map projection, is refused
// naming the file and the key; a UTM zone far from the sheet is warned of.
TEST_F(ShowSheet, RefusesSizesAndProjectionsThatMakeNoSheet) {
    const std::string corners = "west = \"72 37 30 W\"\neast = \"72 30 0 W\"\nsouth = 44.125\nnorth = 44.25\n";
    struct shown_case {
        std::string rest;
        int status;
        std::string err;  // after "gridpin-map: s.sheet: "
    };
    const shown_case cases[] = {
        {"width = 1e308\nheight = 578\n", 1, "sheet: width: 1e+308 mm is no printed sheet's size: a sheet is from 1 to 10000 mm\n"},
        {"width = 1e-300\nheight = 578\n", 1, "sheet: width: 1e-300 mm is no printed sheet's size: a sheet is from 1 to 10000 mm\n"},
        {"width = 416\nheight = 10000.5\nprojection = \"linear\"\n", 1, "sheet: height: 10000.5 mm is no printed sheet's size: a sheet is from 1 to 10000 mm\n"},
        {"width = 416\nheight = 578\nprojection = \"+proj=geocent\"\n", 1,
         "sheet: projection: \"+proj=geocent +ellps=WGS84\" does not map longitude and latitude onto a plane and back\n"},
        {"width = 416\nheight = 578\nprojection = \"lcc:0x10,2\"\n", 1,
         "sheet: projection: \"lcc:0x10,2\": the two standard parallels are written lcc:LAT1,LAT2\n"},
        {"width = 416\nheight = 578\nprojection = \"utm:1\"\n", 0,
         "warning: sheet: projection: utm:1 is the zone of the meridian -177, 104.4 degrees from the sheet's middle "
         "meridian -72.5625 in zone 18; a UTM sheet is drawn in its own zone or a neighbour's\n"},
        // A neighbour's zone, and the zone across the 180° meridian from a sheet in zone 60, are no warning.
        {"width = 416\nheight = 578\nprojection = \"utm:19\"\n", 0, ""},
        {"width = 416\nheight = 578\nprojection = \"utm:17\"\n", 0, ""},
    };
    for (const shown_case& c : cases) {
        SCOPED_TRACE(c.rest);
        write_file(dir / "s.sheet", corners + c.rest);
        outcome r = gm({"show", "s.sheet"});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err.empty() ? "" : "gridpin-map: s.sheet: " + c.err);
        EXPECT_EQ(r.out.empty(), c.status != 0);
    }
    write_file(dir / "s.sheet", "west = 178\neast = 179.5\nsouth = -20\nnorth = -19\nwidth = 400\nheight = 300\n"
                                "projection = \"utm:1\"\n");
    outcome r = gm({"show", "s.sheet"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

TEST_F(ShowSheet, MakeRefusesWhatItCannotWriteAndWritesNothing) {
    std::vector<std::string> west = {"--west", "73", "7", "30", "--north", "43", "7", "30", "--south", "43", "0", "0",
                                     "--width", "400", "--height", "550"};
    struct refused {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.end(), west.begin(), west.end());
        return a;
    };
    // Records whose sheet no reader would take: a NaN boundary, no width, an ESC in the description.
    const std::string record = read_file(dir / "demo-map");
    auto patched = [&](const char* name, std::size_t at, std::string bytes) {
        std::string r = record;
        r.replace(at, bytes.size(), bytes);
        write_file(dir / name, r);
    };
    patched("nan-east", 46, std::string("\0\0\xc0\xff", 4));
    patched("no-width", 30, std::string(4, '\0'));
    patched("esc-desc", 4, "\x1b");
    const std::vector<std::string> box = {"--west", "73", "7", "30", "--south", "43", "0", "0", "--width", "400",
                                          "--height", "550"};
    auto sheet_with = [&](std::vector<std::string> a) {
        a.insert(a.begin(), {"make", "out.sheet"});
        a.insert(a.end(), box.begin(), box.end());
        return a;
    };
    for (const refused& c : std::vector<refused>{
             // What the sheet's reader refuses in the text written, as show reads it.
             {with({"make", "out.sheet", "--desc", "a\tb", "--east", "73", "0", "0"}), 2, "out.sheet: --desc: holds a control character"},
             {with({"make", "out.sheet", "--desc", "a\nb", "--east", "73", "0", "0"}), 2, "out.sheet: --desc: holds a control character"},
             {with({"make", "out.sheet", "--desc", "a\x1b[2Jb", "--east", "73", "0", "0"}), 2, "out.sheet: --desc: holds a control character"},
             {{"make", "out.sheet", "--from", "nan-east"}, 2, "out.sheet: --from nan-east: ELONT gives the sheet's east: is not a number"},
             {{"make", "out.sheet", "--from", "no-width"}, 2, "out.sheet: --from no-width: CMW gives the sheet's width: 0 mm is no printed sheet's size"},
             {{"make", "out.sheet", "--from", "esc-desc"}, 2, "out.sheet: --from esc-desc: DESC gives the sheet's description: holds U+2190"},
             // A sheet's boundary parts are held to a record's.
             {sheet_with({"--east", "72", "-30", "0", "W", "--north", "43", "7", "30"}), 2,
              "--east minutes: -30 is negative: a boundary is West of Greenwich, in positive degrees West"},
             {sheet_with({"--east", "73", "0", "0", "--north", "44", "75", "0", "N"}), 2, "--north minutes: 75 is not below 60"},
             {sheet_with({"--east", "-72", "30", "0", "E", "--north", "43", "7", "30"}), 2,
              "--east degrees: -72 is negative: a boundary is East of Greenwich, in positive degrees East"},
             {sheet_with({"--east", "73", "0", "60.0", "--north", "43", "7", "30"}), 2, "--east seconds: 60.0 is not below 60"},
             {{"make", "out.sheet", "--east", "73", "0", "0", "--west", "73", "7", "30", "--north", "43", "7", "30",
               "--south", "43", "0", "0", "--width", "1e-300", "--height", "550"},
              2, "--width: 1e-300 mm is no printed sheet's size"},
             {with({"make", "out", "--desc", "x", "--east", "73", "0", "0", "E"}), 2,
              "--east: a boundary East of Greenwich or South of the equator is for a sheet only"},
             {with({"make", "out", "--desc", "x", "--east", "73", "0", "0", "N"}), 2, "--east: \"N\" is not a hemisphere"},
             {with({"make", "out", "--desc", "x", "--east", "73", "0", "0", "--datum", "NAD27"}), 2,
              "--datum is for a sheet only"},
             {with({"make", "out.sheet", "--east", "73", "0", "0", "--projection", "lcc:1"}), 2, "--projection"},
             {with({"make", "out.sheet", "--east", "74", "0", "0"}), 2, "--east: the East boundary"},
             {{"make", "out", "--from", "demo-map", "--desc", "x"}, 2, "--desc cannot go with --from"},
             {{"make", "out", "--from", EXAMPLES "/sydney-50k.sheet"}, 1, "no map file for the console programs"}}) {
        SCOPED_TRACE(c.says);
        outcome r = gm(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(mapt::exists(dir / "out"));
        EXPECT_FALSE(mapt::exists(dir / "out.sheet"));
    }
}

}  // namespace
