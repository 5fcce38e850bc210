// Fuel analysis: laboratory results of a bunker sample against the ISO 8217:2017 limits of the
// grade ordered (or limits edited to match a bunker contract), the derived figures and the advice.
#pragma once

#include <optional>
#include <string>

#include "core/registry.hpp"

namespace zf::lab {

// A laboratory result as typed: "<0.50", ">70", "0,52", " 986.4 ".
struct LabReading {
    std::optional<double> value;  // nullopt: empty, not a number, or a qualifier alone
    char qualifier = 0;           // '<', '>' or 0
};
// Trim, first comma to a point, one leading "<" or ">" removed, the rest read as a number.
LabReading readLabResult(const std::string& text);

// CCAI from density (kg/m³) and viscosity at 50 °C (mm²/s); nullopt outside the plausible
// ranges (density 600–1100 kg/m³, viscosity above 1 mm²/s).
std::optional<double> ccaiOf(double density, double kv50);
// Net specific energy in MJ/kg; water in % V/V, ash and sulphur in % m/m (0 when not given).
double netSpecificEnergy(double density, double waterVol, double ash, double sulphur);

// The check of one form (command "fuelAnCheck"): grade, sulphur limit, season, results, edited
// limits of the grade, details, vessel and today's date to the complete answer of the page.
Json fuelAnalysisCheck(const Json& args);

}  // namespace zf::lab
