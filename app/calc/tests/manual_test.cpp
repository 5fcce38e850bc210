#include "calc/manual.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::manual;

TEST(ManualContent, EntriesPerModuleAndEveryPartWritten) {
    const Manual& m = content();
    ASSERT_EQ(m.entries.size(), 39u);
    EXPECT_EQ(m.sources.size(), 18u);
    std::map<std::string, int> per;
    std::set<std::string> ids;
    for (const auto& e : m.entries) {
        ASSERT_TRUE(moduleByCode(e.module)) << e.id;
        ++per[e.module];
        EXPECT_TRUE(ids.insert(e.id).second) << "twice: " << e.id;
        EXPECT_EQ(e.id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"),
                  std::string::npos)
            << e.id;
        for (const std::string* s : {&e.title, &e.para, &e.example, &e.formula, &e.read, &e.avoid})
            EXPECT_FALSE(s->empty()) << e.id;
        EXPECT_FALSE(e.inputs.empty()) << e.id;
        EXPECT_FALSE(e.steps.empty()) << e.id;
    }
    EXPECT_EQ(per, (std::map<std::string, int>{{"engine", 6},
                                               {"fuel", 10},
                                               {"tanks", 1},
                                               {"voyage", 1},
                                               {"noon", 1},
                                               {"fuelan", 2},
                                               {"lubean", 1},
                                               {"machinery", 6},
                                               {"pumps", 2},
                                               {"refrig", 2},
                                               {"cii", 1},
                                               {"water", 1},
                                               {"discharge", 1},
                                               {"units", 1},
                                               {"perf", 1},
                                               {"ffind", 1},
                                               {"sim", 1}}));
    for (const char* id : {"sfoc", "astm54b", "tank-sounding", "refrig-air"})
        EXPECT_TRUE(ids.count(id)) << id;
}

TEST(ManualSearch, NormalisesCaseAccentsAndBlanks) {
    EXPECT_EQ(normalise("  SúperHÉAT Niño Ångström Łódź  "), "superheat nino angstrom lodz");
    EXPECT_EQ(normalise("cafe\xcc\x81"), "cafe");  // a combining accent after the letter
    EXPECT_EQ(normalise("°C · m³ ▢"), "°c · m³ ▢");
    auto w = queryWords("  Krudo  TBN litro sfoc ");
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].word, "krudo");
    EXPECT_EQ(w[0].equivalent, "fuel");
    EXPECT_EQ(w[1].equivalent, "bn");
    EXPECT_EQ(w[2].equivalent, "litres");
    EXPECT_EQ(w[3].equivalent, "");
}

std::string title(size_t i) { return content().entries[i].title; }

TEST(ManualSearch, ScoresOrdersOpensAndCounts) {
    const Manual& m = content();
    Search s = search(m, "all", "krudo");
    EXPECT_EQ(s.order.size(), 22u);
    EXPECT_EQ(s.count, "22 calculators ang tugma");
    EXPECT_EQ(s.highlight, (std::vector<std::string>{"krudo", "fuel"}));

    s = search(m, "all", "SFOC");
    ASSERT_EQ(s.order.size(), 4u);
    EXPECT_EQ(title(s.order[0]), "SFOC calculator");
    EXPECT_TRUE(s.open.empty());

    s = search(m, "all", "superhéat");
    ASSERT_EQ(s.order.size(), 3u);
    EXPECT_EQ(title(s.order[0]), "Refrigeration — superheat & subcooling");
    EXPECT_EQ(s.open, s.order);

    // Every word must be found; ties keep page order.
    s = search(m, "all", "pump head");
    ASSERT_EQ(s.order.size(), 1u);
    EXPECT_EQ(title(s.order[0]), "Differential pressure to head");
    s = search(m, "all", "slip");
    ASSERT_EQ(s.order.size(), 2u);
    EXPECT_LT(s.order[0], s.order[1]);  // title hit first, and it is also first on the page

    s = search(m, "refrig", "");
    EXPECT_EQ(s.order.size(), 2u);
    EXPECT_EQ(s.count, "2 calculators ang tugma");
    EXPECT_FALSE(s.words);
    s = search(m, "all", "   ");
    EXPECT_EQ(s.order.size(), 39u);
    EXPECT_EQ(s.count, "39 calculators · i-type ang hinahanap mo");
    s = search(m, "pumps", "<b>");
    EXPECT_TRUE(s.order.empty());
    EXPECT_EQ(s.count, "0 calculators ang tugma");
    EXPECT_EQ(s.empty, "Walang tugma. Subukan ang ibang salita (hal. fuel, density, pump).");
}

TEST(ManualCommands, PageMarkupIsEscapedAndSearchNamesTheEntries) {
    Json p = zf::Registry::instance().call("manualPage", Json::object());
    ASSERT_TRUE(p["ok"].get<bool>());
    std::string html = p["entries"];
    EXPECT_NE(html.find("<details class=\"mn-entry\" id=\"mn-sfoc\" data-mod=\"engine\">"),
              std::string::npos);
    EXPECT_NE(html.find("📍 Home → Engine calculators → SFOC calculator"), std::string::npos);
    EXPECT_NE(html.find("Shaft power from torque &amp; RPM"), std::string::npos);
    EXPECT_EQ(p["chips"].size(), 18u);
    EXPECT_EQ(p["chips"][0]["label"], "Lahat");
    Json s = zf::Registry::instance().call("manualSearch", Json{{"query", "superheat"}});
    EXPECT_EQ(s["order"][0], "mn-refrig");
    EXPECT_EQ(s["open"].size(), 3u);
}

}  // namespace
