// Great-circle distance on the sphere of the nautical mile: one implementation for every module
// that measures between two positions (the noon report's distance run, the voyage planner).
#pragma once

#include <algorithm>
#include <cmath>

namespace zf::geo {

// The Earth's radius in nautical miles.
inline constexpr double kEarthNm = 3440.065;

// Haversine distance in NM between two positions in decimal degrees (north and east positive).
inline double distanceNm(double lat1, double lon1, double lat2, double lon2) {
    const double rad = M_PI / 180;
    double dLat = (lat2 - lat1) * rad, dLon = (lon2 - lon1) * rad;
    double h = std::pow(std::sin(dLat / 2), 2) +
               std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin(dLon / 2), 2);
    return 2 * kEarthNm * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace zf::geo
