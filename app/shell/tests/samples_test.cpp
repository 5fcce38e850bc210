#include "shell/samples.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;

Json call(const std::string& cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

const char* kSetup = "zefra_engine_noon_setup_v1";
const char* kDraft = "zefra_engine_noon_draft_v1";
const char* kLog = "zefra_engine_noon_log_v1";

TEST(SampleMarks, RecordsAndTexts) {
    struct Case {
        Json record;
        bool sample;
    } cases[] = {
        {{{"ship", "MV SAMPLE STAR"}}, true},
        {{{"barge", "MT Sample Supply"}}, true},
        {{{"name", "SAMPLE — Manila to Rotterdam"}}, true},
        {{{"equip", "[Sample] Main engine"}}, true},
        {{{"sample", true}, {"ship", "MV OWN"}}, true},
        {{{"sample", false}, {"ship", "MV OWN"}}, false},
        {{{"ship", "MV SAMPLE"}, {"note", "sample star"}}, false},  // case matters
        {Json::array({"x", 1}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zf::samples::isSampleRecord(c.record), c.sample) << c.record;
}

TEST(SampleBefore, SnapshotOnceAndAskOnlyForOwnLists) {
    Json own =
        call("sampleBefore", {{"page", "noon"}, {"values", {{kSetup, R"({"ship":"MV OWN"})"}}}});
    EXPECT_TRUE(own["snapshot"].get<bool>());
    EXPECT_FALSE(own["holds"].get<bool>());
    // A second load over the sample, or with a snapshot already taken, keeps the first one.
    Json shown = call("sampleBefore",
                      {{"page", "noon"}, {"values", {{kSetup, R"({"ship":"MV SAMPLE STAR"})"}}}});
    EXPECT_FALSE(shown["snapshot"].get<bool>());
    Json again = call("sampleBefore",
                      {{"page", "noon"}, {"values", Json::object()}, {"snapshot", {{"t", 1}}}});
    EXPECT_FALSE(again["snapshot"].get<bool>());

    const char* bunker = "zefra_engine_bunker_v1";
    for (auto [text, asks] : {std::pair{R"({"tanks":[{"n":"No.1"}],"rec":[]})", true},
                              {R"({"tanks":[],"rec":[{"n":"No.1"}]})", true},
                              {R"({"tanks":[],"rec":[]})", false},
                              {"not json", false},
                              {R"({"tanks":[{"n":"x"}],"brBarge":"MT Sample Supply"})", false}}) {
        Json r = call("sampleBefore", {{"page", "fuel"}, {"values", {{bunker, text}}}});
        EXPECT_EQ(r["ask"].is_object(), asks) << text;
    }
    EXPECT_EQ(call("sampleBefore", {{"page", "help"}})["ok"], false);
}

TEST(SampleClear, PutsBackTheSnapshotAndDropsOnlySampleEntries) {
    Json log = Json::array(
        {{{"id", "s1"}, {"sample", true}, {"utc", "2026-12-19T12:00"}, {"ship", "MV SAMPLE STAR"}},
         {{"id", "mine"}, {"ship", "MV OWN"}, {"utc", "2026-12-18T12:00"}},
         {{"id", "s1"}, {"ship", "copy of the sample"}}});
    Json snap = {{"t", 5}, {"v", {{kSetup, R"({"ship": "MV OWN"})"}, {kDraft, nullptr}}}};
    Json r =
        call("sampleClear",
             {{"page", "noon"},
              {"values", {{kSetup, R"({"ship":"MV SAMPLE STAR"})"}, {kLog, zf::dumpJson(log)}}},
              {"snapshot", snap}});
    ASSERT_TRUE(r["remove"].get<bool>());
    EXPECT_EQ(r["set"], (Json{{kSetup, R"({"ship": "MV OWN"})"}, {kDraft, nullptr}}));
    EXPECT_EQ(r["drop"][kLog], Json::array({0, 2}));  // the entry sharing the sample's id too
    EXPECT_EQ(
        r["text"],
        "All sample data on this page is removed and the page goes back to exactly how it was "
        "before you tapped Example. Anything typed on top of the sample is removed too. 1 saved "
        "noon report still marked as sample will also be deleted:\n• 2026-12-19 MV SAMPLE STAR");

    // Only sample entries left in the log: the setup is the user's and stays; eight entries list
    // six.
    Json many = Json::array();
    for (int i = 0; i < 8; ++i)
        many.push_back({{"sample", true}, {"t", 86400000.0 * (i + 1)}, {"ship", "MV X"}});
    r = call(
        "sampleClear",
        {{"page", "noon"}, {"values", {{kSetup, "{}"}, {kLog, zf::dumpJson(many)}}}, {"tz", 0}});
    EXPECT_FALSE(r["set"].contains(kSetup));
    EXPECT_EQ(
        r["text"],
        "8 saved noon reports still marked as sample will also be deleted:\n• 1970-01-02 MV X\n"
        "• 1970-01-03 MV X\n• 1970-01-04 MV X\n• 1970-01-05 MV X\n• 1970-01-06 MV X\n"
        "• 1970-01-07 MV X\n• …and 2 more\n\nYour own records are kept.");

    // Nothing of the sample left: the normal clear, and a stale snapshot dropped.
    r = call("sampleClear",
             {{"page", "noon"}, {"values", {{kSetup, "{}"}, {kLog, "[]"}}}, {"snapshot", snap}});
    EXPECT_FALSE(r["remove"].get<bool>());
    EXPECT_TRUE(r["dropSnapshot"].get<bool>());
}

TEST(SampleRealData, BackupsCarryTheUserDataAndNoSampleRecord) {
    Json presample = {
        {"noon", {{"t", 1}, {"v", {{kSetup, R"({"ship":"MV OWN"})"}, {kDraft, nullptr}}}}}};
    Json maint = {
        {"equipment", Json::array({{{"id", "e1"}, {"name", "Purifier [Sample]"}},
                                   {{"id", "e2"}, {"name", "Own"}}})},
        {"tasks", Json::array({{{"id", "t1"}, {"name", "Own job"}, {"equipmentId", "e1"}},
                               {{"id", "t2"}, {"name", "Clean [Sample]"}, {"equipmentId", "e1"}}})},
        {"spares", Json::array()},
        {"history", Json::array()},
        {"readings", Json::array({{{"equipment", "Purifier [Sample]"}}})}};
    Json tanks = {
        {"tanks", Json::array({{{"id", "tsample"}, {"name", "[Sample] No.3 FO"}},
                               {{"id", "t1"}, {"name", "No.1 FO"}}})},
        {"snaps",
         Json::array(
             {{{"kind", "x"},
               {"rows", Json::array({{{"name", "[Sample] No.3 FO"}}, {{"name", "No.1 FO"}}})}},
              {{"kind", "sample only"}, {"rows", Json::array({{{"name", "[Sample] No.3 FO"}}})}}})},
        {"sheet", {{"vals", {{"tsample", {{"r", 1}}}, {"t1", {{"r", 2}}}}}}}};
    Json data = {
        {kSetup, R"({"ship":"MV SAMPLE STAR"})"},
        {kDraft, "{\"ship\":\"MV SAMPLE STAR\"}"},
        {kLog, R"([{"sample":true},{"id":"own"}])"},
        {"zefra_engine_maintenance_v1", zf::dumpJson(maint)},
        {"zefra_engine_tanks_v1", zf::dumpJson(tanks)},
        {"zefra_engine_readings_v1", R"([{"equipment":"[Sample] Boiler"},{"equipment":"Boiler"}])"},
        {"zefra_engine_theme", "day"}};
    Json r = call("sampleRealData", {{"data", data}, {"presample", zf::dumpJson(presample)}});
    EXPECT_TRUE(r["held"].get<bool>());
    EXPECT_EQ(r["set"], (Json{{kSetup, R"({"ship":"MV OWN"})"}, {kDraft, nullptr}}));
    EXPECT_EQ(r["drop"][kLog], Json::array({0}));
    EXPECT_EQ(r["drop"]["zefra_engine_readings_v1"], Json::array({0}));
    const Json& m = r["values"]["zefra_engine_maintenance_v1"];
    EXPECT_EQ(m["equipment"].size(), 1u);
    EXPECT_EQ(m["tasks"], Json::array({maint["tasks"][0]}));  // the user's own job is backed up
    EXPECT_TRUE(m["readings"].empty());
    const Json& t = r["values"]["zefra_engine_tanks_v1"];
    EXPECT_EQ(t["tanks"], Json::array({tanks["tanks"][1]}));
    EXPECT_EQ(t["snaps"], Json::parse(R"([{"kind":"x","rows":[{"name":"No.1 FO"}]}])"));
    EXPECT_EQ(t["sheet"]["vals"], Json::parse(R"({"t1":{"r":2}})"));
    EXPECT_FALSE(r["values"].contains("zefra_engine_theme"));

    // The user's own data only: nothing held back, whatever the snapshots say.
    Json own = {{kSetup, R"({"ship":"MV OWN2"})"}, {kLog, R"([{"id":"own"}])"}};
    r = call("sampleRealData", {{"data", own}, {"presample", zf::dumpJson(presample)}});
    EXPECT_FALSE(r["held"].get<bool>());
    EXPECT_TRUE(r["set"].empty() && r["values"].empty() && r["drop"].empty());
}

TEST(SampleRemoveAll, SettingsTakesTheJobsOfSampleEquipmentToo) {
    Json maint = {
        {"equipment", Json::array({{{"id", "e1"}, {"name", "Purifier [Sample]"}}})},
        {"tasks", Json::array({{{"id", "t1"}, {"name", "Own job"}, {"equipmentId", "e1"}}})}};
    Json r =
        call("sampleRemoveAll", {{"values",
                                  {{"zefra_engine_maintenance_v1", zf::dumpJson(maint)},
                                   {kLog, R"([{"sample":true},{"id":"own"}])"},
                                   {"zefra_engine_readings_v1", R"([{"equipment":"Boiler"}])"},
                                   {"zefra_engine_fuelan_v1", R"([{"ship":"MV SAMPLE STAR"}])"}}}});
    const Json& v = r["values"];
    EXPECT_TRUE(v["zefra_engine_maintenance_v1"]["tasks"].empty());
    EXPECT_EQ(r["drop"],
              (Json{{kLog, {0}}}));  // readings unchanged, the fuel analyses not part of it
}

}  // namespace

namespace {
TEST(SampleCards, ExamplesByFirstFieldWithLocalDates) {
    Json r = call("sampleCards", {{"today", "2026-03-01"}, {"now", "2026-03-01T00:07"}});
    EXPECT_EQ(r["cards"]["runStart"],
              (Json{{"runStart", "2026-02-28T08:00"}, {"runEnd", "2026-03-01T08:00"}}));
    EXPECT_EQ(r["cards"]["torque"], (Json{{"torque", "800000"}, {"rpm", "90"}}));
    EXPECT_EQ(r["cards"]["cdUnits"].size(), 34u);  // four fields and five readings of six units
    // The engine page's running hours: from this minute yesterday (across a month's end) to now.
    EXPECT_EQ(r["fills"]["engine"][3],
              (Json{{"runStart", "2026-02-28T00:07"}, {"runEnd", "2026-03-01T00:07"}}));
    EXPECT_EQ(r["fills"]["machinery"][0].size(), 34u);
    EXPECT_FALSE(r["fills"].contains("about"));
    EXPECT_EQ(r["bars"]["pages"]["units"],
              (Json{{"desc", "Every converter on this page"}, {"fill", true}}));
}

TEST(SampleClearAsk, TheTankSheetAsksBeforeItIsCleared) {
    Json ask = call("samplePages", Json::object())["clearAsks"]["tanks"];
    EXPECT_EQ(ask["title"], "Clear the sounding sheet?");
    EXPECT_EQ(ask["ok"], "Clear sheet");
    EXPECT_TRUE(ask["danger"].get<bool>());
    EXPECT_EQ(ask["notice"], "Sounding sheet cleared.");
}
}  // namespace
