// Refrigeration and air conditioning: saturation pressure and temperature of seven refrigerants
// from a 1 K table, superheat on the dew curve and subcooling on the bubble curve with their
// classes, the fault diagnosis from the two, the air-in-condenser check of a stopped plant, the
// quick pressure–temperature conversion and the chart. Pressures as typed are gauge pressures in
// one of four units; the table holds absolute pressures in bar.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zf::refrig {

// ---- The saturation table (refrig_table.cpp, written by tools/refrig/generate.cpp)

inline constexpr int kPoints = 116, kRefrigerants = 7;
inline constexpr double kFirstT = -50, kLastT = 65, kStepT = 1;
inline constexpr double kAtmosphere = 1.01325;  // bar

struct SaturationColumns {
    const char* id;
    const std::array<double, kPoints>* bubble;  // bar absolute
    const std::array<double, kPoints>* dew;     // nullptr: no glide, the bubble column serves both
};
extern const std::array<SaturationColumns, kRefrigerants> ZF_REFRIG_PT;

// ---- Refrigerants and units

struct Refrigerant {
    std::string id, label, note;
    const SaturationColumns* columns = nullptr;
    bool glide() const { return columns->dew != nullptr; }
};
// In the order of the page's choice (R404A first).
const std::vector<Refrigerant>& refrigerants();
const Refrigerant* refrigerantById(std::string_view id);

struct Unit {
    std::string code, label, option;  // "bar", "bar g", "bar (gauge)"
    double factor = 1;                // per bar
    int decimals = 2;
};
const std::vector<Unit>& units();
const Unit* unitByCode(std::string_view code);

double toAbsolute(double gauge, const Unit& u);  // bar absolute
double toGauge(double absolute, const Unit& u);  // in the unit

enum class Curve { Bubble, Dew };
// Saturation pressure (bar absolute) at t °C, interpolated linearly in ln p; nullopt outside
// −50 … +65 °C.
std::optional<double> pressureAt(const Refrigerant& r, Curve c, double t);
// Saturation temperature (°C) at an absolute pressure (bar); nullopt outside the column.
std::optional<double> temperatureAt(const Refrigerant& r, Curve c, double pAbs);

// ---- Classes and the diagnosis

enum class Mark { Good, Warning, Bad };
struct Chip {
    std::string text;
    Mark mark = Mark::Good;
};
Chip superheatChip(double k);
Chip subcoolingChip(double k);

enum class Band { Low, Normal, High };
Band superheatBand(double k);   // low < 3, high > 10
Band subcoolingBand(double k);  // low < 2, high > 10

enum class Level { Normal, Attention, Note };
const char* levelLabel(Level l);
struct Diagnosis {
    Level level = Level::Normal;
    std::string title;
    std::vector<std::string> advice;
};
// The diagnosis from the classes of the two readings; none without either.
std::optional<Diagnosis> diagnose(std::optional<Band> superheat, std::optional<Band> subcooling);

// ---- The page

// The fields as numbers (nullopt: not given); pressures are gauge pressures in `unit`.
struct Inputs {
    std::string gas = "R404A", unit = "bar";
    std::optional<double> sp, st, lp, lt, sw, ap, at, qp, qt;
    bool chart = true;  // the chart rows too
};

struct Row {
    std::string label, value;
    std::optional<Chip> chip;
};
struct Line {
    std::string text;
    Mark mark = Mark::Good;
    bool strong = false;  // `text` starts with a bold sentence of `lead` characters
    size_t lead = 0;
};
// One output area: rows of figures and lines of text; `out` holds an out-of-range message.
struct Area {
    std::vector<Row> rows;
    std::vector<Line> lines;
};

struct Result {
    const Refrigerant* gas = nullptr;
    const Unit* unit = nullptr;
    std::string gasTitle, gasNote, range;
    std::optional<double> te, superheat, tc, tcDew, subcooling, aboveSea;
    std::optional<Chip> shChip, scChip;
    Area sh, sc, air, quick;
    std::optional<Diagnosis> dx;
    std::string dxEmpty;  // the line shown when there is no diagnosis
    // The chart: header cells, unit row, and per row the temperature and gauge values.
    std::vector<std::string> chartHead, chartSub;
    std::vector<std::vector<std::string>> chart;
    std::string chartNote;
};
// Unknown refrigerant or unit ids fall back to R404A and bar.
Result compute(const Inputs& in);

// The copied summary, with the pressures and temperatures as the user typed them.
struct Typed {
    std::string sp, st, lp, lt;
};
std::string summary(const Result& r, const Typed& typed);

// A gauge pressure converted from one unit to another, rounded to the new unit's decimals + 1.
// Written with a plain "-" like a typed number.
std::string convertTyped(double value, const Unit& from, const Unit& to);

// A figure as the page shows it: fixed decimals, "−" for a negative value.
std::string fixed(double x, int digits);

}  // namespace zf::refrig
