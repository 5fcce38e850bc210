// The voyage planner's tables, decoded once from the data packed into the core: the ports
// (app/voyage/content/core/voyage_ports.json), the land polygons (voyage_land.json) and the
// passages, ECAs and EU/EEA country codes (voyage_areas.json).
#include <nlohmann/json.hpp>

#include "core/data.hpp"
#include "voyage/route.hpp"

namespace zf::voyage::route {
namespace {

using nlohmann::json;

// Longitude comes first in the data, as in LonLat. at() throws on a missing element, so a short
// pair fails here.
LonLat point(const json& p) { return {p.at(0).get<double>(), p.at(1).get<double>()}; }
Ring ring(const json& pts) {
    Ring r;
    for (const auto& p : pts) r.push_back(point(p));
    return r;
}

// Malformed JSON, a missing key or a wrong type throws, so no partly filled table is returned.
Tables decode() {
    Tables t;
    // Rows are positional: name, cc, longitude, latitude. The order must match both the data and
    // the members of Port.
    for (const auto& p : json::parse(coreData("voyage_ports")))
        t.ports.push_back({p.at(0).get<std::string>(), p.at(1).get<std::string>(),
                           p.at(2).get<double>(), p.at(3).get<double>(), false});
    for (const auto& r : json::parse(coreData("voyage_land"))) t.land.push_back(ring(r));
    const json a = json::parse(coreData("voyage_areas"));
    for (const auto& p : a.at("passages"))
        t.passages.push_back(
            {p.at(0).get<std::string>(), p.at(1).get<double>(), p.at(2).get<double>()});
    for (const auto& e : a.at("ecaAreas"))
        t.areas.push_back({e.at("name").get<std::string>(), e.at("from").get<std::string>(),
                           e.at("national").get<std::string>(), ring(e.at("points"))});
    for (const auto& e : a.at("ecaCoasts"))
        t.coasts.push_back({e.at("name").get<std::string>(), e.at("from").get<std::string>(),
                            e.at("national").get<std::string>(), e.at("nm").get<double>(),
                            ring(e.at("points"))});
    for (const auto& c : a.at("eu")) t.eu.push_back(c.get<std::string>());
    return t;
}

}  // namespace

const Tables& tables() {
    // Built on the first call; if decode() throws, the next call tries again. Afterwards the
    // object neither changes nor moves, which the pointers kept by inForce() and the address kept
    // by banded() depend on.
    static const Tables t = decode();
    return t;
}

}  // namespace zf::voyage::route
