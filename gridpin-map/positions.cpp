/*
 * Passes point rows to a row writer, either at once or after moving them to WGS 84 in batches.
 * Without a datum each row goes straight through. With one, rows wait in held_, their coordinates
 * at the same index of x_ and y_ and their text in text_, until flush transforms them together and
 * writes them in arrival order. Call end after the last row, because the destructor does not flush
 * what is still held.
 */
#include "positions.h"

#include <cmath>

#include "failure.h"

namespace gpmap {

namespace {

constexpr std::size_t batch_points = 4096;
// Names are copied into the batch; a batch of long names goes out early so
// that memory stays bounded whatever the input.
constexpr std::size_t batch_text = std::size_t{1} << 20;

// The programs' way from an arc-second total to its result line: truncated
// toward zero, then degrees, minutes and seconds by integer division.
void set_axis(std::int64_t total, std::int64_t& d, std::int64_t& m, std::int64_t& s) {
    // Both operators truncate toward zero, so each part carries the sign of the total: 3725 gives
    // 1, 2, 5 and -3725 gives -1, -2, -5.
    d = total / 3600;
    std::int64_t rest = total % 3600;
    m = rest / 60;
    s = rest % 60;
}

}  // namespace

position_writer::position_writer(outbuf& out, format f, bool dated, const position_options& o,
                                 const geo_area* area, bool interactive)
    : writer_(out, f, dated), exact_(o.exact), batch_(interactive ? 1 : batch_points) {
    // A null transform_ is what row and flush later test to pass rows straight through.
    if (o.datum.empty()) return;
    transform_ = std::make_unique<datum_transform>(datum_named(o.datum), datum_transform::direction::to_wgs84, area);
    held_.reserve(batch_);
    x_.reserve(batch_);
    y_.reserve(batch_);
}

position_writer::~position_writer() = default;

void position_writer::begin() { writer_.begin(); }

void position_writer::row(const point_row& p, double west, double north, long line) {
    if (!transform_) {
        if (!exact_) return writer_.row(p);
        point_row e = p;
        write(e, -west / 3600, north / 3600);
        return;
    }
    // Offsets are kept instead of views, since text_ may move its storage as later names are
    // appended.
    held h{p, text_.size(), 0, line};
    text_.append(p.name);
    h.date_at = text_.size();
    text_.append(p.date);
    held_.push_back(h);
    // Arc-seconds West become degrees East, so 270000 is stored as -75.
    x_.push_back(-west / 3600);
    y_.push_back(north / 3600);
    if (held_.size() == batch_ || text_.size() >= batch_text) flush();
}

void position_writer::flush() {
    if (!transform_ || held_.empty()) return;
    // Whatever happens, a batch is handled once.
    struct clear_at_end {
        position_writer& w;
        ~clear_at_end() {
            w.held_.clear();
            w.x_.clear();
            w.y_.clear();
            w.text_.clear();
        }
    } clear{*this};
    // The results replace x_ and y_ in place. If this or the loop below throws, clear still
    // empties the batch.
    transform_->apply(x_.data(), y_.data(), x_.size());
    for (std::size_t i = 0; i < held_.size(); ++i) {
        held& h = held_[i];
        if (!std::isfinite(x_[i]) || !std::isfinite(y_[i]))
            throw failure(status_bad_data, "--datum",
                          "PROJ cannot move the point of line " + std::to_string(h.line) + " to WGS 84");
        // Only the sizes of the old views are read, as the caller's text may be gone by now.
        std::size_t name_size = h.row.name.size(), date_size = h.row.date.size();
        h.row.name = std::string_view(text_).substr(h.name_at, name_size);
        h.row.date = std::string_view(text_).substr(h.date_at, date_size);
        point_row& r = h.row;
        // Back to arc-seconds West: a longitude of -75.5 gives 271800, and any fraction of a
        // second is dropped.
        r.west_total = static_cast<std::int64_t>(std::trunc(-x_[i] * 3600));
        r.north_total = static_cast<std::int64_t>(std::trunc(y_[i] * 3600));
        set_axis(r.west_total, r.west_d, r.west_m, r.west_s);
        set_axis(r.north_total, r.north_d, r.north_m, r.north_s);
        write(r, x_[i], y_[i]);
    }
}

void position_writer::write(point_row& p, double longitude, double latitude) {
    if (exact_) {
        p.exact = true;
        p.longitude = longitude;
        p.latitude = latitude;
    }
    writer_.row(p);
}

void position_writer::end() {
    flush();
    writer_.end();
}

}  // namespace gpmap
