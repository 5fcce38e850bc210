// Voyage bunker estimate: from the distance, the ECA distance and the number of ECA entries, an
// ECO and a FULL speed scenario with sea time, ETA, main fuel and MGO (changeover before each ECA
// entry, weather margin, generators, boiler, port days), arrival ROB, bunkers to keep a minimum
// ROB, cost and CO₂; the results card, the notes, the charterer's reply and the saved voyage's
// summary as texts. Figures are doubles; a blank field is NaN (`none`).
#pragma once

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "voyage/route.hpp"

namespace zf::voyage::plan {

inline constexpr double none = std::numeric_limits<double>::quiet_NaN();
inline bool has(double x) { return !std::isnan(x); }

enum class Fuel { VLSFO, HFO, MGO };
const char* fuelName(Fuel f);  // "VLSFO", "HFO", "MGO"
// t CO₂ per t: the factors of the CII calculator (VLSFO and HFO as heavy fuel oil, MGO as gas oil).
double co2Factor(Fuel f);

struct Inputs {
    double ecoSpd = none, ecoMe = none, fullSpd = none, fullMe = none;
    double aeSea = none, blSea = none, portDays = none, portCons = none;
    double chg = none, margin = none;
    double robMain = none, robMgo = none, minMain = none, minMgo = none;
    double prMain = none, prMgo = none;
    Fuel fuel = Fuel::VLSFO;
    bool scrubber = true;  // HFO burned in ECA
    bool portLowS = false;
};

// Distances in use: total (NaN without one), inside ECA, entries.
struct Distances {
    double total = none, eca = 0;
    int entries = 0;
};

// A local date-time as minutes since 1970 on the local clock; nullopt for a text that is not
// "YYYY-MM-DDTHH:MM".
std::optional<long long> parseLocalMinutes(const std::string& text);
// "05 Mar 2026, 08:00".
std::string formatLocal(long long minutes);
// "2 d 5 h" from the whole hours round(24 t).
std::string duration(double days);

struct Scenario {
    bool eco = true;
    double speed = 0, me = 0, daily = 0;
    double seaDays = 0, ecaDays = 0, mainDays = 0, mgoDays = 0;
    double mainSea = 0, mgoSea = 0, portFuel = 0;
    bool portMgo = false;
    double mainTotal = 0, mgoTotal = 0, total = 0;
    double meShare = 0, aeShare = 0, blShare = 0;
    double arrMain = 0, arrMgo = 0, bunkMain = 0, bunkMgo = 0;
    double cost = 0;
    bool priced = false;
    double co2 = 0;
    long long eta = 0;  // local minutes
};
// The longest passage a date can be given for (about 1.9 million years, in minutes).
inline constexpr double kMaxMinutes = 1e12;
// A scenario whose every figure is finite and whose ETA can be written.
bool computable(const Scenario& s);
// The ECO and FULL scenarios that are complete, in that order; `departure` in local minutes.
std::vector<Scenario> scenarios(const Inputs& in, const Distances& d, long long departure);

// ---- Texts
struct Tile {
    std::string kind, cap, value, sub;  // kind: "eco", "full", "cmp"
};
struct Cell {
    std::string text, mark;  // mark: "", "bold", "bad", "warn"
};
struct Row {
    std::string bold, label;  // the label, with `bold` its leading part in bold ("" for none)
    std::vector<Cell> cells;
    bool total = false;
};
struct Card {
    std::string title, sub;
    std::vector<std::string> head;  // "" then ECO / FULL
    std::vector<Tile> tiles;
    std::vector<Row> table, breakdown;
    std::string notes;
    std::string landWarning;  // "" when hidden
};
struct Voyage {
    std::string name, fromName, toName;  // voyage name as typed (trimmed); port names or ""
    bool manual = false;
    std::vector<std::string> passages;   // names of the passages among the stops, in order
    std::optional<long long> departure;  // typed and valid
    long long start = 0;                 // departure or now, local minutes
    bool northAtlantic = false, land = false, korea = false, china = false;
};
Card card(const Inputs& in, const Distances& d, const Voyage& v, const std::vector<Scenario>& sc);
// The reply to the charterer ("" without scenarios).
std::string reply(const Inputs& in, const Distances& d, const Voyage& v,
                  const std::vector<Scenario>& sc);
// The saved voyage's name, route summary and scenario line.
struct Summary {
    std::string name, route, line;
};
Summary summary(const Inputs& in, const Distances& d, const Voyage& v,
                const std::vector<Scenario>& sc);
// ECO ME from FULL by the cube law, with one decimal; nullopt unless FULL speed, FULL ME and ECO
// speed are above 0.
std::optional<double> cubeLaw(double fullSpd, double fullMe, double ecoSpd);

}  // namespace zf::voyage::plan
