/*
 * Measures sea routes along great circles and computes the map view that shows them. compute()
 * cuts each leg into steps with interpolate(), tests one point per step against the set inForce()
 * built for the date, and adds up distances and entries; a long direct line is also checked
 * against the land rings. That set holds pointers into the tables, which must outlive it. The view
 * functions pass boxes by value, and clamp() settles the ones they produce.
 */
#include "voyage/route.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/format.hpp"
#include "core/geo.hpp"

namespace zf::voyage::route {
namespace {

constexpr double kRad = M_PI / 180;

struct Vec {
    double x, y, z;
};
Vec unit(LonLat p) {
    double la = p.lat * kRad, lo = p.lon * kRad;
    return {std::cos(la) * std::cos(lo), std::cos(la) * std::sin(lo), std::sin(la)};
}
// Only the ratios of the components count, so the vector need not have length 1.
LonLat fromUnit(Vec v) {
    return {std::atan2(v.y, v.x) / kRad, std::atan2(v.z, std::hypot(v.x, v.y)) / kRad};
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// A ring's edges by band of one degree of latitude: the even-odd test of a point needs only the
// edges whose latitudes span the point's, all of them in its band.
struct Banded {
    Bounds bounds;
    double y0 = 0;
    std::vector<std::vector<size_t>> bands;  // per band, the first vertex of each edge (i, i − 1)
    explicit Banded(const Ring& r) : bounds(r), y0(std::floor(bounds.y0)) {
        if (r.size() < 3) return;  // no area: no point inside
        // A ring from −3.5 to 2.2 has y0 = −4 and 2 − (−4) + 1 = 7 bands.
        bands.resize(static_cast<size_t>(std::floor(bounds.y1) - y0) + 1);
        for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
            const double lo = std::min(r[i].lat, r[j].lat), hi = std::max(r[i].lat, r[j].lat);
            // An edge is listed in each band it touches, so a point finds it from whichever band
            // it falls in.
            for (size_t k = band(lo); k <= band(hi); k++) bands[k].push_back(i);
        }
    }
    // The latitude must lie within the ring's bounds: a lower one would give a negative number,
    // which size_t cannot hold. So has() checks the bounds first.
    size_t band(double lat) const { return static_cast<size_t>(std::floor(lat) - y0); }
    // The same test as inside(), over the edges of the point's band only.
    bool has(const Ring& r, LonLat p) const {
        if (bands.empty() || !bounds.has(p)) return false;
        bool in = false;
        for (size_t i : bands[band(p.lat)]) {
            const LonLat &a = r[i], &b = r[i ? i - 1 : r.size() - 1];
            if ((a.lat > p.lat) != (b.lat > p.lat) &&
                p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon)
                in = !in;
        }
        return in;
    }
};
// The banded land rings of a table, made once.
const std::vector<Banded>& banded(const std::vector<Ring>& land) {
    static const std::vector<Ring>* made = nullptr;
    static std::vector<Banded> out;
    // The cache is keyed by the vector's address: another table rebuilds it, but rings changed in
    // place would go unnoticed.
    if (made != &land) {
        out.clear();
        for (const auto& r : land) out.emplace_back(r);
        made = &land;
    }
    return out;
}

// Land rings may run past ±180 (an island across the date line): the point is tried in each
// copy of the world.
bool onLand(const std::vector<Ring>& land, LonLat p) {
    const std::vector<Banded>& b = banded(land);
    for (size_t i = 0; i < land.size(); i++)
        for (double shift : {0.0, -360.0, 360.0})
            if (b[i].has(land[i], {p.lon + shift, p.lat})) return true;
    return false;
}

}  // namespace

// An empty ring keeps the inverted starting limits, so has() is false for it. inForce() grows its
// coastal boxes from that same start.
Bounds::Bounds(const Ring& r) {
    for (const auto& q : r) {
        x0 = std::min(x0, q.lon), x1 = std::max(x1, q.lon);
        y0 = std::min(y0, q.lat), y1 = std::max(y1, q.lat);
    }
}

double distance(LonLat a, LonLat b) { return geo::distanceNm(a.lat, a.lon, b.lat, b.lon); }

std::vector<LonLat> interpolate(LonLat a, LonLat b) {
    const double d = distance(a, b);
    // At least one step, since n is a divisor below. 20 NM gives ⌈2.5⌉ = 3 steps and 4 points.
    const int n = std::max(1, static_cast<int>(std::ceil(d / 8)));
    const double angle = d / geo::kEarthNm;
    std::vector<LonLat> out;
    out.reserve(n + 1);
    // The general formula divides by sin(angle), which vanishes for coinciding ends and for
    // antipodes, so both cases leave before it.
    if (angle < 1e-9) {
        out.assign(n + 1, a);
        return out;
    }
    Vec p = unit(a), q = unit(b);
    if (angle > M_PI - 1e-9) {
        // Antipodes: every great circle through the start reaches the end; take the one that
        // leaves it northward along its meridian (from a pole, the meridian of Greenwich).
        Vec t{-std::sin(a.lat * kRad) * std::cos(a.lon * kRad),
              -std::sin(a.lat * kRad) * std::sin(a.lon * kRad), std::cos(a.lat * kRad)};
        if (std::abs(a.lat) > 90 - 1e-9) t = {a.lat > 0 ? -1.0 : 1.0, 0, 0};
        for (int i = 0; i <= n; i++) {
            double s = M_PI * i / n;
            LonLat r = fromUnit({std::cos(s) * p.x + std::sin(s) * t.x,
                                 std::cos(s) * p.y + std::sin(s) * t.y,
                                 std::cos(s) * p.z + std::sin(s) * t.z});
            out.push_back(i == n ? b : r);
        }
        return out;
    }
    const double sa = std::sin(angle);
    for (int i = 0; i <= n; i++) {
        double u = static_cast<double>(i) / n;
        // These weights keep the point on the sphere and advance it by equal angles, which
        // compute() relies on when it gives each step the same length.
        double A = std::sin((1 - u) * angle) / sa, B = std::sin(u * angle) / sa;
        out.push_back(fromUnit({A * p.x + B * q.x, A * p.y + B * q.y, A * p.z + B * q.z}));
    }
    return out;
}

bool inside(const Ring& r, LonLat p) {
    bool in = false;
    for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
        const LonLat &a = r[i], &b = r[j];
        // An edge counts when one end is above the point and the other is not, so a level edge
        // never reaches the division by zero. In a square from 0 to 10, a ray from (5, 5) crosses
        // only the side at longitude 10: one toggle, inside.
        if ((a.lat > p.lat) != (b.lat > p.lat) &&
            p.lon < (b.lon - a.lon) * (p.lat - a.lat) / (b.lat - a.lat) + a.lon)
            in = !in;
    }
    return in;
}

std::string positionText(double lat, double lon) {
    return fmt::toFixed(std::abs(lat), 1) + (lat < 0 ? "S " : "N ") +
           fmt::toFixed(std::abs(lon), 1) + (lon < 0 ? "W" : "E");
}

std::string portLabel(const Port& p) { return p.name + " (" + p.cc + ")"; }

std::optional<size_t> lookup(const Tables& t, std::string_view text) {
    const std::string q = lower(trim(text));
    if (q.empty()) return std::nullopt;
    // Exact matches are tried over the whole table first. With "Bergen" and "Bergen op Zoom",
    // "bergen" gives the former, while "berg" starts both and gives nullopt.
    for (size_t i = 0; i < t.ports.size(); i++)
        if (lower(portLabel(t.ports[i])) == q || lower(t.ports[i].name) == q) return i;
    std::optional<size_t> only;
    for (size_t i = 0; i < t.ports.size(); i++) {
        if (lower(t.ports[i].name).rfind(q, 0) != 0) continue;
        if (only) return std::nullopt;
        only = i;
    }
    return only;
}

size_t insertAt(const std::optional<LonLat>& from, const std::optional<LonLat>& to,
                const std::vector<LonLat>& stops, LonLat stop) {
    if (!from || !to) return stops.size();
    std::vector<LonLat> pts{*from};
    pts.insert(pts.end(), stops.begin(), stops.end());
    pts.push_back(*to);
    size_t best = 0;
    double added = 0;
    // The departure sits in front, so leg i ends at stops[i] and its index is also the place to
    // insert: with one stop, 0 means before it and 1 after it.
    for (size_t i = 0; i + 1 < pts.size(); i++) {
        double d =
            distance(pts[i], stop) + distance(stop, pts[i + 1]) - distance(pts[i], pts[i + 1]);
        if (i == 0 || d < added) best = i, added = d;
    }
    return best;
}

EcaSet inForce(const Tables& t, const std::string& date) {
    // Dates compare as text, which is date order for YYYY-MM-DD. bounds runs parallel to areas,
    // and reach and coastBounds to coasts, so they must grow together.
    EcaSet s;
    for (const auto& a : t.areas)
        if (a.from <= date) {
            s.areas.push_back(&a);
            s.bounds.emplace_back(a.points);
        }
    for (const auto& c : t.coasts)
        if (c.from <= date) {
            s.coasts.push_back(&c);
            // The waters within an angle d of a point at latitude φ span asin(sin d ÷ cos φ) of
            // longitude either way while they stay off the pole; 0.01 NM more than the buffer
            // keeps every point the distance admits.
            const double d = (c.nm + 0.01) / geo::kEarthNm;
            std::vector<double> reach;
            Bounds b{Ring{}};
            for (const auto& q : c.points) {
                const double phi = std::abs(q.lat) * kRad;
                // For 200 NM at latitude 60, d is about 3.33° and asin(0.058 ÷ 0.5) gives about
                // 6.7°. The tests ahead of it keep the argument below 1.
                reach.push_back(phi + d >= M_PI / 2 || std::sin(d) >= std::cos(phi)
                                    ? 180
                                    : std::asin(std::sin(d) / std::cos(phi)) / kRad + 1e-9);
                // A point whose waters cover a pole opens the box to all longitudes. The latitude
                // margin is the one find() uses for single points.
                b.x0 = std::min(b.x0, reach.back() >= 180 ? -1e9 : q.lon - reach.back());
                b.x1 = std::max(b.x1, reach.back() >= 180 ? 1e9 : q.lon + reach.back());
                b.y0 = std::min(b.y0, q.lat - c.nm / 60 - 0.5);
                b.y1 = std::max(b.y1, q.lat + c.nm / 60 + 0.5);
            }
            s.reach.push_back(std::move(reach));
            s.coastBounds.push_back(b);
        }
    return s;
}

namespace {
// The name and national code of the ECA a point lies in (null for none), as member() finds it.
struct Hit {
    const std::string* name = nullptr;
    const std::string* national = nullptr;
};
// Areas win over coasts, and earlier entries over later ones. The result points into the tables,
// which spares compute() a string copy per step. Bounds and reach only reject early; a set without
// them gets the full tests.
Hit find(const EcaSet& set, LonLat p) {
    for (size_t i = 0; i < set.areas.size(); i++)
        if ((i >= set.bounds.size() || set.bounds[i].has(p)) && inside(set.areas[i]->points, p))
            return {&set.areas[i]->name, &set.areas[i]->national};
    for (size_t i = 0; i < set.coasts.size(); i++) {
        const EcaCoast* c = set.coasts[i];
        if (i < set.coastBounds.size()) {
            const Bounds& b = set.coastBounds[i];
            if (!b.has(p) && !b.has({p.lon - 360, p.lat}) && !b.has({p.lon + 360, p.lat})) continue;
        }
        const std::vector<double>* reach = i < set.reach.size() ? &set.reach[i] : nullptr;
        for (size_t k = 0; k < c->points.size(); k++) {
            const LonLat& q = c->points[k];
            if (std::abs(p.lat - q.lat) >= c->nm / 60 + 0.5) continue;
            if (reach) {
                // The shorter way round counts: 179 and −179 differ by 358, and min(358, 2) = 2.
                double dl = std::abs(p.lon - q.lon);
                if (dl > 360) dl = std::fmod(dl, 360);
                if (std::min(dl, 360 - dl) > (*reach)[k]) continue;
            }
            if (distance(p, q) <= c->nm) return {&c->name, &c->national};
        }
    }
    return {};
}
}  // namespace

std::optional<Membership> member(const EcaSet& set, LonLat p) {
    Hit h = find(set, p);
    if (!h.name) return std::nullopt;
    return Membership{*h.name, *h.national};
}

bool RouteResult::touches(std::string_view national) const {
    for (const auto& n : names)
        if (n.national == national) return true;
    return false;
}

std::optional<RouteResult> compute(const Tables& t, const std::vector<LonLat>& points,
                                   const std::string& date, bool direct) {
    if (points.size() < 2) return std::nullopt;
    RouteResult r;
    const EcaSet set = inForce(t, date);
    std::optional<bool> wasInside;  // unknown before the first segment: a start inside is no entry
    for (size_t i = 0; i + 1 < points.size(); i++) {
        const double d = distance(points[i], points[i + 1]);
        r.total += d;
        Ring leg = interpolate(points[i], points[i + 1]);
        // Every fourth point is at most 32 NM from the last one sampled; a single hit sets the
        // flag for the whole route.
        for (size_t k = 0; k < leg.size(); k += 4)
            if (leg[k].lat >= 42 && leg[k].lon > -141 && leg[k].lon < 12) r.northAtlantic = true;
        // The points are equal steps of one great circle: each step is the leg's distance ÷ n.
        const double len = d / static_cast<double>(leg.size() - 1);
        for (size_t k = 0; k + 1 < leg.size(); k++) {
            const LonLat &a = leg[k], &b = leg[k + 1];
            // Across the date line a mean would land on the far side of the globe: 179.9 and
            // −179.9 give 0. The step's start is used instead.
            LonLat mid = std::abs(a.lon - b.lon) > 180
                             ? a
                             : LonLat{(a.lon + b.lon) / 2, (a.lat + b.lat) / 2};
            const Hit m = find(set, mid);
            if (m.name) {
                r.eca += len;
                auto it = std::find_if(r.names.begin(), r.names.end(),
                                       [&](const EcaShare& s) { return s.name == *m.name; });
                if (it == r.names.end())
                    r.names.push_back({*m.name, *m.national, len});
                else
                    it->nm += len;
                // An empty optional does not equal false, so only a known outside counts. Passing
                // straight from one ECA into another is no new entry, and the state carries over
                // between legs.
                if (wasInside == false) r.entries++;
            }
            wasInside = m.name != nullptr;
        }
        r.legs.push_back(std::move(leg));
    }
    if (direct && points.size() == 2 && r.total > 600) {
        int run = 0;
        for (const auto& p : r.legs[0]) {
            // Land near either port is expected, so points within 60 NM of an end reset the run.
            if (distance(p, points[0]) <= 60 || distance(p, points[1]) <= 60)
                run = 0;
            else
                run = onLand(t.land, p) ? run + 1 : 0;
            r.landRun = std::max(r.landRun, run);
        }
        // Above 600 NM a step is just under 8 NM, so ten points in a row span nine steps, about 71
        // NM.
        r.land = r.landRun >= 10;
    }
    return r;
}

// ---- View box

Box clamp(Box b) {
    // Width goes first because the height and both position limits derive from it: 720 becomes
    // 360, the height 160, and y is held to −90…−80.
    b.w = std::clamp(b.w, 6.0, 360.0);
    b.h = b.w * 160 / 360;
    b.x = std::clamp(b.x, -420.0, 420 - b.w);
    b.y = std::clamp(b.y, -90.0, 80 - b.h);
    return b;
}

Box zoom(Box b, double factor, double cx, double cy) {
    b = clamp(b);
    if (!(factor > 0)) return b;
    // Limiting the factor, not the finished width, keeps (cx, cy) at the same relative place: from
    // width 12, a factor of 0.25 becomes 0.5 for size and offsets alike.
    factor = std::clamp(factor, 6 / b.w, 360 / b.w);
    Box n;
    n.w = b.w * factor;
    n.h = n.w * 160 / 360;
    n.x = cx - (cx - b.x) * factor;
    n.y = cy - (cy - b.y) * factor;
    return clamp(n);
}

Box pan(Box b, double dx, double dy, double fw, double fh) {
    // The pixel width the map fills in a letterboxed frame. In 720 × 320 it is 720, so at width
    // 360 a drag of 100 pixels right moves x by −50.
    double px = std::min(fw, 360 * fh / 160);
    if (!(px > 0)) return clamp(b);
    double s = b.w / px;
    b.x -= dx * s;
    b.y -= dy * s;
    return clamp(b);
}

Box pinch(Box start, double startDistance, double dist, double cx, double cy) {
    // Fingers moving from 100 to 200 pixels apart halve the width. The floor of 10 prevents a
    // division by zero when they meet.
    double w = start.w * startDistance / std::max(10.0, dist);
    return zoom(start, w / start.w, cx, cy);
}

Box fit(const std::vector<LonLat>& points) {
    if (points.empty()) return kWorld;
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& p : points) {
        x0 = std::min(x0, p.lon), x1 = std::max(x1, p.lon);
        y0 = std::min(y0, p.lat), y1 = std::max(y1, p.lat);
    }
    double w = std::max(12.0, 1.25 * (x1 - x0));
    double hs = std::max(8.0, 1.3 * (y1 - y0));
    // The shape is fixed at 360:160, so the more demanding side decides. A single point asks for
    // 12 × 8; 360 × 8 ÷ 160 = 18 wins, giving 18 × 8.
    if (360 * hs / 160 > w) w = 360 * hs / 160;
    Box b;
    b.w = std::min(w, 360.0);
    b.h = b.w * 160 / 360;
    b.x = (x0 + x1) / 2 - b.w / 2;
    b.y = -(y0 + y1) / 2 - b.h / 2;
    return clamp(b);
}

LonLat toMap(Box b, double px, double py, double fw, double fh) {
    // The smaller scale shows the whole box, and the spare space is split evenly; a pixel there
    // maps to a point outside the box.
    double s = std::min(fw / b.w, fh / b.h);
    double ox = (fw - b.w * s) / 2, oy = (fh - b.h * s) / 2;
    double x = b.x + (px - ox) / s, y = b.y + (py - oy) / s;
    return {x, -y};
}

std::optional<LonLat> tap(Box b, double px, double py, double fw, double fh) {
    if (!(fw > 0) || !(fh > 0)) return std::nullopt;
    LonLat p = toMap(b, px, py, fw, fh);
    // fmod keeps the sign, so a negative remainder needs one more turn: −190 gives −10, then 350,
    // then 170.
    double lon = std::fmod(p.lon + 180, 360);
    if (lon < 0) lon += 360;
    lon -= 180;
    // Rounding comes before the limits, so 84.004 becomes 84 and is accepted.
    lon = std::floor(lon * 100 + 0.5) / 100, p.lat = std::floor(p.lat * 100 + 0.5) / 100;
    if (p.lat > 84 || p.lat < -78) return std::nullopt;
    return LonLat{lon, p.lat};
}

Ring unwrap(const Ring& points) {
    Ring out;
    out.reserve(points.size());
    for (const auto& p : points) {
        LonLat q = p;
        // The comparison is with the point already moved, so shifts carry along: 170, −170, −150
        // becomes 170, 190, 210.
        if (!out.empty()) {
            while (q.lon - out.back().lon > 180) q.lon -= 360;
            while (q.lon - out.back().lon < -180) q.lon += 360;
        }
        out.push_back(q);
    }
    return out;
}

Sizes sizes(double w) {
    // Sizes shrink with the view width until the floors take over, at widths of about 64 to 68.
    return {std::max(0.25, w / 360 * 1.4), std::max(0.6, w / 360 * 3.2),
            std::max(1.6, w / 360 * 9)};
}

}  // namespace zf::voyage::route
