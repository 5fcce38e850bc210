/*
 * Checks the voyage planner at two levels. The first tests call the planning functions directly:
 * sample() supplies one set of ship figures, each test changes the fields it cares about,
 * scenarios() computes, and card(), reply() or summary() turn the same inputs and results into
 * text. The VoyageCommands tests go through the registry with JSON, so they also cover reading
 * typed fields, refusing bad ones and importing saved voyages. Those commands get the route, draft
 * or voyage list in the call itself, and a test that needs an earlier result passes it back in.
 */
#include "voyage/voyage.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/format.hpp"
#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::voyage::plan;

Json call(const char* cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

// Daily use at sea comes to 22 + 2.5 + 0.5 = 25 MT for ECO and 33 + 3 = 36 MT for FULL, and the
// port stay burns 2 × 4 = 8 MT. Stock on board, prices and fuel type keep their defaults, so a
// test that depends on stock or price has to set it.
Inputs sample() {
    Inputs in;
    in.ecoSpd = 12, in.ecoMe = 22, in.fullSpd = 14, in.fullMe = 33;
    in.aeSea = 2.5, in.blSea = 0.5, in.portDays = 2, in.portCons = 4;
    in.chg = 2, in.margin = 5;
    in.minMain = 100, in.minMgo = 30;
    return in;
}

TEST(VoyageEstimate, ScenarioFiguresByFuel) {
    // 3,000 NM, 600 NM in ECA, 2 entries, at 12 kn: 10.4167 sea days, 2.0833 in ECA.
    Distances d{3000, 600, 2};
    // The expected figures are worked out here by hand, apart from the code under test. The 25 and
    // 1.05 repeat the ECO consumption and 5% margin of sample(), so a change there must be made
    // here too.
    const double sea = 3000.0 / 12 / 24, eca = 600.0 / 12 / 24, daily = 25, m = 1.05;
    struct Case {
        const char* what;
        Fuel fuel;
        bool scrubber, portLowS;
        double mgoDays;
        bool portMgo;
    } cases[] = {
        {"VLSFO: MGO in ECA and the changeover", Fuel::VLSFO, true, false, eca + 4.0 / 24, false},
        {"HFO with the scrubber on: no MGO at sea", Fuel::HFO, true, false, 0, false},
        {"HFO with MGO in ECA: as VLSFO", Fuel::HFO, false, true, eca + 4.0 / 24, true},
        {"MGO only: all on MGO, port on MGO whatever the switch", Fuel::MGO, true, false, sea,
         true},
    };
    for (const auto& c : cases) {
        Inputs in = sample();
        in.fullSpd = none;  // ECO only
        in.fuel = c.fuel, in.scrubber = c.scrubber, in.portLowS = c.portLowS;
        auto sc = scenarios(in, d, 0);
        ASSERT_EQ(sc.size(), 1u) << c.what;
        const Scenario& s = sc[0];
        EXPECT_NEAR(s.mgoDays, c.mgoDays, 1e-9) << c.what;
        EXPECT_NEAR(s.mainDays, sea - c.mgoDays, 1e-9) << c.what;
        EXPECT_NEAR(s.mgoSea, c.mgoDays * daily * m, 1e-9) << c.what;
        EXPECT_EQ(s.portMgo, c.portMgo) << c.what;
        // The 8 MT of port fuel is added after the margin, which applies to sea consumption alone:
        // 10.4167 × 25 × 1.05 + 8 = 281.4375 MT. The total is the same in the four cases because
        // the fuel choice only moves tonnes between main fuel and MGO.
        EXPECT_NEAR(s.total, sea * daily * m + 8, 1e-9) << c.what;
        // The shares carry the margin as a percentage, like the fuel at sea.
        EXPECT_NEAR(s.meShare, sea * 22 * m, 1e-9) << c.what;
        EXPECT_NEAR(s.aeShare + s.blShare + s.meShare, sea * daily * m, 1e-9) << c.what;
        double cf = c.fuel == Fuel::MGO ? 3.206 : 3.114;  // VLSFO and HFO: heavy fuel oil
        EXPECT_NEAR(s.co2, s.mainTotal * cf + s.mgoTotal * 3.206, 1e-9) << c.what;
    }
}

TEST(VoyageEstimate, ChangeoverNeverExceedsTheDaysOutsideEca) {
    Inputs in = sample();
    // Three entries at 48 h ask for 6 days on MGO, but at 12 kn only 10 NM, about 0.035 days, lie
    // outside the ECA. The changeover has to stop at that, or the days on main fuel would go
    // negative.
    in.chg = 48;
    auto sc = scenarios(in, Distances{1000, 990, 3}, 0);
    ASSERT_EQ(sc.size(), 2u);
    EXPECT_NEAR(sc[0].mgoDays, sc[0].seaDays, 1e-9);
    EXPECT_NEAR(sc[0].mainDays, 0, 1e-9);
}

TEST(VoyageEstimate, ScenariosNeedSpeedAndConsumption) {
    Inputs in = sample();
    in.ecoMe = none;  // blank: no ECO
    in.fullMe = 0;    // zero counts
    auto sc = scenarios(in, Distances{1000, 0, 0}, 0);
    ASSERT_EQ(sc.size(), 1u);
    EXPECT_FALSE(sc[0].eco);
    // A blank distance and a zero distance both give an empty list, which the card and the reply
    // treat as nothing to show.
    EXPECT_TRUE(scenarios(sample(), Distances{none, 0, 0}, 0).empty());
    EXPECT_TRUE(scenarios(sample(), Distances{0, 0, 0}, 0).empty());
}

TEST(VoyageTexts, DurationsDatesAndTheCard) {
    EXPECT_EQ(duration(2 + 5.0 / 24), "2 d 5 h");
    // 23.976 h rounds to 24 h before it is split into days and hours, so the result carries to a
    // full day and never reads "0 d 24 h".
    EXPECT_EQ(duration(0.999), "1 d 0 h");
    auto t = parseLocalMinutes("2026-03-05T08:00");
    ASSERT_TRUE(t);
    EXPECT_EQ(formatLocal(*t), "05 Mar 2026, 08:00");
    EXPECT_EQ(formatLocal(*t + 36 * 60 + 30), "06 Mar 2026, 20:30");
    // These cover empty text, a date without a time, a day that does not exist, hour 24 and plain
    // words. Each must give no value rather than a nearby date.
    for (const char* bad : {"", "2026-03-05", "2026-02-30T08:00", "2026-03-05T24:00", "now"})
        EXPECT_FALSE(parseLocalMinutes(bad)) << bad;

    Inputs in = sample();
    // Only the main fuel has a price, which is enough for the card to show costs.
    in.robMain = 300, in.robMgo = 40, in.prMain = 560;
    Distances d{3000, 600, 1};
    Voyage v;
    v.fromName = "Manila", v.toName = "Singapore";
    auto sc = scenarios(in, d, *t);
    Card c = card(in, d, v, sc);
    EXPECT_EQ(c.title, "Manila → Singapore");
    EXPECT_EQ(c.sub, "3,000 NM total · 600 NM in ECA · 1 ECA entry · margin 5%");
    ASSERT_EQ(c.tiles.size(), 3u);
    EXPECT_EQ(c.tiles[0].cap, "ECO · 12.0 kn");
    // The leading sign is the typographic minus, not a hyphen, and it stands for what ECO saves
    // against FULL: 345.5 − 281.4375 = 64.0625 MT.
    EXPECT_EQ(c.tiles[2].value, "−" + zf::fmt::fixedGrouped(sc[1].total - sc[0].total, 3) + " MT");
    // The length counts bytes: the middle dot takes two in UTF-8, so these 21 characters need 22.
    EXPECT_EQ(c.tiles[2].sub.substr(0, 22), "ECO saves fuel · USD ");
    EXPECT_NE(c.tiles[2].sub.find(" · +" +
                                  zf::fmt::fixedGrouped(24 * (sc[0].seaDays - sc[1].seaDays), 1) +
                                  " h longer passage"),
              std::string::npos);
    // A positive arrival ROB below the minimum is marked.
    for (const auto& r : c.table)
        if (r.label == "Arrival ROB VLSFO") {
            // ECO uses 216.5625 MT at sea and 8 MT in port, so 300 MT on board leaves 75.4375 MT.
            // That is above zero but under the 100 MT minimum.
            EXPECT_GT(sc[0].arrMain, 0);
            EXPECT_EQ(r.cells[0].mark, "bad");
        }
    EXPECT_EQ(c.notes,
              "Includes 2.0 h of MGO before each ECA entry for fuel changeover. Port / waiting 2.0 "
              "d on VLSFO.");

    // The three titles follow the order of the checks in card(): a missing distance wins over
    // missing scenarios, and both win over the manual title.
    v.manual = true, v.toName = "";
    EXPECT_EQ(card(in, d, v, sc).title, "Manual distance voyage");
    EXPECT_EQ(card(in, d, v, {}).title, "Enter speed and ME consumption");
    EXPECT_EQ(card(in, Distances{}, v, {}).title, "Enter a route or manual distance");
}

TEST(VoyageTexts, ReplyLeavesOutRobLinesWhenNoRobIsTyped) {
    Inputs in = sample();
    in.fullSpd = none;
    Distances d{3000, 600, 1};
    Voyage v;
    v.name = "V.12", v.fromName = "Manila", v.toName = "Singapore",
    v.passages = {"Singapore Strait"};
    v.departure = parseLocalMinutes("2026-03-05T08:00");
    auto sc = scenarios(in, d, *v.departure);
    std::string r = reply(in, d, v, sc);
    // The cut ends on the first letter of "Route", which also proves that one blank line separates
    // the greeting from the details.
    EXPECT_EQ(r.substr(0, 56), "Dear Sirs,\n\nPlease find our bunker estimate for V.12:\n\nR");
    EXPECT_NE(
        r.find(
            "Route: Manila – Singapore via Singapore Strait\nDistance: 3,000 NM (approx. 600 NM "
            "within ECA)\n"
            "ETD: 05 Mar 2026, 08:00\n\nECO SPEED 12.0 kn  (ME 22.0 MT/d, total 25.0 MT/d at sea)\n"
            "  Sea passage: abt 10 d 10 h — ETA 15 Mar 2026, 18:00\n"),
        std::string::npos)
        << r;
    // The minimum stock alone would make the bunker need positive, so these lines are absent
    // because no stock was typed, not because nothing is needed.
    EXPECT_EQ(r.find("Arrival ROB"), std::string::npos);
    EXPECT_EQ(r.find("Bunker requirement"), std::string::npos);
    EXPECT_NE(r.find("and 2.0 days port/waiting. Estimates"), std::string::npos);
    EXPECT_EQ(r.substr(r.size() - 30), "\n\nBest regards,\nChief Engineer");

    // 100 MT against 224.5625 MT of main fuel leaves a shortage of about 124.6 MT, which the reply
    // words as "insufficient" instead of printing a negative figure. The zero for MGO counts as
    // typed.
    in.robMain = 100, in.robMgo = 0;
    r = reply(in, d, v, scenarios(in, d, *v.departure));
    EXPECT_NE(r.find("  Arrival ROB: VLSFO insufficient (short abt "), std::string::npos) << r;
    EXPECT_NE(r.find("  Bunker requirement: VLSFO "), std::string::npos);
    EXPECT_EQ(reply(in, d, v, {}), "");
}

TEST(VoyageTexts, CubeLawAndSummary) {
    EXPECT_DOUBLE_EQ(*cubeLaw(14, 33, 12), 20.8);
    EXPECT_FALSE(cubeLaw(14, 33, 0));
    EXPECT_FALSE(cubeLaw(none, 33, 12));
    Inputs in = sample();
    Distances d{1500.4, 200.6, 1};
    Voyage v;
    v.fromName = "Manila";
    Summary s = summary(in, d, v, scenarios(in, d, 0));
    // Without a destination the rounded distance takes its place in the name.
    EXPECT_EQ(s.name, "Manila – 1,500 NM");
    EXPECT_EQ(s.route, "1,500 NM · ECA 201 NM");
    EXPECT_EQ(s.line.substr(0, 13), "ECO 12.0 kn: ");
    EXPECT_NE(s.line.find(" | FULL 14.0 kn: "), std::string::npos);
}

// ---- Commands

Json port(const char* name) { return call("vpPort", {{"text", name}})["port"]; }

TEST(VoyageCommands, TypedFieldsReadAsTypedOrRefusedByName) {
    Json state{{"from", port("Manila")}, {"to", port("Singapore")}};
    // The fields are taken by value and the allowance is set to 3 on each call, so the expected
    // distance of 1,332 NM stays the same from one call to the next.
    auto compute = [&](Json fields) {
        fields["vpAllow"] = "3";
        return call(
            "vpCompute",
            {{"state", state}, {"fields", fields}, {"now", "2026-12-20T10:00"}, {"report", true}});
    };
    Json r = compute({{"vpAllow", "3"},
                      {"vpEcoSpd", "12,5"},
                      {"vpEcoMe", "\u221222"},
                      {"vpFullSpd", "14"},
                      {"vpFullMe", "33"}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_EQ(r["dist"]["total"], "1,332 NM");
    EXPECT_EQ(r["dist"]["eca"], "0 NM");
    ASSERT_EQ(r["scenarios"].size(), 1u);  // ECO ME below 0: no ECO scenario
    r = compute({{"vpEcoSpd", "12 kn"}, {"vpEcoMe", "22"}});
    EXPECT_EQ(r["card"]["title"], "Check your input");
    EXPECT_EQ(r["refused"]["field"], "vpEcoSpd");
    EXPECT_EQ(
        r["card"]["sub"],
        "ECO speed (kn): \"12 kn\" is not a number. Type the number alone, for example 12.5.");
    EXPECT_EQ(r["dist"]["total"], "1,332 NM");  // the route is still measured
    r = compute({{"vpRobMain", "650,5"}, {"vpEcoSpd", "12"}, {"vpEcoMe", "22"}});
    EXPECT_EQ(r["refused"]["field"], "vpRobMain");
    // The passage would last about 8e25 minutes, more than a 64-bit count can hold. The reply must
    // then carry neither scenarios nor a report.
    r = compute({{"vpEcoSpd", "0.000000000000000000001"}, {"vpEcoMe", "22"}});  // no date that far
    EXPECT_EQ(
        r["card"]["sub"],
        "The estimate cannot be computed from these figures (a result is not a finite number) — "
        "check the distances, speeds and consumptions.");
    EXPECT_EQ(r["scenarios"].size(), 0u);
    EXPECT_TRUE(r["report"].is_null());

    // The printed estimate escapes what the user typed.
    r = compute({{"vpName", "V.1 <img src=x>"}, {"vpEcoSpd", "12"}, {"vpEcoMe", "22"}});
    // In the file name each run of other characters becomes one hyphen, and the one that would end
    // the name is dropped.
    EXPECT_EQ(r["report"]["file"], "Voyage-estimate-V-1-img-src-x");
    EXPECT_NE(r["report"]["html"].get<std::string>().find("V.1 &lt;img src=x&gt;"),
              std::string::npos);
    EXPECT_EQ(r["report"]["html"].get<std::string>().find("<img"), std::string::npos);

    // Manual distance: no allowance, the ECA distance at most the total, entries whole.
    r = compute({{"vpManual", true},
                 {"vpManTotal", "1,000"},
                 {"vpManEca", "1,200"},
                 {"vpManEntries", "1.6"},
                 {"vpEcoSpd", "10"},
                 {"vpEcoMe", "20"}});
    // The comma in "1,000" separates thousands. The ECA distance of 1,200 is cut to the total of
    // 1,000, and 1.6 entries round to 2.
    EXPECT_EQ(r["use"]["total"], 1000);
    EXPECT_EQ(r["use"]["eca"], 1000);
    EXPECT_EQ(r["use"]["entries"], 2);
    EXPECT_EQ(r["dist"]["total"], "1,332 NM");  // the map figures stay on display
}

TEST(VoyageCommands, PortStayAndStops) {
    auto stay = [](const char* to, const char* dep) {
        return call("vpPortStay", {{"state", {{"to", port(to)}}},
                                   {"fields", {{"vpDep", dep}}},
                                   {"now", "2026-12-20T10:00"}})["on"];
    };
    EXPECT_EQ(stay("Rotterdam", ""), true);  // EU
    EXPECT_EQ(stay("Houston", ""), true);    // inside the North American ECA
    EXPECT_EQ(stay("Singapore", ""), false);
    // The Mediterranean became a sulphur ECA on 1 May 2025, so the answer for the same port
    // changes with the departure date.
    EXPECT_EQ(stay("Alexandria", "2025-04-30T08:00"), false);
    EXPECT_EQ(stay("Alexandria", "2025-05-01T08:00"), true);

    Json state{{"from", port("Manila")}, {"to", port("Rotterdam")}, {"stops", Json::array()}};
    Json r = call("vpAddStop", {{"state", state}, {"passage", 4}});
    ASSERT_TRUE(r["added"]) << r.dump();
    // The command returns the new stop list and the caller stores it. Without this line the second
    // call would not find the passage already there.
    state["stops"] = r["stops"];
    r = call("vpAddStop", {{"state", state}, {"passage", 4}});
    EXPECT_EQ(r["status"], "Bab-el-Mandeb is already in the route.");
    r = call("vpAddStop", {{"state", state}, {"tap", {{"lon", 60.04}, {"lat", -10.01}}}});
    // The tapped point comes first although the route already holds a stop, so new stops are not
    // simply put at the end. Its name is made from the position, rounded to one decimal with the
    // hemisphere letters.
    EXPECT_EQ(r["stops"][0]["name"], "WP 10.0S 60.0E");
    EXPECT_FALSE(call("vpAddStop", {{"state", state}, {"tap", {{"lon", 200}, {"lat", 0}}}})["ok"]);
}

Json voyage(const std::string& id, Json state) {
    return {{"id", id},
            {"name", "V " + id},
            {"saved", 1},
            {"state", state},
            {"summary", {{"route", "r"}, {"line", "l"}}}};
}

TEST(VoyageCommands, ImportChecksEachVoyage) {
    // A port that is null is accepted, so a voyage can be saved before its destination is chosen.
    Json good{{"fields", {{"vpName", "<b>x</b>"}, {"vpManual", false}}},
              {"from", port("Manila")},
              {"to", nullptr},
              {"stops", {{{"lon", 1}, {"lat", 2}, {"name", "WP"}, {"t", "wp"}}}}};
    // Each copy breaks one thing: a latitude above 90, a number where a field holds text, stops
    // that are not a list, and a longitude given as text.
    Json badLat = good, badField = good, badStops = good, badPort = good;
    badLat["from"]["lat"] = 95;
    badField["fields"]["vpEcoSpd"] = 12;
    badStops["stops"] = "none";
    badPort["to"] = {{"name", "X"}, {"lon", "1"}, {"lat", 2}};
    Json file{{"app", "ZEFRA ENGINE"},
              {"voyages",
               {voyage("v1", good),
                voyage("v2", good),
                voyage("v3", badLat),
                voyage("v4", badField),
                voyage("v5", badStops),
                voyage("v6", badPort),
                {{"state", good}}}}};
    // v1 is already in the list, so of the two readable voyages only v2 is added. The five skipped
    // are v3 to v6 and the last entry, which has no id. The repeated v1 is not counted among them.
    Json r = call("vpImport", {{"text", file.dump()}, {"voyages", {voyage("v1", good)}}});
    ASSERT_TRUE(r["ok"]) << r.dump();
    EXPECT_EQ(r["voyages"].size(), 2u);
    EXPECT_EQ(r["added"], 1);
    EXPECT_EQ(
        r["message"],
        "Imported. 2 voyages saved. 5 voyages in the file could not be read and were skipped.");
    EXPECT_EQ(r["voyages"][1]["state"]["fields"]["vpName"],
              "<b>x</b>");  // kept as text; the page escapes it

    r = call("vpImport", {{"text", file.dump()}, {"voyages", r["voyages"]}});
    EXPECT_EQ(r["added"], 0);  // the same file again adds nothing
    // Invalid JSON, voyages that are not a list and a file whose top level is a list get the same
    // message.
    for (const char* text : {"not json", "{\"voyages\":{}}", "[]"})
        EXPECT_EQ(call("vpImport", {{"text", text}})["message"], "Not a ZEFRA voyage backup file.")
            << text;

    // The stored draft is read the same way; one that does not fit is ignored.
    EXPECT_TRUE(call("vpLoad", {{"stored", good}})["snapshot"].is_object());
    EXPECT_EQ(call("vpLoad", {{"stored", good}})["texts"]["vpFrom"], "Manila (PH)");
    EXPECT_TRUE(call("vpLoad", {{"stored", badStops}})["snapshot"].is_null());
}

}  // namespace
