#include "diag/perf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::diag::perf;

Json call(const char* cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }
Json exampleForm() { return call("perfExample", {{"date", "2026-12-20T08:00"}})["form"]; }

std::string titles(const Json& findings) {
    std::string out;
    for (const auto& f : findings)
        out += (out.empty() ? "" : " | ") + f["title"].get<std::string>();
    return out;
}

TEST(PerfSample, FindingsScoreVerdictAndPower) {
    Json r = call("perfAnalyse", {{"form", exampleForm()}});
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    const Json& c = r["cylinders"];
    EXPECT_EQ(titles(c[2]["findings"]), "Late or poor combustion | MIP out of balance");
    EXPECT_EQ(c[2]["findings"][0]["text"],
              "(Pmax −8.5 bar, pressure rise −8.0 bar from the engine median) with high exhaust "
              "temperature +34 °C — fuel "
              "is burning late");
    EXPECT_EQ(c[2]["findings"][1]["text"], "MIP −5.1 % from the engine median, fuel index +1.5 %");
    EXPECT_EQ(c[2]["level"], 2);
    EXPECT_EQ(titles(c[3]["findings"]), "Low compression pressure");
    EXPECT_EQ(c[3]["findings"][0]["text"],
              "Pcomp −10.0 bar from the engine median with a normal pressure rise — combustion is "
              "fine, the unit is losing "
              "compression");
    EXPECT_EQ(c[3]["findings"][0]["checks"].size(), 3u);
    for (int i : {0, 1, 4, 5}) EXPECT_EQ(c[i]["findings"].size(), 0u) << "cylinder " << i + 1;
    EXPECT_EQ(r["engine"].size(), 0u);
    EXPECT_NEAR(r["ref"]["pcomp"].get<double>(), -1.5, 1e-9);
    EXPECT_NEAR(r["ref"]["pmax"].get<double>(), -2.8333, 1e-4);
    EXPECT_NEAR(r["ref"]["exh"].get<double>(), 6.1667, 1e-4);
    EXPECT_EQ(r["verdict"], "action");
    EXPECT_EQ(r["score"], 15);
    EXPECT_EQ(r["label"], "Action needed");
    EXPECT_NEAR(r["kw"].get<double>(), 6376.6477, 1e-3);

    const Json& v = r["view"];
    EXPECT_EQ(v["subtitle"], "2 units need attention");
    EXPECT_EQ(v["healthLine"], "One or more units are outside your limits.");
    EXPECT_EQ(v["tiles"][0]["sub"], "2 unit(s) need action");
    EXPECT_EQ(v["tiles"][1]["value"], "145.2 bar");
    EXPECT_EQ(v["tiles"][1]["sub"], "Spread 10.0 bar · ref −2.8");
    EXPECT_EQ(v["tiles"][6]["value"], "32.5");  // (116.5 + 1.013) / (2.6 + 1.013)
    EXPECT_EQ(v["tiles"][6]["sub"], "Absolute pressures · scav ref −0.05 bar");
    EXPECT_EQ(v["tiles"][7]["value"], "6,377 kW");
    std::string charts, map = v["mapHtml"];
    for (const auto& c : v["charts"]) charts += c.get<std::string>();
    for (const char* key : {"pmax", "pcomp", "pi", "exh"})
        EXPECT_NE(charts.find(std::string("data-chart=\"") + key + "\""), std::string::npos) << key;
    EXPECT_NE(charts.find("<rect class=\"pa-bar pa-z-out\" data-cyl=\"4\""), std::string::npos);
    EXPECT_NE(
        map.find("<td class=\"pa-z-out\" title=\"Cylinder 3 Pmax −8.5 from median\">−8.5</td>"),
        std::string::npos);
    EXPECT_NE(map.find("title=\"Cylinder 3 MIP −5.1% from median\""), std::string::npos);

    std::string rep = v["report"];
    EXPECT_EQ(rep.substr(0, rep.find("\n\n")),
              "ZEFRA ENGINE — ENGINE PERFORMANCE (MAIN ENGINE)\n"
              "Date: 2026-12-20 08:00   Load: 75 %   RPM: 92   Scav: 2.6 bar   T/C: 14200 rpm\n"
              "VERDICT: ACTION — 2 unit(s) need action\n"
              "Engine health score: 15 / 100");
    EXPECT_NE(rep.find("CYL   PMAX  PCOMP   RISE    MIP   EXH   IDX\n"
                       "  1  148.0  118.0   30.0  17.80   352  68.0\n"),
              std::string::npos)
        << rep;
    EXPECT_NE(
        rep.find("\nMEAN 145.2  116.5   28.7  17.65   356  68.0\nIndicated power: 6,377 kW\n"),
        std::string::npos)
        << rep;
    EXPECT_NE(rep.find("\nCYL 4: Low compression pressure — Pcomp −10.0 bar from the engine median "
                       "with a normal pressure "
                       "rise — combustion is fine, the unit is losing compression. Check: Piston "
                       "rings and liner:"),
              std::string::npos);
}

// One cylinder changed against five equal ones (Pmax 140, Pcomp 110, MIP 18, exhaust 350, index
// 70), so the medians stay at those values: each rule on both sides of its limit (2-stroke limits
// 3 bar, 3 bar, 3 %, 25 °C).
TEST(PerfRules, EachRuleOnBothSidesOfItsLimit) {
    struct Case {
        Json cyl1;
        const char* findings;
        int level;
    };
    const Case cases[] = {
        {{{"pcomp", "107"}}, "Low compression pressure", 2},
        {{{"pcomp", "107.5"}}, "", 0},
        {{{"pmax", "100"}, {"pcomp", "110"}, {"exh", "500"}}, "Check the readings", 2},
        {{{"pmax", "142"}, {"pcomp", "113"}}, "High compression pressure", 1},
        {{{"pmax", "142"}, {"pcomp", "112.9"}}, "", 0},
        {{{"pmax", "143"}}, "Early injection / high Pmax", 1},
        {{{"pmax", "144.5"}}, "Early injection / high Pmax", 2},
        {{{"pmax", "144.5"}, {"pcomp", "113"}}, "High Pmax and high Pcomp", 2},
        {{{"pmax", "142.9"}}, "", 0},
        {{{"pmax", "142.5"}, {"pcomp", "109.5"}}, "Pressure rise high", 1},
        {{{"pmax", "137"}, {"exh", "375"}}, "Late or poor combustion", 2},
        {{{"pmax", "137"}, {"pi", "17.4"}}, "Unit is under-fuelled", 2},
        {{{"pmax", "137"}, {"exh", "325"}}, "Unit is under-fuelled", 2},
        {{{"pmax", "137"}, {"idx", "67.5"}}, "Unit is under-fuelled", 2},
        {{{"pmax", "137"}, {"idx", "68"}}, "Late injection", 2},
        {{{"pmax", "137.1"}}, "", 0},
        {{{"exh", "375"}, {"pi", "18.6"}}, "Unit overloaded", 2},
        {{{"exh", "375"}}, "High exhaust temperature", 1},
        {{{"exh", "374"}}, "", 0},
        {{{"exh", "325"}, {"pi", "17.4"}}, "Unit under-loaded", 1},
        {{{"exh", "325"}}, "Low exhaust temperature", 1},
        {{{"exh", "326"}}, "", 0},
        {{{"pi", "18.6"}}, "MIP out of balance", 1},
        {{{"pi", "18.5"}}, "", 0},
    };
    for (const auto& c : cases) {
        Json base{{"pmax", "140"}, {"pcomp", "110"}, {"pi", "18"}, {"exh", "350"}, {"idx", "70"}};
        Json tb = Json::object();
        for (int n = 2; n <= 6; ++n) tb[std::to_string(n)] = base;
        Json one = base;
        for (auto it = c.cyl1.begin(); it != c.cyl1.end(); ++it) one[it.key()] = *it;
        tb["1"] = one;
        Json r = call("perfAnalyse", {{"form", {{"paType", "2"}, {"paN", "6"}, {"tb", tb}}}});
        ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
        EXPECT_EQ(titles(r["cylinders"][0]["findings"]), c.findings) << c.cyl1.dump();
        EXPECT_EQ(r["cylinders"][0]["level"], c.level) << c.cyl1.dump();
        for (int i = 1; i < 6; ++i) EXPECT_EQ(r["cylinders"][i]["level"], 0) << c.cyl1.dump();
    }
}

TEST(PerfFigures, MediansOfOddAndEvenCountsAndTwoCylinders) {
    EXPECT_EQ(median({3, 1, 2}), 2);
    EXPECT_EQ(median({4, 1, 3, 2}), 2.5);
    EXPECT_TRUE(std::isnan(median({})));

    Form f;
    f.tb[1] = {{"pmax", "140"}, {"exh", "340"}};
    f.tb[2] = {{"pmax", "146"}, {"exh", "360"}};
    Analysis a = analyse(f);
    EXPECT_EQ(a.cyl[0].dPm, -3);
    EXPECT_EQ(a.cyl[1].dPm, 3);
    EXPECT_EQ(a.cyl[1].dEx, 10);
    f.tb.erase(2);
    Json r = call("perfAnalyse", {{"form", {{"tb", {{"1", {{"pmax", "140"}}}}}}}});
    EXPECT_EQ(r["view"]["subtitle"], "Enter at least 2 cylinders");
    EXPECT_EQ(r["view"]["report"], "");
}

TEST(PerfFigures, PlausibilityFilterAndTypedTexts) {
    Json tb = exampleForm()["tb"];
    tb["1"]["pmax"] = "400";      // outside 20–300: left out and listed
    tb["2"]["exh"] = "0";         // not entered
    tb["3"]["pi"] = "16,9";       // a decimal comma
    tb["5"]["pmax"] = "148 bar";  // a unit after the number: refused with the field's name
    Json r = call("perfAnalyse", {{"form", {{"paN", "6"}, {"tb", tb}}}});
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_EQ(r["outOfRange"], Json::array({"Cylinder 1 Pmax 400 bar"}));
    EXPECT_TRUE(r["cylinders"][0]["pmax"].is_null());
    EXPECT_EQ(r["stat"]["pmax"]["count"], 4);
    EXPECT_TRUE(r["cylinders"][1]["exh"].is_null());
    EXPECT_EQ(r["cylinders"][2]["pi"], 16.9);
    ASSERT_EQ(r["unreadable"].size(), 1u);
    std::string msg = r["unreadable"][0];
    EXPECT_NE(msg.find("Cylinder 5 Pmax (bar)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("148"), std::string::npos) << msg;
    const Json& notes = r["view"]["notes"];
    EXPECT_EQ(notes[0]["level"], "error");
    EXPECT_EQ(notes[1]["title"], "Check the readings.");
    EXPECT_EQ(notes[1]["parts"][0],
              "Ignored because the value is outside the normal range: Cylinder 1 Pmax 400 bar.");
}

TEST(PerfFigures, IndicatedPowerAgainstAHandComputation) {
    // 4-stroke, bore 320 mm, stroke 400 mm, 750 rpm, MIP 20 bar: V = π/4 · 0.32² · 0.4 m³,
    // 375 cycles a minute, 10⁵ · 20 · V · 6.25 / 1000 = 402.124 kW a cylinder.
    Json tb = Json::object();
    for (int n = 1; n <= 6; ++n) tb[std::to_string(n)] = {{"pi", "20"}, {"pmax", "180"}};
    Json form{{"paType", "4"},     {"paN", "6"},     {"paBore", "320"},
              {"paStroke", "400"}, {"paRpm", "750"}, {"tb", tb}};
    Json r = call("perfAnalyse", {{"form", form}});
    EXPECT_NEAR(r["cylinders"][0]["kw"].get<double>(), 402.1239, 1e-4);
    EXPECT_NEAR(r["kw"].get<double>(), 2412.7432, 1e-4);
    tb["6"].erase("pi");
    form["tb"] = tb;
    r = call("perfAnalyse", {{"form", form}});
    EXPECT_NEAR(r["kw"].get<double>(), 5 * 402.1239, 1e-3);
    EXPECT_EQ(r["view"]["tiles"].back()["sub"],
              "Only 5 of 6 cylinders have MIP — total is incomplete");
    form.erase("paRpm");
    r = call("perfAnalyse", {{"form", form}});
    EXPECT_TRUE(r["kw"].is_null());
}

TEST(PerfFigures, LimitsFallBackToTypicalAndEngineWideFindings) {
    Json form = exampleForm();
    form["paTolPm"] = "0";
    form["paTolEx"] = "";
    form["paRefPcomp"] = "121";  // mean Pcomp 116.5: 4.5 bar below
    form["paRefExh"] = "330";    // mean exhaust 356.2: 26 °C above
    Json r = call("perfAnalyse", {{"form", form}});
    EXPECT_EQ(r["defaulted"], Json::array({"pm", "ex"}));
    EXPECT_EQ(r["limits"]["pm"], 3);
    EXPECT_EQ(titles(r["engine"]),
              "All units have low compression (−4.5 bar vs reference) | Mean exhaust temperature "
              "+26 °C above reference");
    EXPECT_EQ(r["engine"][0]["text"],
              "Check scavenge air pressure, turbocharger and air cooler condition; compare with "
              "shop test at the same load.");
    form["paScav"] = "2.4";  // 0.25 below the reference scavenge
    r = call("perfAnalyse", {{"form", form}});
    EXPECT_EQ(r["engine"][0]["text"],
              "Scavenge air pressure is also low (−0.25 bar) — check turbocharger (fouled turbine "
              "/ compressor, air "
              "filter), air cooler fouling and auxiliary blowers.");
    EXPECT_EQ(r["view"]["notes"][0]["parts"][1], "Deviation limits");

    // A balanced engine's report closes with the limits in use.
    Json tb = Json::object();
    for (int n = 1; n <= 4; ++n) tb[std::to_string(n)] = {{"pmax", "140"}, {"pcomp", "110"}};
    r = call("perfAnalyse",
             {{"form", {{"paType", "4"}, {"paN", "4"}, {"paTolPi", "-1"}, {"tb", tb}}}});
    std::string rep = r["view"]["report"];
    EXPECT_EQ(
        rep.substr(rep.rfind('\n') + 1),
        "All units within deviation limits (Pmax ±3 bar, Pcomp ±3 bar, MIP ±5 %, exhaust ±30 °C).");
    EXPECT_EQ(r["verdict"], "balanced");
    EXPECT_EQ(r["score"], 100);
    EXPECT_EQ(r["label"], "Excellent");
}

TEST(PerfLimits, TypeChangeMovesUntouchedLimitsOnly) {
    EXPECT_EQ(
        limitsAfterTypeChange(EngineType::TwoStroke, EngineType::FourStroke, {"3", "3", "3", "25"}),
        (std::array<std::string, 4>{"3", "3", "5", "30"}));
    EXPECT_EQ(
        limitsAfterTypeChange(EngineType::TwoStroke, EngineType::FourStroke, {"3", "3", "4", ""}),
        (std::array<std::string, 4>{"3", "3", "4", "30"}));
}

// Saved readings: the record, the log cut to 60, the trend and the comparison with the last one.
TEST(PerfLog, SaveTrendAndComparison) {
    Json form = exampleForm();
    Json r = call("perfSave", {{"form", form}, {"id", "pabc"}, {"now", "2026-12-20 09:00"}});
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_EQ(r["record"]["when"], "2026-12-20 08:00");
    EXPECT_EQ(r["record"]["score"], 15);
    EXPECT_EQ(r["record"]["bad"], 2);
    EXPECT_NEAR(r["record"]["m"]["pcomp"].get<double>(), 116.5, 1e-9);

    Json full = Json::array();
    for (int i = 0; i < 60; ++i) full.push_back(r["record"]);
    Json more = call("perfSave", {{"form", form}, {"id", "pnew"}, {"now", ""}, {"log", full}});
    EXPECT_EQ(more["log"].size(), 60u);
    EXPECT_EQ(more["log"][0]["id"], "pnew");

    EXPECT_EQ(
        call("perfSave", {{"form", {{"tb", {{"1", {{"pmax", "140"}}}}}}}, {"id", "p1"}})["message"],
        "Enter the readings of at least two cylinders first.");

    // Two earlier readings of the same engine at similar load, one at another load, one of another
    // engine, a damaged entry: the trend has three points, the comparison the later one.
    auto saved = [&](const char* when, const char* name, const char* load, double pmax, double exh,
                     const char* cyl1) {
        Json f = form;
        f["tb"]["1"]["pmax"] = cyl1;
        return Json{{"id", when},
                    {"when", when},
                    {"name", name},
                    {"load", load},
                    {"m", {{"pmax", pmax}, {"pcomp", 117.0}, {"pi", 17.7}, {"exh", exh}}},
                    {"form", f}};
    };
    Json log = Json::array({saved("2026-11-01 08:00", "MAIN ENGINE", "74", 147.0, 340.0, "150"),
                            saved("2026-12-01 08:00", "Main engine", "78", 146.0, 350.0, "151"),
                            saved("2026-10-01 08:00", "Main engine", "50", 120.0, 300.0, "152"),
                            saved("2026-12-10 08:00", "Aux engine", "75", 150.0, 360.0, "153"),
                            "damaged", Json{{"id", "x"}}});
    r = call("perfAnalyse", {{"form", form}, {"log", log}});
    const Json& t = r["view"]["trend"];
    ASSERT_TRUE(t["shown"].get<bool>()) << r["view"].dump();
    EXPECT_EQ(t["heading"], "Trend — 2 saved readings of this engine at similar load");
    EXPECT_EQ(t["sparks"][0]["points"].size(), 3u);
    EXPECT_EQ(t["sparks"][0]["current"], 2);
    EXPECT_EQ(t["sparks"][0]["since"], "−1.8 bar since 2026-11-01");
    EXPECT_EQ(t["sparks"][1]["since"], "+16 °C since 2026-11-01");
    const Json& cmp = r["view"]["compare"];
    EXPECT_EQ(cmp["title"], "Since last saved (2026-12-01 08:00)");
    EXPECT_EQ(cmp["line"], "Pmax −0.8 bar · Pcomp −0.5 bar · MIP −0.05 bar · Exhaust +6 °C");
    EXPECT_EQ(r["view"]["listSub"], "4 saved · newest reading first");
    EXPECT_EQ(r["view"]["list"][0]["when"], "2026-12-10 08:00");
    EXPECT_EQ(r["view"]["list"][0]["line"], "Load 75 % · Pmax 150.0 · Pcomp 117.0 · Exh 360 °C");

    // Without a date the current reading sorts after every saved one; a saved reading with the
    // same table is not a trend point.
    form["paDate"] = "";
    log.push_back(saved("2026-12-15 08:00", "Main engine", "75", 145.0, 356.0, "148"));
    r = call("perfAnalyse", {{"form", form}, {"log", log}});
    EXPECT_EQ(r["view"]["trend"]["sparks"][0]["current"], 2);
    EXPECT_EQ(r["view"]["compare"]["title"], "Since last saved (2026-12-01 08:00)");
}

TEST(PerfCommands, WrongShapesAreRefusedNamingTheArgument) {
    EXPECT_EQ(call("perfAnalyse", {{"form", "x"}})["message"],
              "form must be an object of the form's fields");
    EXPECT_EQ(call("perfAnalyse", {{"form", {{"tb", 3}}}})["message"],
              "tb must be an object of cylinder numbers and their readings");
    EXPECT_EQ(call("perfAnalyse", {{"form", {{"paLoad", true}}}})["message"],
              "paLoad must be the typed text of the field");
    EXPECT_EQ(call("perfAnalyse", {{"form", Json::object()}, {"log", 1}})["message"],
              "log must be the array of saved readings");
}

}  // namespace
