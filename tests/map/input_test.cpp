// What locate makes of bad and odd input, and what reaches the user then:
// whole records up to the first bad line, and nothing that drives a terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"

namespace {

using mapt::outcome;
using mapt::point_name;
using mapt::read_file;
using mapt::write_file;

const std::string prog = GRIDPIN_MAP;
const std::string header = "name,west,north,longitude,latitude\n";

class Input : public mapt::on_example_map {};

// The name field of each output line after the header, and whether every
// line is whole: five fields and a line end.
std::vector<std::string> names_written(const std::string& out, bool& whole) {
    std::vector<std::string> names;
    whole = out.starts_with(header) && (out.empty() || out.back() == '\n');
    std::size_t at = header.size();
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        std::size_t commas = 0;
        for (char c : line) commas += c == ',';
        whole = whole && commas == 4;
        names.push_back(line.substr(0, line.find(',')));
        at = end + 1;
    }
    return names;
}

TEST_F(Input, BadAndOddInputGivesEveryRecordBeforeTheFirstBadLine) {
    struct Case {
        std::string input;
        int status;
        std::string message;  // in standard error after "gridpin-map: standard input: "; empty: nothing there
        std::vector<std::string> written;
    };
    const Case cases[] = {
        // Friendly input
        {"\xef\xbb\xbfname,south,east\nA,1,1\n", 0, "", {"A"}},
        {"\xef\xbb\xbf" "A,1,1\n", 0, "", {"A"}},
        // UTF-16, as a Windows editor saves "Unicode" text, is no CSV of garbage.
        {std::string("\xff\xfe" "A\0,\0" "1\0,\0" "1\0\n\0", 14), 1,
         "line 1: the input is UTF-16 text, by its byte order mark; CSV is read as UTF-8: save it as UTF-8", {}},
        {"A,1,1\n\n \t\r\n\nB,1,1\n\n", 0, "", {"A", "B"}},
        {"A, 1, 1\nB,\t1 ,1 \n", 0, "", {"A", "B"}},
        {" A ,1,1\n", 0, "", {" A "}},
        {"tab\tinside,1,1\nreplacement \xef\xbf\xbd,1,1\n", 0, "", {"tab\tinside", "replacement \xef\xbf\xbd"}},
        // Beside the refused ones: a zero width joiner (U+200D), U+2027, U+E0080.
        {"a\xe2\x80\x8d" "b,1,1\nc\xe2\x80\xa7,1,1\nd\xf3\xa0\x82\x80,1,1\n", 0, "",
         {"a\xe2\x80\x8d" "b", "c\xe2\x80\xa7", "d\xf3\xa0\x82\x80"}},
        {"A,1,1", 0, "", {"A"}},
        {"", 0, "", {}},
        // Blank lines count: the bad line keeps its number.
        {"A,1,1\n\n  \nbad,x,1\nC,1,1\n", 1, "line 4: the distance from the South margin \"x\"", {"A"}},
        // An error on the first line still gives the header.
        {"bad,1,x\n", 1, "line 1: the distance from the East margin \"x\" is not a number", {}},
        // Fields
        {"A,1,1\nno distances,275\n", 1, "line 2: a missing field: 2 fields", {"A"}},
        {"A,1,1\nstray,275,200,\n", 1, "line 2: a stray comma: 4 fields", {"A"}},
        {"A,1,1\npoint,27.5,200\n", 0, "", {"A", "point"}},
        // Any number of decimals, rounded to the thousandth; rounding up cannot carry past 32 bits.
        {"A,1,1\npoint,104.479333,200.0000000000000000000001\n", 0, "", {"A", "point"}},
        {"A,1,1\npoint,2147483647.9995,1\n", 1,
         "line 2: the distance from the South margin \"2147483647.9995\" is not a number within 32 bits",
         {"A"}},
        {"A,1,1\npoint,27.,200\n", 1, "line 2: the distance from the South margin \"27.\"", {"A"}},
        {"A,1,1\npoint,1,.5\n", 1, "line 2: the distance from the East margin \".5\"", {"A"}},
        {"A,1,1\npoint,1,0.5e1\n", 1, "line 2: the distance from the East margin \"0.5e1\"", {"A"}},
        {"A,1,1\npoint,2147483648.5,1\n", 1, "line 2: the distance from the South margin \"2147483648.5\"", {"A"}},
        // pin's output: four fields after its header, and only there.
        {"name,south_mm,east_mm,on_map\nA,1.5,1.0,true\nB,2,2,false\n", 0, "", {"A", "B"}},
        {"name,south_mm,east_mm,on_map\nA,1,1\n", 1,
         "line 2: a missing field: 3 fields where name,south_mm,east_mm,on_map are 4", {}},
        {"A,1,1\nB,1.5,1.0,true\n", 1, "line 2: a stray comma: 4 fields where name,south,east are 3", {"A"}},
        {"A,1,1\npoint,2 75,200\n", 1, "line 2: the distance from the South margin \"2 75\"", {"A"}},
        {"A,1,1\npoint,275,\n", 1, "line 2: the distance from the East margin \"\"", {"A"}},
        {"A,1,1\npoint,2147483648,200\n", 1, "line 2: the distance from the South margin \"2147483648\"", {"A"}},
        {"A,1,1\n\"open quote,275,200\n", 1, "line 2: a quoted field without its closing quote", {"A"}},
        {"A,1,1\n\"quoted\"x,275,200\n", 1, "line 2: text after the closing quote", {"A"}},
        // A quote inside an unquoted field is itself, as Python's csv and GDAL read it.
        {"A,1,1\nhalf\"quoted,275,200\nx,2\"75,200\n", 1, "line 3: the distance from the South margin \"2\"75\"",
         {"A", "\"half\"\"quoted\""}},
        {"A,1,1\nlone\rreturn,1,1\n", 1, "line 2: a carriage return that does not end the line", {"A"}},
        // Names that would drive a terminal, reorder what it shows or break XML
        {"A,1,1\nx\x01y,1,1\n", 1, "line 2: the name holds U+0001, a control character", {"A"}},
        {"A,1,1\nx\x1b[2Jy,1,1\n", 1, "line 2: the name holds U+001B, a control character", {"A"}},
        {"A,1,1\n\"x\ry\",1,1\n", 1, "line 2: the name holds U+000D, a control character", {"A"}},
        {"A,1,1\n\"two\nlines\",1,1\n", 1, "line 2: the name holds U+000A, a control character", {"A"}},
        {"A,1,1\nx\x7fy,1,1\n", 1, "line 2: the name holds U+007F, a control character", {"A"}},
        {"A,1,1\nx\xc2\x9b" "2J,1,1\n", 1, "line 2: the name holds U+009B, a control character", {"A"}},
        {"A,1,1\nx\xc2\x85,1,1\n", 1, "line 2: the name holds U+0085, a control character", {"A"}},
        {"A,1,1\nabc\xe2\x80\xae" "fed,1,1\n", 1, "line 2: the name holds U+202E, a bidirectional control", {"A"}},
        {"A,1,1\n\xe2\x80\xaa,1,1\n", 1, "line 2: the name holds U+202A, a bidirectional control", {"A"}},
        {"A,1,1\n\xe2\x81\xa6,1,1\n", 1, "line 2: the name holds U+2066, a bidirectional control", {"A"}},
        {"A,1,1\n\xe2\x81\xa9,1,1\n", 1, "line 2: the name holds U+2069, a bidirectional control", {"A"}},
        // The marks that reorder as the overrides do, and what shows nothing or breaks the line
        {"A,1,1\nabc\xe2\x80\x8e" "fed,1,1\n", 1, "line 2: the name holds U+200E, a bidirectional control", {"A"}},
        {"A,1,1\n\xe2\x80\x8f,1,1\n", 1, "line 2: the name holds U+200F, a bidirectional control", {"A"}},
        {"A,1,1\nx\xd8\x9c,1,1\n", 1, "line 2: the name holds U+061C, a bidirectional control", {"A"}},
        {"A,1,1\nflag\xf3\xa0\x81\xa7,1,1\n", 1, "line 2: the name holds U+E0067, an invisible tag character", {"A"}},
        {"A,1,1\nx\xf3\xa0\x80\x81,1,1\n", 1, "line 2: the name holds U+E0001, an invisible tag character", {"A"}},
        {"A,1,1\nx\xf3\xa0\x81\xbf,1,1\n", 1, "line 2: the name holds U+E007F, an invisible tag character", {"A"}},
        {"A,1,1\ntwo\xe2\x80\xa8lines,1,1\n", 1, "line 2: the name holds U+2028, a line or paragraph separator", {"A"}},
        {"A,1,1\nx\xe2\x80\xa9,1,1\n", 1, "line 2: the name holds U+2029, a line or paragraph separator", {"A"}},
        {"A,1,1\nx\xef\xbf\xbe,1,1\n", 1, "line 2: the name holds U+FFFE, a Unicode noncharacter", {"A"}},
        {"A,1,1\nx\xef\xbf\xbf,1,1\n", 1, "line 2: the name holds U+FFFF, a Unicode noncharacter", {"A"}},
        {"A,1,1\nx\xef\xb7\x90,1,1\n", 1, "line 2: the name holds U+FDD0, a Unicode noncharacter", {"A"}},
        {"A,1,1\nx\xf0\x9f\xbf\xbf,1,1\n", 1, "line 2: the name holds U+1FFFF, a Unicode noncharacter", {"A"}},
        {"A,1,1\nbad \xc3 text,1,1\n", 1, "line 2: the name is not valid UTF-8 (byte 0xc3)", {"A"}},
        {"A,1,1\nsurrogate \xed\xa0\x80,1,1\n", 1, "line 2: the name is not valid UTF-8 (byte 0xed)", {"A"}},
        // An escape in a field quoted in a message is shown, not sent.
        {"A,1,1\nB,\x1b]0;PWN\x07,1\n", 1, "line 2: the distance from the South margin \"\\x1b]0;PWN\\x07\"", {"A"}},
    };
    for (const Case& c : cases) {
        outcome r = gm({"locate", "demo-map"}, c.input);
        SCOPED_TRACE(c.input);
        EXPECT_EQ(r.status, c.status);
        if (c.message.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_EQ(r.err.find("gridpin-map: standard input: " + c.message), 0u) << r.err;
        bool whole;
        EXPECT_EQ(names_written(r.out, whole), c.written) << r.out;
        EXPECT_TRUE(whole) << r.out;
    }
}

TEST_F(Input, ARunStoppedByABadLineEndsWithWholeRecords) {
    // Far more output than any buffer holds, so some goes out before the end.
    std::string input;
    const int good = 200000;
    for (int i = 0; i < good; ++i) input += point_name(i) + "," + std::to_string(i % 551) + ",1\n";
    input += "bad,x,1\nafter,1,1\n";
    for (std::string f : {"csv", "geojson", "gpx", "kml"}) {
        outcome r = gm({"locate", "demo-map", "--format", f}, input);
        EXPECT_EQ(r.status, 1);
        // GeoJSON, GPX and KML first say that a record's datum is not known.
        std::string err = r.err;
        if (f != "csv") {
            EXPECT_EQ(err.find("gridpin-map: demo-map: warning: the map's datum is not known"), 0u) << err;
            err.erase(0, err.find('\n') + 1);
        }
        EXPECT_EQ(err.find("gridpin-map: standard input: line 200001: "), 0u) << r.err;
        EXPECT_EQ(r.out.find("after"), std::string::npos);
        // The last record written is the last good one, whole.
        std::string last = point_name(good - 1);
        if (f == "csv") {
            bool whole;
            std::vector<std::string> names = names_written(r.out, whole);
            EXPECT_TRUE(whole);
            ASSERT_EQ(names.size(), std::size_t{good});
            EXPECT_EQ(names.back(), last);
        } else {
            // The document is left open: no reader takes it for a whole one.
            std::string end = f == "geojson" ? "\"}}" : f == "gpx" ? "</wpt>\n" : "</Placemark>\n";
            std::string name = f == "geojson" ? "\"name\":\"" + last + "\"" : "<name>" + last + "</name>";
            std::string tail = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
            EXPECT_TRUE(tail.ends_with(end)) << tail;
            EXPECT_NE(tail.find(name), std::string::npos) << tail;
        }
    }
}

TEST_F(Input, TheRecordLimitIsTheSameFromAFileAndAPipe) {
    const std::size_t limit = std::size_t{1} << 20;
    // Records of exactly the limit, line end included, and one byte more.
    const std::string tail = ",1,1\n";
    std::string fits = std::string(limit - tail.size(), 'n') + tail;
    std::string over = "o" + fits;
    write_file(dir / "fits.csv", "A,1,1\n" + fits);
    write_file(dir / "over.csv", "A,1,1\n" + over);
    for (std::string file : {"fits.csv", "over.csv"}) {
        outcome from_file = gm({"locate", "demo-map", file});
        outcome from_pipe = mapt::run(dir.path, {"/bin/sh", "-c", "cat \"$1\" | \"$0\" locate demo-map", prog, file});
        for (const outcome& r : {from_file, from_pipe}) {
            if (file == "fits.csv") {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_EQ(r.err, "");
            } else {
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.err.find(": line 2: a record longer than 1048576 bytes"), std::string::npos) << r.err;
                EXPECT_EQ(r.out, header + "A,73 degrees 0 minutes 1 seconds West.,43 degrees 0 minutes 0 seconds "
                                          "North.,-73.000278,43.000000\n");
            }
        }
    }
}

TEST_F(Input, PointsOffTheMapAreWarnedOfOnceEachOrRefusedWhenStrict) {
    const std::string input =
        "corner,0,0\n"
        "far corner,550,400\n"
        "below,-1,0\n"
        "above and beyond,551,401\n"
        "\n"
        "east,0,-1\n"
        // Decimals against the margins as given: on an edge, a thousandth beyond.
        "edges,550.0,400.000\n"
        "just above,550.001,0.5\n"
        "just below,-0.001,0\n";
    outcome r = gm({"locate", "demo-map"}, input);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "gridpin-map: standard input: line 3: warning: \"below\" at -1 from the South margin, 0 from the East "
              "margin, is off the map (400 wide, 550 high)\n"
              "gridpin-map: standard input: line 4: warning: \"above and beyond\" at 551 from the South margin, 401 "
              "from the East margin, is off the map (400 wide, 550 high)\n"
              "gridpin-map: standard input: line 6: warning: \"east\" at 0 from the South margin, -1 from the East "
              "margin, is off the map (400 wide, 550 high)\n"
              "gridpin-map: standard input: line 8: warning: \"just above\" at 550.001 from the South margin, 0.5 "
              "from the East margin, is off the map (400 wide, 550 high)\n"
              "gridpin-map: standard input: line 9: warning: \"just below\" at -0.001 from the South margin, 0 from "
              "the East margin, is off the map (400 wide, 550 high)\n");
    bool whole;
    EXPECT_EQ(names_written(r.out, whole).size(), 8u);

    r = gm({"locate", "demo-map", "--strict"}, input);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: standard input: line 3: \"below\" at -1 from the South margin, 0 from the East "
                     "margin, is off the map (400 wide, 550 high)\n");
    EXPECT_EQ(names_written(r.out, whole), (std::vector<std::string>{"corner", "far corner"}));
}

// Points moved by --datum wait for their batch; their warnings wait with
// them, so that a point PROJ cannot move ends the run with no word of the
// lines after it.
TEST_F(Input, NoWarningIsGivenForALineAfterTheOneThatStoppedTheRun) {
    outcome r = gm({"locate", "demo-map", "--datum", "NAD27"}, "near,1,1\nfar,99999999,1\nb,9999,9999\nc,1,1\n");
    EXPECT_EQ(r.status, 1);
    std::size_t first = r.err.find('\n') + 1;
    EXPECT_EQ(r.err.rfind("gridpin-map: NAD27 to WGS 84 (4), accuracy 10 m, for ", 0), 0) << r.err;
    EXPECT_EQ(r.err.substr(first),
              "gridpin-map: standard input: line 2: warning: \"far\" at 99999999 from the South margin, 1 from the East "
              "margin, is off the map (400 wide, 550 high)\n"
              "gridpin-map: --datum: PROJ cannot move the point of line 2 to WGS 84\n");
    bool whole;
    EXPECT_EQ(names_written(r.out, whole), (std::vector<std::string>{"near"}));
    EXPECT_TRUE(whole);
}

TEST_F(Input, ExportWarnsOfPointsOffTheMapTheirRecordNames) {
    auto record = [](const std::string& name, const std::string& map, const std::string& west) {
        return "\r\nLocation: " + name + "\r\nMap-file: " + map + "\r\nEntered: 2-14-1992\r\n" + west +
               "\r\n43 degrees 3 minutes 44 seconds North.\r\n";
    };
    // The map is looked for beside the coordinate file.
    std::filesystem::create_directory(dir / "maps");
    write_file(dir / "maps/demo-map", read_file(EXAMPLE_MAP));
    write_file(dir / "maps/coords", record("on", "demo-map", "73 degrees 0 minutes 0 seconds West.") +
                                        record("east", "demo-map", "72 degrees 59 minutes 59 seconds West.") +
                                        record("lost", "gone-map", "73 degrees 0 minutes 0 seconds West.") +
                                        record("lost too", "gone-map", "73 degrees 0 minutes 0 seconds West."));
    outcome r = gm({"export", "maps/coords"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "gridpin-map: maps/coords: line 7: warning: \"east\" is off its map \"demo-map\"\n"
              "gridpin-map: maps/coords: line 13: warning: its map \"gone-map\" cannot be read (cannot open: No such "
              "file or directory): no point of it is checked against the map\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;  // the header and every record

    r = gm({"export", "maps/coords", "--strict"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: maps/coords: line 7: \"east\" is off its map \"demo-map\"\n");
    EXPECT_EQ(r.out.find("east"), std::string::npos);
    EXPECT_NE(r.out.find("\non,"), std::string::npos) << r.out;
}

TEST_F(Input, StandardInputIsDashForEveryCommand) {
    outcome file = gm({"show", "demo-map"});
    outcome piped = gm({"show", "-"}, read_file(EXAMPLE_MAP));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, file.out);

    piped = gm({"locate", "-", "points"}, read_file(EXAMPLE_MAP));
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.err, "gridpin-map: points: cannot open: No such file or directory\n");
    write_file(dir / "points", "A,1,1\n");
    EXPECT_EQ(gm({"locate", "-", "points"}, read_file(EXAMPLE_MAP)).out, gm({"locate", "demo-map", "points"}).out);

    const std::string record = "\r\nLocation: A\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n"
                               "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n";
    write_file(dir / "coords", record);
    outcome exported = gm({"export", "-"}, record);
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, gm({"export", "coords"}).out);
    EXPECT_EQ(gm({"export", "-"}, "Location: x\r\n").err, "gridpin-map: standard input: line 1: expected the empty "
                                                             "line that starts a record (record from line 1)\n");
}

// -o FILE holds what standard output would, goes through the safe writes
// (mode kept, nothing left beside it), and with --all-or-nothing only a whole
// run replaces it.
TEST_F(Input, OutputToAFileIsWhatStandardOutputWouldHold) {
    namespace fs = std::filesystem;
    const std::string record = "\r\nLocation: A\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n"
                               "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n";
    write_file(dir / "coords", record);
    write_file(dir / "points", "A,1,1\nB,2,2\n");
    write_file(dir / "lonlat", "A,-73.0625,43.0625\n");
    const std::vector<std::vector<std::string>> commands = {
        {"show", "demo-map"}, {"locate", "demo-map", "points"}, {"export", "coords", "--format", "gpx"},
        {"pin", "demo-map", "lonlat"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        outcome to_stdout = gm(command);
        ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
        write_file(dir / "out", "old");
        chmod((dir / "out").c_str(), 0640);
        auto args = command;
        args.insert(args.end(), {"-o", "out"});
        outcome r = gm(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(dir / "out"), to_stdout.out);
        EXPECT_EQ(fs::status(dir / "out").permissions(), fs::perms(0640));
        args.back() = "-";
        EXPECT_EQ(gm(args).out, to_stdout.out);
    }

    // A bad line: whole records up to it, or with --all-or-nothing the file as it was.
    write_file(dir / "points", "A,1,1\nbad,x,1\nC,1,1\n");
    outcome r = gm({"locate", "demo-map", "points", "-o", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "out"), header + "A,73 degrees 0 minutes 1 seconds West.,43 degrees 0 minutes 0 seconds "
                                               "North.,-73.000278,43.000000\n");
    write_file(dir / "out", "old");
    r = gm({"locate", "demo-map", "points", "-o", "out", "--all-or-nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: points: line 2: the distance from the South margin \"x\" is not a number "
                     "within 32 bits\n");
    EXPECT_EQ(read_file(dir / "out"), "old");
    write_file(dir / "points", "A,1,1\n");
    r = gm({"locate", "demo-map", "points", "-o", "new", "--all-or-nothing"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir / "new"), gm({"locate", "demo-map", "points"}).out);

    // Refused: what is not a regular file, and all-or-nothing on standard output.
    r = gm({"locate", "demo-map", "points", "-o", "/dev/null"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "gridpin-map: /dev/null: not a regular file\n");
    r = gm({"locate", "demo-map", "points", "--all-or-nothing"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "gridpin-map: --all-or-nothing needs -o FILE: standard output cannot be taken back\n");

    // Nothing left beside the files.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"coords", "demo-map", "lonlat", "new", "out", "points"}));
}

// gridpin-map in dir with standard input and output non-blocking pipes, as
// a shell's earlier program may leave them: the input comes in two parts
// with a pause, and the output is read only after another.
outcome run_nonblocking(const std::string& dir, std::vector<std::string> args, const std::string& input) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return {};
    fcntl(in[0], F_SETFL, O_NONBLOCK);
    fcntl(out[1], F_SETFL, O_NONBLOCK);
    std::string err = dir + "/.stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (e < 0 || chdir(dir.c_str()) != 0) _exit(126);
        dup2(in[0], 0), dup2(out[1], 1), dup2(e, 2);
        close(in[0]), close(in[1]), close(out[0]), close(out[1]), close(e);
        alarm(20);
        args.insert(args.begin(), prog);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]), close(out[1]);
    // A program that gives up early is a failed expectation, not the end of the tests.
    auto old_pipe = signal(SIGPIPE, SIG_IGN);
    auto pause = [] { usleep(50000); };
    pause();
    std::size_t half = input.size() / 2;
    EXPECT_EQ(write(in[1], input.data(), half), static_cast<ssize_t>(half));
    pause();
    EXPECT_EQ(write(in[1], input.data() + half, input.size() - half), static_cast<ssize_t>(input.size() - half));
    close(in[1]);
    pause();
    outcome r;
    char b[65536];
    for (ssize_t n; (n = read(out[0], b, sizeof b)) > 0;) r.out.append(b, static_cast<std::size_t>(n));
    close(out[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.err = read_file(err);
    signal(SIGPIPE, old_pipe);
    return r;
}

TEST_F(Input, NonBlockingStandardInputAndOutputAreWaitedOn) {
    const std::string record = "\r\nLocation: A\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n"
                               "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n";
    // More output than a pipe holds, from less input than it holds.
    std::string points, lonlat;
    for (int i = 0; i < 3000; ++i) points += point_name(i) + "," + std::to_string(i % 550) + ",1\n";
    for (int i = 0; i < 100; ++i) lonlat += "A,-73.0625,43.0625\n";
    struct Case {
        std::vector<std::string> args;
        std::string input;
    };
    const Case cases[] = {{{"locate", "demo-map"}, points},
                          {{"locate", "demo-map", "-", "--datum", "NAD27"}, points},
                          {{"export", "-"}, record + record},
                          {{"pin", "demo-map"}, lonlat},
                          {{"show", "-"}, read_file(EXAMPLE_MAP)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        outcome want = gm(c.args, c.input);
        ASSERT_EQ(want.status, 0) << want.err;
        outcome r = run_nonblocking(dir.path, c.args, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, want.err);
        EXPECT_EQ(r.out, want.out);
    }
}

// Started with standard error closed, a command's warnings and notices must
// not go into the file -o opens, which would otherwise take descriptor 2.
TEST_F(Input, WithStandardErrorClosedOutputFilesHoldOnlyTheOutput) {
    const std::string record = "\r\nLocation: A\r\nMap-file: gone-map\r\nEntered: 2-14-1992\r\n"
                               "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n";
    write_file(dir / "coords", record);
    write_file(dir / "points", "a,275,200\nb,9999,9999\n");
    write_file(dir / "lonlat", "A,-73.0625,43.0625\n");
    // Each writes to standard error: a warning, or the datum's operation.
    const std::vector<std::vector<std::string>> commands = {
        {"locate", "demo-map", "points"},
        {"locate", "demo-map", "points", "--datum", "NAD27"},
        {"export", "coords"},
        {"pin", "demo-map", "lonlat", "--datum", "NAD27"}};
    auto closed_stderr = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>&-", prog});
        return mapt::run(dir.path, args);
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command.back());
        outcome to_stdout = gm(command);
        ASSERT_EQ(to_stdout.status, 0) << to_stdout.err;
        ASSERT_NE(to_stdout.err, "");
        auto args = command;
        args.insert(args.end(), {"-o", "out"});
        outcome r = closed_stderr(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(dir / "out"), to_stdout.out);
    }

    // A file with a second link is written in place, so that a bad line
    // leaves it as it was: nothing over its head either.
    write_file(dir / "out", "old\n");
    ASSERT_EQ(link((dir / "out").c_str(), (dir / "other-name").c_str()), 0);
    write_file(dir / "points", "b,9999,9999\nbad,x,1\n");
    outcome r = closed_stderr({"locate", "demo-map", "points", "-o", "out", "--all-or-nothing"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir / "out"), "old\n");
}

// Every GPX gridpin-map writes is valid GPX 1.1, by the schema itself.
TEST_F(Input, GpxIsValidByTheGpx11Schema) {
    const std::string schema = GPX_SCHEMA;
    if (!mapt::exists(schema) || !mapt::exists("/usr/bin/xmllint"))
        GTEST_SKIP() << "the GPX 1.1 schema (" << schema << ") or xmllint is missing: make test fetches the schema "
                     << "with tools/gpx-schema (apt-get download pytrainer), xmllint is in libxml2-utils";
    // Names with XML's special characters, a tab and letters beyond ASCII.
    const std::string coordinates =
        "\r\nLocation: Caf\x82 <&> \"q\" 'a'\tb\r\nMap-file: demo-map\r\nEntered: 2-14-1992\r\n"
        "73 degrees 3 minutes 45 seconds West.\r\n43 degrees 3 minutes 44 seconds North.\r\n"
        "\r\nLocation: \x01\x1b\x7f\xff\r\nMap-file: demo-map\r\nEntered: 12-31-2024\r\n"
        "0 degrees -18 minutes -45 seconds West.\r\n43 degrees 7 minutes 29 seconds North.\r\n";
    write_file(dir / "coords", coordinates);
    write_file(dir / "points", "name,south,east\n\"<&> \"\"q\"\" 'a'\",1,1\nCaf\xc3\xa9\t\xe2\x82\xac,550,400\n");
    struct Run {
        std::vector<std::string> args;
        std::string holds;
    };
    const Run runs[] = {
        {{"export", "coords", "--format", "gpx"}, "<time>1992-02-14T00:00:00</time><name>Caf\xc3\xa9 &lt;&amp;&gt;"},
        {{"locate", "demo-map", "points", "--format", "gpx"}, "<name>&lt;&amp;&gt; &quot;q&quot; &apos;a&apos;</name>"},
        {{"locate", "demo-map", "points", "--format", "gpx", "--exact"}, "<name>Caf\xc3\xa9&#9;\xe2\x82\xac</name>"},
        // The grid reference goes in the comment, between the name and the description.
        {{"export", "coords", "--format", "gpx", "--grid", "mgrs"}, "</name><cmt>Entered 1992-02-14; 18T"},
        {{"locate", "demo-map", "points", "--format", "gpx", "--grid", "usng"}, "</name><cmt>18T "},
    };
    for (const Run& run : runs) {
        outcome r = gm(run.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(run.holds), std::string::npos) << r.out;
        write_file(dir / "out.gpx", r.out);
        outcome lint = mapt::run(dir.path, {"/usr/bin/xmllint", "--noout", "--schema", schema, "out.gpx"});
        EXPECT_EQ(lint.status, 0) << lint.err << r.out;
        EXPECT_EQ(lint.err, "out.gpx validates\n");
    }
}

}  // namespace
