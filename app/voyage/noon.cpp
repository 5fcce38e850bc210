#include "voyage/noon.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "core/format.hpp"
#include "core/geo.hpp"
#include "core/text.hpp"

namespace zf::voyage::noon {
namespace {

const double kMsPerHour = 3600000.0;

bool pos(double x) { return has(x) && x > 0; }
double round1(double x) { return std::floor(x * 10 + 0.5) / 10; }

// grouped n: en-US grouping, "—" without a finite value.
std::string G(double x, int n) { return fmt::orDash(x, n); }
// plain n: fixed decimals without grouping, "-" without a value.
std::string P(double x, int n) { return std::isfinite(x) ? fmt::toFixed(x, n) : "-"; }
// blank n: fixed decimals, empty without a value.
std::string B(double x, int n) { return std::isfinite(x) ? fmt::toFixed(x, n) : ""; }
std::string signed2(double x) { return (x > 0 ? "+" : "") + G(x, 2); }

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
std::string orDashText(const std::string& s) { return trim(s).empty() ? "-" : trim(s); }
bool containsCi(const std::string& hay, const std::string& needle) {
    return upper(hay).find(upper(needle)) != std::string::npos;
}
std::string join(const std::vector<std::string>& v, const std::string& sep) {
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}
std::string padRight(const std::string& s, size_t w) {
    return s.size() >= w ? s + " " : s + std::string(w - s.size(), ' ');
}
std::string padLeft(const std::string& s, size_t w) {
    return s.size() >= w ? " " + s : std::string(w - s.size(), ' ') + s;
}

}  // namespace

// ---- Positions

std::string formatPart(double degrees, double minutes, bool latitude, char hemisphere) {
    long deg = static_cast<long>(std::floor(degrees));
    double tenths = std::floor(minutes * 10 + 0.5);
    if (minutes < 60 && tenths >= 600) {
        deg += 1;
        tenths = 0;
    }
    char buf[48];
    std::snprintf(buf, sizeof buf, latitude ? "%02ld-%s%s%c" : "%03ld-%s%s%c", deg,
                  tenths < 100 ? "0" : "", fmt::toFixed(tenths / 10, 1).c_str(), hemisphere);
    return buf;
}

std::string formatPosition(double lat, double lon) {
    auto part = [](double v, bool latitude) {
        double a = std::fabs(v);
        double d = std::floor(a);
        char h = latitude ? (v < 0 ? 'S' : 'N') : (v < 0 ? 'W' : 'E');
        return formatPart(d, (a - d) * 60, latitude, h);
    };
    return part(lat, true) + " " + part(lon, false);
}

std::optional<LatLon> parsePosition(const std::string& text) {
    // Tokens: numbers and hemisphere letters; separators are blanks, "-", "°", "'", "′".
    std::vector<std::string> tokens;
    std::string cur;
    auto flush = [&] {
        if (!cur.empty()) tokens.push_back(cur);
        cur.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c) || c == '.') {
            if (!cur.empty() && std::isalpha(static_cast<unsigned char>(cur.back()))) flush();
            cur += static_cast<char>(c);
        } else if (std::isalpha(c)) {
            flush();
            cur += static_cast<char>(std::toupper(c));
            flush();
        } else if (c == ' ' || c == '-' || c == '\'' || c == ',' || c == '\t') {
            flush();
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0xB0) {  // °
            flush();
            ++i;
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   static_cast<unsigned char>(text[i + 2]) == 0xB2) {  // ′
            flush();
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    flush();
    // degrees minutes H degrees minutes H
    if (tokens.size() != 6) return std::nullopt;
    auto number = [](const std::string& t, bool whole, double& out) {
        if (t.empty() || t == "." || std::count(t.begin(), t.end(), '.') > (whole ? 0 : 1))
            return false;
        for (char c : t)
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
        out = std::strtod(t.c_str(), nullptr);
        return true;
    };
    double v[4];
    if (!number(tokens[0], true, v[0]) || !number(tokens[1], false, v[1]) ||
        !number(tokens[3], true, v[2]) || !number(tokens[4], false, v[3]))
        return std::nullopt;
    const std::string& h1 = tokens[2];
    const std::string& h2 = tokens[5];
    if ((h1 != "N" && h1 != "S") || (h2 != "E" && h2 != "W")) return std::nullopt;
    if (v[1] >= 60 || v[3] >= 60) return std::nullopt;
    double lat = v[0] + v[1] / 60, lon = v[2] + v[3] / 60;
    if (lat > 90 || lon > 180) return std::nullopt;
    return LatLon{h1 == "S" ? -lat : lat, h2 == "W" ? -lon : lon};
}

// ---- Time

std::optional<double> parseLocal(const std::string& text, double offset) {
    std::vector<double> parts;
    std::string cur;
    auto flush = [&]() -> bool {
        if (cur.empty()) return true;
        for (char c : cur)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        parts.push_back(std::strtod(cur.c_str(), nullptr));
        cur.clear();
        return true;
    };
    for (char c : trim(text)) {
        if (c == '-' || c == 'T' || c == ':') {
            if (!flush()) return std::nullopt;
        } else {
            cur += c;
        }
    }
    if (!flush() || parts.size() < 5) return std::nullopt;
    int y = static_cast<int>(parts[0]), m = static_cast<int>(parts[1]),
        d = static_cast<int>(parts[2]);
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m) || parts[3] > 23 || parts[4] > 59)
        return std::nullopt;
    double days = static_cast<double>(daysFromCivil(CivilDate{y, m, d}));
    double ms = (days * 24 + parts[3]) * kMsPerHour + parts[4] * 60000.0;
    return ms - offset * kMsPerHour;
}

std::string formatTime(double utcMs, double offset) {
    static const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (!std::isfinite(utcMs)) return "-";
    double local = utcMs + offset * kMsPerHour;
    double minutes = std::floor(local / 60000.0);
    long days = static_cast<long>(std::floor(minutes / 1440));
    long rest = static_cast<long>(minutes - static_cast<double>(days) * 1440);
    CivilDate c = civilFromDays(days);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d-%s-%04d %02ld%02ld", c.d, months[c.m - 1], c.y, rest / 60,
                  rest % 60);
    return buf;
}

std::string zoneText(double offset) {
    return std::string("UTC") + (offset < 0 ? "\u2212" : "+") + fmt::jsString(std::fabs(offset));
}

// ---- Tables

const std::vector<TypeInfo>& types() {
    static const std::vector<TypeInfo> t = {
        {Type::Noon, "noon", "Noon at sea", "NOON REPORT"},
        {Type::Departure, "dep", "Departure / COSP", "DEPARTURE REPORT (COSP)"},
        {Type::Arrival, "arr", "Arrival / EOSP", "ARRIVAL REPORT (EOSP)"},
        {Type::Anchor, "anc", "Anchor / drifting", "ANCHOR / DRIFTING REPORT"},
        {Type::Port, "port", "In port", "PORT REPORT"},
    };
    return t;
}
const TypeInfo& typeInfo(Type t) {
    for (const auto& i : types())
        if (i.type == t) return i;
    return types()[0];
}
std::optional<Type> typeByCode(const std::string& code) {
    for (const auto& i : types())
        if (code == i.code) return i.type;
    return std::nullopt;
}
const std::vector<std::string>& allGrades() {
    static const std::vector<std::string> g = {"HSFO", "VLSFO", "ULSFO", "LSMGO", "MDO"};
    return g;
}
const std::vector<std::string>& windDirections() {
    static const std::vector<std::string> d = {"N",  "NNE", "NE", "ENE", "E",   "ESE",
                                               "SE", "SSE", "S",  "SSW", "SW",  "WSW",
                                               "W",  "WNW", "NW", "NNW", "VRB", "CALM"};
    return d;
}
const std::vector<std::string>& beaufortLabels() {
    static const std::vector<std::string> b = {
        "0 Calm",          "1 Light air",       "2 Light breeze",
        "3 Gentle breeze", "4 Moderate breeze", "5 Fresh breeze",
        "6 Strong breeze", "7 Near gale",       "8 Gale",
        "9 Strong gale",   "10 Storm",          "11 Violent storm",
        "12 Hurricane"};
    return b;
}
const std::vector<std::string>& seaStateLabels() {
    static const std::vector<std::string> s = {
        "0 Calm (glassy)", "1 Calm (rippled)", "2 Smooth", "3 Slight",    "4 Moderate",
        "5 Rough",         "6 Very rough",     "7 High",   "8 Very high", "9 Phenomenal"};
    return s;
}

double factor(const Setup& s, const std::string& grade) {
    if (s.litres && (grade == "LSMGO" || grade == "MDO") && has(s.density) && s.density >= 600 &&
        s.density <= 1100)
        return (s.density - 1.1) / 1000000;
    return 1;
}

std::vector<std::string> gradeOrder(const std::map<std::string, double>& rob) {
    std::vector<std::string> out;
    for (const auto& g : allGrades())
        if (rob.count(g)) out.push_back(g);
    for (const auto& [g, v] : rob)
        if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    return out;
}

bool isSample(const Saved& r) {
    return r.sample || r.voy.find("[Sample]") != std::string::npos ||
           r.text.find("[Sample]") != std::string::npos ||
           r.voy.find("SAMPLE-01") != std::string::npos ||
           r.text.find("SAMPLE-01") != std::string::npos;
}

// ---- The calculation

Result compute(const Setup& setup, const Form& f, const std::vector<Saved>& log,
               const std::string& editId) {
    Result r;
    r.setup = setup;
    r.form = f;
    r.sea = atSea(f.type);
    r.offset = has(setup.utc) ? setup.utc : 0;
    if (auto t = parseLocal(f.dt, r.offset)) r.utc = *t;

    // The previous report: the last one at or before this report's time, never the edited one.
    const bool sampleNow = containsCi(f.voy, "SAMPLE") || containsCi(f.rem, "SAMPLE") ||
                           containsCi(f.voy, "[Sample]") || containsCi(f.rem, "[Sample]");
    std::vector<const Saved*> list;
    for (const auto& s : log) {
        if (!editId.empty() && s.id == editId) continue;
        if (!sampleNow && isSample(s)) continue;
        if (!has(s.utc)) continue;
        list.push_back(&s);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const Saved* a, const Saved* b) { return a->utc < b->utc; });
    for (const Saved* s : list)
        if (!has(r.utc) || s->utc <= r.utc) r.prev = s;
    if (r.prev) {
        r.prevCopy = *r.prev;
        r.prev = &*r.prevCopy;
    }
    const Saved* p = r.prev;

    // Carried opening figures.
    auto carry = [&](const std::string& key, double typedValue, double prevValue, double k,
                     bool litres) {
        auto it = f.lastTyped.find(key);
        if (it != f.lastTyped.end() && it->second) return typedValue;
        double v = none;
        if (has(prevValue)) {
            v = prevValue / k;
            v = litres ? std::floor(v + 0.5) : std::floor(v * 1000 + 0.5) / 1000;
        }
        r.carried[key] = has(v) ? fmt::jsString(v) : "";
        return v;
    };

    if (p && has(r.utc)) r.elapsed = (r.utc - p->utc) / kMsPerHour;
    r.hours = f.hrs;
    if (r.sea && !f.hrsTyped && pos(r.elapsed)) {
        // Never below 0: a stoppage longer than the elapsed time leaves its guard mark instead.
        r.autoHours = round1(std::max(0.0, r.elapsed - (has(f.stop) ? f.stop : 0)));
        r.hours = r.autoHours;
    }

    if (has(f.latD) && has(f.lonD)) {
        r.lat = (f.latD + (has(f.latM) ? f.latM : 0) / 60) * (f.latH == "S" ? -1 : 1);
        r.lon = (f.lonD + (has(f.lonM) ? f.lonM : 0) / 60) * (f.lonH == "W" ? -1 : 1);
        r.pos = formatPart(f.latD, has(f.latM) ? f.latM : 0, true, f.latH == "S" ? 'S' : 'N') +
                " " +
                formatPart(f.lonD, has(f.lonM) ? f.lonM : 0, false, f.lonH == "W" ? 'W' : 'E');
    }
    if (p && has(p->lat) && has(p->lon) && has(r.lat))
        r.gc = geo::distanceNm(p->lat, p->lon, r.lat, r.lon);

    if (r.sea) {
        if (pos(r.hours) && has(f.dist) && f.dist >= 0) r.speed = f.dist / r.hours;
        if (has(f.rev) && p && has(p->rev) && f.rev > p->rev) {
            r.revs = f.rev - p->rev;
            r.revSource = "counter";
        } else if (pos(f.rpm) && pos(r.hours)) {
            r.revs = 60 * f.rpm * r.hours;
            r.revSource = "rpm";
        }
        if (pos(setup.pitch) && has(r.revs)) {
            r.engDist = setup.pitch * r.revs / 1852;
            if (r.engDist > 0 && has(f.dist)) r.slip = (r.engDist - f.dist) / r.engDist * 100;
            if (pos(r.hours)) r.engSpeed = r.engDist / r.hours;
        }
    }

    // Fuel by grade, in tonnes.
    for (const auto& g : setup.grades) {
        GradeOut o;
        o.grade = g;
        o.k = factor(setup, g);
        o.litres = o.k != 1;
        GradeIn in;
        if (auto it = f.fuel.find(g); it != f.fuel.end()) in = it->second;
        double prevRob = none;
        if (p)
            if (auto it = p->rob.find(g); it != p->rob.end()) prevRob = it->second;
        double last = carry("fuel|" + g, in.last, prevRob, o.k, o.litres);
        auto t = [&](double v) { return has(v) ? v * o.k : 0.0; };
        o.last = has(last) ? last * o.k : none;
        o.me = t(in.me);
        o.ae = t(in.ae);
        o.blr = t(in.blr);
        o.oth = t(in.oth);
        o.rcv = t(in.rcv);
        o.snd = has(in.snd) ? in.snd * o.k : none;
        o.total = o.me + o.ae + o.blr + o.oth;
        if (has(o.last)) o.calc = o.last - o.total + o.rcv;
        o.rob = has(o.snd) ? o.snd : o.calc;
        r.meTotal += o.me;
        r.allTotal += o.total;
        if (has(o.rob) && o.rob < 0) r.negative.push_back(g);
        if (has(o.snd) && has(o.calc) &&
            std::fabs(o.snd - o.calc) > std::max(0.5, 0.02 * std::fabs(o.calc))) {
            double d = (o.snd - o.calc) / o.k;
            std::string txt = o.litres ? fmt::toFixed(d, 0) : fmt::toFixed(d, setup.dec);
            r.sounding.push_back(g + " " + (d > 0 ? "+" : "") + txt + (o.litres ? " L" : " MT"));
        }
        r.grades.push_back(o);
    }

    static const char* loKeys[] = {"cyl", "mes", "aes"};
    for (int i = 0; i < 3; ++i) {
        double prevLo = !p ? none : i == 0 ? p->loCyl : i == 1 ? p->loMes : p->loAes;
        double last = carry(std::string("lo|") + loKeys[i], f.loLast[i], prevLo, 1, false);
        if (has(last)) r.loRob[i] = last - f.loC[i] + f.loRcv[i];
    }
    double fwLast = carry("fw|fw", f.fwLast, p ? p->fw : none, 1, false);
    if (has(fwLast)) r.fwRob = fwLast + f.fwProd - f.fwC + f.fwRcv;

    if (pos(r.hours)) r.dayFactor = 24 / r.hours;
    double daily = r.sea ? r.dayFactor : (pos(r.elapsed) ? 24 / r.elapsed : none);
    if (r.sea && has(r.dayFactor)) r.meDay = r.meTotal * r.dayFactor;
    if (has(daily)) r.allDay = r.allTotal * daily;
    if (pos(f.kw) && pos(setup.mcr)) r.load = f.kw / setup.mcr * 100;
    if (pos(f.kw) && pos(r.hours) && r.meTotal > 0) r.sfoc = 1000000 * r.meTotal / (f.kw * r.hours);
    if (f.loC[0] > 0 && pos(f.kw) && pos(r.hours)) r.cylRate = 930 * f.loC[0] / (f.kw * r.hours);
    for (auto& o : r.grades) {
        double use = has(daily) ? o.total * daily : none;
        if (pos(use) && pos(o.rob)) o.days = o.rob / use;
    }

    if (auto eta = parseLocal(f.etaIn, r.offset)) {
        r.eta = *eta;
        r.etaSource = "entered";
    } else if (r.sea && has(f.dtg) && f.dtg >= 0 && pos(r.speed) && has(r.utc)) {
        r.eta = r.utc + f.dtg / r.speed * kMsPerHour;
        r.etaSource = "at " + G(r.speed, 1) + " kn";
    }

    if (f.type == Type::Noon && pos(setup.cpSpd) && pos(r.speed)) {
        r.cp = true;
        r.goodWeather = f.bf <= setup.cpBf;
        double tol = (has(setup.cpTol) ? setup.cpTol : 0) / 100;
        r.corrSpeed = has(f.cur) ? r.speed - f.cur : r.speed;
        r.speedDiff = r.corrSpeed - setup.cpSpd;
        r.speedOk = r.corrSpeed >= setup.cpSpd * (1 - tol);
        if (pos(setup.cpCons) && has(r.meDay)) {
            r.consDiff = r.meDay - setup.cpCons;
            r.consOk = r.meDay <= setup.cpCons * (1 + tol);
        }
    }

    const std::string voy = trim(f.voy);
    if (!voy.empty()) {
        std::vector<const Saved*> same;
        for (const auto& s : log)
            if ((editId.empty() || s.id != editId) && trim(s.voy) == voy && has(s.utc) &&
                (!has(r.utc) || s.utc <= r.utc))
                same.push_back(&s);
        std::stable_sort(same.begin(), same.end(),
                         [](const Saved* a, const Saved* b) { return a->utc < b->utc; });
        size_t from = 0;
        for (size_t i = 0; i < same.size(); ++i)
            if (same[i]->type == "dep") from = i;
        if (f.type == Type::Departure) from = same.size();
        for (size_t i = from; i < same.size(); ++i) {
            ++r.vtdCount;
            r.vtdDist += same[i]->dist;
            r.vtdHours += same[i]->hrs;
            r.vtdFuel += same[i]->fuel;
        }
        ++r.vtdCount;
        r.vtdDist += r.sea && has(f.dist) ? f.dist : 0;
        r.vtdHours += r.sea && has(r.hours) ? r.hours : 0;
        r.vtdFuel += r.allTotal;
    }
    return r;
}

// ---- What the figures mean

std::vector<Check> checks(const Result& r) {
    std::vector<Check> c;
    const Setup& s = r.setup;
    const Form& f = r.form;
    if (trim(s.ship).empty())
        c.push_back(
            {Level::Info, "Fill Ship setup (step 1) once — name, pitch, MCR and fuel grades."});
    if (trim(f.dt).empty()) c.push_back({Level::Warn, "Enter the date & time of the report."});
    if (!r.negative.empty())
        c.push_back({Level::Err, "Negative ROB for " + join(r.negative, ", ") +
                                     " — check consumption or last ROB."});
    for (const auto& g : r.grades)
        if (!has(g.last) && !has(g.snd))
            c.push_back({Level::Warn,
                         g.grade + ": enter Last ROB (opening figure) so ROB can be calculated."});
    if (!r.sounding.empty())
        c.push_back({Level::Info, "Sounding vs calculated ROB: " + join(r.sounding, ", ") +
                                      " — mention the correction in remarks."});
    if (r.sea) {
        if (has(r.hours) && has(r.elapsed) && r.hours > r.elapsed + 0.1)
            c.push_back({Level::Err, "Steaming hours (" + G(r.hours, 1) +
                                         ") are more than the time since last report (" +
                                         G(r.elapsed, 1) + " h)."});
        if (has(r.slip) && (r.slip > 15 || r.slip < -5))
            c.push_back({Level::Warn, "Slip " + G(r.slip, 1) +
                                          "% looks unusual — check counter/RPM, current, or hull "
                                          "& propeller fouling."});
        else if (has(r.slip) && r.slip < 0)
            c.push_back({Level::Info, "Negative slip — normal with a favourable current."});
        if (has(r.gc) && r.gc > 5 && pos(f.dist) && std::fabs(f.dist - r.gc) / r.gc > 0.15)
            c.push_back({Level::Warn, "Distance " + G(f.dist, 1) +
                                          " NM differs from the straight-line distance from the "
                                          "last position (" +
                                          G(r.gc, 1) + " NM) — check position or route."});
        if (has(r.speed) && r.speed > 25)
            c.push_back({Level::Warn, "Average speed " + G(r.speed, 1) +
                                          " kn is very high — check distance and hours."});
        if (has(r.load) && r.load > 100)
            c.push_back({Level::Warn, "ME load " + G(r.load, 0) + "% MCR is above 100%."});
        if (has(r.sfoc) && (r.sfoc < 150 || r.sfoc > 240))
            c.push_back({Level::Warn, "SFOC " + G(r.sfoc, 0) +
                                          " g/kWh is outside the normal range — check flowmeter "
                                          "readings and power."});
        if (has(r.cylRate) && (r.cylRate < 0.5 || r.cylRate > 1.6))
            c.push_back({Level::Info, "Cylinder oil feed rate " + G(r.cylRate, 2) +
                                          " g/kWh — check against maker / ACC setting."});
    }
    for (const auto& g : r.grades)
        if (has(g.days) && g.days < 5)
            c.push_back({Level::Warn, g.grade + " ROB lasts only about " + G(g.days, 1) +
                                          " days at today's rate."});
    if (f.bf >= 8)
        c.push_back({Level::Info, "Heavy weather (BF " + std::to_string(f.bf) +
                                      ") — record it in remarks for the charterer."});
    if (r.cp && r.goodWeather && !r.speedOk)
        c.push_back({Level::Warn, "Below warranted speed by " + G(-r.speedDiff, 2) +
                                      " kn (current-corrected)."});
    if (r.cp && r.goodWeather && !r.consOk)
        c.push_back(
            {Level::Warn, "ME consumption " + G(r.consDiff, 2) + " MT/day above warranty."});
    if (r.cp && !r.goodWeather)
        c.push_back({Level::Info, "Not a good-weather day (BF " + std::to_string(f.bf) + " > " +
                                      fmt::jsString(r.setup.cpBf) +
                                      ") — excluded from CP performance."});
    if (c.empty()) c.push_back({Level::Ok, "All figures look consistent."});
    return c;
}

namespace {
std::string inUnits(const GradeOut& g, double tonnes, int dec, bool groupedForm) {
    if (!has(tonnes)) return groupedForm ? "—" : "-";
    double v = tonnes / g.k;
    int d = g.litres ? 0 : dec;
    return groupedForm ? G(v, d) : P(v, d);
}
bool anyLitres(const Result& r) {
    for (const auto& g : r.grades)
        if (g.litres) return true;
    return false;
}
}  // namespace

std::vector<Tile> tiles(const Result& r) {
    std::vector<Tile> t;
    const int dec = r.setup.dec;
    if (r.sea) {
        t.push_back({"Avg speed", G(r.speed, 2) + " kn",
                     G(r.form.dist, 1) + " NM in " + G(r.hours, 1) + " h", ""});
        std::string sub;
        if (has(r.engDist))
            sub = "Engine dist " + G(r.engDist, 1) + " NM (" +
                  (r.revSource == "counter" ? "counter" : "avg RPM") + ")";
        else
            sub = pos(r.setup.pitch) ? "Enter RPM or counter" : "Add pitch in setup";
        t.push_back({"Slip", has(r.slip) ? G(r.slip, 1) + " %" : "—", sub, ""});
        t.push_back({"ME cons / day", G(r.meDay, dec) + " MT",
                     has(r.sfoc) ? "SFOC " + G(r.sfoc, 0) + " g/kWh"
                                 : "Total all " + G(r.allDay, dec) + " MT/day",
                     ""});
    } else {
        t.push_back({"Cons / day", G(r.allDay, dec) + " MT",
                     G(r.allTotal, dec) + " MT since last report", ""});
    }
    std::vector<std::string> robs, names, days;
    const bool litres = anyLitres(r);
    for (const auto& g : r.grades) {
        names.push_back(g.grade);
        if (litres)
            robs.push_back(has(g.rob) ? inUnits(g, g.rob, dec, true) + (g.litres ? " L" : " MT")
                                      : "—");
        else
            robs.push_back(G(g.rob, dec));
        if (has(g.days)) days.push_back(g.grade + " " + G(g.days, 0) + " d");
    }
    t.push_back({"ROB", join(robs, " / ") + (litres ? "" : " MT"),
                 join(names, " / ") + (days.empty() ? "" : " · " + join(days, ", ")), ""});
    if (r.sea)
        t.push_back({"ETA", has(r.eta) ? formatTime(r.eta, r.offset) : "—",
                     has(r.eta) ? "LT · " + r.etaSource : "Enter distance to go", ""});
    if (r.cp) {
        std::string value = !r.goodWeather            ? "Not GW day"
                            : (r.speedOk && r.consOk) ? "Within CP"
                                                      : "Check";
        std::string sub =
            !r.goodWeather ? "BF " + std::to_string(r.form.bf) + " > " + fmt::jsString(r.setup.cpBf)
                           : "Speed " + signed2(r.speedDiff) + " kn" +
                                 (has(r.consDiff) ? " · ME " + signed2(r.consDiff) + " MT/d" : "");
        std::string mark = !r.goodWeather ? "" : (r.speedOk && r.consOk) ? "good" : "bad";
        t.push_back({"CP performance", value, sub, mark});
    }
    return t;
}

std::vector<std::pair<std::string, std::string>> calcRows(const Result& r) {
    std::vector<std::pair<std::string, std::string>> rows;
    const int dec = r.setup.dec;
    if (r.sea) {
        rows.push_back({"Engine speed", G(r.engSpeed, 2) + " kn"});
        rows.push_back({"ME load", has(r.load) ? G(r.load, 1) + " % MCR" : "—"});
        rows.push_back(
            {"Cylinder oil feed rate", has(r.cylRate) ? G(r.cylRate, 2) + " g/kWh" : "—"});
        if (has(r.form.cur) && has(r.speed))
            rows.push_back({"Speed corrected for current", G(r.speed - r.form.cur, 2) + " kn"});
    }
    rows.push_back({"Total cons since last", G(r.allTotal, dec) + " MT"});
    std::string fw = G(r.fwRob, 1) + " MT";
    if (r.form.fwC > 0 && pos(r.elapsed))
        fw += " · " + G(24 * r.form.fwC / r.elapsed, 1) + " MT/day used";
    rows.push_back({"Fresh water ROB", fw});
    if (r.vtdCount > 1)
        rows.push_back({"Voyage to date (" + std::to_string(r.vtdCount) + " reports)",
                        G(r.vtdDist, 0) + " NM · " + G(r.vtdHours, 1) + " h · avg " +
                            G(r.vtdHours > 0 ? r.vtdDist / r.vtdHours : none, 2) + " kn · " +
                            G(r.vtdFuel, dec) + " MT"});
    return rows;
}

Hints hints(const Result& r) {
    Hints h;
    if (r.prev)
        h.prevInfo = "Last report: " + formatTime(r.prev->utc, r.prev->off) + " LT · " +
                     (r.prev->pos.empty() ? "-" : r.prev->pos) + " — ROB carried forward";
    else
        h.prevInfo = "First report — enter opening ROB in \u201cLast ROB\u201d";
    if (has(r.elapsed)) {
        h.hrs = "Time since last report: " + G(r.elapsed, 1) + " h";
        if (r.prev && r.prev->off != r.offset)
            h.hrs +=
                " (clocks changed " + zoneText(r.prev->off) + " \u2192 " + zoneText(r.offset) + ")";
    }
    if (r.sea && has(r.gc)) h.gc = "Great-circle from last position: " + G(r.gc, 1) + " NM";
    if (r.revSource == "counter")
        h.rev = G(r.revs, 0) + " revolutions since last report (avg " +
                G(r.revs / r.hours / 60, 1) + " RPM)";
    else if (r.prev && has(r.prev->rev))
        h.rev = "Last counter: " + G(r.prev->rev, 0);
    return h;
}

std::map<std::string, std::string> cells(const Result& r) {
    std::map<std::string, std::string> c;
    for (const auto& g : r.grades) {
        c["fuel|" + g.grade + "|tot"] = inUnits(g, g.total, r.setup.dec, true);
        c["fuel|" + g.grade + "|rob"] = inUnits(g, g.rob, r.setup.dec, true);
    }
    static const char* lo[] = {"cyl", "mes", "aes"};
    for (int i = 0; i < 3; ++i) c[std::string("lo|") + lo[i] + "|rob"] = G(r.loRob[i], 0);
    c["fw|fw|rob"] = G(r.fwRob, 1);
    return c;
}

std::vector<std::string> negativeCells(const Result& r) {
    std::vector<std::string> out;
    for (const auto& g : r.grades)
        if (has(g.rob) && g.rob < 0) out.push_back("fuel|" + g.grade + "|rob");
    return out;
}

// ---- Texts

namespace {
std::string etaText(const Result& r) {
    return has(r.eta) ? formatTime(r.eta, r.offset) + " LT" : "-";
}
std::string rpmText(const Result& r) {
    if (has(r.form.rpm)) return P(r.form.rpm, 1);
    if (r.revSource == "counter" && pos(r.hours)) return P(r.revs / r.hours / 60, 1);
    return "-";
}
std::string seaLabel(int sea) {
    const auto& l = seaStateLabels();
    return sea >= 0 && sea < static_cast<int>(l.size()) ? l[static_cast<size_t>(sea)]
                                                        : std::to_string(sea);
}
}  // namespace

std::string fullText(const Result& r) {
    const Setup& s = r.setup;
    const Form& f = r.form;
    const int dec = s.dec;
    std::vector<std::string> L;
    std::string ship = trim(s.ship);
    L.push_back(std::string(typeInfo(f.type).title) + " — " +
                (ship.empty() ? "[SHIP]" : upper(ship)) +
                (trim(s.imo).empty() ? "" : " (IMO " + trim(s.imo) + ")"));
    L.push_back("VOYAGE: " + orDashText(f.voy) + "   FROM: " + upper(orDashText(f.from)) +
                "   TO: " + upper(orDashText(f.to)));
    L.push_back("DATE/TIME: " + formatTime(r.utc, r.offset) + " LT (" + zoneText(r.offset) +
                ") / " + formatTime(r.utc, 0) + " UTC");
    L.push_back("POSITION: " + (r.pos.empty() ? "-" : r.pos) +
                (r.sea && !trim(f.course).empty() ? "   COURSE: " + trim(f.course) + " T" : ""));
    if (r.sea) {
        L.push_back("");
        L.push_back("-- NAVIGATION --");
        L.push_back("STEAMING TIME: " + P(r.hours, 1) + " HRS   STOPPAGE: " + P(f.stop, 1) +
                    " HRS");
        L.push_back("DIST OBSERVED: " + P(f.dist, 1) + " NM   ENGINE DIST: " + P(r.engDist, 1) +
                    " NM   SLIP: " + P(r.slip, 1) + " %");
        L.push_back("AVG SPEED: " + P(r.speed, 2) + " KN   DTG: " + P(f.dtg, 0) +
                    " NM   ETA: " + etaText(r));
        L.push_back("");
        L.push_back("-- MAIN ENGINE --");
        std::string power = "-";
        if (has(f.kw))
            power = G(f.kw, 0) + " KW" + (has(r.load) ? " (" + P(r.load, 0) + "% MCR)" : "");
        L.push_back("AVG RPM: " + rpmText(r) + "   POWER: " + power);
        std::vector<std::string> eng;
        if (!trim(f.scav).empty()) eng.push_back("SCAV AIR: " + trim(f.scav) + " BAR");
        if (!trim(f.exh).empty()) eng.push_back("EXH AVG: " + trim(f.exh) + " C");
        if (!trim(f.tc).empty()) eng.push_back("T/C: " + trim(f.tc) + " RPM");
        if (has(f.rev)) eng.push_back("REV CTR: " + G(f.rev, 0));
        if (!eng.empty()) L.push_back(join(eng, "   "));
        L.push_back("ME CONS: " + P(r.meDay, dec) +
                    " MT/DAY   SFOC: " + (has(r.sfoc) ? P(r.sfoc, 0) + " G/KWH" : "-") +
                    (has(r.cylRate) ? "   CYL OIL: " + P(r.cylRate, 2) + " G/KWH" : ""));
        L.push_back("");
        L.push_back("-- WEATHER --");
        L.push_back("WIND: " + orDashText(f.wd) + " BF " + std::to_string(f.bf) +
                    "   SEA: " + upper(seaLabel(f.sea)) +
                    (trim(f.swell).empty() ? "" : "   SWELL: " + upper(trim(f.swell)) + " M") +
                    (has(f.cur) ? "   CURRENT: " + std::string(f.cur > 0 ? "+" : "") +
                                      fmt::jsString(f.cur) + " KN"
                                : ""));
    }
    std::vector<std::string> litreGrades;
    for (const auto& g : r.grades)
        if (g.litres) litreGrades.push_back(g.grade);
    L.push_back("");
    L.push_back(
        "-- FUEL OIL (" +
        (litreGrades.empty() ? std::string("MT") : "MT; " + join(litreGrades, "/") + " IN LITRES") +
        ") --");
    const size_t w = dec == 3 ? 1 : 0;
    auto row = [&](const std::vector<std::string>& v) {
        std::string line = padRight(v[0], 7);
        for (size_t i = 1; i <= 4; ++i) line += padLeft(v[i], 8 + w);
        line += padLeft(v[5], 9 + w) + padLeft(v[6], 9 + w) + padLeft(v[7], 10 + w);
        return line;
    };
    L.push_back(row({"GRADE", "ME", "AE", "BLR", "OTH", "TOTAL", "RCVD", "ROB"}));
    for (const auto& g : r.grades)
        L.push_back(row({g.grade, inUnits(g, g.me, dec, false), inUnits(g, g.ae, dec, false),
                         inUnits(g, g.blr, dec, false), inUnits(g, g.oth, dec, false),
                         inUnits(g, g.total, dec, false), inUnits(g, g.rcv, dec, false),
                         inUnits(g, g.rob, dec, false)}));
    L.push_back(
        "TOTAL CONS: " + P(r.allTotal, dec) + " MT (" + P(r.allDay, dec) + " MT/DAY)" +
        (litreGrades.empty() ? "" : " — LITRES CONVERTED AT " + P(s.density, 1) + " KG/M3"));
    L.push_back("");
    L.push_back("-- LUBE OIL (LTR) --");
    L.push_back(std::string(14, ' ') + padLeft("CONS", 8) + padLeft("RCVD", 8) + padLeft("ROB", 9));
    static const char* loNames[] = {"ME CYL. OIL", "ME SYSTEM OIL", "AE SYSTEM OIL"};
    for (int i = 0; i < 3; ++i)
        L.push_back(padRight(loNames[i], 14) + padLeft(P(f.loC[i], 0), 8) +
                    padLeft(P(f.loRcv[i], 0), 8) + padLeft(P(r.loRob[i], 0), 9));
    L.push_back("");
    L.push_back("-- FRESH WATER (MT) --");
    L.push_back("PRODUCED: " + P(f.fwProd, 1) + "   CONSUMED: " + P(f.fwC, 1) +
                (f.fwRcv > 0 ? "   RCVD: " + P(f.fwRcv, 1) : "") + "   ROB: " + P(r.fwRob, 1));
    if (!trim(f.dg).empty() || !trim(f.blr).empty()) {
        std::vector<std::string> hrs;
        if (!trim(f.dg).empty()) hrs.push_back("DG: " + trim(f.dg) + " HRS");
        if (!trim(f.blr).empty()) hrs.push_back("BOILER: " + trim(f.blr) + " HRS");
        L.push_back("");
        L.push_back("RUNNING HOURS — " + join(hrs, "   "));
    }
    if (r.vtdCount > 1) {
        L.push_back("");
        L.push_back("VOYAGE TO DATE: " + G(r.vtdDist, 0) + " NM / " + P(r.vtdHours, 1) +
                    " HRS / AVG " + P(r.vtdHours > 0 ? r.vtdDist / r.vtdHours : none, 2) +
                    " KN / FUEL " + P(r.vtdFuel, dec) + " MT");
    }
    L.push_back("");
    L.push_back("REMARKS: " + (trim(f.rem).empty() ? std::string("NIL") : upper(trim(f.rem))));
    L.push_back("");
    L.push_back("MASTER: " + upper(orDashText(s.master)) + "   C/E: " + upper(orDashText(s.ce)));
    return join(L, "\n");
}

std::string shortText(const Result& r) {
    const Setup& s = r.setup;
    const Form& f = r.form;
    const int dec = s.dec;
    std::vector<std::string> L;
    std::string ship = trim(s.ship);
    L.push_back("*" + (ship.empty() ? std::string("SHIP") : ship) + " — " + typeInfo(f.type).title +
                "*");
    L.push_back(formatTime(r.utc, r.offset) + " LT · Voy " + orDashText(f.voy) + " · " +
                orDashText(f.from) + " \u2192 " + orDashText(f.to));
    L.push_back("Pos: " + (r.pos.empty() ? "-" : r.pos));
    if (r.sea) {
        L.push_back("Dist " + P(f.dist, 1) + " NM / " + P(r.hours, 1) + " h · Spd " +
                    P(r.speed, 2) + " kn · Slip " + P(r.slip, 1) + "%");
        L.push_back("RPM " + rpmText(r) + (has(r.load) ? " · Load " + P(r.load, 0) + "%" : "") +
                    " · ME " + P(r.meDay, dec) + " MT/d");
        L.push_back("DTG " + P(f.dtg, 0) + " NM · ETA " + etaText(r));
        L.push_back("Wx: " + orDashText(f.wd) + " BF" + std::to_string(f.bf) + " · Sea " +
                    std::to_string(f.sea));
    }
    std::vector<std::string> cons, rob;
    for (const auto& g : r.grades) {
        cons.push_back(g.grade + " " + inUnits(g, g.total, dec, false) + (g.litres ? " L" : ""));
        rob.push_back(g.grade + " " + inUnits(g, g.rob, dec, false) + (g.litres ? " L" : ""));
    }
    L.push_back("Cons: " + join(cons, " · "));
    L.push_back("ROB: " + join(rob, " · ") + " · FW " + P(r.fwRob, 0));
    if (!trim(f.rem).empty()) L.push_back("Rmk: " + trim(f.rem));
    return join(L, "\n");
}

Saved toSaved(const Result& r) {
    Saved s;
    s.type = typeInfo(r.form.type).code;
    s.voy = trim(r.form.voy);
    s.utc = r.utc;
    s.off = r.offset;
    s.pos = r.pos;
    s.lat = r.pos.empty() ? none : r.lat;
    s.lon = r.pos.empty() ? none : r.lon;
    s.dist = r.sea && has(r.form.dist) ? r.form.dist : 0;
    s.hrs = r.sea && has(r.hours) ? r.hours : 0;
    s.spd = r.speed;
    s.slip = r.slip;
    s.meDay = r.meDay;
    s.fuel = r.allTotal;
    s.rev = has(r.form.rev) ? r.form.rev : r.prev ? r.prev->rev : none;
    for (const auto& g : r.grades)
        if (has(g.rob)) s.rob[g.grade] = g.rob;
    s.loCyl = r.loRob[0];
    s.loMes = r.loRob[1];
    s.loAes = r.loRob[2];
    s.fw = r.fwRob;
    return s;
}

// ---- The log as CSV

std::string csv(const std::vector<Saved>& log, int dec) {
    std::vector<const Saved*> list;
    for (const auto& s : log) list.push_back(&s);
    std::stable_sort(list.begin(), list.end(), [](const Saved* a, const Saved* b) {
        return (has(a->utc) ? a->utc : 0) < (has(b->utc) ? b->utc : 0);
    });
    std::vector<std::string> grades;
    for (const Saved* s : list)
        for (const auto& g : gradeOrder(s->rob))
            if (std::find(grades.begin(), grades.end(), g) == grades.end()) grades.push_back(g);
    std::vector<std::string> head = {"Date/time LT", "UTC offset", "Type",         "Voyage",
                                     "Position",     "Steaming h", "Distance NM",  "Avg speed kn",
                                     "Slip %",       "ME MT/day",  "Total cons MT"};
    for (const auto& g : grades) head.push_back("ROB " + g + " MT");
    head.push_back("FW ROB MT");
    head.push_back("Cyl oil ROB L");
    std::string out = "\xEF\xBB\xBF";
    auto line = [&](const std::vector<std::string>& cells) {
        for (size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvField(cells[i]);
        out += "\r\n";
    };
    line(head);
    for (const Saved* s : list) {
        auto t = typeByCode(s->type);
        std::vector<std::string> c = {formatTime(s->utc, s->off),
                                      fmt::jsString(s->off),
                                      t ? typeInfo(*t).title : s->type,
                                      s->voy,
                                      s->pos,
                                      P(s->hrs, 1),
                                      P(s->dist, 1),
                                      P(s->spd, 2),
                                      P(s->slip, 1),
                                      P(s->meDay, dec),
                                      P(s->fuel, dec)};
        for (const auto& g : grades) {
            auto it = s->rob.find(g);
            c.push_back(it == s->rob.end() ? "" : B(it->second, dec));
        }
        c.push_back(B(s->fw, 1));
        c.push_back(B(s->loCyl, 0));
        line(c);
    }
    return out;
}

std::string fileSafe(const std::string& ship) {
    std::string name = trim(ship).empty() ? "ship" : trim(ship), out;
    bool run = false;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '_') {
            out += static_cast<char>(c);
            run = false;
        } else if (!run) {
            out += '-';
            run = true;
        }
    }
    return out;
}

std::string csvFileName(const std::string& ship) {
    return "Noon-Reports-" + fileSafe(ship) + ".csv";
}

std::string setupSummary(const Setup& s) {
    if (trim(s.ship).empty()) return "Saved on this device";
    std::string out = trim(s.ship) + " · " + join(s.grades, " / ");
    if (has(s.cpSpd))
        out += " · CP " + fmt::jsString(s.cpSpd) + " kn / " +
               (has(s.cpCons) ? fmt::jsString(s.cpCons) : std::string("-")) + " MT";
    return out;
}

}  // namespace zf::voyage::noon
