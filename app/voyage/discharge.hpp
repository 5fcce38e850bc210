// "Can we discharge now?" — verdicts for oily bilge water, sewage and garbage under MARPOL
// Annex I, IV and V and the Polar Code, from the sea area, the distance from land, speed, route
// state and ice distance, and the ship's type, gross tonnage and equipment.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/registry.hpp"

namespace zf::voyage::discharge {

struct SeaArea {
    std::string id, name;
    int annex1 = 0;      // 0 not a special area (or not in effect), 1 special area, 2 Antarctic prohibition
    bool annex5 = false;  // Annex V special area
    bool annex4 = false;  // Annex IV special area (Baltic)
    bool caribbean = false;
    std::string polar;   // "", "arctic" or "antarctic"
    std::string note;
};
const std::vector<SeaArea>& seaAreas();
// The area of an id; unknown ids give the open sea.
const SeaArea& areaById(const std::string& id);

using Outline = std::vector<std::pair<double, double>>;  // longitude, latitude
// The outlines tried for the suggestion, in order, and the Arctic southern limit (west to east).
const std::vector<std::pair<std::string, Outline>>& areaOutlines();
const Outline& arcticLimit();

// A latitude or longitude typed as degrees-minutes(-seconds) with a hemisphere letter, or as
// signed decimal degrees; nullopt when it cannot be read or is out of range.
std::optional<double> parsePosition(const std::string& text, bool isLatitude);

// Even-odd containment of a point in a closed outline.
bool insideOutline(const Outline& poly, double lon, double lat);
// The suggested area id for a position.
std::string detectArea(double lon, double lat);

struct Inputs {
    std::string lat, lon, area = "open", route = "enroute", type = "cargo", ows = "full", stp = "stp", np = "no";
    std::optional<double> land, spd, ice, gt;
};

struct Verdict {
    std::string item;
    std::string st;  // ok, cond, no
    std::vector<std::string> why, need;
    std::string rec;
    bool mine = false;
};

struct Evaluation {
    const SeaArea* area = nullptr;
    std::vector<Verdict> oil, sew, gar;
    std::vector<std::string> notes;
    std::optional<double> land, spd;
    bool enroute = false;
};

Evaluation evaluate(const Inputs& in);

// Reads the page's input object; a refusal (UserError) names a field typed with a stray comma.
Inputs inputsFromJson(const Json& a);
// The evaluation with every text the result card, the copy and the report show.
Json evaluationJson(const Inputs& in, const Evaluation& ev);

}  // namespace zf::voyage::discharge
