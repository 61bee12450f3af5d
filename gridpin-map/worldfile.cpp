// worldfile: the six-line world file that places a scan of the paper map,
// and the coordinate system beside it, for GDAL and the GIS built on it.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "datum.h"
#include "failure.h"
#include "imagesize.h"
#include "mapgrid.h"
#include "safefile.h"
#include "text.h"
#include "writefile.h"

namespace gpmap {

namespace {

// The world file's name by the scan's: scan.png has scan.pgw, scan.tif
// scan.tfw, scan.jpg scan.jgw; any other scan.wld, which GDAL reads for any
// format.
struct names {
    std::string world, prj, aux;
};

names names_for(const std::string& image, const std::string& map) {
    const std::string& base = image.empty() ? map : image;
    std::size_t slash = base.rfind('/');
    std::size_t dot = base.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        dot = base.size();
    std::string stem = base.substr(0, dot), ext;
    for (char c : base.substr(dot == base.size() ? dot : dot + 1))
        ext.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    std::string world = "wld";
    if (!image.empty()) {
        if (ext == "png") world = "pgw";
        if (ext == "jpg" || ext == "jpeg") world = "jgw";
        if (ext == "tif" || ext == "tiff") world = "tfw";
    }
    return {stem + "." + world, stem + ".prj", image.empty() ? "" : image + ".aux.xml"};
}

std::string xml_escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string number(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

}  // namespace

int run_worldfile(const worldfile_options& o, outbuf& out) {
    const mapdata m = read_grid_map(o.map);
    datum d;
    if (!o.datum.empty()) d = datum_named(o.datum);

    // The size of a pixel on the paper, in the map's unit (millimetres).
    double across, up;
    if (o.dpi > 0) {
        across = up = 25.4 / o.dpi;
    } else {
        long w, h;
        if (o.pixels.size() == 2) {
            w = o.pixels[0], h = o.pixels[1];
        } else if (!o.image.empty()) {
            image_size s = read_image_size(o.image);
            w = s.width, h = s.height;
        } else {
            throw failure(status_usage, o.map, "give the scan's --dpi, its --pixels WIDTH HEIGHT, or the --image");
        }
        // The scan is of the whole map face: its pixels share the width and height.
        across = static_cast<double>(m.CMW) / static_cast<double>(w);
        up = static_cast<double>(m.CMH) / static_cast<double>(h);
    }

    // The programs' grid: West longitude = ELONT + distance from the East
    // margin times RATLO, North latitude = SLATT + distance from the South
    // margin times RATLT, in arc-seconds. The scan's first pixel is at the
    // North-West corner, its columns go East and its rows South; the world
    // file names the centre of the first pixel.
    double a = across * m.RATLO / 3600, e = -up * m.RATLT / 3600;
    double west = -(static_cast<double>(m.ELONT) + static_cast<double>(m.CMW) * m.RATLO) / 3600;
    double north = (static_cast<double>(m.SLATT) + static_cast<double>(m.CMH) * m.RATLT) / 3600;
    double x = west + a / 2, y = north + e / 2;
    // In the unit and from the meridian of the coordinate system written
    // beside it (grads from Paris, degrees from Ferro): a change of scale
    // and origin, which a world file holds as well.
    if (!d.in_degrees_from_greenwich()) {
        x = d.longitude_in(x), y = d.latitude_in(y);
        a /= d.unit, e /= d.unit;
    }
    std::string world = number(a) + "\n0\n0\n" + number(e) + "\n" + number(x) + "\n" + number(y) + "\n";

    names n = names_for(o.image, o.map);
    struct file {
        std::string path, text;
    };
    std::vector<file> files{{n.world, world}};
    if (!o.datum.empty()) {
        files.push_back({n.prj, datum_wkt(d, true) + "\n"});
        // GDAL takes the coordinate system of a raster from its .aux.xml, not
        // a .prj; the data's axes are longitude, latitude.
        if (!n.aux.empty())
            files.push_back({n.aux, "<PAMDataset>\n  <SRS dataAxisToSRSAxisMapping=\"2,1\">" +
                                        xml_escaped(datum_wkt(d, false)) + "</SRS>\n</PAMDataset>\n"});
    }
    // All or nothing: an existing file refuses the whole set, and so does
    // any that cannot be written (a folder, a device, a file not the
    // user's to write), found out before any is touched.
    struct stat st;
    if (!o.force)
        for (const file& f : files)
            if (::lstat(f.path.c_str(), &st) == 0)
                throw failure(status_bad_data, f.path, "already exists (use --force to replace it); nothing written");
    std::vector<con::replacement> news(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!news[i].open(files[i].path.c_str(), o.force ? con::existing::replace : con::existing::refuse)) {
            try {
                file_failure(files[i].path, news[i].error());
            } catch (const failure& f) {
                throw failure(f.status, f.file, f.what() + std::string("; nothing written"));
            }
        }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!news[i].write(files[i].text.data(), files[i].text.size())) file_failure(files[i].path, news[i].error());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!news[i].commit()) file_failure(files[i].path, news[i].error());
    // The names as every message shows outside text: nothing in them drives the terminal.
    for (const file& f : files) out.put(shown(f.path) + "\n");
    out.flush();
    if (o.datum.empty())
        std::fprintf(stderr,
                     "gridpin-map: no --datum, so no coordinate system is written: give the datum the map is drawn "
                     "on (NAD27, NAD83, WGS84 or EPSG:code)\n");
    return status_ok;
}

}  // namespace gpmap
