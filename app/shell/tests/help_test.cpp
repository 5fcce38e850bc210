#include "shell/help.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/data.hpp"
#include "core/registry.hpp"

namespace {

using zf::Json;

Json call(const std::string& cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

TEST(HelpContent, TutorialsAndGuidesHaveTheirShape) {
    Json c = Json::parse(zf::coreData("guides"));
    const Json& tuts = c["tutorials"];
    ASSERT_EQ(tuts.size(), 28u);
    std::string groups;
    for (const auto& t : tuts) {
        if (groups.find(t["g"].get<std::string>()) == std::string::npos)
            groups += t["g"].get<std::string>() + "|";
        EXPECT_FALSE(t["t"].get<std::string>().empty()) << t["id"];
        EXPECT_FALSE(t["what"].get<std::string>().empty()) << t["id"];
        EXPECT_GE(t["steps"].size(), 1u) << t["id"];
        EXPECT_LE(t["steps"].size(), 6u) << t["id"];
    }
    EXPECT_EQ(groups, "Calculators|Reference|Records|");
    const Json& guides = c["guides"];
    EXPECT_EQ(guides.size(), 27u);
    for (auto it = guides.begin(); it != guides.end(); ++it) {
        const Json& g = it.value();
        EXPECT_FALSE(g["for"].get<std::string>().empty()) << it.key();
        EXPECT_FALSE(g["tip"].get<std::string>().empty()) << it.key();
        EXPECT_GE(g["need"].size(), 1u) << it.key();
        EXPECT_LE(g["need"].size(), 3u) << it.key();
        EXPECT_GE(g["steps"].size(), 3u) << it.key();
        EXPECT_LE(g["steps"].size(), 8u) << it.key();
        EXPECT_LE(g["mistakes"].size(), 3u) << it.key();
        for (const auto& s : g["steps"]) {
            EXPECT_FALSE(s[0].get<std::string>().empty()) << it.key();
            EXPECT_TRUE(s[1].is_string()) << it.key() << ": every step points at an element";
        }
        if (g.contains("ex")) {
            EXPECT_GE(g["ex"]["lines"].size(), 1u) << it.key();
            EXPECT_LE(g["ex"]["lines"].size(), 3u) << it.key();
        }
    }
}

TEST(HelpMarkup, TextIsEscapedBeforeNamesTurnBold) {
    struct Case {
        const char* text;
        const char* html;
    } cases[] = {
        {"Tap «Save setup».", "Tap <b class=\"gd-ui\">Save setup</b>."},
        {"«<img src=x onerror=alert(1)>» & «A»",
         "<b class=\"gd-ui\">&lt;img src=x onerror=alert(1)&gt;</b> &amp; <b "
         "class=\"gd-ui\">A</b>"},
        {"a « b", "a  b"},
        {"a » b «c»", "a  b <b class=\"gd-ui\">c</b>"},
        {"«a «b»", "a <b class=\"gd-ui\">b</b>"},
    };
    for (const auto& c : cases) EXPECT_EQ(zf::help::marked(c.text), c.html) << c.text;
}

TEST(HelpView, GuidesAndTutorials) {
    Json v = call("helpView", {{"samples", {"noon", "perf"}}});
    const std::string& mods = v["modules"].get_ref<const std::string&>();
    // "Start here" first, then the groups; a page guide's steps with their "Show me" buttons.
    EXPECT_EQ(
        mods.find(
            "<div class=\"help-group\" data-start=\"1\"><div class=\"help-gt\">Start here</div>"),
        0u);
    EXPECT_NE(mods.find("data-gpage=\"noon\" data-gsel=\"#nrHrs\">Show me ›</button>"),
              std::string::npos);
    // The analyzer has no guide: its own steps, and the sample button only where a loader exists.
    EXPECT_NE(mods.find("data-sample=\"perf\">▶ Try with sample data"), std::string::npos);
    EXPECT_EQ(mods.find("data-sample=\"ffind\""), std::string::npos);
    EXPECT_EQ(v["guides"]["tanks"]["hint"], "Tap to open — 6 easy steps");
    EXPECT_NE(v["guides"]["fuel"]["html"].get<std::string>().find(
                  "data-gtry=\"fuel\">▶ Load this example"),
              std::string::npos);
    EXPECT_EQ(v["guides"]["settings"]["html"].get<std::string>().find("gd-try"), std::string::npos);
    EXPECT_EQ(v["guides"]["noon"]["text"].get<std::string>().find("\xC2\xAB"), std::string::npos);
}

TEST(HelpFilter, CountsTutorialsAndQuestions) {
    Json r = call("helpFilter", {{"text", "  BACKUP "}});
    std::string ids;
    for (const auto& id : r["tutorials"]) ids += id.get<std::string>() + " ";
    EXPECT_NE(ids.find("start "), std::string::npos);
    EXPECT_NE(ids.find("settings "), std::string::npos);
    int questions = 0;
    for (const auto& q : r["questions"]) questions += q.get<bool>();
    EXPECT_EQ(questions,
              3);  // where data is kept, moving phones, removing samples (Settings → Data & backup)
    EXPECT_EQ(r["count"], std::to_string(r["tutorials"].size() + questions) + " results");
    EXPECT_EQ(call("helpFilter", {{"text", ""}})["count"], "");
    EXPECT_EQ(call("helpFilter", {{"text", "xyzzy"}})["count"], "0 results");
    EXPECT_EQ(call("helpFilter", {{"text", "sulzer"}})["tutorials"], Json::array({"makerlib"}));
}

}  // namespace
