// gridpin-map: makes and checks map files, measures points in batch and
// exports coordinate files, with GRIDPIN's own arithmetic.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <new>

#include "arith.h"
#include "commands.h"
#include "datum.h"
#include "failure.h"
#include "version.h"

namespace gpmap {

namespace {

[[noreturn]] void throw_fault(const char* kind) { throw fp_fault(kind); }

void add_format(CLI::App* cmd, std::string& name) {
    cmd->add_option("--format", name, "Output format")
        ->check(CLI::IsMember({"csv", "geojson", "gpx"}))
        ->capture_default_str();
}

// what: what the datum does for this command.
void add_datum(CLI::App* cmd, std::string& datum, const std::string& what) {
    cmd->add_option("--datum", datum, "The datum the paper map is drawn on (NAD27, NAD83, WGS84 or EPSG:code): " + what)
        ->check(CLI::Validator(
            [](std::string& text) {
                try {
                    datum_named(text);
                    return std::string();
                } catch (const failure& f) {
                    return std::string(f.what());
                }
            },
            "DATUM"));
}

}  // namespace

void catch_fp_faults() { fpfault = throw_fault; }

}  // namespace gpmap

int main(int argc, char** argv) {
    using namespace gpmap;
    catch_fp_faults();

    CLI::App app{"Make and check GRIDPIN map files, measure points in batch, export coordinate files.",
                 "gridpin-map"};
    app.set_version_flag("--version", "gridpin-map " GRIDPIN_VERSION);
    app.require_subcommand(1);
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("gridpin-map: ") + e.what() + "\nRun with --help for more information.\n";
    });

    make_options mk;
    auto* make = app.add_subcommand("make", "Write a 118-byte map file from a map's boundaries and size.");
    make->add_option("FILE", mk.file, "Map file to write")->required();
    make->add_option("--desc", mk.desc, "Description, at most 29 characters of code page 437")->required();
    make->add_option("--east", mk.east, "Eastern boundary: degrees minutes seconds West")->expected(3)->required();
    make->add_option("--west", mk.west, "Western boundary: degrees minutes seconds West")->expected(3)->required();
    make->add_option("--north", mk.north, "Northern boundary: degrees minutes seconds North")->expected(3)->required();
    make->add_option("--south", mk.south, "Southern boundary: degrees minutes seconds North")->expected(3)->required();
    make->add_option("--width", mk.width, "Distance between the East and West margins")->required();
    make->add_option("--height", mk.height, "Distance between the South and North margins")->required();
    make->add_flag("--force", mk.force, "Replace an existing file");

    std::string show_file;
    auto* show = app.add_subcommand("show", "Describe a map file and check its derived fields.");
    show->add_option("FILE", show_file, "Map file")->required();

    std::string locate_map, locate_input = "-", locate_format = "csv";
    auto* locate = app.add_subcommand(
        "locate", "Measure points read as CSV (name,south,east) on a map: West longitude and North latitude.");
    locate->add_option("FILE", locate_map, "Map file")->required();
    locate->add_option("INPUT", locate_input, "Points as CSV; - or none for standard input");
    add_format(locate, locate_format);
    position_options locate_pos;
    add_datum(locate, locate_pos.datum,
              "coordinates are then moved to WGS 84. Without it they are on the map's own datum, as the programs show them");
    locate->add_flag("--exact", locate_pos.exact,
                     "Decimal degrees of the measured position to nine decimals, not of the truncated second");

    std::string export_file, export_format = "csv";
    auto* exp = app.add_subcommand("export", "Convert a coordinate file written by gridpin3demo.");
    exp->add_option("COORDFILE", export_file, "Coordinate file")->required();
    add_format(exp, export_format);
    position_options export_pos;
    add_datum(exp, export_pos.datum,
              "coordinates are then moved to WGS 84. Without it they are on the map's own datum, as the programs show them");

    pin_options pin;
    auto* pin_cmd = app.add_subcommand(
        "pin", "Place points read as CSV (name,longitude,latitude) on a map: millimetres from its South and East margins.");
    pin_cmd->add_option("FILE", pin.map, "Map file")->required();
    pin_cmd->add_option("INPUT", pin.input, "Points as CSV; - or none for standard input");
    add_datum(pin_cmd, pin.datum,
              "the input is then on WGS 84 and moved to it first. Without it the input is on the map's own datum");
    pin_cmd->footer(
        "Longitude and latitude: -73.0625 (decimal degrees, West and South negative), 73 3 45 W, 73d3'45\"W,\n"
        "73\u00b03\u203245\u2033W or -73:03:45. Writes name,south_mm,east_mm,on_map.\n"
        "Without --datum the input is on the map's own datum; with it, on WGS 84.\n\n"
        "Example: printf 'Summit,73 3 43 W,43 3 44 N\\n' | gridpin-map pin demo-map --datum NAD27");

    worldfile_options wf;
    auto* world = app.add_subcommand("worldfile", "Write the world file and coordinate system of a scan of a map.");
    world->add_option("FILE", wf.map, "Map file")->required();
    auto* dpi = world->add_option("--dpi", wf.dpi, "The scan's resolution, pixels per inch; it starts at the North-West corner")
                    ->check(CLI::PositiveNumber);
    world->add_option("--pixels", wf.pixels, "The scan's WIDTH and HEIGHT in pixels, of the whole map face")
        ->expected(2)
        ->check(CLI::PositiveNumber)
        ->excludes(dpi);
    world->add_option("--image", wf.image, "The scan: names the files, and gives its size when it is PNG or JPEG");
    add_datum(world, wf.datum, "written as the scan's coordinate system");
    world->add_flag("--force", wf.force, "Replace existing files");
    world->footer(
        "Writes SCAN's world file (.pgw, .jgw, .tfw or .wld; FILE.wld without --image) and, with --datum,\n"
        "SCAN.aux.xml and a .prj naming the map's coordinate system; without --datum none is written.\n\n"
        "Example: gridpin-map worldfile demo-map --image scan.png --dpi 300 --datum NAD27");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? status_ok : status_usage;
    }

    try {
        if (make->parsed()) return run_make(mk);
        if (show->parsed()) return run_show(show_file);
        if (pin_cmd->parsed()) return run_pin(pin);
        if (world->parsed()) return run_worldfile(wf);
        if (locate->parsed()) return run_locate(locate_map, locate_input, format_named(locate_format), locate_pos);
        return run_export(export_file, format_named(export_format), export_pos);
    } catch (const failure& f) {
        std::fprintf(stderr, "gridpin-map: %s: %s\n", f.file.c_str(), f.what());
        return f.status;
    } catch (const std::bad_alloc&) {
        std::fputs("gridpin-map: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gridpin-map: %s\n", e.what());
    }
    return status_bad_data;
}
