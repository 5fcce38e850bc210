// Annual operational Carbon Intensity Indicator (MARPOL Annex VI): attained CII from fuel and
// distance, reference and required CII of a year, the A–E rating and everything the CII page
// shows about it (IMO guidelines G1–G4; G5 corrections are not applied).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/registry.hpp"

namespace zf::voyage {

// Ratios, distances and tonnages that sit within this of a limit count as on the limit, so a
// figure that is on a boundary on paper is not moved across it by binary rounding.
inline constexpr double kEdgeTolerance = 1e-9;

// A number typed into a field. Text is trimmed; a comma is accepted only as a thousands
// separator ("60,045"); any other comma ("488,5") is refused, naming the field, because removing
// it would silently make the figure ten or a hundred times larger.
struct TypedNumber {
    enum Kind { Empty, Value, NotNumber, BadComma } kind = Empty;
    double value = 0;
    bool has() const { return kind == Value; }
};
TypedNumber readTypedNumber(const std::string& text);
// The same for a JSON field: a number is taken as it stands, text is read as above, anything
// else is empty.
TypedNumber readTypedNumber(const Json& args, const char* key);
// The refusal for a BadComma entry of the field `label`.
std::string badCommaMessage(const std::string& label, const std::string& typed);

namespace cii {

struct ShipType {
    std::string id, name;
    bool byGt = false;  // capacity is gross tonnage (else deadweight)
};
const std::vector<ShipType>& shipTypes();

struct Fuel {
    std::string id, name, note;
    double cf = 0;  // t CO2 per t fuel
};
const std::vector<Fuel>& fuels();

// Reduction factor Z (percent below the 2019 reference) by year, 2023–2030.
const std::vector<std::pair<int, double>>& reductionFactors();

struct ReferenceLine {
    double a = 0, c = 0, cref = 0;
    std::string note;         // empty when the type has a single line
    std::array<double, 4> d{};  // rating boundary factors d1–d4
};
// The reference line of a ship type (unknown id: bulk carrier) for a capacity.
ReferenceLine referenceLine(const std::string& typeId, double capacity);

// The letter for a ratio of attained to required CII; a ratio on a boundary takes the worse one.
char rating(double ratio, const std::array<double, 4>& d);

struct Inputs {
    std::string type, ship;
    Json dwt, gt, dist, year;  // as typed (text) or numbers
    std::map<std::string, Json> fuel;
};
Inputs inputsFromJson(const Json& a);

struct FuelRow {
    std::string id, name;
    double mt = 0, cf = 0, co2 = 0;
};
struct YearRow {
    int year = 0;
    double z = 0, required = 0, ratio = 0;
    char rating = 'C';
};
struct Result {
    ShipType type;
    double capacity = 0, distance = 0, gt = 0;
    bool hasGt = false;
    int year = 0;
    double z = 0, co2 = 0, fuel = 0, avgCf = 0;
    std::vector<FuelRow> rows;
    ReferenceLine line;
    double reference = 0, required = 0, attained = 0, ratio = 0;
    char rating = 'C';
    std::array<double, 4> bounds{};
    std::vector<YearRow> years;
    std::string ship;
};

// The computation; on invalid input the messages in order (empty list: `out` is filled).
std::vector<std::string> compute(const Inputs& in, Result& out);

// The answer the page draws: the figures, every text of the result card, the history entry,
// the copy text and the report.
Json resultJson(const Result& r);

}  // namespace cii
}  // namespace zf::voyage
