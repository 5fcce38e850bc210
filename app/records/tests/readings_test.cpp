#include "records/readings.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::readings;

Json call(const std::string& cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

Reading at(const std::string& date, double v, const std::string& unit = "°C",
           const std::string& eq = "ME", const std::string& par = "Exh") {
    Reading r;
    r.id = date;
    r.date = date;
    r.equipment = eq;
    r.parameter = par;
    r.value = v;
    r.unit = unit;
    return r;
}

TEST(ReadingForm, ChecksWithTheirTexts) {
    Json base = {{"readingDate", "2026-12-20T08:00"},
                 {"readingEquipment", "ME"},
                 {"readingParameter", "Exh"},
                 {"readingValue", "415,5"},
                 {"readingUnit", "°C"},
                 {"newId", "r1"}};
    struct Row {
        Json set;
        std::string message;
    } rows[] = {
        {{{"readingUnit", " "}},
         "Complete the date, equipment, parameter, numeric value and unit."},
        {{{"readingValue", ""}},
         "Complete the date, equipment, parameter, numeric value and unit."},
        {{{"readingValue", "415 °C"}},
         "Measured value: \"415 °C\" is not a number. Type the number alone, for example 415."},
        {{{"readingValue", "1,200"}},
         "Measured value: \"1,200\" could be read as 1.2 or as 1200. Type 1.2 or 1200."},
        {{{"readingMin", "abc"}},
         "Reference minimum: \"abc\" is not a number. Type the number alone, for example 300."},
        {{{"readingMin", "430"}, {"readingMax", "300"}},
         "Reference minimum cannot be greater than reference maximum."},
    };
    for (const auto& r : rows) {
        Json a = base;
        for (auto& [k, v] : r.set.items()) a[k] = v;
        Json ans = call("readSave", a);
        EXPECT_FALSE(ans["ok"].get<bool>()) << a.dump();
        EXPECT_EQ(ans.value("message", ""), r.message) << a.dump();
    }
    Json ok = call("readSave", base);
    ASSERT_TRUE(ok["ok"].get<bool>()) << ok.dump();
    EXPECT_EQ(ok["record"]["value"], 415.5);
    EXPECT_TRUE(ok["record"]["min"].is_null());
    EXPECT_EQ(ok["at"], -1);
}

TEST(ReadingLoad, DropsRecordsWithoutIdDateOrValueAndKeepsPlaceOnEdit) {
    Json stored = Json::array({{{"id", "a"}, {"date", "2026-12-01T08:00"}, {"value", 1}},
                               {{"id", "b"}, {"date", "2026-12-02T08:00"}, {"value", "2"}},
                               {{"date", "2026-12-03T08:00"}, {"value", 3}},
                               7,
                               {{"id", "c"}, {"date", "2026-11-30T08:00"}, {"value", 4}}});
    Json r = call("readLoad", {{"stored", stored}});
    EXPECT_EQ(r["dropped"], 3);
    EXPECT_EQ(r["records"].size(), 2u);
    EXPECT_EQ(call("readLoad", {{"stored", {{"x", 1}}}})["records"], Json::array());
    EXPECT_FALSE(call("readLoad", {{"stored", stored[0].is_object() ? Json::array() : stored}})
                     .contains("records"));

    call("readLoad", {{"stored", Json::array({stored[0], stored[4]})}});
    Json e = call("readSave", {{"editId", "a"},
                               {"readingDate", "2026-10-01T08:00"},
                               {"readingEquipment", "ME"},
                               {"readingParameter", "Exh"},
                               {"readingValue", "5"},
                               {"readingUnit", "bar"}});
    EXPECT_EQ(e["at"], 0);
    EXPECT_EQ(e["record"]["id"], "a");
    // Not in the held log until the page has stored it.
    EXPECT_EQ(call("readView", {{"noChart", true}})["rows"][0][5], "1 ");
    call("readCommit", {{"record", e["record"]}, {"at", 0}});
    Json rows = call("readView", {{"noChart", true}})["rows"];
    EXPECT_EQ(rows[0][0], "c");  // newest first: the edited one moved back in time
    EXPECT_EQ(rows[1][5], "5 bar");
}

TEST(ReadingSearch, AnyTextFieldLetterCaseIgnored) {
    std::vector<Reading> list{at("2026-12-01T08:00", 1), at("2026-12-03T08:00", 2),
                              at("2026-12-02T08:00", 3)};
    list[0].category = "Purifier";
    list[2].equipment = "FO PURIFIER No.1";
    EXPECT_EQ(table(list, "purifier"), (std::vector<std::size_t>{2, 0}));
    EXPECT_EQ(table(list, ""), (std::vector<std::size_t>{1, 2, 0}));
    EXPECT_TRUE(table(list, "nothing").empty());
}

TEST(ReadingChart, AxisPointsAndTheCasesWithoutALine) {
    std::vector<Reading> five;
    for (int i = 0; i < 5; ++i)
        five.push_back(at("2026-12-0" + std::to_string(i + 1) + "T08:00", 80));
    Chart c = chart(five, "ME", "Exh");
    EXPECT_DOUBLE_EQ(c.axisMin, 80 - 0.12 * 8);
    EXPECT_DOUBLE_EQ(c.axisMax, 80 + 0.12 * 8);
    EXPECT_EQ(c.grid.front().label, "80.96");
    EXPECT_EQ(c.grid.back().label, "79.04");
    EXPECT_EQ(c.range, "80–80");
    EXPECT_DOUBLE_EQ(c.points.front().x, kLeft);
    EXPECT_DOUBLE_EQ(c.points.back().x, kWidth - kRight);
    EXPECT_EQ(c.firstDate, "1 Dec 2026");
    EXPECT_EQ(c.lastDate, "5 Dec 2026");

    Chart one = chart({at("2026-12-20T08:00", 415)}, "ME", "Exh");
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_DOUBLE_EQ(one.points[0].x, kLeft + (kWidth - kLeft - kRight) / 2);
    EXPECT_EQ(one.lastDate, "");
    EXPECT_EQ(one.latest, "415 °C");

    Chart mixed =
        chart({at("2026-12-01T08:00", 80), at("2026-12-02T08:00", 81, "degC")}, "ME", "Exh");
    EXPECT_EQ(mixed.latest, "Mixed units");
    EXPECT_EQ(mixed.message, "Different units recorded");
    EXPECT_TRUE(mixed.points.empty());
    EXPECT_EQ(chart(five, "", "Exh").message, "Select equipment and parameter");
    EXPECT_EQ(chart(five, "AE", "Exh").message, "No trend data for this selection");
}

TEST(ReadingFilters, KeepAChoiceOnlyWhileListed) {
    std::vector<Reading> list{at("2026-12-01T08:00", 1, "bar", "ME", "Scav"),
                              at("2026-12-01T08:00", 1, "bar", "AE1", "LO"),
                              at("2026-12-01T08:00", 1, "bar", "ME", "Exh")};
    Filters f = filters(list, "ME", "LO");
    EXPECT_EQ(f.equipment, (std::vector<std::string>{"AE1", "ME"}));
    EXPECT_EQ(f.parameters, (std::vector<std::string>{"Exh", "Scav"}));
    EXPECT_EQ(f.chosenParameter, "");
    EXPECT_EQ(filters(list, "", "LO").chosenParameter, "LO");
}

TEST(ReadingCsv, HostileCellsAndTheByteOrderMark) {
    Reading r = at("2026-12-01T08:00", -2.5, "=cmd|' /C calc'!A0", "@ME", "Exh \"hot\"");
    r.min = 1;
    r.notes = "+note";
    EXPECT_EQ(csv({r}, {0}),
              "\xEF\xBB\xBF"
              "date,category,equipment,parameter,value,unit,min,max,notes\r\n"
              "\"2026-12-01T08:00\",\"\",\"'@ME\",\"Exh \"\"hot\"\"\",\"-2.5\",\"'=cmd|' /C "
              "calc'!A0\",\"1\",\"\",\"'+note\"");
    EXPECT_EQ(dateText("2026-12-01T08:05"), "1 Dec 2026 08:05");
    EXPECT_EQ(dateText("yesterday"), "yesterday");
    EXPECT_EQ(referenceText(std::nullopt, 430.0), "— to 430");
}

}  // namespace
