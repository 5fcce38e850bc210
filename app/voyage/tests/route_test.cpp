/*
 * Pins down the behaviour of the route library: its port and passage tables, great-circle
 * geometry, emission-control-area rules and map view. Small helpers turn names into coordinates,
 * and the tests feed these to the library and compare the results with fixed distances, names and
 * counts. All of them read the one set of tables that tables() returns, so a change to that data
 * can move expected values in several tests at once.
 */
#include "voyage/route.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace zf::voyage::route;

const Tables& T() { return tables(); }
// Goes through the library's own forgiving lookup. An unknown name is recorded as a failure
// without stopping the test, which carries on with the default position.
LonLat port(const std::string& name) {
    auto i = lookup(T(), name);
    EXPECT_TRUE(i) << name;
    return i ? LonLat{T().ports[*i].lon, T().ports[*i].lat} : LonLat{};
}
// Passages are matched by exact name, so dashes and bracketed parts must be spelled as in the
// table.
LonLat passage(const std::string& name) {
    for (const auto& p : T().passages)
        if (p.name == name) return {p.lon, p.lat};
    ADD_FAILURE() << name;
    return {};
}
// Twelve points in sailing order; the length and the order of area names expected in the route
// table depend on that order.
std::vector<LonLat> viaSuez() {
    std::vector<LonLat> pts{port("Manila")};
    for (const char* n :
         {"Singapore Strait", "Malacca Strait (N entrance)", "Dondra Head (Sri Lanka)",
          "Bab-el-Mandeb", "Suez Canal — South (Suez)", "Suez Canal — North (Port Said)",
          "Gibraltar Strait", "Cape Finisterre", "Ushant", "Dover Strait"})
        pts.push_back(passage(n));
    pts.push_back(port("Rotterdam"));
    return pts;
}
// Keeps the order of the result, so comparing the joined text also checks which area is listed
// first.
std::string names(const RouteResult& r) {
    std::string s;
    for (const auto& n : r.names) s += (s.empty() ? "" : " | ") + n.name;
    return s;
}

TEST(RouteTables, PacksEveryPortPassageAndArea) {
    EXPECT_EQ(T().ports.size(), 182u);
    EXPECT_EQ(T().passages.size(), 46u);
    EXPECT_EQ(T().land.size(), 41u);
    EXPECT_EQ(T().areas.size(), 6u);
    EXPECT_EQ(T().coasts.size(), 5u);
    EXPECT_EQ(T().eu.size(), 16u);
    size_t vertices = 0;
    for (const auto& r : T().land) vertices += r.size();
    // The vertex total has slack of 30 either way, unlike the exact counts above, so small changes
    // to the outlines pass.
    EXPECT_NEAR(static_cast<double>(vertices), 1222, 30);
    for (const auto& p : T().ports) {
        EXPECT_TRUE(std::abs(p.lon) <= 180 && std::abs(p.lat) <= 90) << p.name;
        EXPECT_EQ(p.cc.size(), 2u) << p.name;
    }
}

// Case and outer spaces are ignored, and a prefix counts only when it settles on one port: "port"
// finds nothing though Port Klang starts with it, while "port k" does. Newcastle has (AU) in its
// own name, so its label carries it twice.
TEST(RouteLookup, NameLabelOrUniquePrefix) {
    struct Case {
        const char* typed;
        const char* port;  // nullptr: none
    } cases[] = {
        {"manila", "Manila"},
        {"  MANILA (ph) ", "Manila"},
        {"Rotterdam (NL)", "Rotterdam"},
        {"Newcastle (AU) (AU)", "Newcastle (AU)"},
        {"port", nullptr},
        {"port k", "Port Klang"},
        {"Sa", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {"Atlantis", nullptr},
    };
    for (const auto& c : cases) {
        auto i = lookup(T(), c.typed);
        EXPECT_EQ(i ? T().ports[*i].name : "", c.port ? c.port : "") << c.typed;
    }
}

TEST(RouteGeometry, InterpolationStepsAndEnds) {
    LonLat a = port("Manila"), b = port("Singapore");
    auto pts = interpolate(a, b);
    double d = distance(a, b);
    // Steps are at most 8 NM, and the points number one more than the steps: about 1293.2 NM ÷ 8 =
    // 161.65, hence 162 steps and 163 points.
    EXPECT_EQ(pts.size(), static_cast<size_t>(std::ceil(d / 8)) + 1);
    EXPECT_NEAR(pts.front().lon, a.lon, 1e-9);
    EXPECT_NEAR(pts.back().lat, b.lat, 1e-9);
    for (size_t i = 0; i + 1 < pts.size(); i++) EXPECT_LE(distance(pts[i], pts[i + 1]), 8.0);

    // With zero distance the step formula would give a single point; a leg must still have both a
    // start and an end.
    auto same = interpolate(a, a);
    ASSERT_EQ(same.size(), 2u);
    EXPECT_EQ(same[1].lon, a.lon);
}

TEST(RouteGeometry, AntipodalLegFollowsOneGreatCircle) {
    // Every great circle joins antipodes: the leg takes the meridian of the start, whatever the
    // rounding of the two ends, so the same leg is always drawn and measured the same way.
    for (LonLat a : {LonLat{0, 0}, LonLat{30, 20}, LonLat{-120.5, -33}}) {
        // Shifts by 180 towards the other sign so the longitude stays in range: 30 becomes −150,
        // −120.5 becomes 59.5.
        LonLat b{a.lon > 0 ? a.lon - 180 : a.lon + 180, -a.lat};
        auto pts = interpolate(a, b);
        ASSERT_GT(pts.size(), 1000u);
        double total = 0;
        for (size_t i = 0; i + 1 < pts.size(); i++) total += distance(pts[i], pts[i + 1]);
        // Half the circumference of a sphere of radius 3440.065 NM, about 10807 NM.
        EXPECT_NEAR(total, M_PI * 3440.065, 1) << a.lon;
        // Every point in the plane of the start's meridian: normal (−sin lon, cos lon, 0).
        const double r = M_PI / 180;
        for (const auto& p : pts) {
            double off = -std::sin(a.lon * r) * std::cos(p.lat * r) * std::cos(p.lon * r) +
                         std::cos(a.lon * r) * std::cos(p.lat * r) * std::sin(p.lon * r);
            ASSERT_NEAR(off, 0, 1e-9) << p.lon << " " << p.lat;
        }
        // Halfway is 90° of arc from the start. From 20 north the leg crosses the pole and is back
        // down at 70; from 33 south it has climbed to 57. A southward leg would give the opposite
        // sign.
        EXPECT_NEAR(pts[pts.size() / 2].lat, a.lat >= 0 ? 90 - a.lat : 90 + a.lat,
                    0.1);  // northward
    }
}

TEST(RouteGeometry, PositionText) {
    EXPECT_EQ(positionText(12.34, -45.56), "12.3N 45.6W");
    // The hemisphere letter follows the sign before rounding, so −0.04 reads 0.0S, and 179.96
    // rounds up to 180.0 while staying east. Latitude comes first here, unlike in LonLat.
    EXPECT_EQ(positionText(-0.04, 179.96), "0.0S 180.0E");
}

TEST(RouteStops, InsertedWhereTheyAddLeast) {
    LonLat m = port("Manila"), r = port("Rotterdam");
    std::vector<LonLat> stops{passage("Singapore Strait"), passage("Gibraltar Strait")};
    // The result is an index into the stops: 0 goes before the first, and 2, the size of this
    // list, goes after the last.
    EXPECT_EQ(insertAt(m, r, stops, passage("Bab-el-Mandeb")), 1u);
    EXPECT_EQ(insertAt(m, r, stops, passage("Dover Strait")), 2u);
    EXPECT_EQ(insertAt(m, r, stops, passage("Luzon Strait")), 0u);
    EXPECT_EQ(insertAt(m, std::nullopt, stops, passage("Bab-el-Mandeb")),
              2u);  // no destination: appended
}

TEST(RouteCompute, TableOfRoutes) {
    struct Case {
        const char* what;
        std::vector<LonLat> points;
        std::string date;
        // The land flag is expected only on direct routes: the same Manila to Rotterdam line gives
        // true when direct and false as waypoints.
        bool direct;
        double total;  // NM, 1 NM tolerance
        std::string names;
        // Counts crossings from open water into an area. Starting inside one adds nothing, and
        // neither does passing straight from the North Sea area into the Norwegian one, so that
        // route names two areas with 0 entries.
        int entries;
        bool land;
    } cases[] = {
        {"port to port",
         {port("Manila"), port("Singapore")},
         "2026-01-01",
         true,
         1293.2,
         "",
         0,
         false},
        {"through the passages", viaSuez(), "2025-05-01", false, 9483.3,
         "Mediterranean SOx ECA | North Sea & Baltic SECA", 2, false},
        {"through the passages before the Mediterranean ECA", viaSuez(), "2025-04-30", false,
         9483.3, "North Sea & Baltic SECA", 1, false},
        {"direct port to port across land",
         {port("Manila"), port("Rotterdam")},
         "2026-01-01",
         true,
         5649.2,
         "North Sea & Baltic SECA",
         1,
         true},
        {"the same line between two waypoints",
         {port("Manila"), port("Rotterdam")},
         "2026-01-01",
         false,
         5649.2,
         "North Sea & Baltic SECA",
         1,
         false},
        {"across the date line", {{170, 40}, {-170, 40}}, "2026-01-01", false, 917.9, "", 0, false},
        {"starting inside an ECA",
         {port("Rotterdam"), port("Gothenburg")},
         "2026-01-01",
         true,
         439.5,
         "North Sea & Baltic SECA",
         0,
         false},
        {"into the Norwegian Sea from the North Sea (over Norway)",
         {port("Rotterdam"), port("Narvik")},
         "2027-03-01",
         true,
         1059.7,
         "North Sea & Baltic SECA | Norwegian Sea ECA",
         0,
         true},
        {"leaving and entering again",
         {port("Rotterdam"), passage("Ushant"), passage("Gibraltar Strait"), port("Genoa")},
         "2026-01-01",
         false,
         2012.1,
         "North Sea & Baltic SECA | Mediterranean SOx ECA",
         1,
         false},
    };
    for (const auto& c : cases) {
        auto r = compute(T(), c.points, c.date, c.direct);
        ASSERT_TRUE(r) << c.what;
        EXPECT_NEAR(r->total, c.total, 1) << c.what << " " << r->total;
        EXPECT_EQ(names(*r), c.names) << c.what;
        EXPECT_EQ(r->entries, c.entries) << c.what;
        EXPECT_EQ(r->land, c.land) << c.what << " run " << r->landRun;
        // The miles per name must add up to the ECA total, so no stretch may be credited to two
        // areas or to none.
        double sum = 0;
        for (const auto& n : r->names) sum += n.nm;
        EXPECT_NEAR(sum, r->eca, 1e-6) << c.what;
    }
    // A single point has no leg, so no route comes back.
    EXPECT_FALSE(compute(T(), {port("Manila")}, "2026-01-01", false));
}

TEST(RouteCompute, DateLineLegStaysContinuous) {
    auto r = compute(T(), {{170, 40}, {-170, 40}}, "2026-01-01", false);
    ASSERT_TRUE(r);
    // Unwrapping lets longitude run past 180, so the leg ends at 190 instead of −170; a raw
    // crossing would show as a jump of nearly 360.
    Ring u = unwrap(r->legs[0]);
    for (size_t i = 0; i + 1 < u.size(); i++) ASSERT_LT(std::abs(u[i + 1].lon - u[i].lon), 1) << i;
    EXPECT_NEAR(u.back().lon, 190, 1e-6);
}

// Dates come in pairs, the eve and the day itself, which shows that a start date is inclusive. The
// fifth area, arriving on 2025-05-01, is the Mediterranean one that separates the two Suez rows of
// the route table.
TEST(RouteEca, SetsInForceOnBothSidesOfEachStartDate) {
    struct Case {
        const char* date;
        size_t areas, coasts;
    } cases[] = {
        {"2006-05-18", 0, 0}, {"2006-05-19", 1, 0}, {"2012-07-31", 1, 0}, {"2012-08-01", 1, 1},
        {"2013-12-31", 1, 1}, {"2014-01-01", 1, 2}, {"2021-12-31", 1, 2}, {"2022-01-01", 4, 5},
        {"2025-04-30", 4, 5}, {"2025-05-01", 5, 5}, {"2027-02-28", 5, 5}, {"2027-03-01", 6, 5},
    };
    for (const auto& c : cases) {
        EcaSet s = inForce(T(), c.date);
        EXPECT_EQ(s.areas.size(), c.areas) << c.date;
        EXPECT_EQ(s.coasts.size(), c.coasts) << c.date;
    }
}

TEST(RouteEca, MembershipAtTheBuffers) {
    EcaSet all = inForce(T(), "2030-01-01");
    // Due south of the North American ECA's point off Hawaii (−155.1 19.7): 199.5 NM is inside its
    // 200 NM, 200.5 NM is not; the Hainan buffer is 12 NM, Ulsan's 6 NM.
    auto at = [&](double lon, double lat) {
        auto m = member(all, {lon, lat});
        return m ? m->name : std::string();
    };
    // One minute of latitude is about one nautical mile, so dividing by 60 turns miles due south
    // into degrees.
    EXPECT_EQ(at(-155.1, 19.7 - 199.5 / 60), "North American ECA");
    EXPECT_EQ(at(-155.1, 19.7 - 200.5 / 60), "");
    EXPECT_EQ(at(108.62, 19.2 - 11.9 / 60), "China ECA — Hainan waters");
    EXPECT_EQ(at(108.62, 19.2 - 12.1 / 60), "");
    EXPECT_EQ(at(129.4644, 35.4103 + 5.9 / 60), "Korea SECA — Ulsan");
    EXPECT_EQ(at(4, 53), "North Sea & Baltic SECA");  // areas before buffers, first in table order
    EXPECT_EQ(at(0, 0), "");
    EXPECT_EQ(member(all, {129.0, 35.1})->national, "KR");
}

TEST(RouteView, ZoomPanPinchFitTap) {
    // Zooming out of the world view keeps the world; zooming in keeps the point under the cursor.
    Box w = zoom(kWorld, 1.5);
    EXPECT_DOUBLE_EQ(w.x, -180);
    EXPECT_DOUBLE_EQ(w.y, -85);
    EXPECT_DOUBLE_EQ(w.w, 360);
    // The factor multiplies the width, so values below 1 zoom in: 360 becomes 240. Box y is
    // latitude negated, growing southward, so a centre of −5 lies at 5° north.
    Box in = zoom(kWorld, 1 / 1.5);
    EXPECT_NEAR(in.x + in.w / 2, 0, 1e-9);
    EXPECT_NEAR(in.y + in.h / 2, -5, 1e-9);
    EXPECT_NEAR(in.h, in.w * 160 / 360, 1e-9);
    Box at = zoom(in, 1 / 1.2, 100, -20);
    EXPECT_NEAR((100 - at.x) / at.w, (100 - in.x) / in.w, 1e-9);
    EXPECT_NEAR((-20 - at.y) / at.h, (-20 - in.y) / in.h, 1e-9);
    // 8 × 0.1 would be 0.8 wide, but the width stops at 6, and x becomes 1 so that the centre
    // stays at 4.
    Box tiny = zoom(Box{0, 0, 8, 8 * 160.0 / 360}, 0.1);
    EXPECT_DOUBLE_EQ(tiny.w, 6);
    EXPECT_NEAR(tiny.x + 3, 4, 1e-9);  // centre kept at the width limit

    // Clamp: width and height, then x and y.
    Box c = clamp(Box{500, -200, 1000, 10});
    // Height is derived from the clamped width, which is why 10 becomes 160. An x of 60 lets a
    // full-width view reach 420, well past the date line.
    EXPECT_DOUBLE_EQ(c.w, 360);
    EXPECT_DOUBLE_EQ(c.h, 160);
    EXPECT_DOUBLE_EQ(c.x, 60);
    EXPECT_DOUBLE_EQ(c.y, -90);

    // A drag of 100 px in a 720 × 320 px frame at world view is 50 map units.
    Box p = pan(in, 100, 0, 720, 320);
    // The starting view here is 240 wide, so 100 px comes to about 33.3 units. Dragging right
    // lowers x, as the map follows the pointer.
    EXPECT_NEAR(in.x - p.x, 100 * in.w / 720, 1e-9);
    Box pinched = pinch(in, 100, 200, 10, -10);
    // Fingers moving from 100 to 200 apart halve the width, 240 to 120.
    EXPECT_NEAR(pinched.w, in.w / 2, 1e-9);

    // With no points to frame, the view falls back to the full world width.
    EXPECT_DOUBLE_EQ(fit({}).w, 360);
    Box f = fit({{100, 10}, {120, 20}});
    EXPECT_NEAR(f.w, 29.25, 1e-9);  // height span 13 → width 360 × 13 ÷ 160
    EXPECT_NEAR(f.x + f.w / 2, 110, 1e-9);
    EXPECT_NEAR(f.y + f.h / 2, -15, 1e-9);

    // A tap in a frame twice as wide as the view (letterboxed left and right), over the date line.
    Box v{150, -50, 60, 60 * 160.0 / 360};
    // 225 px of view in 400 px: the view starts 87.5 px in.
    auto t = tap(v, 87.5 + 50, 100, 400, 100);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->lon, 150 + 50 * 60 / 225.0, 0.006);
    // The tap is on the bottom edge of the frame, so the latitude is that of the view's lower
    // edge, about 23.3.
    EXPECT_NEAR(t->lat, 50 - 60 * 160.0 / 360, 0.006);
    auto wrapped = tap(v, 87.5 + 200, 50, 400, 100);
    ASSERT_TRUE(wrapped);
    // 200 px into the view is 150 + 53.3 = 203.3, which becomes about −156.7.
    EXPECT_LT(wrapped->lon, 0);  // brought into −180…180
    EXPECT_FALSE(tap(Box{-10, -89, 20, 20 * 160.0 / 360}, 100, 1, 200, 89));  // north of 84
}

}  // namespace
