// The table editor's rules through its commands: the checks that block a save or ask for
// confirmation, empty rows, blank correction grids and merged pastes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;

Json call(const std::string& name, const Json& args) { return zf::Registry::instance().call(name, args); }

Json goodTank() {
    return Json{{"name", "No.2 FO (S)"}, {"type", "FO"}, {"cap", 100}, {"trims", {0.0, -1.0}},
                {"rows", {{0, 0, 0}, {2, 1.0, 0.9}, {4, 2.0, 1.9}, {6, 3.0, 2.9}}}};
}

bool has(const Json& list, const std::string& text) {
    return std::any_of(list.begin(), list.end(), [&](const Json& m) { return m.get<std::string>() == text; });
}

TEST(EditorChecks, ErrorsThatBlockSaving) {
    Json ok = call("tankEditorCheck", {{"tank", goodTank()}});
    EXPECT_TRUE(ok["errors"].empty()) << ok.dump();
    EXPECT_TRUE(ok["warnings"].empty()) << ok.dump();

    struct Case { const char* what; Json tank; std::string error; };
    Json noName = goodTank(); noName["name"] = "  ";
    Json twice = goodTank(); twice["trims"] = {0.0, 0.0};
    Json holes = goodTank(); holes["rows"][1][1] = nullptr; holes["rows"][2][0] = nullptr;
    Json dup = goodTank(); dup["rows"][2][0] = 2;
    Json neg = goodTank(); neg["rows"][3][2] = -1;
    Json heelOneAxis = goodTank(); heelOneAxis["heel"] = {{"rows", {0.0}}, {"cols", Json::array()}, {"vals", Json::array()}};
    const Case cases[] = {
        {"no name", noName, "Enter the tank name."},
        {"same trim twice", twice, "Sounding table: trim column 0 appears twice."},
        {"empty cells", holes, "Sounding table: 2 empty cells (marked red)."},
        {"duplicate sounding", dup, "Sounding table: duplicate sounding 2."},
        {"negative volume", neg, "Sounding table: negative volume in 1 cell."},
        {"one axis only", heelOneAxis, "List table: needs at least one row and one column."},
    };
    for (const auto& c : cases) {
        Json r = call("tankEditorCheck", {{"tank", c.tank}});
        EXPECT_TRUE(has(r["errors"], c.error)) << c.what << ": " << r["errors"].dump();
    }
}

TEST(EditorChecks, WarningsToConfirm) {
    Json t = goodTank();
    t["rows"][2][1] = 0.5;  // goes down
    t["cap"] = nullptr;
    t["heel"] = {{"rows", {-1.0, 0.0, 1.0}}, {"cols", {0.0, 5.0}},
                 {"vals", {{0.010, 0.6}, {0.001, 0.0}, {0.010, -0.6}}}, {"su", "m"}, {"cu", "m"}};
    Json r = call("tankEditorCheck", {{"tank", t}});
    const Json& w = r["warnings"];
    EXPECT_TRUE(has(w, "Volume goes DOWN as sounding goes up at 4 cm / trim 0 — typing error? (marked amber).")) << w.dump();
    EXPECT_TRUE(has(w, "100% capacity not entered — % full will not be shown."));
    EXPECT_TRUE(has(w, "List table: the 0 row should be all zero."));
    EXPECT_TRUE(has(w, "List table: + and − heel have the same sign at ±1 — check the signs."));
    EXPECT_TRUE(has(w, "List table: 2 corrections are larger than 50 cm — check the unit (m)."));

    Json gap = goodTank();
    gap["rows"].push_back({60, 30, 29});
    EXPECT_TRUE(has(call("tankEditorCheck", {{"tank", gap}})["warnings"],
                    "Sounding table has 1 gap — readings inside a gap will be refused until rows are added."));
    Json big = goodTank();
    big["cap"] = 2.9;  // largest volume 3.0 is 3.4 % above
    EXPECT_TRUE(has(call("tankEditorCheck", {{"tank", big}})["warnings"],
                    "A volume in the table (3.00 m³) is above the 100% capacity (2.90 m³)."));
}

TEST(EditorGrids, MakeRowsBlankTablesAndMerges) {
    EXPECT_EQ(call("tankMakeRows", {{"from", 0}, {"to", 1270}, {"step", 2}, {"trims", 3}})["rows"].size(), 636u);
    EXPECT_EQ(call("tankMakeRows", {{"from", 0}, {"to", 5000}, {"step", 2}, {"trims", 3}})["message"],
              "That is more than 2,000 rows — use a bigger step or a smaller range.");
    EXPECT_EQ(call("tankMakeRows", {{"from", 0}, {"to", 10}, {"step", 2}, {"trims", 0}})["message"], "Add the trim columns first.");
    EXPECT_EQ(call("tankMakeRows", {{"from", 10}, {"to", 0}, {"step", 2}, {"trims", 1}})["message"],
              "Enter From, To (larger) and Step in cm.");
    Json kept = call("tankMakeRows", {{"from", 0}, {"to", 6}, {"step", 2}, {"trims", 1}, {"existing", {2, 4}}});
    EXPECT_EQ(kept["rows"], (Json{{0.0, nullptr}, {6.0, nullptr}}));

    Json old = {{"rows", {0.0, 1.0}}, {"cols", {0.0, 0.5}}, {"vals", {{0.0, 0.0}, {-0.004, -0.005}}}, {"su", "m"}, {"cu", "m"}};
    Json blank = call("tankMakeBlank", {{"table", old}, {"aFrom", -1}, {"aTo", 1}, {"aStep", 0.5},
                                        {"sFrom", 0}, {"sTo", 1}, {"sStep", 0.5}});
    ASSERT_EQ(blank["ok"], true) << blank.dump();
    EXPECT_EQ(blank["rows"], (Json{-1.0, -0.5, 0.0, 0.5, 1.0}));
    EXPECT_EQ(blank["vals"][2], (Json{0.0, 0.0, 0.0})) << "the zero row is filled with 0";
    EXPECT_EQ(blank["vals"][4], (Json{-0.004, -0.005, nullptr})) << blank["vals"].dump() << " kept where row and column still exist";
    EXPECT_EQ(call("tankMakeBlank", {{"aFrom", -50}, {"aTo", 50}, {"aStep", 0.5}, {"sFrom", 0}, {"sTo", 1}, {"sStep", 0.5}})["message"],
              "Too many rows/columns — use bigger steps.");

    Json merged = call("tankMergeCorr", {{"table", old}, {"add", {{"rows", {1.0, 2.0}}, {"cols", {0.5, 1.0}},
                                                                {"vals", {{-0.006, -0.007}, {-0.01, nullptr}}}}}});
    EXPECT_EQ(merged["rows"], (Json{0.0, 1.0, 2.0}));
    EXPECT_EQ(merged["cols"], (Json{0.0, 0.5, 1.0}));
    EXPECT_EQ(merged["vals"][1], (Json{-0.004, -0.006, -0.007})) << "a pasted value replaces the old one";
}

TEST(EditorNumbers, EntryRules) {
    struct Case { const char* text; Json value; };
    const Case cases[] = {{"", nullptr}, {"  12.5 ", 12.5}, {"+3", 3.0}, {"8,45", 8.45}, {"−1.5", -1.5},
                          {"1,2,3", nullptr}, {"abc", nullptr}, {"inf", nullptr}, {"0x10", nullptr}};
    for (const auto& c : cases) EXPECT_EQ(call("tankNumber", {{"text", c.text}})["value"], c.value) << c.text;
}

}  // namespace
