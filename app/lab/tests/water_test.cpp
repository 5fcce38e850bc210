/*
 * Drives the water test log through the command registry, with Json in and Json out, as a caller
 * of the commands would. Each command takes a whole record and those that change it hand back a
 * new one, so a test must pass the returned record on to see its effect. The helpers build a
 * default record, check typed values against it and save tests with a fixed date. The cases cover
 * limits at their edges, verdict wording, refusals, history, exports and the repair of damaged
 * records.
 */
#include "lab/water.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::water;

Json call(const std::string& cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

// Only the system is stored, so the limits and the log come from the loader's defaults. Tests that
// expect 700–2400 for nitrite rely on this.
Json fresh(const std::string& sys = "cool") {
    Json r = call("waterLoad", {{"stored", {{"sys", sys}}}})["record"];
    return r;
}
// The values are texts as typed, not numbers. A text that can't be read still answers ok, and the
// problem is told in its field.
Json check(const Json& rec, const Json& vals) {
    Json r = call("waterCheck", {{"record", rec}, {"vals", vals}});
    EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
    return r;
}
// "(absent)" means that the answer has no such field, which differs from the empty mark of a field
// whose text could not be read.
std::string markOf(const Json& r, const std::string& key) {
    for (const auto& f : r["fields"])
        if (f["key"] == key) return f["mark"];
    return "(absent)";
}

// Limits are inclusive: 700 and 2400 pass, 699 and 2401 do not. "8,3" checks the decimal comma
// right on the lower pH limit. Phosphate has no default limits, so even 9999 is marked "—" and the
// verdict stays ok.
TEST(WaterLimits, EachSystemAtItsEdges) {
    struct Row {
        std::string sys, key, text, mark, level;
    } rows[] = {
        {"cool", "no2", "700", "OK", ""},       {"cool", "no2", "699", "LOW", "err"},
        {"cool", "no2", "2400", "OK", ""},      {"cool", "no2", "2401", "HIGH", "warn"},
        {"cool", "cl", "50", "OK", ""},         {"cool", "cl", "51", "HIGH", "err"},
        {"cool", "ph", "10.1", "HIGH", "warn"}, {"cool", "ph", "8,3", "OK", ""},
        {"boil", "palk", "150", "OK", ""},      {"boil", "palk", "149", "LOW", "warn"},
        {"boil", "cl", "201", "HIGH", "err"},   {"boil", "cph", "9.2", "OK", ""},
        {"boil", "cph", "9.3", "HIGH", "warn"}, {"boil", "hw", "79", "LOW", "warn"},
        {"boil", "hw", "300", "OK", ""},        {"boil", "po4", "9999", "—", ""},
    };
    for (const auto& r : rows) {
        // A new record for each row keeps one case from affecting the next.
        Json ans = check(fresh(r.sys), {{r.key, r.text}});
        EXPECT_EQ(markOf(ans, r.key), r.mark) << r.sys << " " << r.key << " " << r.text;
        const Json& v = ans["verdict"];
        if (r.level.empty()) {
            EXPECT_EQ(v["kind"], "ok") << r.key << " " << r.text;
            EXPECT_EQ(v["text"], "All results within limits.");
        } else {
            // ASSERT stops the test here, because the next line would index an empty list of rows.
            ASSERT_EQ(v["rows"].size(), 1u) << r.key << " " << r.text;
            EXPECT_EQ(v["rows"][0]["level"], r.level) << r.key << " " << r.text;
        }
    }
    EXPECT_EQ(check(fresh(), Json::object())["verdict"]["text"],
              "Type the test results — each value is checked against the limits at once.");
}

TEST(WaterLimits, VerdictLinesAndAdvice) {
    Json v = check(fresh(), {{"no2", "620"}, {"ph", "10.14"}, {"cl", "35"}})["verdict"];
    // Chloride at 35 is under its maximum of 50, so it adds no row. pH 10.14 is over 10 and is
    // shown with one decimal as 10.1.
    ASSERT_EQ(v["rows"].size(), 2u);
    EXPECT_EQ(v["rows"][0]["line"], "Nitrite 620 ppm NO₂ — LOW");
    EXPECT_EQ(v["rows"][0]["advice"],
              "Nitrite low — corrosion protection is reduced. Dose inhibitor using your "
              "supplier's dosage chart and test again. Look for leaks or top-ups with untreated "
              "water.");
    EXPECT_EQ(v["rows"][1]["line"], "pH 10.1 — HIGH");  // no "—" unit in the line
    // A case without advice of its own names the limit.
    Json boil = fresh("boil");
    // Setting only the maximum keeps the preset's minimum of 80, so the limits become 80–95.
    // Hotwell temperature has advice for the low side alone, and 96 is high, which brings out the
    // fallback text.
    Json r = call("waterLimit",
                  {{"record", boil}, {"key", "hw"}, {"side", "max"}, {"text", "95"}})["record"];
    EXPECT_EQ(check(r, {{"hw", "96"}})["verdict"]["rows"][0]["advice"],
              "Outside your limits (80–95).");
    // A text that cannot be read is told under its field, never read as another number.
    Json bad = check(fresh(), {{"no2", "1,200"}, {"ph", "9 pH"}});
    // "1,200" could mean 1200 or 1.2, so it is refused and not guessed. The mark is then empty,
    // not "—", which stands for a value read but without limits.
    EXPECT_EQ(markOf(bad, "no2"), "");
    EXPECT_EQ(bad["fields"][1]["message"],
              "pH: \"9 pH\" is not a number. Type the number alone, for example 9.0.");
}

TEST(WaterLimits, EditedLimitsAndPresets) {
    Json rec = fresh();
    Json r =
        call("waterLimit", {{"record", rec}, {"key", "no2"}, {"side", "min"}, {"text", "2500"}});
    // A minimum of 2500 would pass the maximum of 2400. The answer asks for the input to be
    // cleared and carries no record, so the caller has nothing wrong to store.
    EXPECT_TRUE(r["clear"].get<bool>());
    EXPECT_EQ(r["ask"]["text"], "Minimum is larger than maximum.");
    EXPECT_FALSE(r.contains("record"));
    EXPECT_TRUE(call("waterLimit",
                     {{"record", rec}, {"key", "no2"}, {"side", "min"}, {"text", "x"}})["clear"]
                    .get<bool>());
    // An empty text is a valid entry that removes the limit. With the maximum gone and the minimum
    // of 700 left, 99999 is OK.
    r = call("waterLimit", {{"record", rec}, {"key", "no2"}, {"side", "max"}, {"text", ""}});
    EXPECT_EQ(r["notice"], "Limits saved as your own (Custom).");
    EXPECT_EQ(r["record"]["lim"]["cool"]["preset"], "custom");
    EXPECT_EQ(markOf(check(r["record"], {{"no2", "99999"}}), "no2"), "OK");
    // Custom keeps the limits; another preset brings its own.
    Json c = call("waterPreset", {{"record", r["record"]}, {"preset", "custom"}})["record"];
    EXPECT_EQ(c["lim"]["cool"]["v"], r["record"]["lim"]["cool"]["v"]);
    // This preset starts at 2400, so 2300 is now LOW although the custom limits would pass it.
    Json man = call("waterPreset", {{"record", c}, {"preset", "rocornbman"}})["record"];
    EXPECT_EQ(markOf(check(man, {{"no2", "2300"}}), "no2"), "LOW");
}

// The form is a copy, so filling it in leaves the caller's Json alone. The fixed "today" keeps the
// tests independent of the clock.
Json save(const Json& rec, Json form) {
    form["record"] = rec;
    if (!form.contains("today")) form["today"] = "2026-12-20";
    if (!form.contains("newId")) form["newId"] = "w1";
    return call("waterSave", form);
}

// Each form fails for one reason and is otherwise complete, so the message shows which rule
// refused it. The last date is one day after the fixed "today".
TEST(WaterSave, RefusalsInOrderAndTheEmptyDate) {
    Json rec = fresh();
    struct Row {
        Json form;
        std::string message;
    } rows[] = {
        {{{"unit", " "}, {"vals", {{"no2", "800"}}}},
         "Type the engine or system name, e.g. “ME jacket water” or “Aux boiler”. Use the same "
         "name every time — the history and trend use it."},
        {{{"unit", "[Sample] ME jacket water"}, {"vals", {{"no2", "800"}}}},
         "This is sample data. Type your own engine or system name before saving."},
        {{{"unit", "ME"}, {"vals", Json::object()}}, "Type at least one test result."},
        {{{"unit", "ME"}, {"vals", {{"no2", "800"}}}, {"date", "2026-12-21"}},
         "The test date is in the future."},
    };
    for (const auto& r : rows) {
        Json ans = save(rec, r.form);
        EXPECT_FALSE(ans["ok"].get<bool>()) << r.form.dump();
        EXPECT_EQ(ans.value("message", ""), r.message) << r.form.dump();
    }
    // An empty date is not refused but becomes today's, and the spaces around the name are trimmed
    // so that history finds the same unit.
    Json ok = save(rec, {{"unit", " ME jacket water "}, {"vals", {{"no2", "800"}}}, {"date", ""}});
    ASSERT_TRUE(ok["ok"].get<bool>()) << ok.dump();
    EXPECT_EQ(ok["record"]["log"][0]["date"], "2026-12-20");
    EXPECT_EQ(ok["record"]["log"][0]["unit"], "ME jacket water");
    EXPECT_EQ(ok["notice"], "Test saved — ME jacket water.");
}

TEST(WaterHistory, SavedLimitsKeepTheirMarksAndSincePreviousHasTheDecimals) {
    Json rec = fresh();
    rec = save(rec, {{"unit", "ME"},
                     {"vals", {{"no2", "900"}, {"ph", "8.9"}}},
                     {"date", "2026-12-01"}})["record"];
    // The second save builds on the record returned by the first and needs its own id, as the
    // default "w1" is already in the log.
    rec = save(rec, {{"unit", "ME"},
                     {"vals", {{"no2", "860"}, {"ph", "9.0"}}},
                     {"date", "2026-12-02"},
                     {"newId", "w2"}})["record"];
    rec = call("waterPreset", {{"record", rec}, {"preset", "rocornb"}})["record"];
    Json v = call("waterView", {{"record", rec}, {"name", "ME"}, {"param", "ph"}});
    ASSERT_EQ(v["rows"].size(), 2u);
    // Rows come newest first, though the tests were saved oldest first.
    EXPECT_EQ(v["rows"][0]["date"], "2 Dec 2026");
    // 860 was within the limits in force when it was saved (700–2400), not below 1000.
    EXPECT_EQ(v["rows"][0]["cells"][0], (Json{"860", "ok"}));
    // In binary, 9.0 - 8.9 is slightly off 0.1, so the difference must be rounded to the
    // parameter's one decimal before it is shown.
    EXPECT_EQ(v["chart"]["sub"], "— · last 9 (+0.1 since previous)");
    v = call("waterView", {{"record", rec}, {"name", "ME"}, {"param", "no2"}});
    EXPECT_EQ(v["chart"]["sub"], "ppm NO₂ · last 860 (-40 since previous)");
    EXPECT_EQ(v["count"], "2 tests");
    EXPECT_EQ(sinceText(9.0, 8.9, 1), "+0.1");
    EXPECT_EQ(sinceText(8.9, 8.9, 1), "+0");
}

TEST(WaterExports, CsvCellsAndAnEscapedReport) {
    Json rec = fresh();
    rec = save(rec, {{"unit", "<img src=x onerror=alert(1)>"},
                     {"vals", {{"no2", "650"}}},
                     {"dose", "=2+3"},
                     {"rem", "line \"one\""}})["record"];
    // The inputs hold what each format must escape: markup for the report, and a leading "=" and
    // quotes for the CSV.
    Json csv = call("waterCsv", {{"record", rec}, {"today", "2026-12-20"}});
    EXPECT_EQ(csv["file"], "Water-tests-2026-12-20.csv");
    const std::string text = csv["text"];
    // These three bytes are the UTF-8 byte order mark, which tells spreadsheet programs how to
    // read the text.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    // Skips the heading row and compares all the rest, so an extra line at the end would fail too.
    // The dose gets an apostrophe that keeps a spreadsheet from running it as a formula, and
    // quotes inside a cell are doubled.
    EXPECT_EQ(
        text.substr(text.find("\r\n") + 2),
        "\"Engine cooling water\",\"<img src=x onerror=alert(1)>\",\"2026-12-20\",\"650\",\"\","
        "\"\",\"\",\"\",\"\",\"\",\"'=2+3\",\"line \"\"one\"\"\"");
    Json rep = call("waterReport", {{"record", rec}, {"today", "2026-12-20"}});
    const std::string html = rep["html"];
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(html.find("<td class=\"n bad\">650 LOW</td>"), std::string::npos);
    EXPECT_EQ(rep["title"], "Engine cooling water — test log");
    EXPECT_EQ(call("waterReport", {{"record", fresh("boil")}, {"today", "2026-12-20"}})["message"],
              "No saved tests yet.");
}

TEST(WaterLoad, DamagedRecordsReadFresh) {
    // Each part is damaged in its own way: an unknown system, a number where limits belong, and a
    // log entry that is no object. The loader must replace or drop just those parts and report the
    // dropped entry.
    Json r =
        call("waterLoad", {{"stored", {{"sys", "x"}, {"lim", 3}, {"log", {1, {{"id", "w"}}}}}}});
    EXPECT_EQ(r["record"]["sys"], "cool");
    EXPECT_EQ(r["record"]["lim"]["cool"]["preset"], "kit309");
    EXPECT_EQ(r["record"]["lim"]["boil"]["preset"], "kit310");
    EXPECT_EQ(r["record"]["log"].size(), 1u);
    EXPECT_EQ(r["notice"], "1 saved test could not be read and was left out.");
}

}  // namespace
