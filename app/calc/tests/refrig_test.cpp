#include "calc/refrig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/format.hpp"
#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::refrig;

Json call(const char* cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

const Refrigerant& gas(const char* id) { return *refrigerantById(id); }

Json sampleFields() { return call("refrigSample", Json::object())["fields"]; }

// Published saturation pressures (bar absolute) at −40, 0 and +40 °C, bubble and dew.
TEST(RefrigTable, MatchesPublishedSaturationPressuresWithinATenthOfAPercent) {
    struct Case {
        const char* id;
        Curve curve;
        double at[3];
    } cases[] = {
        {"R22", Curve::Bubble, {1.0523, 4.9799, 15.3358}},
        {"R134a", Curve::Bubble, {0.5121, 2.928, 10.1659}},
        {"R404A", Curve::Bubble, {1.3529, 6.1019, 18.2941}},
        {"R404A", Curve::Dew, {1.3097, 6.0033, 18.1465}},
        {"R407C", Curve::Bubble, {1.2026, 5.6787, 17.4905}},
        {"R407C", Curve::Dew, {0.8567, 4.6071, 15.4132}},
        {"R410A", Curve::Bubble, {1.755, 8.007, 24.2564}},
        {"R410A", Curve::Dew, {1.7485, 7.9805, 24.187}},
        {"R422D", Curve::Bubble, {1.1862, 5.4641, 16.5844}},
        {"R422D", Curve::Dew, {0.9344, 4.8262, 15.5815}},
        {"R507A", Curve::Bubble, {1.3867, 6.2438, 18.696}},
        {"R507A", Curve::Dew, {1.3866, 6.2396, 18.68}},
    };
    const double temps[3] = {-40, 0, 40};
    for (const auto& c : cases)
        for (int k = 0; k < 3; ++k) {
            double p = *pressureAt(gas(c.id), c.curve, temps[k]);
            EXPECT_NEAR(p / c.at[k], 1, 1e-3) << c.id << " at " << temps[k] << " °C: " << p;
        }
}

TEST(RefrigTable, ColumnsRiseAndBlendsWithGlideHaveADewColumnBelowTheBubble) {
    for (const auto& c : ZF_REFRIG_PT) {
        for (int i = 1; i < kPoints; ++i) ASSERT_GT((*c.bubble)[i], (*c.bubble)[i - 1]) << c.id;
        if (c.dew)
            for (int i = 0; i < kPoints; ++i) EXPECT_LE((*c.dew)[i], (*c.bubble)[i]) << c.id;
    }
    EXPECT_FALSE(gas("R22").glide());
    EXPECT_FALSE(gas("R134a").glide());
    EXPECT_TRUE(gas("R407C").glide());
}

TEST(RefrigLookup, InterpolatesInLnPAndInvertsAndRefusesOutsideTheChart) {
    const Refrigerant& r = gas("R404A");
    // Between two table points the pressure is the geometric mean.
    double p0 = *pressureAt(r, Curve::Bubble, 10), p1 = *pressureAt(r, Curve::Bubble, 11);
    EXPECT_NEAR(*pressureAt(r, Curve::Bubble, 10.5), std::sqrt(p0 * p1), 1e-12);
    for (double t : {-50.0, -28.9, 0.0, 36.5, 64.99, 65.0})
        EXPECT_NEAR(*temperatureAt(r, Curve::Dew, *pressureAt(r, Curve::Dew, t)), t, 1e-9) << t;
    EXPECT_FALSE(pressureAt(r, Curve::Bubble, -50.01));
    EXPECT_FALSE(pressureAt(r, Curve::Bubble, 65.01));
    EXPECT_FALSE(temperatureAt(r, Curve::Dew, 0.5));  // deep vacuum, below the −50 °C value
    EXPECT_FALSE(temperatureAt(r, Curve::Dew, 0));
    EXPECT_FALSE(temperatureAt(r, Curve::Dew, 40));
}

TEST(RefrigLookup, GaugeReadingsOfTheUsualChecks) {
    const Unit& bar = *unitByCode("bar");
    EXPECT_EQ(fixed(toGauge(*pressureAt(gas("R22"), Curve::Bubble, 0), bar), 2), "3.97");
    EXPECT_NEAR(toGauge(*pressureAt(gas("R134a"), Curve::Bubble, 30), bar), 6.69, 0.01);
    Result r = compute({});
    EXPECT_EQ(r.range, "Chart range: −50 to +65 °C (−0.20 to 31.11 bar g).");
}

TEST(RefrigCompute, SampleReadsNormal) {
    Json j = call("refrigCompute", sampleFields());
    ASSERT_TRUE(j["ok"].get<bool>()) << j.dump();
    const Json& s = j["state"];
    EXPECT_EQ(zf::fmt::toFixed(s["te"].get<double>(), 1), "-28.9");
    EXPECT_EQ(zf::fmt::toFixed(s["superheat"].get<double>(), 1), "5.9");
    EXPECT_EQ(s["superheatClass"]["text"], "Normal");
    EXPECT_EQ(zf::fmt::toFixed(s["tc"].get<double>(), 1), "36.5");
    EXPECT_EQ(zf::fmt::toFixed(s["tcDew"].get<double>(), 1), "36.9");
    EXPECT_EQ(zf::fmt::toFixed(s["subcooling"].get<double>(), 1), "5.5");
    EXPECT_EQ(s["subcoolingClass"]["text"], "Normal");
    EXPECT_EQ(zf::fmt::toFixed(s["aboveSea"].get<double>(), 1), "8.5");
    EXPECT_EQ(s["diagnosis"], Json::array({"Readings look normal"}));
    EXPECT_NE(j["sh"].get<std::string>().find("−28.9 °C"), std::string::npos);
    EXPECT_EQ(j["copy"],
              "REFRIGERATION CHECK — R404A\n"
              "Suction 1.10 bar g → evaporating −28.9 °C; suction pipe -23 °C → superheat 5.9 K\n"
              "Liquid 15.8 bar g → condensing 36.5 °C; liquid pipe 31 °C → subcooling 5.5 K\n"
              "Diagnosis: Readings look normal\n"
              "(ZEFRA ENGINE — guidance only; follow the plant maker.)");
}

TEST(RefrigCompute, TypedTextsAsUsersWriteThem) {
    Json f = sampleFields();
    f["rfSp"] = "1,10";        // decimal comma
    f["rfSt"] = " \u221223 ";  // minus sign from a PDF, blanks around
    Json j = call("refrigCompute", f);
    EXPECT_EQ(zf::fmt::toFixed(j["state"]["superheat"].get<double>(), 1), "5.9");
    EXPECT_TRUE(j["fields"].empty());

    f["rfSp"] = "1.10 bar";  // a unit after the number is refused, naming the field
    f["rfLt"] = "";          // a blank is not given
    j = call("refrigCompute", f);
    ASSERT_TRUE(j["fields"].contains("rfSp"));
    EXPECT_NE(j["fields"]["rfSp"].get<std::string>().find("Suction pressure (bar g)"),
              std::string::npos);
    EXPECT_TRUE(j["state"]["te"].is_null());
    EXPECT_TRUE(j["state"]["subcooling"].is_null());
    EXPECT_NE(j["sc"].get<std::string>().find("Type the liquid pipe temperature"),
              std::string::npos);
}

TEST(RefrigClasses, ChipsAndBandsAtTheirEdges) {
    struct Case {
        double k;
        const char* sh;
        const char* sc;
    } cases[] = {
        {-0.1, "Check readings", "Check readings"},
        {0, "Low", "Low"},
        {1.9, "Low", "Low"},
        {2, "Low", "Normal"},
        {2.9, "Low", "Normal"},
        {3, "Normal", "Normal"},
        {10, "Normal", "Normal"},
        {10.1, "High", "High"},
        {20, "High", "High"},
        {20.1, "Very high", "High"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(superheatChip(c.k).text, c.sh) << c.k;
        EXPECT_EQ(subcoolingChip(c.k).text, c.sc) << c.k;
    }
    EXPECT_EQ(superheatBand(2.9), Band::Low);
    EXPECT_EQ(superheatBand(3), Band::Normal);
    EXPECT_EQ(superheatBand(10.1), Band::High);
    EXPECT_EQ(subcoolingBand(1.9), Band::Low);
    EXPECT_EQ(subcoolingBand(10), Band::Normal);
}

TEST(RefrigClasses, ClassFollowsTheShownFigure) {
    // A superheat of 2.96 K shows as "3.0 K" and is normal, not low.
    Json f = sampleFields();
    Json j = call("refrigCompute", f);
    double te = j["state"]["te"].get<double>();
    f["rfSt"] = zf::fmt::jsString(te + 2.96);
    j = call("refrigCompute", f);
    EXPECT_EQ(j["state"]["superheatClass"]["text"], "Normal");
}

TEST(RefrigDiagnosis, EveryRowOfTheTable) {
    using B = Band;
    struct Case {
        std::optional<B> sh, sc;
        Level level;
        const char* title;
        size_t advice;
    } cases[] = {
        {B::Normal, B::Normal, Level::Normal, "Readings look normal", 1},
        {B::High, B::Low, Level::Attention, "Probably short of refrigerant (undercharge / leak)",
         3},
        {B::High, B::Normal, Level::Attention,
         "Evaporator starved, but enough refrigerant — likely a restriction", 3},
        {B::High, B::High, Level::Attention,
         "Evaporator starved, but enough refrigerant — likely a restriction", 3},
        {B::Low, B::High, Level::Attention, "Probably overcharged (too much refrigerant)", 3},
        {B::Low, B::Low, Level::Attention,
         "Expansion valve overfeeding — risk of liquid to the compressor", 3},
        {B::Low, B::Normal, Level::Attention,
         "Expansion valve overfeeding — risk of liquid to the compressor", 3},
        {B::Normal, B::Low, Level::Note, "Low subcooling with normal superheat", 2},
        {B::Normal, B::High, Level::Note, "High subcooling with normal superheat", 2},
        {B::Low, {}, Level::Attention, "Low superheat", 1},
        {B::High, {}, Level::Attention, "High superheat — evaporator starved", 1},
        {B::Normal, {}, Level::Normal, "Superheat normal", 1},
        {{}, B::Low, Level::Attention, "Low subcooling", 1},
        {{}, B::High, Level::Attention, "High subcooling", 1},
        {{}, B::Normal, Level::Normal, "Subcooling normal", 1},
    };
    for (const auto& c : cases) {
        auto d = diagnose(c.sh, c.sc);
        ASSERT_TRUE(d) << c.title;
        EXPECT_EQ(d->title, c.title);
        EXPECT_EQ(d->level, c.level) << c.title;
        EXPECT_EQ(d->advice.size(), c.advice) << c.title;
    }
    EXPECT_FALSE(diagnose({}, {}));
}

TEST(RefrigDiagnosis, NegativeReadingsFallInTheLowClassWithTheirWarnings) {
    Json f = sampleFields();
    f["rfSt"] = "-35";  // colder than −28.9 °C evaporating
    f["rfLt"] = "40";   // warmer than 36.5 °C condensing
    Json j = call("refrigCompute", f);
    EXPECT_EQ(j["state"]["superheatClass"]["text"], "Check readings");
    EXPECT_EQ(j["state"]["diagnosis"][0],
              "Expansion valve overfeeding — risk of liquid to the compressor");
    EXPECT_NE(j["sh"].get<std::string>().find("The pipe is colder"), std::string::npos);
    EXPECT_NE(j["sc"].get<std::string>().find("The liquid pipe is warmer"), std::string::npos);
}

TEST(RefrigCompute, OutOfChartAndHotCondenser) {
    Json f = sampleFields();
    f["rfSp"] = "-0.6";  // deep vacuum, below the −50 °C dew pressure of R404A
    f["rfSw"] = "15";    // 21.5 K below condensing (shown as 22)
    Json j = call("refrigCompute", f);
    EXPECT_NE(j["sh"].get<std::string>().find(
                  "Pressure is outside the chart range for R404A. Check the reading and the unit."),
              std::string::npos);
    EXPECT_TRUE(j["state"]["superheat"].is_null());
    EXPECT_NE(j["sc"].get<std::string>().find("Condensing temperature is 22 K above the sea water"),
              std::string::npos);
    EXPECT_EQ(j["state"]["diagnosis"][0], "Subcooling normal");

    Json empty = call("refrigCompute", Json{{"rfGas", "R404A"}, {"rfUnit", "bar"}});
    EXPECT_NE(empty["dx"].get<std::string>().find(
                  "Enter superheat and/or subcooling readings to see the diagnosis."),
              std::string::npos);
    EXPECT_EQ(empty["copy"],
              "REFRIGERATION CHECK — R404A\n(ZEFRA ENGINE — guidance only; follow the plant "
              "maker.)");
}

TEST(RefrigAir, DifferenceFromTheChartInBar) {
    const Unit& bar = *unitByCode("bar");
    double expected = toGauge(*pressureAt(gas("R404A"), Curve::Bubble, 28), bar);
    struct Case {
        const char* unit;
        double overBar;
        const char* line;
    } cases[] = {
        {"bar", 0.4, "Air (non-condensable gas) is likely in the condenser."},
        {"bar", 0.2, "Pressure matches the chart — no sign of air in the condenser."},
        {"bar", -0.2, "Pressure matches the chart"},
        {"bar", -0.4, "Pressure is lower than expected"},
        {"psi", 0.4, "Air (non-condensable gas)"},
        {"kpa", 0.2, "Pressure matches the chart"},
        {"mpa", -0.4, "Pressure is lower than expected"},
    };
    for (const auto& c : cases) {
        const Unit& u = *unitByCode(c.unit);
        Json f = {{"rfGas", "R404A"},
                  {"rfUnit", c.unit},
                  {"rfAp", zf::fmt::jsString((expected + c.overBar) * u.factor)},
                  {"rfAt", "28"}};
        std::string air = call("refrigCompute", f)["air"];
        EXPECT_NE(air.find(c.line), std::string::npos) << c.unit << " " << c.overBar << air;
        EXPECT_NE(air.find("Expected pressure at 28.0 °C"), std::string::npos);
    }
    Json f = {{"rfGas", "R404A"}, {"rfUnit", "bar"}, {"rfAp", "9"}, {"rfAt", "70"}};
    EXPECT_NE(call("refrigCompute", f)["air"].get<std::string>().find(
                  "Temperature outside the chart range."),
              std::string::npos);
    f["rfAt"] = "";
    EXPECT_EQ(call("refrigCompute", f)["air"], "");
}

TEST(RefrigQuick, BothWaysWithAndWithoutGlide) {
    Json j = call("refrigCompute",
                  Json{{"rfGas", "R22"}, {"rfUnit", "bar"}, {"rfQp", "3.97"}, {"rfQt", "0"}});
    std::string q = j["q"];
    EXPECT_NE(q.find("Saturation at 3.97 bar g</span><b>0.0 °C"), std::string::npos) << q;
    EXPECT_NE(q.find("Saturation at 0.0 °C</span><b>3.97 bar g"), std::string::npos) << q;
    j = call("refrigCompute", Json{{"rfGas", "R407C"}, {"rfUnit", "psi"}, {"rfQt", "0"}});
    q = j["q"];
    EXPECT_NE(q.find("At 0.0 °C — vapour (dew)"), std::string::npos) << q;
    EXPECT_NE(q.find("liquid (bubble)"), std::string::npos) << q;
    EXPECT_NE(j["pt"].get<std::string>().find("Vapour (dew)"), std::string::npos);
    EXPECT_NE(j["pt"].get<std::string>().find("psi g"), std::string::npos);
}

TEST(RefrigChart, RowsEveryFiveDegreesInTheUnit) {
    Result r = compute({.gas = "R134a", .unit = "kpa"});
    ASSERT_EQ(r.chart.size(), 21u);
    EXPECT_EQ(r.chart.front()[0], "−40");
    EXPECT_EQ(r.chart.back()[0], "60");
    EXPECT_EQ(r.chartHead, (std::vector<std::string>{"°C", "Pressure"}));
    EXPECT_EQ(r.chart[8][0], "0");
    EXPECT_EQ(r.chart[8][1], fixed(toGauge(2.92803, *unitByCode("kpa")), 0));
    EXPECT_EQ(r.chart.front()[1].rfind("−", 0), 0u);  // vacuum at −40 °C
}

TEST(RefrigUnit, SwitchConvertsThePressureFieldsThatHoldNumbers) {
    Json j = call("refrigUnit", Json{{"from", "bar"},
                                     {"to", "psi"},
                                     {"fields",
                                      {{"rfSp", "1.10"},
                                       {"rfLp", "15,8"},
                                       {"rfAp", "abc"},
                                       {"rfQp", ""},
                                       {"rfSt", "-23"}}}});
    EXPECT_EQ(j["fields"]["rfSp"], "15.95");
    EXPECT_EQ(j["fields"]["rfLp"], "229.16");
    EXPECT_EQ(j["fields"]["rfAp"], "abc");
    EXPECT_EQ(j["fields"]["rfQp"], "");
    EXPECT_FALSE(j["fields"].contains("rfSt"));
    EXPECT_EQ(j["toast"], "Pressures converted to psi g.");
    j = call("refrigUnit", Json{{"from", "psi"}, {"to", "kpa"}, {"fields", {{"rfSp", "15.95"}}}});
    EXPECT_EQ(j["fields"]["rfSp"], "110.0");
    j = call("refrigUnit", Json{{"from", "bar"}, {"to", "mpa"}, {"fields", {{"rfSp", "-0.5"}}}});
    EXPECT_EQ(j["fields"]["rfSp"], "-0.0500");
    EXPECT_FALSE(call("refrigUnit", Json{{"from", "atm"}, {"to", "bar"}})["ok"].get<bool>());
}

TEST(RefrigLoad, RestoresOnlyAKnownRefrigerantAndUnit) {
    auto load = [](const Json& stored) { return call("refrigLoad", Json{{"stored", stored}}); };
    Json j = load(Json{{"rfGas", "R22"}, {"rfUnit", "psi"}, {"rfSp", "3"}});
    EXPECT_EQ(j["rfGas"], "R22");
    EXPECT_EQ(j["rfUnit"], "psi");
    EXPECT_FALSE(j.contains("rfSp"));
    j = load(Json{{"rfGas", "R12"}, {"rfUnit", 3}});
    EXPECT_EQ(j["rfGas"], "R404A");
    EXPECT_EQ(j["rfUnit"], "bar");
    EXPECT_EQ(load(Json::array())["rfGas"], "R404A");
}

}  // namespace
