// Voyage route: ports, passages and waypoints; great-circle legs at most 8 NM a step; the
// distance inside the emission control areas in force on the departure date and the number of
// entries; the land-crossing check of a direct port-to-port line; and the map's view box (zoom,
// pan, pinch, fit, a tap turned into a position). Positions are decimal degrees, east and north
// positive; the map draws x = longitude, y = −latitude.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zf::voyage::route {

struct LonLat {
    double lon = 0, lat = 0;
};
using Ring = std::vector<LonLat>;
// A ring's longitude and latitude bounds, for a quick rejection before the ray casting.
struct Bounds {
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    explicit Bounds(const Ring& r);
    bool has(LonLat p) const { return p.lon >= x0 && p.lon <= x1 && p.lat >= y0 && p.lat <= y1; }
};

struct Port {
    std::string name, cc;
    double lon = 0, lat = 0;
    bool custom = false;  // a position picked on the map
};
struct Passage {
    std::string name;
    double lon = 0, lat = 0;
};
enum class StopKind { Passage, Waypoint };
struct Stop {
    double lon = 0, lat = 0;
    std::string name;
    StopKind kind = StopKind::Waypoint;
};

// An ECA given as an area, or as all waters within `nm` of any of its coastal points.
struct EcaArea {
    std::string name, from, national;  // from: YYYY-MM-DD; national: a country code or ""
    Ring points;
};
struct EcaCoast {
    std::string name, from, national;
    double nm = 0;
    Ring points;
};

struct Tables {
    std::vector<Port> ports;
    std::vector<Passage> passages;
    std::vector<Ring> land;
    std::vector<EcaArea> areas;
    std::vector<EcaCoast> coasts;
    std::vector<std::string> eu;  // country codes whose port stays burn 0.1 % S fuel
};
// The tables packed into the core (ports, passages, land, ECAs).
const Tables& tables();

// ---- Geometry
double distance(LonLat a, LonLat b);
// n = max(1, ⌈d ÷ 8⌉) steps, n + 1 points by spherical interpolation. Ends that coincide give
// n + 1 copies of the start; ends that are antipodes follow the meridian of the start (or, from
// a pole, the meridian of Greenwich), one fixed great circle.
std::vector<LonLat> interpolate(LonLat a, LonLat b);
// Even-odd ray casting.
bool inside(const Ring& ring, LonLat p);
// "12.3N 45.6W": absolute latitude and longitude with one decimal and the hemisphere.
std::string positionText(double lat, double lon);

// ---- Ports
// "{name} ({cc})".
std::string portLabel(const Port& p);
// The port a typed text names: its "{name} ({cc})" or its name (any case, blanks trimmed), else
// the one port whose name starts with the text. Nullopt for none or several.
std::optional<size_t> lookup(const Tables& t, std::string_view text);

// Where a new stop goes in the list: with departure and destination set and at least two route
// points, before the stop that ends the leg it lengthens least (first on ties); else at the end.
size_t insertAt(const std::optional<LonLat>& from, const std::optional<LonLat>& to,
                const std::vector<LonLat>& stops, LonLat stop);

// ---- ECAs
struct EcaSet {
    std::vector<const EcaArea*> areas;
    std::vector<Bounds> bounds;  // of each area
    std::vector<const EcaCoast*> coasts;
    // Of each coastal buffer's points: how far in longitude (degrees, either way) its waters
    // reach, for a quick rejection before the distance (180 where they cover a pole); and the
    // bounds of each buffer's waters (longitudes may run past ±180).
    std::vector<std::vector<double>> reach;
    std::vector<Bounds> coastBounds;
};
// The ECAs whose start date is not later than `date` (YYYY-MM-DD).
EcaSet inForce(const Tables& t, const std::string& date);
struct Membership {
    std::string name, national;
};
// The first area that contains the point, else the first coastal buffer within reach.
std::optional<Membership> member(const EcaSet& set, LonLat p);

// ---- The route
struct EcaShare {
    std::string name, national;
    double nm = 0;
};
struct RouteResult {
    double total = 0, eca = 0;
    int entries = 0;
    std::vector<EcaShare> names;  // in the order first touched
    std::vector<Ring> legs;       // interpolated points of each leg
    bool northAtlantic = false;
    int landRun = 0;  // the longest run of interpolated points on land (0 unless checked)
    bool land = false;
    bool touches(std::string_view national) const;
};
// `direct`: the route is departure port to destination port with no stops (only such a route
// gets the land check). Nullopt for fewer than two points.
std::optional<RouteResult> compute(const Tables& t, const std::vector<LonLat>& points,
                                   const std::string& date, bool direct);

// ---- The map's view box, in map units (degrees)
struct Box {
    double x = -180, y = -85, w = 360, h = 160;
};
inline constexpr Box kWorld{};
// Width in 6–360, height = width × 160 ÷ 360, x in −420…420 − width, y in −90…80 − height.
Box clamp(Box b);
// Zoom by `factor` (above 1 zooms out) about (cx, cy): the factor is first limited so that the
// width stays within its limits, then the box is placed about the centre, then clamped.
Box zoom(Box b, double factor, double cx, double cy);
inline Box zoom(Box b, double factor) { return zoom(b, factor, b.x + b.w / 2, b.y + b.h / 2); }
// Drag by (dx, dy) pixels in a frame of fw × fh pixels.
Box pan(Box b, double dx, double dy, double fw, double fh);
// Pinch from the box at its start: width × startDistance ÷ max(10, distance) about the map
// point (cx, cy) under the start midpoint.
Box pinch(Box start, double startDistance, double distance, double cx, double cy);
// The route's points (or the unwrapped route points) in view; the world without any.
Box fit(const std::vector<LonLat>& points);
// A pixel of the frame (the view letterboxed into it) as a map point.
LonLat toMap(Box b, double px, double py, double fw, double fh);
// A tap as a position: longitude in −180…180, both rounded to 0.01; nullopt north of 84 or south
// of −78.
std::optional<LonLat> tap(Box b, double px, double py, double fw, double fh);
// Each point moved by ±360 until it lies within 180 of the one before.
Ring unwrap(const Ring& points);
// Drawing sizes for a view width: route line, point unit n, label font.
struct Sizes {
    double line = 0, unit = 0, font = 0;
};
Sizes sizes(double viewWidth);

}  // namespace zf::voyage::route
