// Lube oil analysis: used oil results of trunk piston engine oil, crosshead system oil and
// cylinder drain oil against published limits, trends against the last analysis of the same
// equipment, drain oil zones per cylinder, advice and verdict.
#pragma once

#include "core/registry.hpp"

namespace zf::lab {

// The check of one form (command "lubeCheck"): oil type, results, cylinders, sample details,
// the saved analyses (for the trend) and the open analysis id to the complete answer of the page.
Json lubeOilCheck(const Json& args);

}  // namespace zf::lab
