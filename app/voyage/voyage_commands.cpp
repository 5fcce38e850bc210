// The voyage planner's commands: the route state and the typed fields in, the route, the map
// layers, the estimate card, the charterer's reply and the saved voyage's summary out; the map's
// view box; the stored draft and a voyage backup file read back and checked. What the module
// keeps and guards is declared here too.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <set>

#include "calc/field_guards.hpp"
#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/view.hpp"
#include "shell/guards.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"
#include "voyage/route.hpp"
#include "voyage/voyage.hpp"

namespace zf::voyage {
using guards::range;
// Answers the voyage page's commands: it checks the JSON the page sends, passes it to the route
// geometry and the bunker estimate, and returns figures, ready texts and map markup. The main path
// is cmdCompute, which decodes ports, stops, departure and typed fields, routes again when the
// state or date has changed, picks map or manual distances, then builds the scenarios, card, reply
// and summary. The computed route stays in one shared Drawn that drawing, fitting and the leg
// export read, so those commands reflect the last cmdCompute. Stored drafts, saved lists and
// backup files pass the same point checks as the live state.
ZF_STORE_KEY("zefra_engine_voyages_v1", "voyage bunkers: saved voyages", Array, "");
ZF_STORE_KEY("zefra_engine_voyage_draft_v1", "voyage bunkers: draft", None, nullptr);
ZF_SAMPLE_PAGE({"voyage", "zefra_engine_voyage_draft_v1", "zefra_engine_voyages_v1", "saved voyage",
                "saved voyages"});
// Field ids are plain strings that the compiler cannot match up, so an id renamed in kFields must
// be renamed here, in inputs() and in cmdCompute as well.
ZF_GUARD_RULES(range({"vpAllow", "vpMargin"}, 0, 100, "Percentage must be 0–100 %."),
               range({"vpEcoSpd", "vpFullSpd"}, 0, 40, "Speed must be 0–40 knots."));

namespace {
using namespace route;
using plan::none;

// ---- Typed fields: id, label with unit, kind, example
struct Field {
    const char* id;
    const char* label;
    read::Kind kind;
    const char* example;
};
// The order matters: readFields walks this table from the top, and the first entry that fails
// supplies the message shown on the card. Label and example are passed to the reader together with
// the text, and kind tells it how the text is to be read.
const Field kFields[] = {
    {"vpAllow", "Routing allowance on map distance (%)", read::Kind::Decimal, "3"},
    {"vpManTotal", "Manual total distance (NM)", read::Kind::Grouped, "11,250"},
    {"vpManEca", "Manual ECA distance (NM)", read::Kind::Grouped, "1,420"},
    {"vpManEntries", "ECA entries (manual)", read::Kind::Grouped, "2"},
    {"vpEcoSpd", "ECO speed (kn)", read::Kind::Decimal, "12.5"},
    {"vpEcoMe", "ECO ME consumption (MT/day)", read::Kind::Decimal, "22.5"},
    {"vpFullSpd", "FULL speed (kn)", read::Kind::Decimal, "14"},
    {"vpFullMe", "FULL ME consumption (MT/day)", read::Kind::Decimal, "33.5"},
    {"vpAeSea", "Generators at sea (MT/day)", read::Kind::Decimal, "2.5"},
    {"vpBlSea", "Boiler at sea (MT/day)", read::Kind::Decimal, "0.5"},
    {"vpPortDays", "Port / waiting days", read::Kind::Decimal, "2"},
    {"vpPortCons", "Port consumption — AE + boiler (MT/day)", read::Kind::Decimal, "4"},
    {"vpChg", "Changeover allowance per ECA entry (h)", read::Kind::Decimal, "2"},
    {"vpMargin", "Weather / sea margin (%)", read::Kind::Decimal, "5"},
    {"vpRobMain", "ROB now, main fuel (MT)", read::Kind::Grouped, "650.5"},
    {"vpRobMgo", "ROB now, MGO (MT)", read::Kind::Grouped, "80"},
    {"vpMinMain", "Min. ROB on arrival, main fuel (MT)", read::Kind::Grouped, "100"},
    {"vpMinMgo", "Min. ROB on arrival, MGO (MT)", read::Kind::Grouped, "30"},
    {"vpPrMain", "Price, main fuel (USD/MT)", read::Kind::Grouped, "560"},
    {"vpPrMgo", "Price, MGO (USD/MT)", read::Kind::Grouped, "760"},
};
// Text fields of the snapshot that are not numbers, and the two switches.
const char* kTextFields[] = {"vpName", "vpDep", "vpFrom", "vpTo", "vpFuel", "vpScrEca"};
const char* kSwitches[] = {"vpManual", "vpPortLowS"};

// Acts as the whitelist for restored snapshots. A new page field has to be added to one of the
// three tables, otherwise cleanSnapshot drops its value without a message when a draft or saved
// voyage is loaded.
bool knownField(const std::string& id) {
    for (const auto& f : kFields)
        if (id == f.id) return true;
    for (const char* t : kTextFields)
        if (id == t) return true;
    for (const char* s : kSwitches)
        if (id == s) return true;
    return false;
}

// Shown when the typed fields could be read one by one but the arithmetic still ran out of range.
// No single field is to blame then, so cmdCompute sends it with an empty field id.
const char* kNotFinite =
    "The estimate cannot be computed from these figures (a result is not a finite number) — check "
    "the distances, speeds and consumptions.";

struct Typed {
    // Has an entry for each id in kFields, NaN when the field is blank or unreadable. inputs()
    // depends on this, as it reads with at(), which throws on a missing id.
    std::map<std::string, double> values;
    std::string badField, message;  // the first field that could not be read
    // Ids of the unreadable fields in table order, so that the page can mark them together
    // although just the first one's message is shown.
    std::vector<std::string> bad;
};
Typed readFields(const Json& fields) {
    Typed t;
    for (const auto& f : kFields) {
        double v = none;
        // A UserError is caught per field rather than let through, so one bad figure does not stop
        // the others from being read. The bad field keeps NaN, the same value as a blank one;
        // badField and bad are what tell the two apart.
        try {
            auto r = args::typed(fields, f.id, f.kind, f.label, f.example);
            if (r) v = *r;
        } catch (const UserError& e) {
            if (t.badField.empty()) t.badField = f.id, t.message = e.what();
            t.bad.push_back(f.id);
        }
        t.values[f.id] = v;
    }
    return t;
}

// ---- Route state in JSON
Json portJson(const Port& p) {
    // "custom" is written only when true. Readers take a missing key as false, so ordinary ports
    // stay short and still decode to the same Port.
    Json j{{"name", p.name}, {"cc", p.cc}, {"lon", p.lon}, {"lat", p.lat}};
    if (p.custom) j["custom"] = true;
    return j;
}
// The number test comes first because get<double>() throws on a JSON text or null. Both limits are
// included, so a longitude of exactly 180 or −180 passes.
bool finiteIn(const Json& v, double lo, double hi) {
    return v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= lo &&
           v.get<double>() <= hi;
}
// A port or a stop: finite longitude and latitude in range and a text name.
bool validPoint(const Json& p) {
    // The object test must stay first: value() throws on anything that is not an object. A missing
    // coordinate becomes null there and then fails the number test in finiteIn.
    return p.is_object() && finiteIn(p.value("lon", Json()), -180, 180) &&
           finiteIn(p.value("lat", Json()), -90, 90) && p.contains("name") && p["name"].is_string();
}
bool validPort(const Json& p) {
    // Null counts as valid and means that no port is chosen. "cc" and "custom" may be missing but
    // must have the right type when present, since decodePort reads them with value(), which
    // throws on a type it cannot convert.
    return p.is_null() || (validPoint(p) && (!p.contains("cc") || p["cc"].is_string()) &&
                           (!p.contains("custom") || p["custom"].is_boolean()));
}
bool validStop(const Json& s) {
    return validPoint(s) && s.contains("t") && s["t"].is_string() &&
           (s["t"] == "pass" || s["t"] == "wp");
}
std::optional<Port> decodePort(const Json& a, const char* key) {
    // An absent or null port is a normal state of a half-filled page and gives nullopt. A port
    // that is present but malformed is refused with a UserError instead.
    if (!a.is_object() || !a.contains(key) || a[key].is_null()) return std::nullopt;
    const Json& p = a[key];
    if (!validPort(p)) throw UserError(std::string(key) + " must be a port {name, cc, lon, lat}");
    return Port{p["name"].get<std::string>(), p.value("cc", std::string()), p["lon"].get<double>(),
                p["lat"].get<double>(), p.value("custom", false)};
}
std::vector<Stop> decodeStops(const Json& a) {
    std::vector<Stop> out;
    if (!a.is_object() || !a.contains("stops") || a["stops"].is_null()) return out;
    if (!a["stops"].is_array()) throw UserError("stops must be a list of {lon, lat, name, t}");
    // One bad stop refuses the whole list. Leaving it out instead would route the ship through
    // different points than the page shows.
    for (const auto& s : a["stops"]) {
        if (!validStop(s)) throw UserError("stops must be a list of {lon, lat, name, t}");
        out.push_back({s["lon"].get<double>(), s["lat"].get<double>(), s["name"].get<std::string>(),
                       s["t"] == "pass" ? StopKind::Passage : StopKind::Waypoint});
    }
    return out;
}
Json stopJson(const Stop& s) {
    return {{"lon", s.lon},
            {"lat", s.lat},
            {"name", s.name},
            {"t", s.kind == StopKind::Passage ? "pass" : "wp"}};
}
// Returns a reference into `a`, or to a static null when `a` is not an object or lacks the key, so
// lookups can be chained without checks. The result must not outlive `a`: never pass a temporary
// and keep the reference.
const Json& member(const Json& a, const char* key) {
    static const Json null;
    return a.is_object() && a.contains(key) ? a[key] : null;
}

struct State {
    std::optional<Port> from, to;
    std::vector<Stop> stops;
};
// With no "state" in the request, member() yields null and both ports and the stops come back
// empty, so the commands can treat a fresh page like any other.
State decodeState(const Json& a) {
    const Json& s = member(a, "state");
    return {decodePort(s, "from"), decodePort(s, "to"), decodeStops(s)};
}
// Points in sailing order: departure, stops, destination. A missing end is simply skipped, so the
// list may hold a single point or none, and its first entry is not always the departure.
std::vector<LonLat> routePoints(const State& s) {
    std::vector<LonLat> pts;
    if (s.from) pts.push_back({s.from->lon, s.from->lat});
    for (const auto& st : s.stops) pts.push_back({st.lon, st.lat});
    if (s.to) pts.push_back({s.to->lon, s.to->lat});
    return pts;
}

// The departure date-time typed, or now (the page's local time).
struct Departure {
    std::optional<long long> typed;
    long long start = 0;
    std::string date;  // YYYY-MM-DD of `start`
};
Departure departure(const Json& a) {
    Departure d;
    const Json& fields = member(a, "fields");
    // An unreadable departure text gives nullopt, the same as a blank one; the estimate then
    // starts from now and `typed` stays empty, so the report leaves the departure line blank.
    d.typed = plan::parseLocalMinutes(args::str(fields, "vpDep"));
    auto now = plan::parseLocalMinutes(args::str(a, "now"));
    if (!now)  // a caller that gives no local time: the clock's, in UTC
        now = std::chrono::duration_cast<std::chrono::minutes>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    d.start = d.typed ? *d.typed : *now;
    // Rounds down rather than towards zero, so that times before 1970 land on the right day:
    // minute 1500 is day 1 (2 January 1970), and minute −1 is day −1 (31 December 1969), where
    // integer division would give day 0.
    d.date = formatDate(civilFromDays(static_cast<long>(std::floor(d.start / 1440.0))));
    return d;
}

// ---- Map markup (numbers and escaped names only; the colours are the page style sheet's)
// Thousandths of a degree as a number with up to three decimals ("-12.5", "0.133").
void putMilli(std::string& out, long long v) {
    if (v < 0) out += '-';
    // The magnitude is taken in unsigned arithmetic because negating the smallest long long would
    // overflow. Once the sign is written, the whole and fractional parts can be formed from a
    // non-negative number.
    const unsigned long long a =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char buf[24];
    out.append(buf, std::to_chars(buf, buf + sizeof buf, a / 1000).ptr);
    unsigned frac = static_cast<unsigned>(a % 1000);
    if (frac) {
        // Three digits are written with their leading zeros and then trimmed from the right: 133
        // gives ".133", 500 gives ".5" and 5 gives ".005". The fraction is not zero here, so the
        // trimming stops at a digit before it can reach the point.
        char f[4] = {'.', static_cast<char>('0' + frac / 100),
                     static_cast<char>('0' + frac / 10 % 10), static_cast<char>('0' + frac % 10)};
        int end = 4;
        while (f[end - 1] == '0') end--;
        out.append(f, end);
    }
}
// A map coordinate with three decimals (drawing only: 0.001° is far below a pixel).
std::string num(double x) {
    // llround has no defined result for NaN or infinity, and such a text would spoil the attribute
    // it is put into, so a non-finite coordinate is drawn at 0.
    if (!std::isfinite(x)) return "0";
    std::string out;
    putMilli(out, std::llround(x * 1000));
    return out;
}
// A leg as path data in hundredths of a degree (a twenty-fifth of the route line's width at the
// closest view): "M" at its first point, then "l" steps, each the difference of two rounded
// positions, so that no rounding adds up along the leg. Written from `at`, the end returned: at
// most 51 characters a point (two numbers of up to 24 characters, a separator each and a letter).
char* putHundredths(char* at, long long v) {
    // Writes straight into the caller's buffer without a bounds check of its own; drawRoute
    // reserves the room. Whole numbers get no point: −1250 gives "-12.5", 5 gives "0.05" and 300
    // gives "3".
    if (v < 0) *at++ = '-';
    unsigned long long a =
        v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    at = std::to_chars(at, at + 21, a / 100).ptr;
    unsigned frac = static_cast<unsigned>(a % 100);
    if (frac) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + frac / 10);
        // The second decimal is left out when it is zero, while the first is written even when it
        // is zero, so 5 hundredths do not turn into 5 tenths.
        if (frac % 10) *at++ = static_cast<char>('0' + frac % 10);
    }
    return at;
}
char* putLeg(char* at, const Ring& leg) {
    long long px = 0, py = 0;
    for (size_t i = 0; i < leg.size(); i++) {
        // Latitude is negated because y grows downwards in the drawing while latitude grows
        // northwards. Rounding the absolute position first and subtracting afterwards keeps the
        // drawn line within half a hundredth of a degree of the true one at each point.
        const long long x = std::llround(leg[i].lon * 100), y = std::llround(-leg[i].lat * 100);
        if (i == 0) {
            *at++ = 'M';
            at = putHundredths(at, x);
            *at++ = ' ';
            at = putHundredths(at, y);
        } else {
            // A minus sign already separates two numbers in path data, so a space is needed only
            // before a step that is not negative. From 10° E 20° N to 10.5° E 19.25° N the text is
            // "M10 -20l0.5 0.75"; the single "l" serves the steps that follow too.
            if (i == 1)
                *at++ = 'l';
            else if (x >= px)
                *at++ = ' ';
            at = putHundredths(at, x - px);
            if (y >= py) *at++ = ' ';
            at = putHundredths(at, y - py);
        }
        px = x, py = y;
    }
    return at;
}
// Drawn three times, shifted by −360, 0 and +360 in x, so that the view can cross the date line.
std::string copies(const std::string& inner, const std::string& id) {
    // The two shifted copies refer to the first group by its id instead of repeating its markup,
    // which keeps long coastlines from being sent three times. The id must therefore be unique on
    // the page for each layer.
    std::string out;
    out.reserve(inner.size() + 2 * id.size() + 64);
    out.append("<g id=\"").append(id).append("\">").append(inner);
    out.append("</g><use href=\"#").append(id).append("\" x=\"-360\"/><use href=\"#");
    return out.append(id).append("\" x=\"360\"/>");
}
// Absolute coordinates throughout, "M" for the first point and "L" for the rest. `close` adds the
// "Z" that joins the last point to the first, as the land and ECA outlines need.
std::string pathOf(const Ring& r, bool close) {
    std::string d;
    for (size_t i = 0; i < r.size(); i++)
        d += (i ? "L" : "M") + num(r[i].lon) + " " + num(-r[i].lat);
    return close ? d + "Z" : d;
}
std::string landMarkup() {
    std::string d;
    for (const auto& r : tables().land) d += pathOf(r, true);
    return copies("<path d=\"" + d + "\"/>", "vpLandC");
}
// National areas go into a layer of their own, apart from the IMO ones, so the page can style them
// separately. An empty `national` is what marks an area or coast as IMO.
Json ecaMarkup(const EcaSet& set) {
    std::string imo, national;
    for (const EcaArea* a : set.areas)
        (a->national.empty() ? imo : national) += "<path d=\"" + pathOf(a->points, true) + "\"/>";
    for (const EcaCoast* c : set.coasts)
        for (const auto& p : c->points) {
            // A circle of `nm` miles around a coast point becomes an ellipse in degrees: 60 NM
            // make one degree of latitude, while a degree of longitude shrinks with the cosine. At
            // 60° N, 200 NM give ry 3.333 and rx 6.667. The floor of 0.2 keeps rx at no more than
            // five times ry near the poles, where the cosine goes to zero.
            double ry = c->nm / 60, rx = ry / std::max(0.2, std::cos(p.lat * M_PI / 180));
            (c->national.empty() ? imo : national) += "<ellipse cx=\"" + num(p.lon) + "\" cy=\"" +
                                                      num(-p.lat) + "\" rx=\"" + num(rx) +
                                                      "\" ry=\"" + num(ry) + "\"/>";
        }
    return Json{{"imo", copies(imo, "vpEcaImoC")}, {"national", copies(national, "vpEcaNatC")}};
}

// The route and its points as last computed, drawn again for each view width.
struct Drawn {
    // Stored as computed, before unwrap(); drawRoute and the fit view unwrap each leg themselves,
    // so that a leg over the date line does not jump across the map.
    std::vector<Ring> legs;
    State state;
    std::string key;             // the state and date they were computed from
    unsigned long long gen = 0;  // counts the routes computed, for the page's map key
    // Empty when the points give no route. The legs are empty then as well, but `state` still
    // holds the ports and stops, so their markers are drawn without a line.
    std::optional<RouteResult> result;
};
// The one instance shared by the commands. cmdCompute writes it; drawRoute, cmdView's "fit" and
// cmdRoute read it, which lets a zoom or a print work without routing again.
Drawn& drawn() {
    static Drawn d;
    return d;
}
// Draws the kept route, not the one in the request. Line width, markers and label size come from
// the view width `w`, which is why the markup has to be made again after a zoom although the
// positions stay the same.
Json drawRoute(double w) {
    const Drawn& d = drawn();
    Sizes z = sizes(w);
    size_t points = 0;
    for (const auto& leg : d.legs) points += leg.size();
    std::string line = "<path class=\"vp-route\" fill=\"none\" stroke-width=\"" + num(z.line) +
                       "\" stroke-linejoin=\"round\" d=\"";
    const size_t head = line.size();
    // The buffer is sized for the longest possible text before putLeg writes through a raw
    // pointer, then cut back to the part used. The count comes from the stored legs, so unwrap()
    // must not return more points than it was given. Anything that lengthens a point's text in
    // putLeg needs the 51 raised too.
    line.resize(head + points * 51 + 1);
    char* at = line.data() + head;
    for (const auto& leg : d.legs) at = putLeg(at, unwrap(leg));
    line.resize(static_cast<size_t>(at - line.data()));
    std::string route = copies(line + "\"/>", "vpRouteC");
    std::string pts;
    auto label = [&](const Port& p) {
        return "<text class=\"vp-lbl\" x=\"" + num(p.lon + 1.6 * z.unit) + "\" y=\"" +
               num(-p.lat + z.font / 3) + "\" font-size=\"" + num(z.font) + "\">" +
               escapeHtml(p.name) + "</text>";
    };
    for (const auto& s : d.state.stops) {
        if (s.kind == StopKind::Passage) {
            // A square centred on the passage and turned by 45° about the same centre, which makes
            // a diamond and sets passages apart from the round waypoints.
            double a = 1.6 * z.unit;
            pts += "<rect x=\"" + num(s.lon - a / 2) + "\" y=\"" + num(-s.lat - a / 2) +
                   "\" width=\"" + num(a) + "\" height=\"" + num(a) + "\" class=\"vp-pass\" " +
                   "transform=\"rotate(45 " + num(s.lon) + " " + num(-s.lat) + ")\"><title>" +
                   escapeHtml(s.name) + "</title></rect>";
        } else {
            pts += "<circle cx=\"" + num(s.lon) + "\" cy=\"" + num(-s.lat) + "\" r=\"" +
                   num(0.8 * z.unit) + "\" class=\"vp-wp\" stroke-width=\"" + num(z.unit / 4) +
                   "\"><title>" + escapeHtml(s.name) + "</title></circle>";
        }
    }
    // The ports are added after the stops so that their larger circles and names are painted on
    // top. A port that is not chosen is skipped.
    for (const auto& [port, cls] : {std::pair{&d.state.from, "vp-from"}, {&d.state.to, "vp-to"}})
        if (*port)
            pts += "<circle cx=\"" + num((*port)->lon) + "\" cy=\"" + num(-(*port)->lat) +
                   "\" r=\"" + num(1.25 * z.unit) + "\" class=\"" + cls + "\" stroke-width=\"" +
                   num(z.unit / 4) + "\"/>" + label(**port);
    return Json{{"route", route}, {"points", copies(pts, "vpPtsC")}};
}

// ---- Commands

Json cmdSetup(const Json&) {
    const Tables& t = tables();
    Json ports = Json::array(), passages = Json::array(), land = Json::array(),
         areas = Json::array(), coasts = Json::array();
    auto pts = [](const Ring& r) {
        Json a = Json::array();
        for (const auto& p : r) a.push_back({p.lon, p.lat});
        return a;
    };
    // The order is part of the contract with the page: "labels", filled below from the same table,
    // matches "ports" entry by entry, and a passage's position in this list is the index that
    // cmdAddStop expects back.
    for (const auto& p : t.ports) ports.push_back({p.name, p.cc, p.lon, p.lat});
    for (const auto& p : t.passages) passages.push_back({p.name, p.lon, p.lat});
    for (const auto& r : t.land) land.push_back(pts(r));
    for (const auto& a : t.areas)
        areas.push_back(
            {a.name, a.from, a.national.empty() ? Json() : Json(a.national), pts(a.points)});
    for (const auto& c : t.coasts)
        coasts.push_back(
            {c.name, c.from, c.national.empty() ? Json() : Json(c.national), c.nm, pts(c.points)});
    Json labels = Json::array();
    for (const auto& p : t.ports) labels.push_back(portLabel(p));
    return Json{
        {"ports", ports},
        {"passages", passages},
        {"land", land},
        {"ecaPoly", areas},
        {"ecaCoast", coasts},
        {"eu", t.eu},
        {"labels", labels},
        {"landMarkup", landMarkup()},
        {"world", {{"x", kWorld.x}, {"y", kWorld.y}, {"w", kWorld.w}, {"h", kWorld.h}}},
        {"hints",
         {{"pan", "Drag to move · pinch or +/− to zoom"},
          {"wp", "Tap the sea to add a waypoint — it is placed in the best order automatically"},
          {"from", "Tap the map to set the departure position"},
          {"to", "Tap the map to set the destination position"}}},
        {"noStops",
         {"No passages or waypoints yet — add a passage above or tap ", "+ Waypoint",
          " on the map."}}};
}

// The port a typed text resolves to, or null.
Json cmdPort(const Json& a) {
    // A text that matches no port is an ordinary result while the user is typing, so it is
    // answered with null rather than with an error.
    auto i = lookup(tables(), args::str(a, "text"));
    if (!i) return Json{{"port", nullptr}};
    const Port& p = tables().ports[*i];
    return Json{{"port", portJson(p)}, {"label", portLabel(p)}};
}

// The field text of a port: a picked position by its name, a port as "{name} ({cc})".
std::string fieldText(const Port& p) { return p.custom || p.cc.empty() ? p.name : portLabel(p); }

// A stop added to the route: {passage: index} or {tap: {lon, lat}} (a waypoint).
Json cmdAddStop(const Json& a) {
    State s = decodeState(a);
    Stop stop;
    if (a.contains("passage")) {
        const Json& i = a["passage"];
        // The sign is tested before the value is read as size_t, since a negative index would turn
        // into a huge one there. The upper limit then keeps the table access in range.
        if (!i.is_number_integer() || i.get<long>() < 0 ||
            i.get<size_t>() >= tables().passages.size())
            throw UserError("passage must be the index of a passage");
        const Passage& p = tables().passages[i.get<size_t>()];
        // A passage can be in the route once, recognised by its name. A repeated request is
        // answered with a status and no "stops" key, so the page keeps the list it has. Tapped
        // waypoints do not go through this test.
        for (const auto& st : s.stops)
            if (st.name == p.name)
                return Json{{"status", p.name + " is already in the route."}, {"added", false}};
        stop = {p.lon, p.lat, p.name, StopKind::Passage};
    } else {
        const Json& t = member(a, "tap");
        if (!finiteIn(member(t, "lon"), -180, 180) || !finiteIn(member(t, "lat"), -90, 90))
            throw UserError("tap must be a position {lon, lat}");
        double lon = t["lon"].get<double>(), lat = t["lat"].get<double>();
        stop = {lon, lat, "WP " + positionText(lat, lon), StopKind::Waypoint};
    }
    std::optional<LonLat> from, to;
    if (s.from) from = LonLat{s.from->lon, s.from->lat};
    if (s.to) to = LonLat{s.to->lon, s.to->lat};
    std::vector<LonLat> pts;
    for (const auto& st : s.stops) pts.push_back({st.lon, st.lat});
    // insertAt works on bare positions, copied in the order of the stops, so the index it returns
    // holds for both lists. An index equal to the number of stops appends. Either end of the route
    // may still be unset.
    size_t at = insertAt(from, to, pts, {stop.lon, stop.lat});
    s.stops.insert(s.stops.begin() + static_cast<long>(at), stop);
    Json stops = Json::array();
    for (const auto& st : s.stops) stops.push_back(stopJson(st));
    return Json{{"stops", stops}, {"added", true}};
}

// A position picked on the map as the departure or destination.
Json cmdPick(const Json& a) {
    const Json& t = member(a, "tap");
    if (!finiteIn(member(t, "lon"), -180, 180) || !finiteIn(member(t, "lat"), -90, 90))
        throw UserError("tap must be a position {lon, lat}");
    double lon = t["lon"].get<double>(), lat = t["lat"].get<double>();
    // A picked position has no country code and is marked custom. fieldText then shows its name
    // alone, and decodePort carries the mark through later requests.
    Port p{"Position " + positionText(lat, lon), "", lon, lat, true};
    return Json{{"port", portJson(p)}, {"text", p.name}};
}

// A missing, non-numeric or extreme side keeps Box's own default instead of raising an error, so a
// request without "vb", such as the first one of a page, still gets a usable view.
Box decodeBox(const Json& a) {
    const Json& v = member(a, "vb");
    Box b;
    auto get = [&](const char* k, double& out) {
        if (finiteIn(member(v, k), -1e6, 1e6)) out = v[k].get<double>();
    };
    get("x", b.x), get("y", b.y), get("w", b.w), get("h", b.h);
    return b;
}
// Returns the box in two forms: numbers for the page to send back in its next request and a ready
// "viewBox" text, along with the drawing sizes that belong to this width.
Json boxJson(const Box& b) {
    Sizes z = sizes(b.w);
    return Json{{"vb", {{"x", b.x}, {"y", b.y}, {"w", b.w}, {"h", b.h}}},
                {"viewBox", num(b.x) + " " + num(b.y) + " " + num(b.w) + " " + num(b.h)},
                {"sizes", {{"line", z.line}, {"unit", z.unit}, {"font", z.font}}}};
}
double need(const Json& a, const char* key) {
    auto v = args::num(a, key);
    if (!v) throw UserError(std::string(key) + " must be a number");
    return *v;
}

// The map view: op "clamp", "zoom" (factor, cx/cy or the centre), "pan" (dx, dy, fw, fh),
// "pinch" (start box, d0, d1, cx, cy), "fit" (the route as last computed), "tap" (px, py, fw, fh).
Json cmdView(const Json& a) {
    const std::string op = args::str(a, "op");
    Box b = decodeBox(a);
    if (op == "clamp") return boxJson(clamp(b));
    if (op == "zoom") {
        double f = need(a, "factor");
        auto cx = args::num(a, "cx"), cy = args::num(a, "cy");
        // The zoom keeps a given point in place only when both cx and cy are sent; with one of
        // them missing it falls back to the form without a point.
        return boxJson(cx && cy ? zoom(b, f, *cx, *cy) : zoom(b, f));
    }
    if (op == "pan")
        return boxJson(pan(b, need(a, "dx"), need(a, "dy"), need(a, "fw"), need(a, "fh")));
    if (op == "pinch")
        return boxJson(pinch(b, need(a, "d0"), need(a, "d1"), need(a, "cx"), need(a, "cy")));
    if (op == "point") {
        LonLat p = toMap(b, need(a, "px"), need(a, "py"), need(a, "fw"), need(a, "fh"));
        // The answer is in drawing coordinates, where y is the negated latitude. "tap" below
        // answers with a longitude and latitude instead, or with null when the tap gives no
        // position.
        return Json{{"x", p.lon}, {"y", -p.lat}};
    }
    if (op == "fit") {
        std::vector<LonLat> pts;
        for (const auto& leg : drawn().legs) {
            Ring u = unwrap(leg);
            pts.insert(pts.end(), u.begin(), u.end());
        }
        // Without legs, for instance with just one port chosen, the view is fitted to the ports
        // and stops. Both come from the last cmdCompute, so the page has to compute a changed
        // route before it asks for the fit.
        if (pts.empty()) pts = routePoints(drawn().state);
        return boxJson(fit(pts));
    }
    if (op == "tap") {
        auto p = tap(b, need(a, "px"), need(a, "py"), need(a, "fw"), need(a, "fh"));
        if (!p) return Json{{"pick", nullptr}};
        return Json{{"pick", {{"lon", p->lon}, {"lat", p->lat}}}};
    }
    throw UserError("op must be clamp, zoom, pan, pinch, point, fit or tap");
}

// The route and the points drawn for a view width (after a zoom).
Json cmdDraw(const Json& a) { return drawRoute(decodeBox(a).w); }

// Whether the port stay burns 0.1 % S fuel: the destination inside an ECA in force on the
// departure date, or in an EU/EEA or UK port.
bool portStay(const Port& to, const std::string& date) {
    const Tables& t = tables();
    // The ECA test comes first; the country list then adds ports that lie outside the areas in
    // force. The code must match exactly, so a picked map position, which has an empty one, is
    // normally decided by the ECA test alone.
    if (member(inForce(t, date), {to.lon, to.lat})) return true;
    for (const auto& c : t.eu)
        if (c == to.cc) return true;
    return false;
}
Json cmdPortStay(const Json& a) {
    auto to = decodePort(member(a, "state"), "to");
    return Json{{"on", to && portStay(*to, departure(a).date)}};
}

plan::Inputs inputs(const Typed& t, const Json& fields) {
    plan::Inputs in;
    // NaN passes through unchanged here: the estimate decides which blanks matter, and this
    // function does not replace them with zeros.
    auto v = [&](const char* id) { return t.values.at(id); };
    in.ecoSpd = v("vpEcoSpd"), in.ecoMe = v("vpEcoMe"), in.fullSpd = v("vpFullSpd"),
    in.fullMe = v("vpFullMe");
    in.aeSea = v("vpAeSea"), in.blSea = v("vpBlSea"), in.portDays = v("vpPortDays"),
    in.portCons = v("vpPortCons");
    in.chg = v("vpChg"), in.margin = v("vpMargin");
    in.robMain = v("vpRobMain"), in.robMgo = v("vpRobMgo"), in.minMain = v("vpMinMain"),
    in.minMgo = v("vpMinMgo");
    in.prMain = v("vpPrMain"), in.prMgo = v("vpPrMgo");
    const std::string fuel = args::str(fields, "vpFuel", "VLSFO");
    // An unknown fuel text falls back to VLSFO, and below a scrubber setting other than "no"
    // counts as yes, so a snapshot without these fields gives the defaults of plan::Inputs.
    in.fuel = fuel == "HFO" ? plan::Fuel::HFO : fuel == "MGO" ? plan::Fuel::MGO : plan::Fuel::VLSFO;
    in.scrubber = args::str(fields, "vpScrEca", "yes") != "no";
    in.portLowS = args::flag(fields, "vpPortLowS");
    return in;
}

// The arrival time leaves as text while the other figures stay raw numbers. Call it for computable
// scenarios only, since formatLocal needs an ETA that can be written; cmdCompute empties the list
// when one is not.
Json scenarioJson(const plan::Scenario& s) {
    return Json{{"eco", s.eco},
                {"speed", s.speed},
                {"me", s.me},
                {"daily", s.daily},
                {"seaDays", s.seaDays},
                {"ecaDays", s.ecaDays},
                {"mainDays", s.mainDays},
                {"mgoDays", s.mgoDays},
                {"mainSea", s.mainSea},
                {"mgoSea", s.mgoSea},
                {"portFuel", s.portFuel},
                {"portMgo", s.portMgo},
                {"mainTotal", s.mainTotal},
                {"mgoTotal", s.mgoTotal},
                {"total", s.total},
                {"meShare", s.meShare},
                {"aeShare", s.aeShare},
                {"blShare", s.blShare},
                {"arrMain", s.arrMain},
                {"arrMgo", s.arrMgo},
                {"bunkMain", s.bunkMain},
                {"bunkMgo", s.bunkMgo},
                {"cost", s.cost},
                {"priced", s.priced},
                {"co2", s.co2},
                {"eta", plan::formatLocal(s.eta)}};
}
Json rowsJson(const std::vector<plan::Row>& rows) {
    Json out = Json::array();
    for (const auto& r : rows) {
        Json cells = Json::array();
        for (const auto& c : r.cells) cells.push_back({{"text", c.text}, {"mark", c.mark}});
        out.push_back({{"bold", r.bold}, {"label", r.label}, {"cells", cells}, {"total", r.total}});
    }
    return out;
}

// The printable estimate: the voyage, the scenario table, the breakdown and the notes.
Json reportJson(const plan::Card& c, const plan::Voyage& v, const plan::Summary& sum,
                const Json& names) {
    // The printed tables take plain text, so the marks and the bold part are dropped. Nothing is
    // lost from the label, because `bold` is only its leading part.
    auto rows = [](const std::vector<plan::Row>& in) {
        Json out = Json::array();
        for (const auto& r : in) {
            Json cells = Json::array({r.label});
            for (const auto& x : r.cells) cells.push_back(x.text);
            out.push_back(cells);
        }
        return out;
    };
    view::Pairs kv{{"Voyage", sum.name},
                   {"From", v.fromName},
                   {"To", v.toName},
                   {"Departure", v.departure ? plan::formatLocal(*v.departure) : ""}};
    std::string eca;
    for (const auto& n : names) eca += (eca.empty() ? "" : "; ") + n.get<std::string>();
    if (!eca.empty()) kv.push_back({"ECA", eca});
    std::string html = view::kvHtml(kv) + "<h2>Estimate</h2>" +
                       view::tableHtml(c.head, rows(c.table), nullptr) +
                       "<h2>Consumption breakdown (incl. margin)</h2>" +
                       view::tableHtml(c.head, rows(c.breakdown), nullptr);
    if (!c.notes.empty()) html += "<p class=\"note\">" + escapeHtml(c.notes) + "</p>";
    std::string file = "Voyage-estimate-";  // the name's letters and digits, runs of others as "-"
    // Each run of other characters becomes one hyphen: "Santos / Rotterdam 2" gives
    // "Voyage-estimate-Santos-Rotterdam-2". The prefix already ends in a hyphen, so leading
    // symbols add none, and a name made of symbols alone ends as "Voyage-estimate" once the
    // trailing hyphen is removed. The prefix also ensures that back() never meets an empty string.
    for (char ch : sum.name) {
        bool plain = std::isalnum(static_cast<unsigned char>(ch));
        if (plain || file.back() != '-') file += plain ? ch : '-';
    }
    while (file.back() == '-') file.pop_back();
    return Json{{"title", "Voyage bunker estimate"},
                {"sub", c.title + " · " + c.sub},
                {"file", file.substr(0, 80)},
                {"sign", {"Chief Engineer", "Master"}},
                {"foot",
                 "Prepared with ZEFRA ENGINE — planning estimate. ECA areas are schematic; daily "
                 "rates are assumed for the whole passage."},
                {"html", html}};
}

// The whole page from its state: {state: {from, to, stops}, fields: {id: text or switch},
// now: local date-time, vb: the view box (for the drawing sizes), report: true for the printable
// estimate too; ecaKey, mapKey: what the page's map shows}.
Json cmdCompute(const Json& a) {
    const Json& fields = member(a, "fields");
    // Missing fields are accepted and read as blanks; a list or a text in their place is refused
    // before the readers below see it.
    if (!fields.is_null() && !fields.is_object())
        throw UserError("fields must be an object of field ids and typed texts");
    State s = decodeState(a);
    Departure dep = departure(a);
    Typed typed = readFields(fields);
    const bool manual = args::flag(fields, "vpManual");
    const std::vector<LonLat> pts = routePoints(s);
    const bool direct = s.from && s.to && s.stops.empty();
    // A keystroke in a figure leaves the route as it was: the last result is used again.
    Drawn& dr = drawn();
    // The date belongs to the key because it decides which ECAs are in force. The time of day does
    // not: moving the departure from 08:00 to 14:00 on the same day changes the ETA but reuses the
    // route.
    const std::string key = member(a, "state").dump() + "|" + dep.date;
    if (dr.key != key) {
        // The key is stored after compute() has returned, so if that throws, the old route stays
        // together with its old key and the next request tries again. `gen` rises with each new
        // route, which makes the page's map key stale.
        dr.result = compute(tables(), pts, dep.date, direct);
        dr.legs = dr.result ? dr.result->legs : std::vector<Ring>{};
        dr.state = s;
        dr.key = key;
        dr.gen++;
    }
    const std::optional<RouteResult>& r = dr.result;
    // A factor on map distances: 3 % gives 1.03, so 11,000 NM become 11,330. A blank field counts
    // as 0 %. Manual distances are used as typed, without it.
    const double allow =
        1 + (plan::has(typed.values["vpAllow"]) ? typed.values["vpAllow"] : 0) / 100;

    Json j{{"ok", true}};
    Json dist;
    if (r) {
        Json names = Json::array();
        for (const auto& n : r->names)
            names.push_back(n.name + " · " + fmt::fixedGrouped(n.nm * allow, 0) + " NM");
        dist = {{"total", fmt::fixedGrouped(r->total * allow, 0) + " NM"},
                {"eca", fmt::fixedGrouped(r->eca * allow, 0) + " NM"},
                {"entries", std::to_string(r->entries)},
                {"names", names}};
        Json shares = Json::array();
        for (const auto& n : r->names) shares.push_back({{"name", n.name}, {"nm", n.nm}});
        // These are the route's raw miles, without the allowance. The texts in "dist" and the
        // figures in "manualFill" include it, so the two sets differ whenever an allowance is
        // typed.
        j["route"] = {{"total", r->total},
                      {"eca", r->eca},
                      {"entries", r->entries},
                      {"names", shares},
                      {"northAtlantic", r->northAtlantic},
                      {"land", r->land},
                      {"landRun", r->landRun}};
        // Whole miles without unit or separators, ready to be put into the manual fields when the
        // user switches over: 11,330.4 becomes 11330. The allowance is already inside and is not
        // applied again in manual mode.
        j["manualFill"] = {{"vpManTotal", fmt::jsString(std::floor(r->total * allow + 0.5))},
                           {"vpManEca", fmt::jsString(std::floor(r->eca * allow + 0.5))},
                           {"vpManEntries", std::to_string(r->entries)}};
    } else {
        dist = {{"total", "—"}, {"eca", "—"}, {"entries", "—"}, {"names", Json::array()}};
        j["route"] = nullptr;
        j["manualFill"] = {{"vpManTotal", ""}, {"vpManEca", ""}, {"vpManEntries", "0"}};
    }
    j["dist"] = dist;

    // With neither manual mode nor a route, the defaults stay: a total of NaN, which means no
    // distance rather than zero miles.
    plan::Distances d;
    if (manual) {
        double total = typed.values["vpManTotal"], eca = typed.values["vpManEca"];
        double n = typed.values["vpManEntries"];
        d.total = total;
        // The ECA part can never exceed the total, so 1,420 NM of ECA typed with a total of 1,000
        // counts as 1,000. With a blank total the limit is 0, which keeps NaN out of std::min.
        d.eca = std::min(plan::has(eca) ? eca : 0, plan::has(total) ? total : 0);
        d.entries = plan::has(n) ? std::max(0, static_cast<int>(std::floor(n + 0.5))) : 0;
    } else if (r) {
        d.total = r->total * allow;
        d.eca = r->eca * allow;
        d.entries = r->entries;
    }
    j["use"] = {{"total", plan::has(d.total) ? Json(d.total) : Json()},
                {"eca", d.eca},
                {"entries", d.entries}};

    plan::Voyage v;
    v.name = args::str(fields, "vpName");
    while (!v.name.empty() && std::isspace(static_cast<unsigned char>(v.name.back())))
        v.name.pop_back();
    while (!v.name.empty() && std::isspace(static_cast<unsigned char>(v.name.front())))
        v.name.erase(0, 1);
    if (s.from) v.fromName = s.from->name;
    if (s.to) v.toName = s.to->name;
    v.manual = manual;
    for (const auto& st : s.stops)
        if (st.kind == StopKind::Passage) v.passages.push_back(st.name);
    v.departure = dep.typed;
    v.start = dep.start;
    // These flags come from the map route even in manual mode, as the ports and stops are still
    // there; with no route they stay false.
    if (r) {
        v.northAtlantic = r->northAtlantic;
        v.land = r->land;
        v.korea = r->touches("KR");
        v.china = r->touches("CN");
    }

    plan::Inputs in = inputs(typed, fields);
    std::vector<plan::Scenario> sc;
    plan::Card c;
    // The estimate runs only when each typed field could be read, since a misread field holds NaN
    // and would otherwise look like one left blank.
    if (typed.badField.empty()) {
        sc = plan::scenarios(in, d, dep.start);
        // all_of is true for an empty list, so an incomplete form still gets its card from
        // plan::card. The total is tested separately for that case: without scenarios, an
        // overflowing distance would not show up in any figure. A NaN total is allowed, as it
        // means no distance yet.
        if (std::all_of(sc.begin(), sc.end(), plan::computable) &&
            (!plan::has(d.total) || std::isfinite(d.total)))
            c = plan::card(in, d, v, sc);
        else
            sc.clear(), typed.message = kNotFinite;
    }
    if (!typed.message.empty()) {
        // The refusal replaces the whole card, so no half-valid figures remain beside the message.
        // The land warning is taken from a card built without scenarios, because it concerns the
        // route and holds whatever was typed.
        c = plan::Card{};
        c.title = "Check your input";
        c.sub = typed.message;
        c.landWarning = plan::card(in, d, v, {}).landWarning;
    }
    Json tiles = Json::array();
    for (const auto& t : c.tiles)
        tiles.push_back({{"kind", t.kind}, {"cap", t.cap}, {"value", t.value}, {"sub", t.sub}});
    j["card"] = {{"title", c.title},
                 {"sub", c.sub},
                 {"head", c.head},
                 {"tiles", tiles},
                 {"table", rowsJson(c.table)},
                 {"breakdown", rowsJson(c.breakdown)},
                 {"notes", c.notes},
                 {"landWarning", c.landWarning}};
    j["refused"] =
        typed.message.empty()
            ? Json()
            : Json{{"field", typed.badField}, {"message", typed.message}, {"bad", typed.bad}};
    Json scs = Json::array();
    for (const auto& x : sc) scs.push_back(scenarioJson(x));
    j["scenarios"] = scs;
    j["fuel"] = plan::fuelName(in.fuel);
    // After a refusal the scenario list is empty, so the reply is an empty text and cannot quote
    // figures that the card does not show.
    j["reply"] = plan::reply(in, d, v, sc);
    plan::Summary sum = plan::summary(in, d, v, sc);
    j["summary"] = {{"name", sum.name}, {"route", sum.route}, {"line", sum.line}};
    // The printable estimate only when asked for (printing), not on every keystroke.
    j["report"] =
        sc.empty() || !args::flag(a, "report") ? Json() : reportJson(c, v, sum, dist["names"]);
    // The overlays only when the set in force differs from the one the page shows.
    size_t areasInForce = 0, coastsInForce = 0;
    // Dates are compared as YYYY-MM-DD texts, whose alphabetical order is also their order in
    // time. A later date can only add areas, so the two counts identify the set in force without
    // listing it. This holds as long as inForce() uses the same test.
    for (const auto& x : tables().areas) areasInForce += x.from <= dep.date;
    for (const auto& x : tables().coasts) coastsInForce += x.from <= dep.date;
    const std::string ecaKey = std::to_string(areasInForce) + "/" + std::to_string(coastsInForce);
    j["ecaKey"] = ecaKey;
    j["ecaMap"] =
        args::str(a, "ecaKey") == ecaKey ? Json() : ecaMarkup(inForce(tables(), dep.date));

    // The route layers only when the page does not show them already.
    const double w = decodeBox(a).w;
    // Joins the route's number and the view width, for example "3|90". Either one changing makes
    // the page's key differ and sends the layers again; otherwise null tells the page to keep what
    // it has.
    const std::string mapKey = std::to_string(dr.gen) + "|" + num(w);
    j["mapKey"] = mapKey;
    j["map"] = args::str(a, "mapKey") == mapKey ? Json() : drawRoute(w);
    return j;
}

// The interpolated points of each leg as last computed, for the page's entry point.
Json cmdRoute(const Json&) {
    Json legs = Json::array();
    // Gives the legs as stored, without unwrap(), so the longitudes are those the route
    // computation produced.
    for (const auto& leg : drawn().legs) {
        Json l = Json::array();
        for (const auto& p : leg) l.push_back({p.lon, p.lat});
        legs.push_back(l);
    }
    return Json{{"legs", legs}};
}

// ECO ME from FULL by the cube law.
Json cmdCube(const Json& a) {
    Typed t = readFields(member(a, "fields"));
    // Just the three figures the law uses can block it; an unreadable price or ROB elsewhere on
    // the page does not. With FULL at 14 kn and 33.5 MT/day and ECO at 12.5 kn, 33.5 × (12.5 /
    // 14)³ gives 23.8.
    for (const char* id : {"vpFullSpd", "vpFullMe", "vpEcoSpd"})
        if (std::find(t.bad.begin(), t.bad.end(), id) != t.bad.end())
            return Json{{"ok", false}, {"message", t.message}};
    auto me = plan::cubeLaw(t.values["vpFullSpd"], t.values["vpFullMe"], t.values["vpEcoSpd"]);
    if (!me)
        return Json{{"ok", false},
                    {"message", "Enter FULL speed, FULL ME consumption and ECO speed first."}};
    return Json{{"ok", true},
                {"me", fmt::toFixed(*me, 1)},
                {"status", "ECO ME estimated at " + fmt::toFixed(*me, 1) +
                               " MT/day (cube law). Replace with actual noon-report figures when "
                               "available."}};
}

// ---- Stored snapshots and voyage files

// A page snapshot as the page restores it: known fields with text or switch values, ports and
// stops that are valid points. Nullopt when any part does not fit.
std::optional<Json> cleanSnapshot(const Json& s) {
    if (!s.is_object()) return std::nullopt;
    Json fields = Json::object();
    if (s.contains("fields")) {
        if (!s["fields"].is_object()) return std::nullopt;
        for (auto it = s["fields"].begin(); it != s["fields"].end(); ++it) {
            // Unknown fields are dropped quietly, so a snapshot with extra ids still loads. A
            // known field with a number, list or null in it refuses the whole snapshot instead.
            if (!knownField(it.key())) continue;
            if (!it->is_string() && !it->is_boolean()) return std::nullopt;
            fields[it.key()] = *it;
        }
    }
    Json out{{"fields", fields}};
    for (const char* k : {"from", "to"}) {
        const Json& p = member(s, k);
        if (!validPort(p)) return std::nullopt;
        if (p.is_null()) {
            out[k] = nullptr;
            continue;
        }
        // The port is rebuilt from its known keys rather than copied, so anything else in the
        // stored object is left behind. A missing "cc" becomes an empty text.
        Json port{{"name", p["name"]},
                  {"cc", p.value("cc", std::string())},
                  {"lon", p["lon"]},
                  {"lat", p["lat"]}};
        if (p.value("custom", false)) port["custom"] = true;
        out[k] = port;
    }
    Json stops = Json::array();
    if (s.contains("stops") && !s["stops"].is_null()) {
        if (!s["stops"].is_array()) return std::nullopt;
        for (const auto& st : s["stops"]) {
            if (!validStop(st)) return std::nullopt;
            stops.push_back(
                {{"lon", st["lon"]}, {"lat", st["lat"]}, {"name", st["name"]}, {"t", st["t"]}});
        }
    }
    out["stops"] = stops;
    return out;
}
std::optional<Json> cleanVoyage(const Json& v) {
    // The id is required and must not be empty, because cmdImport uses it to recognise voyages
    // that are already in the list.
    if (!v.is_object() || !v.contains("id") || !v["id"].is_string() ||
        v["id"].get<std::string>().empty())
        return std::nullopt;
    // A voyage without a usable state is refused, even when its name and summary are fine: there
    // would be nothing to restore on opening it.
    auto state = cleanSnapshot(member(v, "state"));
    if (!state) return std::nullopt;
    const Json& name = member(v, "name");
    const Json& saved = member(v, "saved");
    const Json& sum = member(v, "summary");
    if (!(name.is_null() || name.is_string()) || !(saved.is_null() || saved.is_number()) ||
        !(sum.is_null() || sum.is_object()))
        return std::nullopt;
    auto text = [&](const char* k) {
        const Json& x = member(sum, k);
        return x.is_string() ? x.get<std::string>() : std::string();
    };
    // Lesser gaps are filled instead of refused: a missing name becomes the id, a missing save
    // time becomes 0, and summary texts that are absent or of the wrong type become empty.
    return Json{
        {"id", v["id"]},
        {"name", name.is_string() ? name.get<std::string>() : v["id"].get<std::string>()},
        {"saved", saved.is_number() && std::isfinite(saved.get<double>()) ? saved : Json(0)},
        {"state", *state},
        {"summary", {{"route", text("route")}, {"line", text("line")}}}};
}

// The stored draft: {stored}; the snapshot that fits, or null.
Json cmdLoad(const Json& a) {
    auto s = cleanSnapshot(member(a, "stored"));
    if (!s) return Json{{"snapshot", nullptr}};
    Json texts = Json::object();
    for (const auto& [key, field] : {std::pair{"from", "vpFrom"}, {"to", "vpTo"}}) {
        // Cannot raise the malformed-port error here, since cleanSnapshot has already put both
        // ports through validPort. The texts let the page fill its From and To boxes to match the
        // restored ports.
        auto p = decodePort(*s, key);
        texts[field] = p ? fieldText(*p) : "";
    }
    return Json{{"snapshot", *s}, {"texts", texts}};
}

// The saved list as stored: the voyages that fit (others are left out, counted).
Json cmdList(const Json& a) {
    const Json& list = member(a, "stored");
    Json out = Json::array();
    int skipped = 0;
    // Something other than a list, such as null before the first save, gives an empty list with
    // nothing counted as skipped.
    if (list.is_array())
        for (const auto& v : list) {
            auto c = cleanVoyage(v);
            if (c)
                out.push_back(*c);
            else
                skipped++;
        }
    return Json{{"voyages", out}, {"skipped", skipped}};
}

// A voyage backup file: {text, voyages (the saved list)} → the new list and the status.
Json cmdImport(const Json& a) {
    Json file;
    try {
        // A parse failure is turned into null, so broken JSON and valid JSON of the wrong shape
        // meet the same test below and get the same message.
        file = Json::parse(args::str(a, "text"));
    } catch (const std::exception&) {
        file = nullptr;
    }
    if (!file.is_object() || !file.contains("voyages") || !file["voyages"].is_array())
        return Json{{"ok", false}, {"message", "Not a ZEFRA voyage backup file."}};
    // The present list goes through cmdList first, so each entry is known to have a text id when
    // the set is filled from it.
    Json list = cmdList(Json{{"stored", member(a, "voyages")}})["voyages"];
    std::set<std::string> ids;
    for (const auto& v : list) ids.insert(v["id"].get<std::string>());
    int added = 0, skipped = 0;
    for (const auto& v : file["voyages"]) {
        auto c = cleanVoyage(v);
        if (!c) {
            skipped++;
            continue;
        }
        // The insert fails for an id that is already saved or came earlier in the file, so the
        // first one wins and an import never overwrites a saved voyage. Such duplicates count
        // neither as added nor as skipped; importing the same file twice gives 0 added the second
        // time.
        if (!ids.insert((*c)["id"].get<std::string>()).second) continue;
        list.push_back(*c);
        added++;
    }
    // The number is the size of the whole list after the import, not of the voyages just added,
    // which are returned separately in "added".
    std::string msg = "Imported. " + std::to_string(list.size()) + " voyages saved.";
    if (skipped)
        msg += " " + std::to_string(skipped) + (skipped == 1 ? " voyage" : " voyages") +
               " in the file could not be read and " + (skipped == 1 ? "was" : "were") +
               " skipped.";
    return Json{
        {"ok", true}, {"voyages", list}, {"added", added}, {"skipped", skipped}, {"message", msg}};
}

// The texts are the names the page calls, so they have to stay as they are even if a function
// behind one is renamed.
ZF_COMMAND("vpSetup", cmdSetup);
ZF_COMMAND("vpPort", cmdPort);
ZF_COMMAND("vpAddStop", cmdAddStop);
ZF_COMMAND("vpPick", cmdPick);
ZF_COMMAND("vpView", cmdView);
ZF_COMMAND("vpDraw", cmdDraw);
ZF_COMMAND("vpPortStay", cmdPortStay);
ZF_COMMAND("vpCompute", cmdCompute);
ZF_COMMAND("vpCube", cmdCube);
ZF_COMMAND("vpRoute", cmdRoute);
ZF_COMMAND("vpLoad", cmdLoad);
ZF_COMMAND("vpList", cmdList);
ZF_COMMAND("vpImport", cmdImport);

}  // namespace
}  // namespace zf::voyage
