// Tank sounding: the tank record with its calibration tables, and the computation from an
// observed sounding or ullage at one trim and list to a corrected volume and tonnes in air.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/registry.hpp"

namespace zf::tanks {

using Cell = std::optional<double>;

// A list (heel) or trim correction table: corrections to ADD to the sounding.
struct CorrTable {
    std::vector<double> rows;             // ascending angle axis (heel ° or trim m), table-signed
    std::vector<double> cols;             // ascending sounding axis, in `su`
    std::vector<std::vector<Cell>> vals;  // [row][col]
    std::string su = "m";                 // sounding unit of cols: "m" or "cm"
    std::string cu = "m";                 // correction unit: "m" or "cm"
    std::string lay = "A";
    bool empty() const { return rows.empty() || cols.empty(); }
};

struct Tank {
    std::string id, name, type = "FO";
    std::optional<double> cap;
    std::string dens;                     // usual density at 15 °C as typed
    std::vector<Cell> trims;              // trim column headings (m, table-signed)
    std::vector<std::vector<Cell>> rows;  // [sounding cm, volume per trim column]
    std::optional<double> ref;            // ullage reference height, cm
    std::optional<CorrTable> heel, trimC;
};

struct Conditions {
    double trim = 0, list = 0;
    std::string trimDir = "stern", listDir = "S", mode = "snd";
    double trimTab = 0, heelTab = 0;
};

struct Reading {
    Cell r, t, d;  // reading (cm), temperature °C, density at 15 °C kg/m³
};

struct Step {
    std::string label, work, value;
};

struct TankResult {
    bool has = false;     // a reading was given
    std::string error;    // non-empty: the row is in error
    double obs = 0, snd0 = 0, snd = 0, vol = 0;
    Cell hc, tc, cap, pct, t, d, vcf, v15, mt;
    std::vector<Step> steps;
    std::string warn;
};

// Decoding of the stored JSON forms (tolerant: missing or wrong members give defaults).
Tank tankFromJson(const Json& j);
CorrTable corrFromJson(const Json& j);
Json corrToJson(const CorrTable& c);
Json tankToJson(const Tank& t);

// Bracketing on an ascending axis: (lower index, upper index, outside).
struct Bracket {
    size_t lo = 0, hi = 0;
    bool outside = false;
};
Bracket bracket(const std::vector<double>& axis, double x);
double lerp(double x0, double x1, double y0, double y1, double x);

struct CorrLookup {
    bool none = true;
    double cm = 0;              // correction in cm
    double tableSounding = 0;   // sounding in the table's unit
    bool angleOutside = false, soundingOutside = false;
    std::string explain;
};
CorrLookup lookupCorrection(const std::optional<CorrTable>& table, double angle, double soundingCm,
                            const std::string& word, bool explain = true);

struct VolumeAt {
    std::string error;
    double vol = 0;
    bool trimClamped = false;
    std::vector<Step> steps;
};
VolumeAt volumeAt(const Tank& tank, double soundingCm, double trim, bool working = true);

Conditions conditionsFrom(double trim, const std::string& trimDir, double list,
                          const std::string& listDir, const std::string& mode,
                          const std::string& trimSign, const std::string& heelSign);

// `working`: build the texts of the calculation steps (only for a working that is shown).
TankResult computeTank(const Tank& tank, const Reading& reading, const Conditions& c, bool working = true);

// Display helpers of the page: n decimals with en-US grouping ("—" when missing), signed with
// "+" or "−".
std::string dec(double x, int digits);
std::string dec(const Cell& x, int digits);
std::string signedDec(double x, int digits);

}  // namespace zf::tanks
