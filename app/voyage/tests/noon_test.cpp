/*
 * Checks the noon report calculation two ways: through commands called by name with JSON, and
 * through compute() and its helpers on a Setup, a Form and saved reports built in code. The
 * command tests mostly start from sampleDay(), which runs the sample twice so that the calculated
 * distance stands in the form. The domain tests start from ship() and previous(), whose round
 * figures let the expected values be worked out by hand. The log read by noonLoad is kept between
 * calls, so the CSV test depends on the order of its calls.
 */
#include "voyage/noon.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::voyage::noon;
using NoonSetup = zf::voyage::noon::Setup;  // gtest has a Setup of its own

Json call(const char* cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

// The sample day: the sample ship, yesterday's report and today's form, the great-circle distance
// put into the distance field as the page's sample does.
Json sampleDay(Json* argsOut = nullptr) {
    Json s = call("noonSample", {{"today", "2026-12-20"}});
    Json a{{"setup", s["setup"]}, {"form", s["form"]}, {"log", Json::array({s["prev"]})}};
    // The first pass is run for gcUse alone, the distance as text ("300.7"). The second works from
    // that text as if it had been typed, and argsOut hands out the arguments of this second pass,
    // so a test can change one field and calculate again.
    Json first = call("noonCompute", a);
    a["form"]["v"]["nrDist"] = first["gcUse"];
    if (argsOut) *argsOut = a;
    return call("noonCompute", a);
}

// Splits at line feeds and keeps empty parts: "a\n" gives "a" and "", and an empty text gives one
// empty line, so index 0 and back() exist for any text. A carriage return stays at the end of its
// line, as the CSV test expects.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (true) {
        size_t nl = text.find('\n', at);
        out.push_back(text.substr(at, nl == std::string::npos ? nl : nl - at));
        if (nl == std::string::npos) return out;
        at = nl + 1;
    }
}

TEST(NoonSample, TheDaysFiguresTilesAndText) {
    Json r = sampleDay();
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_EQ(r["gcUse"], "300.7");
    EXPECT_DOUBLE_EQ(r["hours"].get<double>(), 24);
    // 78.5 RPM × 60 × 24 h = 113,040. The engine distance in the text below is 329.6 NM, so the
    // slip is (329.6 − 300.7) / 329.6 = 8.77 %.
    EXPECT_DOUBLE_EQ(r["revs"].get<double>(), 113040);
    EXPECT_EQ(r["revSource"], "counter");
    EXPECT_NEAR(r["slip"].get<double>(), 8.77, 0.01);
    // 27,850,000 g over 6,650 kW × 24 h = 159,600 kWh is 174.499 g/kWh; being just under the half,
    // it shows as 174 in the tile and the text.
    EXPECT_NEAR(r["sfoc"].get<double>(), 174.5, 0.05);
    EXPECT_EQ(r["tiles"][0]["value"], "12.53 kn");
    EXPECT_EQ(r["tiles"][0]["sub"], "300.7 NM in 24.0 h");
    EXPECT_EQ(r["tiles"][1]["value"], "8.8 %");
    EXPECT_EQ(r["tiles"][2]["value"], "27.850 MT");
    EXPECT_EQ(r["tiles"][2]["sub"], "SFOC 174 g/kWh");
    EXPECT_EQ(r["tiles"][3]["value"], "582.200 / 84.000 MT");
    EXPECT_EQ(r["tiles"][4]["value"], "23-DEC-2026 1813");  // 980 NM at 12.53 kn
    EXPECT_EQ(r["tiles"][5]["value"], "Within CP");         // 12.53 − 0.3 ≥ 12.5 × 0.95
    EXPECT_EQ(r["tiles"][5]["sub"], "Speed -0.27 kn · ME +0.85 MT/d");
    // 612.5 carried in, less 27.85 + 2.1 + 0.35 = 30.3 used, leaves 582.2.
    EXPECT_EQ(r["cells"]["fuel|VLSFO|rob"], "582.200");
    EXPECT_EQ(r["cells"]["lo|cyl|rob"], "12,180");
    EXPECT_EQ(r["fill"]["fuel|VLSFO|last"], "612.5");
    EXPECT_EQ(r["hints"]["rev"], "113,040 revolutions since last report (avg 78.5 RPM)");
    EXPECT_EQ(r["checks"][0]["text"], "All figures look consistent.");

    auto L = lines(r["full"].get<std::string>());
    // Compared character by character, since the tables are aligned with spaces and one changed
    // width shifts a row. The lube oil table writes 12180 without the comma that the cell above
    // has.
    const std::vector<std::string> head = {
        "NOON REPORT — MV SAMPLE STAR (IMO 9123456)",
        "VOYAGE: SAMPLE-01   FROM: MANILA   TO: SINGAPORE",
        "DATE/TIME: 20-DEC-2026 1200 LT (UTC+8) / 20-DEC-2026 0400 UTC",
        "POSITION: 10-15.4N 115-55.0E   COURSE: 227 T",
        "",
        "-- NAVIGATION --",
        "STEAMING TIME: 24.0 HRS   STOPPAGE: 0.0 HRS",
        "DIST OBSERVED: 300.7 NM   ENGINE DIST: 329.6 NM   SLIP: 8.8 %",
        "AVG SPEED: 12.53 KN   DTG: 980 NM   ETA: 23-DEC-2026 1813 LT",
        "",
        "-- MAIN ENGINE --",
        "AVG RPM: 78.5   POWER: 6,650 KW (67% MCR)",
        "SCAV AIR: 1.85 BAR   EXH AVG: 342 C   T/C: 11850 RPM   REV CTR: 5,125,380",
        "ME CONS: 27.850 MT/DAY   SFOC: 174 G/KWH   CYL OIL: 1.28 G/KWH",
        "",
        "-- WEATHER --",
        "WIND: NE BF 4   SEA: 3 SLIGHT   SWELL: NE / 1.5 M   CURRENT: +0.3 KN",
        "",
        "-- FUEL OIL (MT) --",
        "GRADE         ME       AE      BLR      OTH     TOTAL      RCVD        ROB",
        "VLSFO     27.850    2.100    0.350    0.000    30.300     0.000    582.200",
        "LSMGO      0.000    0.200    0.000    0.000     0.200     0.000     84.000",
        "TOTAL CONS: 30.500 MT (30.500 MT/DAY)",
        "",
        "-- LUBE OIL (LTR) --",
        "                  CONS    RCVD      ROB",
        "ME CYL. OIL        220       0    12180",
    };
    // Without this a shorter report would be read past its end in the loop. The text goes on after
    // the head; of that part the test fixes just the last line.
    ASSERT_GE(L.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(L[i], head[i]) << "line " << i + 1;
    EXPECT_EQ(L.back(), "MASTER: CAPT. A. SAMPLE   C/E: C/E B. SAMPLE");

    auto S = lines(r["short"].get<std::string>());
    EXPECT_EQ(S[0], "*MV SAMPLE STAR — NOON REPORT*");
    EXPECT_EQ(S[3], "Dist 300.7 NM / 24.0 h · Spd 12.53 kn · Slip 8.8%");
    EXPECT_EQ(S[8], "ROB: VLSFO 582.200 · LSMGO 84.000 · FW 185");
}

// A small setup and form for the domain cases.
NoonSetup ship() {
    // No grades are set here, yet the tests below count on VLSFO being grades[0] and LSMGO
    // grades[1].
    NoonSetup s;
    s.ship = "MV TEST";
    s.pitch = 5.4;
    s.mcr = 9960;
    s.utc = 8;
    return s;
}
// utc is the moment of the report and off the clock offset it was made under, so the two belong
// together: callers get utc from parseLocal() with the same offset. The 500 t, 80 t and counter
// reading are the starting points of the expected values below.
Saved previous(double utc, double off) {
    Saved p;
    p.id = "nprev";
    p.utc = utc;
    p.off = off;
    p.lat = 0;  // on the equator: a position all the same
    p.lon = 100;
    p.rev = 1000000;
    p.rob = {{"VLSFO", 500}, {"LSMGO", 80}};
    return p;
}

TEST(NoonCompute, ElapsedTimeAcrossAClockChangeAndTheCounterReset) {
    NoonSetup s = ship();
    s.utc = 7;  // clocks retarded one hour since the last report
    // 1200 at UTC+8 is 0400 UTC and today's 1200 at UTC+7 is 0500 UTC, so 25 h have passed
    // although both clocks read noon. Subtracting the local times would give 24.
    std::vector<Saved> log = {previous(*parseLocal("2026-12-19T12:00", 8), 8)};
    Form f;
    f.dt = "2026-12-20T12:00";
    f.latD = 1;
    f.lonD = 100;
    f.rev = 900000;  // lower than the last reading: the counter was reset
    f.rpm = 80;
    Result r = compute(s, f, log, "");
    EXPECT_DOUBLE_EQ(r.elapsed, 25);
    EXPECT_DOUBLE_EQ(r.hours, 25);
    EXPECT_EQ(hints(r).hrs, "Time since last report: 25.0 h (clocks changed UTC+8 → UTC+7)");
    // The counter difference would be −100,000, so the revolutions come from the average RPM
    // instead: 60 × 80 × 25 = 120,000.
    EXPECT_EQ(r.revSource, "rpm");
    EXPECT_DOUBLE_EQ(r.revs, 60 * 80 * 25);
    EXPECT_NEAR(r.gc, 60.04, 0.01);  // one degree of latitude from 0°N: latitude 0 is a position
    EXPECT_EQ(hints(r).gc, "Great-circle from last position: 60.0 NM");

    // A stoppage longer than the elapsed time leaves the steaming hours at 0, never below.
    f.stop = 30;
    r = compute(s, f, log, "");
    EXPECT_DOUBLE_EQ(r.autoHours, 0);
    EXPECT_DOUBLE_EQ(r.hours, 0);
}

// 500 t carried less 30 t used is 470. The first two cases lie 9.4 t away on either side and pass,
// so the limit itself counts as within; differences of 9.5 and 10 t are listed with their sign.
TEST(NoonCompute, SoundingAgainstCalculatedRobOnBothSidesOfTheTolerance) {
    struct Case {
        double snd;
        const char* listed;  // "" when accepted silently
    };
    // Calculated VLSFO ROB 470: tolerance max(0.5, 2 % of 470) = 9.4 t.
    const Case cases[] = {
        {479.4, ""}, {460.6, ""}, {479.5, "VLSFO +9.500 MT"}, {460.0, "VLSFO -10.000 MT"}};
    for (const auto& c : cases) {
        Form f;
        f.dt = "2026-12-20T12:00";
        f.fuel["VLSFO"].me = 30;
        f.fuel["VLSFO"].snd = c.snd;
        Result r = compute(ship(), f, {previous(*parseLocal("2026-12-19T12:00", 8), 8)}, "");
        EXPECT_DOUBLE_EQ(r.grades[0].calc, 470);
        // Holds for the listed cases too: the tolerance decides whether the difference is
        // reported, not which figure is used.
        EXPECT_DOUBLE_EQ(r.grades[0].rob, c.snd) << "the sounding stands as ROB";
        EXPECT_EQ(r.sounding.empty() ? "" : r.sounding[0], c.listed) << c.snd;
    }
}

TEST(NoonCompute, APortDayKeepsNoDistanceAndCountsTheDayOverTheElapsedTime) {
    Form f;
    f.type = Type::Port;
    f.dt = "2026-12-20T00:00";  // 12 h after the last report
    f.dist = 50;
    f.hrs = 5;
    f.fuel["VLSFO"].ae = 1.5;
    Result r = compute(ship(), f, {previous(*parseLocal("2026-12-19T12:00", 8), 8)}, "");
    // 1.5 t in the 12 h elapsed is 3.0 t a day; over the 5 h typed it would be 7.2.
    EXPECT_DOUBLE_EQ(r.allDay, 3.0);
    Saved s = toSaved(r);
    EXPECT_EQ(s.type, "port");
    // The typed 50 NM and 5 h are dropped on saving, so figures left in the form from a sea day do
    // not reach the log.
    EXPECT_EQ(s.dist, 0);
    EXPECT_EQ(s.hrs, 0);
    std::string text = fullText(r);
    EXPECT_EQ(text.find("-- NAVIGATION --"), std::string::npos);
    EXPECT_EQ(text.find("-- WEATHER --"), std::string::npos);
    EXPECT_EQ(lines(text)[0], "PORT REPORT — MV TEST");
    EXPECT_EQ(tiles(r)[0].value, "3.000 MT");
}

TEST(NoonSetup, DieselInLitresConvertsAndIsRefusedWithoutADensity) {
    NoonSetup s = ship();
    s.litres = true;
    s.density = 850;
    // Tonnes per litre: (850 − 1.1) kg/m³ divided by a million. VLSFO keeps factor 1, as the
    // litres setting applies to the diesel grade.
    EXPECT_DOUBLE_EQ(factor(s, "LSMGO"), 848.9 / 1e6);
    EXPECT_DOUBLE_EQ(factor(s, "VLSFO"), 1);
    Form f;
    f.dt = "2026-12-20T12:00";
    f.fuel["LSMGO"].ae = 2000;  // litres
    Result r = compute(s, f, {previous(*parseLocal("2026-12-19T12:00", 8), 8)}, "");
    EXPECT_EQ(r.carried["fuel|LSMGO"], "94240");  // 80 t ÷ 0.0008489 t/L, whole litres
    // 2,000 L × 0.0008489 = 1.6978 t. The sum is kept in tonnes and turned back for display:
    // 78.3022 t is 92,239.6 L, shown as 92,240.
    EXPECT_NEAR(r.grades[1].total, 1.6978, 1e-9);
    EXPECT_EQ(cells(r)["fuel|LSMGO|rob"], "92,240");
    std::string text = fullText(r);
    EXPECT_NE(text.find("\n-- FUEL OIL (MT; LSMGO IN LITRES) --\n"), std::string::npos);
    EXPECT_NE(
        text.find("0     2000        0        0      2000         0      92240\nTOTAL CONS: "),
        std::string::npos)
        << text;
    EXPECT_NE(text.find(" — LITRES CONVERTED AT 850.0 KG/M3"), std::string::npos);

    // Entries switched from tonnes to litres and back.
    Json setupL{{"grades", {"VLSFO", "LSMGO"}}, {"dU", "L"}, {"dD", "850"}};
    // k holds the factor the cells were entered with, and setup gives the unit wanted: 1.5 t /
    // 0.0008489 = 1,767 L. VLSFO has factor 1 before and after, so its text stays.
    Json conv = call("noonConvert", {{"setup", setupL},
                                     {"tb", {{"fuel|LSMGO|ae", "1.5"}, {"fuel|VLSFO|me", "27"}}},
                                     {"k", {{"LSMGO", 1}, {"VLSFO", 1}}}});
    EXPECT_EQ(conv["tb"]["fuel|LSMGO|ae"], "1767");
    EXPECT_EQ(conv["tb"]["fuel|VLSFO|me"], "27");
    // With no dU in the setup the target is tonnes, and the litre factor in k brings 1,767 L back
    // to 1.5 t (1.500006 before rounding).
    conv = call("noonConvert", {{"setup", {{"grades", {"LSMGO"}}}},
                                {"tb", {{"fuel|LSMGO|ae", "1767"}}},
                                {"k", {{"LSMGO", 848.9 / 1e6}}}});
    EXPECT_EQ(conv["tb"]["fuel|LSMGO|ae"], "1.5");

    // Litres without a density fall back to tonnes with the message; no grade is refused.
    Json chk =
        call("noonSetupCheck", {{"setup", {{"grades", {"LSMGO"}}, {"dU", "L"}, {"dD", ""}}}});
    // A missing density is not an error: ok stays true and the unit in the returned setup has
    // changed, so a caller has to take over that setup and not keep the one it sent.
    ASSERT_TRUE(chk["ok"].get<bool>());
    EXPECT_EQ(chk["setup"]["dU"], "MT");
    EXPECT_EQ(chk["status"],
              "To enter LSMGO / MDO in litres, type the diesel density from the BDN (kg/m³, e.g. "
              "850). Using MT for now.");
    chk = call("noonSetupCheck", {{"setup", {{"grades", Json::array()}}}});
    EXPECT_EQ(chk["message"], "Select at least one fuel grade.");
}

TEST(NoonPosition, AcceptedAndRefusedForms) {
    struct Case {
        const char* text;
        bool ok;
        double lat, lon;
    };
    // South and west come out negative: 5°03.0' W is −5.05. The refused rows carry 0, 0 as filler
    // that is not compared.
    const Case cases[] = {
        {"13-40.0N 119-40.0E", true, 13 + 40.0 / 60, 119 + 40.0 / 60},
        {"10 00.0 S 005 03.0 W", true, -10, -(5 + 3.0 / 60)},
        {"10°15.4'N 115°55.0'E", true, 10 + 15.4 / 60, 115 + 55.0 / 60},
        {"13-40.0 119-40.0E", false, 0, 0},   // no hemisphere
        {"13-60.0N 119-40.0E", false, 0, 0},  // minutes
        {"91-00.0N 119-40.0E", false, 0, 0},  // degrees
        {"13-40.0E 119-40.0N", false, 0, 0},  // hemispheres swapped
        {"13-40.0N 119-40.0E x", false, 0, 0},
        {"13.5-40.0N 119-40.0E", false, 0, 0},
    };
    for (const auto& c : cases) {
        auto p = parsePosition(c.text);
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        // A refused text gives an empty optional, which must not be read below.
        if (!p) continue;
        EXPECT_NEAR(p->lat, c.lat, 1e-12) << c.text;
        EXPECT_NEAR(p->lon, c.lon, 1e-12) << c.text;
    }
    EXPECT_EQ(formatPosition(10, 5.05), "10-00.0N 005-03.0E");
    // Rounding has to come before the degrees are written, or this would read 09-60.0N. The flag
    // chooses two digits for latitude or three for longitude.
    EXPECT_EQ(formatPart(9, 59.96, true, 'N'), "10-00.0N");  // minutes that round to 60
    EXPECT_EQ(formatPart(9, 5.04, false, 'W'), "009-05.0W");
    Json r = call("noonPosition", {{"text", "13-40.0 119-40.0E"}});
    EXPECT_FALSE(r["ok"].get<bool>());
}

TEST(NoonCommands, TypedTextsAreReadAsTypedOrRefusedNamingTheField) {
    Json a;
    sampleDay(&a);
    a["form"]["tb"]["fuel|VLSFO|me"] = "27,85";  // a decimal comma
    a["form"]["v"]["nrDist"] = "300,7";
    Json r = call("noonCompute", a);
    EXPECT_EQ(r["tiles"][2]["value"], "27.850 MT");
    EXPECT_EQ(r["tiles"][0]["value"], "12.53 kn");
    EXPECT_TRUE(r["refused"].empty());

    // The unit is not cut off: the cell is refused under its own id, and the message names it by
    // its label.
    a["form"]["tb"]["fuel|VLSFO|me"] = "27.85 MT";
    r = call("noonCompute", a);
    ASSERT_EQ(r["refused"].size(), 1u);
    EXPECT_EQ(r["refused"][0]["id"], "fuel|VLSFO|me");
    EXPECT_EQ(r["checks"][0]["level"], "error");
    EXPECT_NE(r["checks"][0]["text"].get<std::string>().find("VLSFO ME cons (MT)"),
              std::string::npos)
        << r["checks"][0]["text"];
    EXPECT_EQ(r["tiles"][2]["value"], "0.000 MT")
        << "the refused cell counts as no value, not as a number";

    // 1e400 is beyond the range of a double, so the cell itself is refused. A 1 with 308 zeros
    // still fits; there the calculation overflows and the whole call answers ok false.
    a["form"]["tb"]["fuel|VLSFO|me"] = "1e400";
    EXPECT_EQ(call("noonCompute", a)["refused"].size(), 1u);
    a["form"]["tb"]["fuel|VLSFO|me"] = std::string("1") + std::string(308, '0');
    EXPECT_FALSE(call("noonCompute", a)["ok"].get<bool>())
        << "a result that is not finite is refused";
}

TEST(NoonCsv, TheLogInTimeOrderWithEveryCellGuarded) {
    Json a;
    Json day = sampleDay(&a);
    Json rec = day["record"];
    rec["id"] = "n1";
    rec["voy"] = "=HYPERLINK(\"x\")";
    Json prev = a["log"][0];
    prev["voy"] = "-2+3";
    // Sent newest first, the rows come out oldest first. A voyage beginning with = or - gets an
    // apostrophe in front, so that a spreadsheet shows it as text instead of working it out as a
    // formula.
    Json r = call("noonCsv", {{"setup", {{"ship", "MV <b>\"STAR\""}}}, {"log", {rec, prev}}});
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    // Each run of characters unfit for a file name becomes one hyphen, such as the blank and <
    // before the b.
    EXPECT_EQ(r["file"], "Noon-Reports-MV-b-STAR-.csv");
    auto rows = lines(r["text"].get<std::string>());
    EXPECT_EQ(rows[0],
              "\xEF\xBB\xBF\"Date/time LT\",\"UTC "
              "offset\",\"Type\",\"Voyage\",\"Position\",\"Steaming h\",\"Distance NM\","
              "\"Avg speed kn\",\"Slip %\",\"ME MT/day\",\"Total cons MT\",\"ROB VLSFO MT\",\"ROB "
              "LSMGO MT\",\"FW ROB MT\","
              "\"Cyl oil ROB L\"\r");
    EXPECT_EQ(rows[1],
              "\"19-DEC-2026 1200\",\"8\",\"NOON REPORT\",\"'-2+3\",\"13-40.0N "
              "119-40.0E\",\"24.0\",\"290.0\",\"12.08\","
              "\"9.1\",\"27.400\",\"30.100\",\"612.500\",\"84.200\",\"182.0\",\"12400\"\r");
    // 58 characters reach to the comma after the voyage cell, where the inner quotes are doubled.
    EXPECT_EQ(rows[2].substr(0, 58),
              "\"20-DEC-2026 1200\",\"8\",\"NOON REPORT\",\"'=HYPERLINK(\"\"x\"\")\",");
    EXPECT_EQ(call("noonCsv", {{"log", Json::array()}})["message"], "No saved reports.");

    // The log the loader read is held for the calculations that follow: the page sends it once,
    // not at every keystroke.
    Json loaded = call("noonLoad", {{"saved", {rec, prev}}});
    EXPECT_EQ(loaded["count"], "2 saved");
    EXPECT_EQ(loaded["rows"][0]["sub"],
              "Voy =HYPERLINK(\"x\") · 10-15.4N 115-55.0E · 301 NM · 12.5 kn · ROB VLSFO 582.2 / "
              "LSMGO 84.0 MT");
    EXPECT_EQ(call("noonCsv", {{"setup", {{"ship", "MV <b>\"STAR\""}}}})["text"], r["text"]);
    a.erase("log");
    EXPECT_EQ(call("noonCompute", a)["hints"]["prev"],
              "Last report: 20-DEC-2026 1200 LT · 10-15.4N 115-55.0E — ROB carried forward");
    // This empties the held log, so the call below, which sends no log, is treated as the first
    // report. It also leaves no reports held for tests that run later.
    call("noonLog", {{"log", Json::array()}});
    EXPECT_EQ(call("noonCompute", a)["hints"]["prev"],
              "First report — enter opening ROB in “Last ROB”");
}

// A mail link carries the text up to 1,800 characters as the page counts them (UTF-16 units: an
// em dash is one, a character outside the basic plane two); a longer one is copied instead.
TEST(NoonMail, TheTextUpToItsLimitElseTheRequestToPaste) {
    struct Row {
        std::string text;
        bool copied;
    };
    // In UTF-8 these take 3 and 4 bytes, so 1,799 letters plus either one exceed 1,800 bytes. In
    // UTF-16 units the totals are 1,800 and 1,801, one on each side of the limit.
    const std::string dash = "\u2014", astral = "\U0001F6A2";
    for (const Row& row : {Row{std::string(1800, 'x'), false}, Row{std::string(1801, 'x'), true},
                           Row{std::string(1799, 'x') + dash, false},
                           Row{std::string(1799, 'x') + astral, true}, Row{"", false}}) {
        Json m = call("noonMail", {{"text", row.text}});
        EXPECT_EQ(m["copy"], row.copied) << row.text.size();
        EXPECT_EQ(m["body"],
                  row.copied ? "(Report copied to clipboard — please paste here.)" : row.text);
    }
}

}  // namespace
