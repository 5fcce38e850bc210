#include "calc/tools.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::tools;

Json call(const char* cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

TEST(ToolsContent, CatalogueHasItsCountsAndShape) {
    const auto& tools = catalogue();
    ASSERT_EQ(tools.size(), 118u);
    std::map<std::string, int> perCat;
    std::set<std::string> names;
    int sameLocal = 0, how = 0, safety = 0;
    for (const auto& t : tools) {
        ASSERT_TRUE(categoryByCode(t.cat)) << t.name;
        ++perCat[t.cat];
        EXPECT_TRUE(names.insert(t.name).second) << "twice: " << t.name;
        sameLocal += t.local == t.name;
        how += !t.how.empty();
        safety += !t.safety.empty();
        EXPECT_FALSE(t.local.empty() || t.desc.empty()) << t.name;
        EXPECT_FALSE(t.uses.empty()) << t.name;
        for (const std::string* s : {&t.name, &t.local, &t.desc, &t.how, &t.safety})
            EXPECT_EQ(s->find_first_of("<>"), std::string::npos) << t.name;
    }
    EXPECT_EQ(perCat, (std::map<std::string, int>{{"hand", 34},
                                                  {"meas", 21},
                                                  {"engine", 14},
                                                  {"elec", 13},
                                                  {"test", 9},
                                                  {"lift", 7},
                                                  {"power", 12},
                                                  {"safety", 8}}));
    EXPECT_EQ(sameLocal, 20);
    EXPECT_EQ(how, 98);
    EXPECT_EQ(safety, 60);
    for (const char* n :
         {"Combination spanner", "Outside micrometer", "Crankshaft deflection gauge",
          "Hydraulic tensioning jack", "Insulation tester", "Multi-gas detector", "Chain block",
          "Sledgehammer", "Torque wrench"})
        EXPECT_TRUE(names.count(n)) << n;
}

TEST(ToolsView, SearchCategoriesAndProgress) {
    const auto& tools = catalogue();
    View v = view(tools, "all", "  LIYABE ", {});
    ASSERT_GE(v.list.size(), 5u);
    for (size_t i : v.list)
        EXPECT_TRUE(tools[i].local.find("Liyabe") != std::string::npos ||
                    tools[i].local.find("liyabe") != std::string::npos)
            << tools[i].name;
    EXPECT_EQ(tools[v.list.front()].name, "Combination spanner");

    Learned learned = {"Outside micrometer", "Vernier caliper", "Feeler gauge", "Chain block",
                       "No such tool"};
    v = view(tools, "meas", "", learned);
    EXPECT_EQ(v.count, "21 tools");
    EXPECT_EQ(v.buttons.front().text, "All 118");
    EXPECT_EQ(v.buttons[2].text, "Measuring 3/21");
    EXPECT_TRUE(v.buttons[2].selected);
    EXPECT_FALSE(v.buttons[0].selected);
    EXPECT_EQ(v.progress, "4 / 118 tools learned");
    EXPECT_EQ(v.percent, 3);

    v = view(tools, "lift", "tekle", {});
    ASSERT_EQ(v.count, "1 tool");
    EXPECT_EQ(tools[v.list[0]].name, "Chain block");
    v = view(tools, "meas", "megger", {});
    EXPECT_EQ(v.count, "0 tools");
    EXPECT_EQ(v.empty, "No tool found. Try another word.");
    EXPECT_EQ(view(tools, "all", "megger", {}).count, "1 tool");
}

TEST(ToolsQuiz, MasksTheNameWordsLongerThanThreeLetters) {
    EXPECT_EQ(
        masked("A wrench that tightens a bolt to a set torque. Torque WRENCH.", "Torque wrench"),
        "A ▢▢▢ that tightens a bolt to a set ▢▢▢. ▢▢▢ ▢▢▢.");
    // Split at blanks, parentheses, "/", "&" and "-"; short words stay.
    EXPECT_EQ(masked("Set the ring and pin gauge of a vernier", "Ring & pin (vernier)-gauge"),
              "Set the ▢▢▢ and pin ▢▢▢ of a ▢▢▢");
    const Tool* tw = nullptr;
    for (const auto& t : catalogue())
        if (t.name == "Torque wrench") tw = &t;
    ASSERT_TRUE(tw);
    std::string m = masked(tw->desc, tw->name);
    EXPECT_EQ(m.find("orque"), std::string::npos) << m;
    EXPECT_EQ(m.find("wrench"), std::string::npos) << m;
}

TEST(ToolsQuiz, PoolQuestionsAndOptions) {
    const auto& tools = catalogue();
    EXPECT_EQ(pool(tools, "lift").size(), 7u);
    EXPECT_EQ(pool(tools, "all").size(), 118u);
    // A category of three tools quizzes on all of them.
    std::vector<Tool> small = tools;
    small.push_back({"tiny", "A", "A", "a", {"x"}, "", ""});
    small.push_back({"tiny", "B", "B", "b", {"x"}, "", ""});
    small.push_back({"tiny", "C", "C", "c", {"x"}, "", ""});
    EXPECT_EQ(pool(small, "tiny").size(), small.size());

    for (uint32_t seed : {1u, 7u, 123456u}) {
        Random rng(seed);
        auto qs = quiz(tools, "lift", rng);
        ASSERT_EQ(qs.size(), 7u);
        std::set<size_t> asked;
        for (const auto& q : qs) {
            asked.insert(q.tool);
            EXPECT_EQ(tools[q.tool].cat, "lift");
            ASSERT_EQ(q.options.size(), 4u);
            EXPECT_EQ(q.options[q.answer], q.tool);
            EXPECT_EQ(std::set<size_t>(q.options.begin(), q.options.end()).size(), 4u);
            for (size_t o : q.options) EXPECT_EQ(tools[o].cat, "lift");  // 6 others to choose
            EXPECT_EQ(q.used, "Used for: " + tools[q.tool].uses.front());
        }
        EXPECT_EQ(asked.size(), 7u);
        Random r2(seed);
        auto all = quiz(tools, "all", r2);
        EXPECT_EQ(all.size(), 10u);
    }
    // The tiny category: options from the same category first, the rest from others.
    Random rng(5);
    for (const auto& q : quiz(small, "tiny", rng)) {
        int same = 0;
        for (size_t o : q.options) same += small[o].cat == small[q.tool].cat;
        if (small[q.tool].cat == "tiny") EXPECT_EQ(same, 3);
    }
}

TEST(ToolsQuiz, VerdictAtItsEdges) {
    struct Case {
        int correct;
        const char* message;
    } cases[] = {
        {10, "Excellent — ready for the workshop!"},
        {8, "Excellent — ready for the workshop!"},
        {7, "Good — review the tools you missed."},
        {5, "Good — review the tools you missed."},
        {4, "Keep studying — open each tool and read “How to use”."},
        {0, "Keep studying — open each tool and read “How to use”."},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.correct, 10).message, c.message) << c.correct;
    EXPECT_EQ(verdict(8, 10).score, "8 / 10");
    EXPECT_EQ(verdict(4, 7).message, "Good — review the tools you missed.");  // 57 %
}

TEST(ToolsCommands, ViewEscapesAndReadsStoredMarks) {
    Json j = call("toolsView",
                  Json{{"cat", "lift"}, {"learned", {{"Chain block", 1}, {"Shackle", "yes"}}}});
    ASSERT_TRUE(j["ok"].get<bool>());
    std::string html = j["html"];
    EXPECT_NE(html.find("<b>Chain block</b> <i>Tekle / chain block</i>"), std::string::npos);
    EXPECT_EQ(j["progress"], "1 / 118 tools learned");
    EXPECT_EQ(j["buttons"][6]["text"], "Lifting & rigging 1/7");
    // Unreadable marks count as empty.
    j = call("toolsView", Json{{"learned", "broken"}});
    EXPECT_EQ(j["progress"], "0 / 118 tools learned");
    j = call("toolsQuizLine", Json{{"index", 9}, {"total", 10}, {"score", 8}});
    EXPECT_EQ(j["sub"], "Question 10 of 10 · score 8");
    EXPECT_EQ(j["next"], "See result");
    j = call("toolsQuizLine", Json{{"done", true}, {"total", 10}, {"score", 5}});
    EXPECT_EQ(j["message"], "Good — review the tools you missed.");
    EXPECT_FALSE(call("toolsName", Json{{"i", 118}})["ok"].get<bool>());
}

}  // namespace
