// Tank sounding: the tank record with its calibration tables, and the computation from an
// observed sounding or ullage at one trim and list to a corrected volume and tonnes in air; the
// whole sounding sheet (rows, totals per contents, checks) and the totals of a saved sounding.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zf::tanks {

using Cell = std::optional<double>;

// At most this many saved soundings are kept; saving one more drops the oldest.
inline constexpr size_t kMaxSavedSoundings = 300;

enum class Contents { FuelOil, DieselOil, LubeOil, Other };
// "FO", "DO", "LO", "OT"; any other code reads as Other.
Contents contentsFromCode(std::string_view code);
const char* contentsCode(Contents c);
const char* contentsName(Contents c);  // "Fuel oil", "Diesel / gas oil", "Lube oil", "Other"

enum class Unit { Metre, Centimetre };
enum class Layout { AngleRows, SoundingRows };  // how the editor shows a correction table
enum class TrimDir { Stern, Head };
enum class Side { Port, Starboard };
enum class ReadingMode { Sounding, Ullage };
enum class TrimSign { NegativeByStern, PositiveByStern };

// A list (heel) or trim correction table: corrections to ADD to the sounding.
struct CorrTable {
    std::vector<double> rows;             // ascending angle axis (heel ° or trim m), table-signed
    std::vector<double> cols;             // ascending sounding axis, in `su`
    std::vector<std::vector<Cell>> vals;  // [row][col]
    Unit su = Unit::Metre;                // sounding unit of cols
    Unit cu = Unit::Metre;                // correction unit
    Layout lay = Layout::AngleRows;
    int dp = 0;  // decimals the booklet writes the corrections with, when known
    bool empty() const { return rows.empty() || cols.empty(); }
};

struct Tank {
    std::string id, name;
    Contents type = Contents::FuelOil;
    std::optional<double> cap;
    std::string dens;                     // usual density at 15 °C as typed
    std::vector<Cell> trims;              // trim column headings (m, table-signed)
    std::vector<std::vector<Cell>> rows;  // [sounding cm, volume per trim column]
    std::optional<double> ref;            // ullage reference height, cm
    std::optional<CorrTable> heel, trimC;
    int vdp = 0;  // decimals the booklet writes the volumes with, when known
};

struct Conditions {
    double trim = 0, list = 0;
    TrimDir trimDir = TrimDir::Stern;
    Side listDir = Side::Starboard;
    ReadingMode mode = ReadingMode::Sounding;
    double trimTab = 0, heelTab = 0;
};

struct Reading {
    Cell r, t, d;  // reading (cm), temperature °C, density at 15 °C kg/m³
};

struct Step {
    std::string label, work, value;
};

enum class RowState { NoReading, Error, Volume };

struct TankResult {
    RowState state = RowState::NoReading;
    std::string error;  // the row's error (state Error)
    double obs = 0, snd0 = 0, snd = 0, vol = 0;
    Cell hc, tc, cap, pct, t, d, vcf, v15, mt;
    std::vector<Step> steps;
    std::string warn;
};

// Bracketing on an ascending axis: (lower index, upper index, outside).
struct Bracket {
    size_t lo = 0, hi = 0;
    bool outside = false;
};
Bracket bracket(const std::vector<double>& axis, double x);
double lerp(double x0, double x1, double y0, double y1, double x);

struct CorrLookup {
    bool none = true;
    double cm = 0;             // correction in cm
    double tableSounding = 0;  // sounding in the table's unit
    bool angleOutside = false, soundingOutside = false;
    std::string explain;
};
CorrLookup lookupCorrection(const std::optional<CorrTable>& table, double angle, double soundingCm,
                            const std::string& word, bool explain = true);

// The largest gap between two neighbouring rows a reading may fall into: max(10 cm, 3 × the
// median row step of the whole table). `soundings` ascending.
double tableGapLimit(const std::vector<double>& soundings);

struct VolumeAt {
    std::string error;
    double vol = 0;
    bool trimClamped = false;
    std::vector<Step> steps;
};
VolumeAt volumeAt(const Tank& tank, double soundingCm, double trim, bool working = true);

Conditions conditionsFrom(double trim, TrimDir trimDir, double list, Side listDir, ReadingMode mode,
                          TrimSign trimSign, Side heelSign);

// `working`: build the texts of the calculation steps (only for a working that is shown).
TankResult computeTank(const Tank& tank, const Reading& reading, const Conditions& c,
                       bool working = true);

// ---- The sounding sheet: every tank of the register at one set of conditions.

// One tank's typed reading, already read: a text that could not be read leaves its refusal
// (naming the column) in `refused`, and the row is in error.
struct SheetReading {
    Reading reading;
    std::string refused;
};

enum class CheckLevel { Warning, Note };
struct Check {
    CheckLevel level;
    std::string text;
};

struct SheetRow {
    const Tank* tank = nullptr;
    TankResult result;
    std::string detail;  // the line under the row's result
};

struct ContentsTotal {
    Contents type = Contents::FuelOil;
    int tanks = 0, withMt = 0;
    double vol = 0, mt = 0;
    std::string label, value, sub;  // "Fuel oil · 1 tank", "497.349 MT", "521.632 m³"
};

struct Sheet {
    std::vector<SheetRow> rows;
    std::vector<ContentsTotal> totals;  // per contents, in register order
    std::vector<Check> checks;
    int errors = 0, withVolume = 0;
    std::vector<std::string> problems;  // "• name: error" per row in error
};

// `readings[i]` belongs to `tanks[i]`; `conditionsError`, when set, puts every row that has a
// reading in error (the trim or list could not be read). `working[i]`: build row i's steps.
Sheet computeSheet(const std::vector<Tank>& tanks, const std::vector<SheetReading>& readings,
                   const Conditions& c, const std::string& conditionsError,
                   const std::vector<bool>& working);

// ---- Saved soundings

// The record a saved sounding keeps for one tank.
struct SavedRow {
    std::string name, type, mode;
    double obs = 0, snd0 = 0, snd = 0, vol = 0;
    Cell hc, tc, pct, t, d, vcf, mt, cap;
};
SavedRow savedRow(const Tank& t, const TankResult& r, ReadingMode mode);

struct SavedTotals {
    size_t tanks = 0;
    double vol = 0, mt = 0;
};
SavedTotals savedTotals(const std::vector<SavedRow>& rows);

// Display helpers of the page: n decimals with en-US grouping ("—" when missing), signed with
// "+" or "−".
std::string dec(double x, int digits);
std::string dec(const Cell& x, int digits);
std::string signedDec(double x, int digits);
// "1 tank", "2 tanks".
std::string count(size_t n, const char* one, const char* many);

}  // namespace zf::tanks
