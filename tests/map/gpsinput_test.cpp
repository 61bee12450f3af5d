// pin on the files receivers and GIS programs write: GPX 1.0 and 1.1 and
// GeoJSON, read as ogr2ogr reads them, with their faults named by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run.h"

namespace {

using mapt::outcome;
using mapt::read_file;
using mapt::write_file;

// The fixture adds no members of its own. The tests run against the map that its base class sets
// up.
class GpsInput : public mapt::on_example_map {};

// The start of standard output in each comparison here, including runs refused before a point is
// read. A refused document therefore still leaves this one row.
const std::string header = "name,south_mm,east_mm,on_map\n";
const std::string unmoved_gpx =
    "gridpin-map: standard input: line 1: warning: GPX holds WGS 84 coordinates, taken here unmoved as on the map's "
    "datum; --datum with the map's datum moves them (--datum WGS84 when the map is on WGS 84)\n";
// The same notice for GeoJSON. It comes before the warnings about skipped features, so the
// expected error text puts it first.
const std::string unmoved_geojson =
    "gridpin-map: standard input: line 1: warning: GeoJSON holds WGS 84 coordinates, taken here unmoved as on the "
    "map's datum; --datum with the map's datum moves them (--datum WGS84 when the map is on WGS 84)\n";

std::string gpx(const std::string& version, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"" + version +
           "\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/" + (version == "1.0" ? "1/0" : "1/1") +
           "\">\n" + body + "</gpx>\n";
}

// Three points of the example map, in each way the formats hold them.
const std::string gpx_body =
    "<wpt lat=\"43.0625\" lon=\"-73.0625\"><ele>12</ele><name>Summit &amp; cairn</name></wpt>\n"
    "<rte><name>route</name><rtept lat=\"43.01\" lon=\"-73.01\"><name>\n  Ford\n</name></rtept></rte>\n"
    "<trk><name>track</name><trkseg><trkpt lat=\"+43.1\" lon=\"-73.1\"></trkpt></trkseg></trk>\n";
// The rows show how names are made: the entity is decoded, the blanks around Ford are dropped, and
// the unnamed track point gets its element and a count, while the names of the route and the track
// themselves are not used. The figures fit 4400 mm to a degree of latitude from 43 and 3200 mm to
// a degree of longitude from -73: 0.0625 of each gives 275.0 and 200.0, and 0.01 gives 44.0 and
// 32.0.
const std::string three_points =
    header + "Summit & cairn,275.0,200.0,true\nFord,44.0,32.0,true\ntrkpt 1,440.0,320.0,true\n";

// Compares both streams whole, so a missing notice, an extra one or one out of order fails as
// surely as a wrong figure.
TEST_F(GpsInput, PinReadsGpxAndGeoJsonPointsWithTheirNames) {
    struct Case {
        std::string input, out, err;
    };
    // The third coordinate is an altitude, and the expected row shows that it changes nothing.
    // There is no newline at either end, so the feature can stand alone or sit on one line of a
    // collection.
    const std::string feature = "{\"type\":\"Feature\",\"properties\":{\"name\":\"Summit & cairn\"},"
                                "\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73.0625,43.0625,120.5]}}";
    const Case cases[] = {
        {gpx("1.1", gpx_body), three_points, unmoved_gpx},
        {gpx("1.0", gpx_body), three_points, unmoved_gpx},
        // A byte order mark and blank lines before the document; no namespace.
        {"\xef\xbb\xbf\n\n<gpx><wpt lon=\"-73.0625\" lat=\"43.0625\"/><wpt lat=\"43.0625\" lon=\"-73.0625\"/></gpx>",
         header + "wpt 1,275.0,200.0,true\nwpt 2,275.0,200.0,true\n", unmoved_gpx},
        // Points of another namespace, and a name inside extensions, are not the file's own.
        {gpx("1.1", "<wpt lat=\"43.0625\" lon=\"-73.0625\"><extensions><name>not it</name></extensions></wpt>"
                    "<x:wpt xmlns:x=\"urn:x\" lat=\"1\" lon=\"1\"/>\n"),
         header + "wpt 1,275.0,200.0,true\n", unmoved_gpx},
        {"{\"type\":\"FeatureCollection\",\"features\":[\n" + feature +
             ",\n{\"type\":\"Feature\",\"properties\":{\"name\":7},\"geometry\":{\"type\":\"MultiPoint\","
             "\"coordinates\":[[-73.01,43.01],[-73.1,43.1]]}},\n"
             "{\"type\":\"Feature\",\"properties\":null,\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,"
             "4]]}},\n"
             "{\"type\":\"Feature\",\"geometry\":null},\n"
             "{\"type\":\"Feature\",\"geometry\":{\"type\":\"GeometryCollection\",\"geometries\":[{\"type\":\"Point\","
             "\"coordinates\":[-73.1,43.1]}]}}\n]}",
         header + "Summit & cairn,275.0,200.0,true\n7,44.0,32.0,true\n7,440.0,320.0,true\nfeature 5,440.0,320.0,true\n",
         unmoved_geojson +
             "gridpin-map: standard input: line 4: warning: feature 3 is a LineString, not a Point or MultiPoint: "
             "skipped\n"
             "gridpin-map: standard input: line 5: warning: feature 4 has no geometry: skipped\n"},
        {"  " + feature, header + "Summit & cairn,275.0,200.0,true\n", unmoved_geojson},
        {"{ \"coordinates\": [-73.0625, 43.0625], \"type\": \"Point\" }", header + "feature 1,275.0,200.0,true\n",
         unmoved_geojson},
        // CSV whose first name starts as XML or JSON might is still CSV.
        {"<b>,-73.0625,43.0625\n", header + "<b>,275.0,200.0,true\n", ""},
        {"{x},-73.0625,43.0625\n", header + "{x},275.0,200.0,true\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // No file is named in the arguments, so pin reads standard input, and the messages name
        // that as their source.
        outcome r = gm({"pin", "demo-map"}, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// With --datum the coordinates are moved from WGS 84 to the map's datum,
// as CSV's are, and nothing is said of them being WGS 84's.
TEST_F(GpsInput, WithDatumGpxAndGeoJsonAreMovedAsCsvIs) {
    // The reference run: the points of gpx_body as CSV, longitude before latitude, under the names
    // that GPX is expected to give them. Comparing with it avoids writing shifted figures into the
    // test.
    outcome csv = gm({"pin", "demo-map", "--datum", "NAD27"},
                     "Summit & cairn,-73.0625,43.0625\nFord,-73.01,43.01\ntrkpt 1,-73.1,43.1\n");
    // Stops the test here on failure, since two runs that failed alike would otherwise compare
    // equal.
    ASSERT_EQ(csv.status, 0) << csv.err;
    outcome g = gm({"pin", "demo-map", "--datum", "NAD27"}, gpx("1.1", gpx_body));
    EXPECT_EQ(g.status, 0);
    EXPECT_EQ(g.out, csv.out);
    EXPECT_EQ(g.err, csv.err);
    outcome j = gm({"pin", "demo-map", "--datum", "NAD27"},
                   "{\"type\":\"Feature\",\"properties\":{\"name\":\"Summit & cairn\"},\"geometry\":{\"type\":"
                   "\"MultiPoint\",\"coordinates\":[[-73.0625,43.0625]]}}");
    EXPECT_EQ(j.status, 0);
    // Cutting the reference at "Ford" leaves its header and first row, which is what a MultiPoint
    // of one position should give.
    EXPECT_EQ(j.out, csv.out.substr(0, csv.out.find("Ford")));
    EXPECT_EQ(j.err, csv.err);
}

// A fault ends the run with status 1, but the points read before it have already been written.
// Each document that can hold one therefore starts with a good point A, whose row must survive.
TEST_F(GpsInput, AFaultIsNamedByItsLineAfterThePointsBeforeIt) {
    struct Case {
        std::string input, message;  // the message after "gridpin-map: standard input: "
    };
    const std::string good_wpt = "<wpt lat=\"43.0625\" lon=\"-73.0625\"><name>A</name></wpt>\n";
    const std::string good_feature =
        "{\"type\":\"Feature\",\"properties\":{\"name\":\"A\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73."
        "0625,43.0625]}},\n";
    auto collection = [&](const std::string& bad) {
        return "{\"type\":\"FeatureCollection\",\"features\":[\n" + good_feature + bad + "\n]}";
    };
    const Case cases[] = {
        {gpx("1.1", good_wpt + "<wpt lat=\"43.0625\" lon=\"-73.0625\">\n<name>B</wpt>\n"),
         "line 5: not well-formed XML: mismatched tag"},
        {gpx("1.1", good_wpt + "<wpt lat=\"x\" lon=\"-73.0625\"/>\n"),
         "line 4: the lat of the wpt 2, \"x\", is not a decimal number of degrees from -90 to 90"},
        {gpx("1.1", good_wpt + "<rte><rtept lat=\"43\" lon=\"-181\"/></rte>\n"),
         "line 4: the lon of the rtept 1, \"-181\", is not a decimal number of degrees from -180 to 180"},
        {gpx("1.1", good_wpt + "<wpt lat=\"1e1\" lon=\"-73\"/>\n"), "line 4: the lat of the wpt 2, \"1e1\""},
        {gpx("1.1", good_wpt + "<trk><trkseg><trkpt lat=\"43\"/></trkseg></trk>\n"),
         "line 4: the trkpt 1 has no lon"},
        {gpx("1.1", good_wpt + "<wpt lat=\"43\" lon=\"-73\"><name>x&#x1b;y</name></wpt>\n"),
         "line 4: not well-formed XML: reference to invalid character number"},
        {gpx("1.1", good_wpt + "<wpt lat=\"43\" lon=\"-73\"><name>x\xc2\x9b" "y</name></wpt>\n"),
         "line 4: the name holds U+009B, a control character"},
        {gpx("1.1", good_wpt + "<wpt lat=\"43\" lon=\"-73\"><name>" + std::string((1 << 20) + 1, 'n') +
                        "</name></wpt>\n"),
         "line 4: a name longer than 1048576 bytes"},
        {gpx("1.1", good_wpt + "<!--" + std::string((1 << 20) + 1, ' ') + "-->\n"),
         "line 4: a tag, comment or other piece of markup longer than 1048576 bytes"},
        {gpx("1.1", good_wpt).substr(0, 150), "line 3: not well-formed XML: "},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY a \"b\">]>\n<gpx/>", "line 2: a DOCTYPE, which GPX has none of"},
        {"<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>",
         "line 2: the document is not GPX 1.0 or 1.1: its root element is http://www.opengis.net/kml/2.2 kml, not gpx"},
        {"<gpx xmlns=\"http://www.topografix.com/GPX/1/2\"/>", "line 1: the document is not GPX 1.0 or 1.1"},
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73.0625]}}"),
         "line 3: the position [-73.0625] of feature 2 is not a longitude from -180 to 180 and a latitude from -90 to 90"},
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73,\"43\"]}}"),
         "line 3: the position [-73,\"43\"] of feature 2"},
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73,91]}}"),
         "line 3: the position [-73,91] of feature 2"},
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Circle\",\"coordinates\":[-73,43]}}"),
         "line 3: the geometry of feature 2 is not one of GeoJSON's"},
        {collection("{\"type\":\"Point\",\"coordinates\":[-73,43]}"),
         "line 3: feature 2 is not a GeoJSON Feature: an object of \"type\": \"Feature\""},
        {collection("{\"type\":\"Feature\",\"properties\":{\"name\":\"\\u202e\"},\"geometry\":null}"),
         "line 3: the name of feature 2 holds U+202E, a bidirectional control"},
        {collection("{\"type\":\"Feature\",\n\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73,43]}"),
         "line 5: not valid JSON: syntax error while parsing object - unexpected ']'; expected '}'"},
        {collection("{\"type\":\"Feature\",\"properties\":{\"name\":\"\xc3\"}}"), "line 3: not valid JSON: "},
        {collection("7"), "line 3: feature 2 is not an object"},
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73,\n4e99999]}}"),
         "line 4: a number too large for any coordinate"},
        {"{\"type\":\"Topology\",\"objects\":{}}",
         "line 1: the document is not GeoJSON: its \"type\" is \"Topology\", not FeatureCollection, Feature or a "
         "geometry's"},
        {"\n{\"features\":[]}", "line 2: the document is not GeoJSON: its \"type\" is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 300));
        // Each case runs with and without --datum, because moving the coordinates must not change
        // how a fault is reported or which points come before it.
        for (std::string datum : {"", "NAD27"}) {
            std::vector<std::string> args = {"pin", "demo-map"};
            if (!datum.empty()) args.insert(args.end(), {"--datum", datum});
            outcome r = gm(args, c.input);
            EXPECT_EQ(r.status, 1);
            // Takes the last line of the error text, since notices may come before the fault. The
            // search starts one character before the final newline: in "w\ne\n" it finds the
            // newline after w and leaves "e\n". With a single line nothing is found, and npos + 1
            // wraps to 0, which keeps the whole text.
            std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
            // rfind with position 0 tests for a prefix, so a case may give just the start of a
            // long message or of one whose end comes from a parser.
            EXPECT_EQ(last.rfind("gridpin-map: standard input: " + c.message, 0), 0u) << r.err;
            // The good point before the fault, and nothing of the bad one.
            std::string want = c.input.find("\"A\"") != std::string::npos || c.input.find(">A<") != std::string::npos
                                   ? header + "A,275.0,200.0,true\n"
                                   : header;
            // With --datum the figures of A shift, so the comparison stops after the header and
            // the two characters "A,". Where no row is due, the expected text is the header alone,
            // and any row written would still show up as a difference.
            if (datum.empty()) EXPECT_EQ(r.out, want);
            else EXPECT_EQ(r.out.substr(0, header.size() + 2), want.substr(0, header.size() + 2));
        }
    }
}

// pin under a limit on its address space that the readers passed by far on
// these inputs, when they held a whole string, run of blanks or nesting
// (or overflowed the stack walking it). The sanitizers' shadow memory needs
// more than any such limit: under them the refusal alone is checked.
outcome pin_within_96_mib(const std::string& dir, const std::string& input) {
#if defined(__SANITIZE_ADDRESS__)
    // Runs the program directly and without a limit. The status and the messages are the same as
    // in the other branch, so the caller need not know which was used.
    return mapt::run(dir, {GRIDPIN_MAP, "pin", "demo-map"}, input);
#else
    // ulimit -v counts in KiB, and 98304 / 1024 is 96 MiB. The argument after the script becomes
    // $0, which passes the program's path without quoting it into the script. exec replaces the
    // shell, so the limit and the exit status are those of the program itself.
    return mapt::run(dir, {"/bin/sh", "-c", "ulimit -v 98304 && exec \"$0\" pin demo-map", GRIDPIN_MAP}, input);
#endif
}

// Reserves the full length first, because some of the results run to several megabytes and growing
// them step by step would copy them again and again.
std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) out += s;
    return out;
}

// Gives pin inputs of up to about 64 MiB under the 96 MiB limit. The exact refusal has to come
// out: a run that ended for want of memory would give another status or message.
TEST_F(GpsInput, DeepNestingAndLongTextAreRefusedInBoundedMemory) {
    struct Case {
        std::string input, message;  // the message after "gridpin-map: standard input: "
        // A case that gives two values keeps this default. The UTF-16 cases override it with
        // nothing, as they are refused before any point is read.
        std::string rows = "A,275.0,200.0,true\n";  // the points before the fault
    };
    const std::string good_feature =
        "{\"type\":\"Feature\",\"properties\":{\"name\":\"A\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73."
        "0625,43.0625]}},\n";
    auto collection = [&](const std::string& bad) {
        return "{\"type\":\"FeatureCollection\",\"features\":[\n" + good_feature + bad + "\n]}";
    };
    // The name goes in as raw JSON, so a caller adds the quotes for a string or passes an array as
    // it is. With the default geometry the feature has no point to give, yet a name that is too
    // long is still refused and not skipped along with the feature.
    auto named = [](const std::string& name, const std::string& geometry = "null") {
        return "{\"type\":\"Feature\",\"properties\":{\"name\":" + name + "},\"geometry\":" + geometry + "}";
    };
    const std::string point = "{\"type\":\"Point\",\"coordinates\":[-73.0625,43.0625]}";
    const std::string good_wpt = "<wpt lat=\"43.0625\" lon=\"-73.0625\"><name>A</name></wpt>\n";
    // Puts the little-endian byte order mark FF FE first and a zero byte after each character, so
    // "A" becomes 41 00. This is right for ASCII alone.
    auto utf16 = [](const std::string& ascii) {
        std::string out = "\xff\xfe";
        for (char c : ascii) out += std::string{c, '\0'};
        return out;
    };
    // Levels count from the root of the document. The collection, its features array, the feature
    // and its properties make 4, so a name of 60 arrays reaches exactly 64 and is read, while one
    // of 70 reaches 74 and is refused.
    const std::string deep = "arrays and objects nested more than 64 deep";
    const std::string as_utf8 = ", by its byte order mark; GPX, GeoJSON and CSV are read as UTF-8: save it as UTF-8";
    // Each size is chosen to pass one limit. The name of many values is 2 * 600000 + 3 = 1200003
    // bytes, over 1048576, though no value in it is long. Seventeen strings of 1000000 bytes pass
    // 16 MiB, which is 16777216, where sixteen would not, and each is below the limit for a single
    // string. The runs of 48 and 64 MiB are far over the limit for one piece, so a reader that
    // gathered them before checking would press against the address space.
    const Case cases[] = {
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":" + repeat("[", 66000) +
                    repeat("]", 66000) + "}}"),
         "line 3: " + deep},
        {collection(named(repeat("[", 66000) + repeat("]", 66000))), "line 3: " + deep},
        {collection("{\"type\":\"Feature\",\"geometry\":" +
                    repeat("{\"type\":\"GeometryCollection\",\"geometries\":[", 28000) + repeat("]}", 28000) + "}"),
         "line 3: " + deep},
        // Sixty-four levels are read: a name of sixty arrays is written as it is.
        {collection(named(repeat("[", 60) + "7" + repeat("]", 60), point) + ",\n" +
                    named(repeat("[", 70) + repeat("]", 70), point)),
         "line 4: " + deep,
         "A,275.0,200.0,true\n" + repeat("[", 60) + "7" + repeat("]", 60) + ",275.0,200.0,true\n"},
        {gpx("1.1", good_wpt + repeat("<a>", 1000000) + repeat("</a>", 1000000)),
         "line 4: elements nested more than 64 deep"},
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" +
                    std::string(std::size_t{64} << 20, ' ') + "-73,43]}}"),
         "line 3: more than 1048576 bytes of blanks and punctuation without a value"},
        {collection(named("\"" + std::string(std::size_t{48} << 20, 'n') + "\"")),
         "line 3: a string longer than 1048576 bytes"},
        {collection("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73," +
                    std::string(std::size_t{48} << 20, '4') + "]}}"),
         "line 3: a number or word longer than 1048576 bytes"},
        // A name of many values, each short, made longer than a GPX name may be.
        {collection(named("[" + repeat("0,", 600000) + "0]")),
         "line 3: the name of feature 2 is longer than 1048576 bytes"},
        // Many strings, each short enough.
        {collection("{\"type\":\"Feature\",\"properties\":{" +
                    repeat("\"k\":\"" + std::string(1000000, 'v') + "\",", 17) + "\"name\":\"B\"},\"geometry\":null}"),
         "line 3: more than 16 MiB of strings in one feature"},
        // UTF-16 (as a Windows editor saves "Unicode" text) is told for what it holds.
        {utf16(gpx("1.1", good_wpt)), "the input is GPX in UTF-16" + as_utf8, ""},
        {utf16(collection("")), "the input is GeoJSON in UTF-16" + as_utf8, ""},
        {utf16("A,-73.0625,43.0625\n"), "the input is UTF-16 text" + as_utf8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        outcome r = pin_within_96_mib(dir.path, c.input);
        EXPECT_EQ(r.status, 1);
        std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
        // The whole line is compared here, not just its start, so no part of the huge input may be
        // quoted after the message. If the check fails, the error text shown is cut to 2000
        // characters for the same reason.
        EXPECT_EQ(last, "gridpin-map: standard input: " + c.message + "\n") << r.err.substr(0, 2000);
        // The good points before the fault, and nothing of the bad one.
        EXPECT_EQ(r.out, header + c.rows);
    }
}

// pin reads the points ogr2ogr reads from the same file: converted to CSV
// by GDAL, they give pin's figures.
TEST_F(GpsInput, PinReadsTheSamePointsAsGdal) {
    // Without the tool there is nothing to compare with, and GTEST_SKIP leaves the test at once as
    // skipped, not failed.
    if (!mapt::exists("/usr/bin/ogr2ogr")) GTEST_SKIP() << "ogr2ogr is in gdal-bin";
    // GDAL keeps the blanks around a name, which pin drops.
    std::string plain_body = gpx_body;
    // The 8 characters replaced are the two newlines, two spaces and four letters of the padded
    // name. If gpx_body changes so that this text is not found, replace throws and the test fails.
    plain_body.replace(plain_body.find("\n  Ford\n"), 8, "Ford");
    struct Case {
        std::string file, contents;
        // GDAL offers GPX points as separate layers by kind. Listing waypoints, route points and
        // track points in that order matches the order in gpx_body, and so the order of pin's
        // rows.
        std::vector<std::string> layers;
    };
    const Case cases[] = {
        {"in.gpx", gpx("1.1", plain_body), {"waypoints", "route_points", "track_points"}},
        {"old.gpx", gpx("1.0", plain_body), {"waypoints", "route_points", "track_points"}},
        {"in.geojson",
         "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"name\":\"a\"},"
         "\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73.0625,43.0625]}},{\"type\":\"Feature\",\"properties\":"
         "{\"name\":\"b\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[-73.04,43.11]}}]}",
         {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Written to disk because both programs are given the input by file name here, relative to
        // the example's directory.
        write_file(dir / c.file, c.contents);
        std::string csv = "name,longitude,latitude\n";
        for (const std::string& layer : c.layers) {
            // AS_XY puts X and Y, the longitude and latitude, in columns before the selected name,
            // and /vsistdout/ sends the CSV to standard output, where the test collects it.
            std::vector<std::string> args = {"/usr/bin/ogr2ogr", "-f", "CSV", "-lco", "GEOMETRY=AS_XY",
                                             "-select", "name", "/vsistdout/", c.file};
            if (!layer.empty()) args.push_back(layer);
            outcome o = mapt::run(dir.path, args);
            ASSERT_EQ(o.status, 0) << o.err;
            // X,Y,name rows after their header (GPX's with an empty field after them).
            std::size_t at = o.out.find('\n') + 1;
            // Walks the rows one newline at a time, starting after ogr2ogr's header, and adds them
            // to the one CSV that gathers all the layers.
            while (at < o.out.size()) {
                std::size_t end = o.out.find('\n', at);
                std::string row = o.out.substr(at, end - at);
                // Splits at plain commas, which holds because no name in these cases has one. The
                // third comma, where there is one, ends the name before GPX's empty last field.
                std::size_t c1 = row.find(','), c2 = row.find(',', c1 + 1), c3 = row.find(',', c2 + 1);
                std::string name = row.substr(c2 + 1, c3 == std::string::npos ? std::string::npos : c3 - c2 - 1);
                // The one track point has no name, so GDAL leaves the field empty where pin writes
                // "trkpt 1". An empty name from another layer becomes "?", which pin does not
                // write for these points, so the comparison fails and shows it.
                if (name.empty()) name = layer == "track_points" ? "trkpt 1" : "?";
                // Turns X,Y,name into the name, longitude, latitude order of the header given to
                // pin.
                csv += name + "," + row.substr(0, c1) + "," + row.substr(c1 + 1, c2 - c1 - 1) + "\n";
                at = end + 1;
            }
        }
        // The error text of the two runs is not compared, since the direct run also warns that its
        // coordinates are unmoved and the CSV run does not.
        outcome from_gdal = gm({"pin", "demo-map"}, csv);
        ASSERT_EQ(from_gdal.status, 0) << from_gdal.err << csv;
        outcome direct = gm({"pin", "demo-map", c.file});
        EXPECT_EQ(direct.status, 0) << direct.err;
        EXPECT_EQ(direct.out, from_gdal.out) << csv;
        // Counts the header and the points, 1 + 3 for GPX and 1 + 2 for GeoJSON. Without it, two
        // outputs that lacked the same points would still agree.
        EXPECT_EQ(std::count(direct.out.begin(), direct.out.end(), '\n'), c.file.ends_with("gpx") ? 4 : 3);
    }
}

// Checks that the warning is given for a wrong sign and not for every point off the map, and that
// it leaves the figures and the status as they are.
TEST_F(GpsInput, APointThatTheOtherHemisphereWouldPutOnTheMapIsWarnedOf) {
    const std::string tail = ": a West longitude or South latitude is negative or has the letter W or S\n";
    // Builds one expected warning. The caller passes the coordinates to turn round in words, which
    // are the part that differs between the three cases.
    auto warning = [&](int line, const std::string& name, const std::string& which) {
        return "gridpin-map: standard input: line " + std::to_string(line) + ": warning: \"" + name +
               "\" is off the map, but would be on it with " + which + tail;
    };
    const std::string input =
        "on,-73.0625,43.0625\n"
        "unsigned,73.0625,43.0625\n"
        "south,-73.0625,-43.0625\n"
        "both,73 3 45,43 3 45 S\n"
        "far,2.35,48.85\n"
        "just off,-73.1,43.12503\n";
    const std::string warnings = warning(2, "unsigned", "its longitude West, not East") +
                                 warning(3, "south", "its latitude North, not South") +
                                 warning(4, "both", "its longitude West, not East, and its latitude North, not South");
    outcome r = gm({"pin", "demo-map"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, warnings);
    // Points off the map still get figures, on the same scale as those on it: longitude 73.0625 is
    // 146.0625 degrees from -73, and times 3200 that gives -467400.0. Latitude 43.12503 gives
    // 0.12503 * 4400 = 550.132, written as 550.1.
    EXPECT_EQ(r.out, header +
                         "on,275.0,200.0,true\nunsigned,275.0,-467400.0,false\nsouth,-378675.0,200.0,false\n"
                         "both,-378675.0,-467400.0,false\nfar,25740.0,-241120.0,false\njust off,550.1,320.0,false\n");
    // Moved to the map's datum, the warnings are the same, each after the
    // datum's notice.
    r = gm({"pin", "demo-map", "--datum", "NAD27"}, input);
    EXPECT_EQ(r.status, 0);
    // Drops the first line, which is the datum's notice, and compares the rest. The output is left
    // alone because the move shifts its figures.
    EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), warnings);
}

}  // namespace
