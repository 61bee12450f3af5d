#include "datum.h"

#include <proj.h>
#include <sched.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

#include "failure.h"

namespace gpmap {

namespace {

constexpr const char* accepted = "NAD27, NAD83, WGS84 or EPSG:code of a geographic coordinate system";
constexpr const char* wgs84 = "EPSG:4326";

bool same_letters(std::string_view a, std::string_view upper) {
    if (a.size() != upper.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i]) return false;
    }
    return true;
}

[[noreturn]] void unknown(std::string_view text, const std::string& why) {
    throw failure(status_usage, "--datum", "\"" + std::string(text) + "\" " + why + "; use " + accepted);
}

struct context {
    PJ_CONTEXT* ctx = proj_context_create();
    context() {
        // PROJ's own log would repeat on standard error what the errors here say.
        proj_log_level(ctx, PJ_LOG_NONE);
    }
    ~context() { proj_context_destroy(ctx); }
    context(const context&) = delete;
    context& operator=(const context&) = delete;
};

struct object {
    PJ* pj;
    explicit object(PJ* p) : pj(p) {}
    ~object() {
        if (pj) proj_destroy(pj);
    }
    object(const object&) = delete;
    object& operator=(const object&) = delete;
};

std::string proj_error(PJ_CONTEXT* ctx) {
    const char* e = proj_context_errno_string(ctx, proj_context_errno(ctx));
    return e ? e : "unknown error";
}

// The operation by the names of its steps, without the swaps of axes that
// put longitude first: those are this program's own, not the datum's.
std::string operation_name(PJ_CONTEXT* ctx, const PJ* op) {
    std::string name;
    int steps = proj_get_type(op) == PJ_TYPE_CONCATENATED_OPERATION ? proj_concatoperation_get_step_count(ctx, op) : 0;
    for (int i = 0; i < steps; ++i) {
        object step(proj_concatoperation_get_step(ctx, op, i));
        if (!step.pj || proj_get_type(step.pj) == PJ_TYPE_CONVERSION) continue;
        const char* n = proj_get_name(step.pj);
        if (!name.empty()) name += " + ";
        name += n ? n : "unnamed step";
    }
    if (name.empty()) {
        const char* n = proj_get_name(op);
        name = n ? n : "unnamed operation";
    }
    return name;
}

}  // namespace

namespace {

constexpr double degrees_per_radian = 57.295779513082320876798;

// The angular unit of the system's latitude and longitude, and its prime
// meridian, in degrees; refused (status 2, with the reason) for axes a map's
// boundaries cannot be written in by a change of unit and meridian alone.
void set_units(PJ_CONTEXT* ctx, const PJ* crs, std::string_view text, datum& d) {
    object cs(proj_crs_get_coordinate_system(ctx, crs));
    int axes = cs.pj ? proj_cs_get_axis_count(ctx, cs.pj) : 0;
    if (axes < 2) unknown(text, "has no latitude and longitude axes PROJ can name");
    double factor[2];
    for (int i = 0; i < 2; ++i) {
        const char *name = nullptr, *abbrev = nullptr, *direction = nullptr, *unit = nullptr, *authority = nullptr,
                   *code = nullptr;
        if (!proj_cs_get_axis_info(ctx, cs.pj, i, &name, &abbrev, &direction, &factor[i], &unit, &authority, &code))
            unknown(text, "has axes PROJ cannot describe");
        // EPSG's order, latitude then longitude, North and East positive.
        const char* want = i == 0 ? "north" : "east";
        if (!direction || !same_letters(direction, i == 0 ? "NORTH" : "EAST"))
            unknown(text, std::string("has its ") + (i == 0 ? "first" : "second") + " axis pointing " +
                              (direction ? direction : "nowhere") + ", not " + want +
                              "; the map's degrees cannot be written in it");
        std::string u = unit ? unit : "";
        if (!(factor[i] > 0) || u.find("exagesimal") != std::string::npos)
            unknown(text, "counts in \"" + u + "\", not a plain angular unit the map's degrees convert to");
    }
    if (factor[0] != factor[1]) unknown(text, "has latitude and longitude in different units");
    d.unit = factor[0] * degrees_per_radian;
    object pm(proj_get_prime_meridian(ctx, crs));
    double at = 0, pm_factor = 0;
    if (!pm.pj || !proj_prime_meridian_get_parameters(ctx, pm.pj, &at, &pm_factor, nullptr))
        unknown(text, "has a prime meridian PROJ cannot place");
    d.meridian = at * pm_factor * degrees_per_radian;
    // Degrees from Greenwich exactly, for the common systems: no arithmetic at all.
    if (std::fabs(d.unit - 1) < 1e-15) d.unit = 1;
}

}  // namespace

datum datum_named(std::string_view text) {
    if (same_letters(text, "NAD27")) return {"EPSG:4267", std::string(text)};
    if (same_letters(text, "NAD83")) return {"EPSG:4269", std::string(text)};
    if (same_letters(text, "WGS84")) return {wgs84, std::string(text)};
    if (text.size() <= 5 || !same_letters(text.substr(0, 5), "EPSG:")) unknown(text, "is not a datum");
    // The code is a number: PROJ reads "EPSG:04267" as another code than
    // 4267 in places, and leading zeros say nothing.
    long code = 0;
    for (char c : text.substr(5)) {
        if (c < '0' || c > '9') unknown(text, "is not a datum");
        code = code * 10 + (c - '0');
        if (code > 2147483647) unknown(text, "is not a datum");
    }
    datum d{"EPSG:" + std::to_string(code), std::string(text)};
    context c;
    object o(proj_create(c.ctx, d.crs.c_str()));
    if (!o.pj) unknown(text, "is not a coordinate system PROJ knows");
    PJ_TYPE t = proj_get_type(o.pj);
    if (t != PJ_TYPE_GEOGRAPHIC_2D_CRS && t != PJ_TYPE_GEOGRAPHIC_3D_CRS)
        unknown(text, "is not a geographic coordinate system (a map's boundaries are degrees)");
    set_units(c.ctx, o.pj, text, d);
    return d;
}

std::string datum_wkt(const datum& d, bool esri) {
    context c;
    object o(proj_create(c.ctx, d.crs.c_str()));
    const char* wkt = o.pj ? proj_as_wkt(c.ctx, o.pj, esri ? PJ_WKT1_ESRI : PJ_WKT1_GDAL, nullptr) : nullptr;
    // A system WKT 1 cannot say in full is written in WKT 2, which GDAL reads as well.
    if (!wkt && o.pj && !esri) wkt = proj_as_wkt(c.ctx, o.pj, PJ_WKT2_2019, nullptr);
    if (!wkt) throw failure(status_bad_data, "--datum", "PROJ cannot write " + d.crs + " as WKT: " + proj_error(c.ctx));
    return wkt;
}

geo_area map_area(const mapdata& m, const std::string& map_file) {
    // West longitudes and North latitudes in arc-seconds.
    double e = -static_cast<double>(m.ELONT) / 3600, w = -static_cast<double>(m.WLONT) / 3600;
    double s = static_cast<double>(m.SLATT) / 3600, n = static_cast<double>(m.NLATT) / 3600;
    geo_area a{std::fmin(w, e), std::fmin(s, n), std::fmax(w, e), std::fmax(s, n)};
    if (!(a.west >= -180 && a.east <= 180 && a.south >= -90 && a.north <= 90))
        throw failure(status_bad_data, map_file,
                      "the map's boundaries are not longitudes and latitudes on the globe, so no datum applies; "
                      "gridpin-map show checks the map");
    return a;
}

struct datum_transform::state {
    context c;
    PJ* pj = nullptr;   // PROJ's choice for each point
    PJ* one = nullptr;  // the operation for the map's area, when there is one
    // Copies of it for more threads, each in a context of its own: a PJ is
    // used by one thread at a time.
    std::vector<std::unique_ptr<context>> contexts;
    std::vector<PJ*> copies;
    std::vector<double> x, y;
    ~state() {
        for (PJ* c : copies) proj_destroy(c);
        if (one) proj_destroy(one);
        if (pj) proj_destroy(pj);
    }
};

namespace {

void move(PJ* pj, double* x, double* y, std::size_t n) {
    proj_trans_generic(pj, PJ_FWD, x, sizeof(double), n, y, sizeof(double), n, nullptr, 0, 0, nullptr, 0, 0);
}

// The processors this process may run on, which a container or taskset may
// make fewer than the machine has.
unsigned usable_cpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

// Below this many points a batch is not worth sharing out.
constexpr std::size_t share_from = 4096;

}  // namespace

datum_transform::datum_transform(const datum& d, direction dir, const geo_area* area)
    : d_(d), dir_(dir), s_(new state) {
    PJ_CONTEXT* ctx = s_->c.ctx;
    const char* from = dir == direction::to_wgs84 ? d.crs.c_str() : wgs84;
    const char* to = dir == direction::to_wgs84 ? wgs84 : d.crs.c_str();
    PJ_AREA* pa = nullptr;
    if (area) {
        pa = proj_area_create();
        proj_area_set_bbox(pa, area->west, area->south, area->east, area->north);
    }
    PJ* raw = proj_create_crs_to_crs(ctx, from, to, pa);
    if (pa) proj_area_destroy(pa);
    if (!raw)
        throw failure(status_bad_data, "--datum", "PROJ finds no way from " + std::string(from) + " to " + to + ": " +
                                                      proj_error(ctx));
    // Longitude first, whatever order the coordinate systems name their axes in.
    s_->pj = proj_normalize_for_visualization(ctx, raw);
    proj_destroy(raw);
    if (!s_->pj) throw failure(status_bad_data, "--datum", "PROJ cannot order the axes: " + proj_error(ctx));

    if (area) {
        double x = (area->west + area->east) / 2, y = (area->south + area->north) / 2;
        if (dir == direction::to_wgs84) to_system(&x, &y, 1);
        tell(x, y);
        // Every point of the map then gets that one operation: no seam where
        // PROJ's choice would change, and no choice to make point by point,
        // which costs more than the move itself.
        s_->one = proj_trans_get_last_used_operation(s_->pj);
        // PROJ's arithmetic is most of the time a moved point takes; the
        // other threads share a batch out with this one.
        unsigned cpus = usable_cpus();
        for (unsigned i = 1; s_->one && i < std::min(cpus, 4u); ++i) {
            s_->contexts.push_back(std::make_unique<context>());
            PJ* c = proj_clone(s_->contexts.back()->ctx, s_->one);
            if (!c) break;
            s_->copies.push_back(c);
        }
    }
}

void datum_transform::to_system(double* longitude, double* latitude, std::size_t n) const {
    if (d_.in_degrees_from_greenwich()) return;
    for (std::size_t i = 0; i < n; ++i) longitude[i] = d_.longitude_in(longitude[i]), latitude[i] = d_.latitude_in(latitude[i]);
}

void datum_transform::from_system(double* longitude, double* latitude, std::size_t n) const {
    if (d_.in_degrees_from_greenwich()) return;
    for (std::size_t i = 0; i < n; ++i)
        longitude[i] = d_.longitude_from(longitude[i]), latitude[i] = d_.latitude_from(latitude[i]);
}

// The operation used at the area's centre is the one the map's points get;
// without an area, the one the first point gets. The point is in the
// coordinates PROJ takes.
void datum_transform::tell(double longitude, double latitude) {
    told_ = true;
    PJ_CONTEXT* ctx = s_->c.ctx;
    proj_trans(s_->pj, PJ_FWD, proj_coord(longitude, latitude, 0, 0));
    object used(proj_trans_get_last_used_operation(s_->pj));
    const PJ* op = used.pj ? used.pj : s_->pj;
    std::string name = operation_name(ctx, op);
    double accuracy = proj_coordoperation_get_accuracy(ctx, op);
    char acc[64];
    if (accuracy >= 0)
        std::snprintf(acc, sizeof acc, "accuracy %g m", accuracy);
    else
        std::snprintf(acc, sizeof acc, "accuracy unknown");
    std::fprintf(stderr, "gridpin-map: %s, %s\n", name.c_str(), acc);
}

datum_transform::~datum_transform() = default;

void datum_transform::apply(double* longitude, double* latitude, std::size_t n) {
    if (dir_ == direction::to_wgs84) to_system(longitude, latitude, n);
    if (!told_ && n > 0) tell(longitude[0], latitude[0]);
    auto failed = [&](std::size_t i) { return longitude[i] == HUGE_VAL || latitude[i] == HUGE_VAL; };
    if (s_->one) {
        s_->x.assign(longitude, longitude + n);
        s_->y.assign(latitude, latitude + n);
        std::size_t parts = n >= share_from ? s_->copies.size() + 1 : 1;
        std::size_t part = (n + parts - 1) / parts;
        std::vector<std::future<void>> others;
        for (std::size_t k = 1; k < parts && k * part < n; ++k) {
            std::size_t at = k * part, count = std::min(part, n - at);
            others.push_back(std::async(std::launch::async, move, s_->copies[k - 1], longitude + at, latitude + at, count));
        }
        move(s_->one, longitude, latitude, std::min(part, n));
        for (auto& f : others) f.get();
        // A point the operation cannot take (off its grid, far off the map)
        // gets the one PROJ finds for it.
        for (std::size_t i = 0; i < n; ++i)
            if (failed(i)) {
                PJ_COORD c = proj_trans(s_->pj, PJ_FWD, proj_coord(s_->x[i], s_->y[i], 0, 0));
                longitude[i] = c.xy.x, latitude[i] = c.xy.y;
            }
    } else {
        proj_trans_generic(s_->pj, PJ_FWD, longitude, sizeof(double), n, latitude, sizeof(double), n, nullptr, 0, 0,
                           nullptr, 0, 0);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (failed(i)) longitude[i] = latitude[i] = NAN;
    if (dir_ == direction::from_wgs84) from_system(longitude, latitude, n);
}

}  // namespace gpmap
