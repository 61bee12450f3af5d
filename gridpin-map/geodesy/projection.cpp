#include "projection.h"

#include "text.h"

#include <proj.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace gpmap {

namespace {

// Whether PROJ takes the definition for a projected system: a map
// projection, not a move to geocentric coordinates (+proj=geocent, cart) or
// between them (helmert), which takes longitude and latitude in and gives
// metres out as well.
bool map_projection(PJ_CONTEXT* ctx, const std::string& definition) {
    PJ* crs = proj_create(ctx, (definition + " +type=crs").c_str());
    bool projected = crs && proj_get_type(crs) == PJ_TYPE_PROJECTED_CRS;
    proj_destroy(crs);
    return projected;
}

std::string fixed(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.12g", v);
    return buf;
}

// The ellipsoid as PROJ parameters; a PROJ string that names its own keeps it.
std::string ellipsoid(const sheet& s) {
    if (s.datum.empty() || s.datum == "WGS84") return "+ellps=WGS84";
    if (s.datum == "NAD27") return "+ellps=clrk66";
    if (s.datum == "NAD83") return "+ellps=GRS80";
    PJ_CONTEXT* ctx = proj_context_create();
    proj_log_level(ctx, PJ_LOG_NONE);
    PJ* obj = proj_create(ctx, s.datum.c_str());
    PJ_TYPE type = obj ? proj_get_type(obj) : PJ_TYPE_UNKNOWN;
    if (obj && type != PJ_TYPE_GEOGRAPHIC_2D_CRS && type != PJ_TYPE_GEOGRAPHIC_3D_CRS) {
        std::string name = proj_get_name(obj) ? proj_get_name(obj) : "";
        proj_destroy(obj);
        proj_context_destroy(ctx);
        throw sheet_error("datum", for_message(s.datum) + " is " + name + ", not a geographic coordinate system");
    }
    PJ* ell = obj ? proj_get_ellipsoid(ctx, obj) : nullptr;
    double a = 0, b = 0, inv_f = 0;
    int computed = 0;
    bool ok = ell && proj_ellipsoid_get_parameters(ctx, ell, &a, &b, &computed, &inv_f);
    proj_destroy(ell);
    proj_destroy(obj);
    proj_context_destroy(ctx);
    if (!ok || !(a > 0) || !(b > 0))
        throw sheet_error("datum", "PROJ knows no datum or ellipsoid as " + s.datum);
    char buf[80];
    std::snprintf(buf, sizeof buf, "+a=%.17g +b=%.17g", a, b);
    return buf;
}

bool names_ellipsoid(const std::string& def) {
    for (const char* p : {"+ellps=", "+a=", "+R=", "+datum=", "+b=", "+rf=", "+f="})
        if (def.find(p) != std::string::npos) return true;
    return false;
}

// A decimal number, "-33.5" or "+45": strtod would read "0x10" as 16 and
// "inf" or "nan" as numbers too.
double number_after(const std::string& text, std::size_t& at, const std::string& whole) {
    std::size_t i = at, digits = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    auto run = [&] {
        std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i - from;
    };
    digits = run();
    if (digits && i < text.size() && text[i] == '.' && (++i, !run())) digits = 0;
    double v = 0;
    const char* begin = text.c_str() + at + (text[at] == '+');
    if (!digits || std::from_chars(begin, text.c_str() + i, v).ec != std::errc())
        throw sheet_error("projection", in_quotes(whole) + ": a decimal number was expected at \"" +
                                            for_message(text.substr(at)) + "\"");
    at = i;
    return v;
}

// A geographic longitude's UTM zone, 1 to 60.
int zone_of(double lon) { return std::clamp(static_cast<int>(std::floor((lon + 180) / 6)) + 1, 1, 60); }

// The zone of "utm:18": digits only, 1 to 60.
bool given_zone(const std::string& p, int& zone) {
    std::string_view digits = std::string_view(p).substr(4);
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    zone = std::stoi(std::string(digits));
    return zone >= 1 && zone <= 60;
}

}  // namespace

std::string projection_definition(const sheet& s) {
    const std::string& p = s.projection;
    double middle = (s.west + s.east) / 2;
    std::string def;
    if (p == "tm") {
        def = "+proj=tmerc +lat_0=0 +lon_0=" + fixed(middle) + " +k=1 +x_0=0 +y_0=0";
    } else if (p == "polyconic") {
        def = "+proj=poly +lat_0=0 +lon_0=" + fixed(middle) + " +x_0=0 +y_0=0";
    } else if (p == "utm" || p.starts_with("utm:")) {
        int zone = zone_of(middle);
        if (p != "utm" && !given_zone(p, zone))
            throw sheet_error("projection", in_quotes(p) + ": the UTM zone is a whole number from 1 to 60");
        def = "+proj=utm +zone=" + std::to_string(zone);
        if ((s.south + s.north) / 2 < 0) def += " +south";
    } else if (p.starts_with("lcc:")) {
        std::size_t at = 4;
        double lat1 = number_after(p, at, p);
        if (at >= p.size() || p[at] != ',')
            throw sheet_error("projection", in_quotes(p) + ": the two standard parallels are written lcc:LAT1,LAT2");
        ++at;
        double lat2 = number_after(p, at, p);
        if (at != p.size())
            throw sheet_error("projection", in_quotes(p) + ": the two standard parallels are written lcc:LAT1,LAT2");
        def = "+proj=lcc +lat_1=" + fixed(lat1) + " +lat_2=" + fixed(lat2) + " +lat_0=" + fixed(lat1) +
              " +lon_0=" + fixed(middle) + " +x_0=0 +y_0=0";
    } else if (p.starts_with("+proj=")) {
        def = p;
        if (names_ellipsoid(def)) return def;
    } else if (p == "linear") {
        throw sheet_error("projection", "a linear sheet has no projection");
    } else {
        throw sheet_error("projection", in_quotes(p) + " is not linear, tm, utm, utm:ZONE, polyconic, lcc:LAT1,LAT2 "
                                                   "or a PROJ string +proj=...");
    }
    return def + " " + ellipsoid(s);
}

std::string distant_zone(const sheet& s) {
    int zone;
    if (!s.projection.starts_with("utm:") || !given_zone(s.projection, zone)) return {};
    // The zones the sheet lies in, and one on either side, round the globe.
    const int from = zone_of(s.west) - 1, to = zone_of(s.east) + 1;
    for (int z = from; z <= to; ++z)
        if ((z + 59) % 60 + 1 == zone) return {};
    const double middle = (s.west + s.east) / 2, central = 6.0 * zone - 183;
    double away = std::fabs(std::remainder(middle - central, 360.0));
    char buf[240];
    std::snprintf(buf, sizeof buf,
                  "%s is the zone of the meridian %g, %.1f degrees from the sheet's middle meridian %.9g in zone "
                  "%d; a UTM sheet is drawn in its own zone or a neighbour's",
                  s.projection.c_str(), central, away, middle, zone_of(middle));
    return buf;
}

projection::projection(const sheet& s) : definition_(projection_definition(s)) {
    ctx_ = proj_context_create();
    proj_log_level(ctx_, PJ_LOG_NONE);
    pj_ = proj_create(ctx_, definition_.c_str());
    if (!pj_) {
        std::string why = proj_context_errno_string(ctx_, proj_context_errno(ctx_));
        proj_context_destroy(ctx_);
        throw sheet_error("projection", "PROJ cannot build " + in_quotes(definition_) + ": " + why);
    }
    if (!proj_angular_input(pj_, PJ_FWD) || proj_angular_output(pj_, PJ_FWD) || !proj_pj_info(pj_).has_inverse ||
        !map_projection(ctx_, definition_)) {
        proj_destroy(pj_);
        proj_context_destroy(ctx_);
        throw sheet_error("projection", "\"" + for_message(definition_) +
                                            "\" does not map longitude and latitude onto a plane and back");
    }
}

projection::~projection() {
    proj_destroy(pj_);
    proj_context_destroy(ctx_);
}

bool projection::forward(double lon, double lat, double& x, double& y) const {
    PJ_COORD c = proj_coord(proj_torad(lon), proj_torad(lat), 0, 0);
    c = proj_trans(pj_, PJ_FWD, c);
    x = c.xy.x, y = c.xy.y;
    if (std::isfinite(x) && std::isfinite(y) && x != HUGE_VAL && y != HUGE_VAL) return true;
    proj_errno_reset(pj_);
    return false;
}

bool projection::inverse(double x, double y, double& lon, double& lat) const {
    PJ_COORD c = proj_trans(pj_, PJ_INV, proj_coord(x, y, 0, 0));
    lon = proj_todeg(c.lp.lam);
    lat = proj_todeg(c.lp.phi);
    if (std::isfinite(lon) && std::isfinite(lat) && c.lp.lam != HUGE_VAL) return true;
    proj_errno_reset(pj_);
    return false;
}

}  // namespace gpmap
