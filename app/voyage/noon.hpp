// Noon report: the day's report from the form and the previous saved report — elapsed time across
// clock changes, steaming hours, great-circle distance, revolutions, slip, speeds, consumption by
// grade, SFOC, cylinder-oil feed rate, ROB carried forward, ETA, the charter-party check, the
// voyage to date, the check rows and the report texts (full and short), and the CSV of the log.
//
// Figures are doubles; a figure that has no value is NaN (`none`), so every step can say "when
// known" with std::isnan. Typed texts are read by the commands; the domain sees numbers only.
#pragma once

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zf::voyage::noon {

inline constexpr double none = std::numeric_limits<double>::quiet_NaN();
inline bool has(double x) { return !std::isnan(x); }

// ---- Positions: "10-15.4N 115-55.0E"
struct LatLon {
    double lat = 0, lon = 0;
};
// One part: degrees (two digits for latitude, three for longitude), "-", minutes with one decimal
// and a leading zero, the hemisphere letter. Minutes that round to 60.0 carry into the degrees.
std::string formatPart(double degrees, double minutes, bool latitude, char hemisphere);
std::string formatPosition(double lat, double lon);
// "13-40.0N 119-40.0E", "13 40.0 N 119 40.0 E", "13°40.0'N 119°40.0'E": degrees, minutes and the
// hemisphere of each part. Nullopt for anything else (degrees or minutes out of range, a missing
// hemisphere, extra text).
std::optional<LatLon> parsePosition(const std::string& text);

// ---- Time
// "2026-12-20T12:00" as the clock in a zone `offset` hours from UTC → ms since 1970 (UTC).
std::optional<double> parseLocal(const std::string& text, double offset);
// DD-MMM-YYYY HHMM of a UTC time seen in a zone.
std::string formatTime(double utcMs, double offset);
// "UTC+8", "UTC−5.5" (minus sign U+2212), "UTC+0".
std::string zoneText(double offset);

// ---- Setup and report types
enum class Type { Noon, Departure, Arrival, Anchor, Port };
struct TypeInfo {
    Type type;
    const char* code;
    const char* button;
    const char* title;
};
const std::vector<TypeInfo>& types();
const TypeInfo& typeInfo(Type t);
std::optional<Type> typeByCode(const std::string& code);
inline bool atSea(Type t) { return t == Type::Noon || t == Type::Departure || t == Type::Arrival; }

// The grades a setup may carry, in this order.
const std::vector<std::string>& allGrades();
// Wind directions, the Beaufort and the Douglas sea-state labels.
const std::vector<std::string>& windDirections();
const std::vector<std::string>& beaufortLabels();
const std::vector<std::string>& seaStateLabels();

struct Setup {
    std::string ship, imo, master, ce, mail;
    double pitch = none, mcr = none, utc = 8;
    std::vector<std::string> grades{"VLSFO", "LSMGO"};
    bool litres = false;  // LSMGO and MDO entered in litres (the density is valid)
    double density = none;
    int dec = 3;
    double cpSpd = none, cpCons = none, cpBf = 4, cpTol = 5;
};
// Tonnes per litre of a grade (1 for a grade in tonnes).
double factor(const Setup& s, const std::string& grade);
inline bool inLitres(const Setup& s, const std::string& g) { return factor(s, g) != 1; }

// ---- A saved report, as the log keeps it (the members the calculation reads)
struct Saved {
    std::string id, type = "noon", voy, pos, text;  // type: the code as stored
    double utc = none, off = 0;
    double lat = none, lon = none;
    double dist = 0, hrs = 0, fuel = 0, rev = none;
    double spd = none, slip = none, meDay = none;
    std::map<std::string, double> rob;
    double loCyl = none, loMes = none, loAes = none, fw = none;
    bool sample = false;
};
// The grades of a ROB record in the order of allGrades(), then any others as stored.
std::vector<std::string> gradeOrder(const std::map<std::string, double>& rob);
// Sample reports are left out of the previous-report search unless the current report is a
// sample itself.
bool isSample(const Saved& r);

// ---- The form
struct GradeIn {
    double last = none, me = 0, ae = 0, blr = 0, oth = 0, rcv = 0, snd = none;  // in grade units
};
struct Form {
    Type type = Type::Noon;
    std::string voy, dt, from, to, wd, swell, rem, course, scav, exh, tc, dg, blr, etaIn,
        latH = "N", lonH = "E";
    double latD = none, latM = none, lonD = none, lonM = none;
    double hrs = none, stop = 0, dist = none, dtg = none;
    double rpm = none, rev = none, kw = none, cur = none;
    int bf = 4, sea = 3;
    bool hrsTyped = false;
    std::map<std::string, GradeIn> fuel;
    std::map<std::string, bool> lastTyped;  // "fuel|VLSFO", "lo|cyl", "fw|fw"
    // Lube oil (litres): cyl, mes, aes; fresh water (MT).
    double loLast[3] = {none, none, none}, loC[3] = {0, 0, 0}, loRcv[3] = {0, 0, 0};
    double fwLast = none, fwProd = 0, fwC = 0, fwRcv = 0;
};

enum class Level { Err, Warn, Info, Ok };
struct Check {
    Level level;
    std::string text;
};
struct Tile {
    std::string cap, value, sub, mark;  // mark: "", "good", "bad"
};
struct GradeOut {
    std::string grade;
    bool litres = false;
    double k = 1;
    double last = none, me = 0, ae = 0, blr = 0, oth = 0, rcv = 0, snd = none;  // tonnes
    double total = 0, calc = none, rob = none, days = none;
};

struct Result {
    Setup setup;
    Form form;
    bool sea = true;
    double utc = none, offset = 8;
    const Saved* prev = nullptr;
    std::optional<Saved> prevCopy;
    double elapsed = none;
    double hours = none;      // steaming hours used (typed or automatic)
    double autoHours = none;  // the value set into the field when not typed
    double lat = none, lon = none;
    std::string pos;
    double gc = none, speed = none, revs = none, engDist = none, slip = none, engSpeed = none;
    std::string revSource;  // "counter", "rpm" or ""
    std::vector<GradeOut> grades;
    double meTotal = 0, allTotal = 0, meDay = none, allDay = none, dayFactor = none;
    double load = none, sfoc = none, cylRate = none;
    double loRob[3] = {none, none, none}, fwRob = none;
    double eta = none;
    std::string etaSource;
    bool cp = false, goodWeather = false, speedOk = true, consOk = true;
    double corrSpeed = none, speedDiff = none, consDiff = none;
    int vtdCount = 0;
    double vtdDist = 0, vtdHours = 0, vtdFuel = 0;
    std::vector<std::string> negative, sounding;
    // Carried "Last ROB" values the page writes into untyped inputs: key → text ("" when unknown).
    std::map<std::string, std::string> carried;
};

// The whole calculation. `log` is the saved reports; `editId` the report being edited ("" none).
Result compute(const Setup& setup, const Form& form, const std::vector<Saved>& log,
               const std::string& editId);

std::vector<Check> checks(const Result& r);
std::vector<Tile> tiles(const Result& r);
std::vector<std::pair<std::string, std::string>> calcRows(const Result& r);
std::string fullText(const Result& r);
std::string shortText(const Result& r);

struct Hints {
    std::string prevInfo, hrs, gc, rev;
};
Hints hints(const Result& r);
// The table cells the page shows: "fuel|VLSFO|tot", "fuel|VLSFO|rob", "lo|cyl|rob", "fw|fw|rob".
std::map<std::string, std::string> cells(const Result& r);
// Keys of ROB cells that are below 0.
std::vector<std::string> negativeCells(const Result& r);

// The report as the log keeps it (without id, text, form and saved time).
Saved toSaved(const Result& r);

// The CSV file of the log (time order), with the byte-order mark and CR LF rows.
std::string csv(const std::vector<Saved>& log, int dec);
// The ship name in a file name: every run of characters other than letters, digits and "_"
// becomes "-"; "ship" without a name.
std::string fileSafe(const std::string& ship);
// "Noon-Reports-{ship}.csv".
std::string csvFileName(const std::string& ship);

// Setup summary line.
std::string setupSummary(const Setup& s);

}  // namespace zf::voyage::noon
