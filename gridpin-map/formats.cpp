#include "formats.h"

#include <stdexcept>

#include "version.h"

namespace gpmap {

namespace {

constexpr std::string_view west_label = "West.";
constexpr std::string_view north_label = "North.";

void json_string(outbuf& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out.put('"');
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.put(s.substr(from, i - from));
        from = i + 1;
        switch (c) {
            case '"': out.put("\\\""); break;
            case '\\': out.put("\\\\"); break;
            case '\n': out.put("\\n"); break;
            case '\r': out.put("\\r"); break;
            case '\t': out.put("\\t"); break;
            default: {
                char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
                out.put(std::string_view(u, 6));
            }
        }
    }
    out.put(s.substr(from));
    out.put('"');
}

void xml_text(outbuf& out, std::string_view s) {
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::string_view entity;
        switch (s[i]) {
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            case '\'': entity = "&apos;"; break;
            // Kept as they are, XML would fold line breaks and tabs into blanks.
            case '\n': entity = "&#10;"; break;
            case '\r': entity = "&#13;"; break;
            case '\t': entity = "&#9;"; break;
            default: continue;
        }
        out.put(s.substr(from, i - from));
        out.put(entity);
        from = i + 1;
    }
    out.put(s.substr(from));
}

void put(outbuf& out, const axis_text& t) { out.put(std::string_view(t.line, t.line_size)); }
void put_degrees(outbuf& out, const axis_text& t) { out.put(std::string_view(t.degrees, t.degrees_size)); }

void put_exact(outbuf& out, double degrees) {
    char* q = out.reserve(24);
    out.commit(format_nano(q, degrees));
}

}  // namespace

// A quote inside a quoted field is doubled.
void csv_field(outbuf& out, std::string_view s) {
    bool plain = true;
    for (char c : s)
        if (c == ',' || c == '"' || c == '\n' || c == '\r') {
            plain = false;
            break;
        }
    if (plain) return out.put(s);
    out.put('"');
    std::size_t from = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '"') {
            out.put(s.substr(from, i + 1 - from));
            from = i;  // the quote goes out again: doubled
        }
    out.put(s.substr(from));
    out.put('"');
}

axis_cache::axis_cache(std::string_view label, bool negate)
    : label_(label), negate_(negate), slot_(new axis_text[slots]) {}

const axis_text& axis_cache::get(std::int64_t total, std::int64_t d, std::int64_t m, std::int64_t s) {
    axis_text& t = slot_[static_cast<std::uint64_t>(total) % slots];
    if (t.filled && t.total == total && t.d == d && t.m == m && t.s == s) return t;
    t.filled = true;
    t.total = total, t.d = d, t.m = m, t.s = s;
    t.line_size = static_cast<std::uint8_t>(format_dms(t.line, d, m, s, label_) - t.line);
    // Longitude is negative West of Greenwich, latitude positive North.
    std::int64_t micro = micro_degrees(total);
    t.degrees_size = static_cast<std::uint8_t>(format_micro(t.degrees, negate_ ? -micro : micro) - t.degrees);
    return t;
}

format format_named(std::string_view name) {
    if (name == "csv") return format::csv;
    if (name == "geojson") return format::geojson;
    if (name == "gpx") return format::gpx;
    throw std::invalid_argument("unknown format");
}

point_writer::point_writer(outbuf& out, format f, bool dated)
    : out_(out), format_(f), dated_(dated), west_(west_label, true), north_(north_label, false) {}

void point_writer::begin() {
    switch (format_) {
        case format::csv:
            out_.put(dated_ ? "name,date,west,north,longitude,latitude\n" : "name,west,north,longitude,latitude\n");
            break;
        case format::geojson: out_.put("{\"type\":\"FeatureCollection\",\"features\":["); break;
        case format::gpx:
            out_.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"gridpin-map " GRIDPIN_VERSION
                     "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
            break;
    }
    out_.end_record();
}

void point_writer::row(const point_row& p) {
    switch (format_) {
        case format::csv: csv_row(p); break;
        case format::geojson: geojson_row(p); break;
        case format::gpx: gpx_row(p); break;
    }
    first_ = false;
    out_.end_record();
}

void point_writer::end() {
    switch (format_) {
        case format::csv: break;
        case format::geojson: out_.put(first_ ? "]}\n" : "\n]}\n"); break;
        case format::gpx: out_.put("</gpx>\n"); break;
    }
    out_.end_record();
    out_.flush();
}

void point_writer::csv_row(const point_row& p) {
    const axis_text& w = west_.get(p.west_total, p.west_d, p.west_m, p.west_s);
    const axis_text& n = north_.get(p.north_total, p.north_d, p.north_m, p.north_s);
    csv_field(out_, p.name);
    out_.put(',');
    if (dated_) {
        out_.put(p.date);
        out_.put(',');
    }
    // The result lines hold no comma, quote or line break: never quoted.
    // Whole fixed-size pieces are copied and the cursor moves on by what they
    // hold: a copy of known size is a few moves, one of any size a loop.
    char* q = out_.reserve(sizeof w.line + sizeof w.degrees + sizeof n.line + sizeof n.degrees + 4);
    std::memcpy(q, w.line, sizeof w.line), q += w.line_size;
    *q++ = ',';
    std::memcpy(q, n.line, sizeof n.line), q += n.line_size;
    *q++ = ',';
    if (p.exact) {
        q = format_nano(q, p.longitude);
        *q++ = ',';
        q = format_nano(q, p.latitude);
    } else {
        std::memcpy(q, w.degrees, sizeof w.degrees), q += w.degrees_size;
        *q++ = ',';
        std::memcpy(q, n.degrees, sizeof n.degrees), q += n.degrees_size;
    }
    *q++ = '\n';
    out_.commit(q);
}

void point_writer::geojson_row(const point_row& p) {
    const axis_text& w = west_.get(p.west_total, p.west_d, p.west_m, p.west_s);
    const axis_text& n = north_.get(p.north_total, p.north_d, p.north_m, p.north_s);
    out_.put(first_ ? "\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":["
                    : ",\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[");
    if (p.exact) {
        put_exact(out_, p.longitude);
        out_.put(',');
        put_exact(out_, p.latitude);
    } else {
        put_degrees(out_, w);
        out_.put(',');
        put_degrees(out_, n);
    }
    out_.put("]},\"properties\":{\"name\":");
    json_string(out_, p.name);
    if (dated_) {
        out_.put(",\"date\":\"");
        out_.put(p.date);
        out_.put('"');
    }
    out_.put(",\"west\":\"");
    put(out_, w);
    out_.put("\",\"north\":\"");
    put(out_, n);
    out_.put("\"}}");
}

void point_writer::gpx_row(const point_row& p) {
    const axis_text& w = west_.get(p.west_total, p.west_d, p.west_m, p.west_s);
    const axis_text& n = north_.get(p.north_total, p.north_d, p.north_m, p.north_s);
    out_.put("<wpt lat=\"");
    p.exact ? put_exact(out_, p.latitude) : put_degrees(out_, n);
    out_.put("\" lon=\"");
    p.exact ? put_exact(out_, p.longitude) : put_degrees(out_, w);
    out_.put("\">");
    // The file holds the day only: midnight of it, in no time zone.
    if (dated_) {
        out_.put("<time>");
        out_.put(p.date);
        out_.put("T00:00:00</time>");
    }
    out_.put("<name>");
    xml_text(out_, p.name);
    out_.put("</name>");
    if (dated_) {
        out_.put("<cmt>Entered ");
        out_.put(p.date);
        out_.put("</cmt>");
    }
    out_.put("<desc>");
    put(out_, w);
    out_.put(' ');
    put(out_, n);
    out_.put("</desc></wpt>\n");
}

}  // namespace gpmap
