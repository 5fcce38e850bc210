// Lab report scanning: results found under the report's headings, the number of the result
// column rather than a method number or a limit, how sure each reading is, derived values.
#include "lab/scan.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace zf::lab;
using zf::doc::Line;

// A line of cells, each cell's words from its column's start (5 units a character).
Line row(const std::vector<std::string>& cells, const std::vector<double>& xs) {
    // Spaces only separate words, and x moves by bytes: "°C" holds three bytes, so it takes 15
    // units plus a 5-unit gap. An empty cell adds no token but keeps its column, as the next cell
    // starts from its own xs entry. xs must therefore hold at least as many entries as cells.
    Line l;
    for (size_t i = 0; i < cells.size(); ++i) {
        std::istringstream words(cells[i]);
        std::string w;
        double x = xs[i];
        while (words >> w) {
            l.toks.push_back({w, x, x + 5.0 * w.size(), 100});
            x += 5.0 * (w.size() + 1);
        }
    }
    // The text is joined from the same tokens, so a scan by words and a scan by positions see the
    // same line.
    l.text = zf::doc::joinTokens(l.toks);
    return l;
}
// The first gap is widest because test names are long: "Kinematic viscosity at 50 °C" ends at 145,
// well before the unit column at 200. A name over 40 bytes would run into that column.
const std::vector<double> kCols = {0, 200, 260, 340, 420};
Line header() { return row({"Test", "Unit", "Method", "Limit", "Result"}, kCols); }
Line line(const std::string& test, const std::string& unit, const std::string& method,
          const std::string& limit, const std::string& result) {
    return row({test, unit, method, limit, result}, kCols);
}
const FoundValue* get(const ReportScan& s, const std::string& key) {
    // The pointer leads into s.values, so the scan must outlive it. With duplicate keys the first
    // one wins. A missing key gives nullptr, which is why tests assert the pointer before they
    // read through it.
    for (const auto& v : s.values)
        if (v.key == key) return &v;
    return nullptr;
}

TEST(LabScan, ResultColumnUnderTheHeadings) {
    auto s =
        scanReport({header(), line("Density at 15 °C", "kg/m3", "ISO 12185", "991.0", "986.4"),
                    line("Kinematic viscosity at 50 °C", "mm2/s", "ISO 3104", "380.0", "352.1"),
                    line("Hydrogen sulphide", "mg/kg", "IP 570", "2.00", ">2"),
                    line("Total sediment aged", "% m/m", "ISO 10307-2", "0.10", "> 0.10")},
                   ReportKind::Fuel);
    // The density line also holds 15, 12185 and 991.0, so getting 986.4 shows that the position
    // under "Result" decides.
    EXPECT_TRUE(s.columns);
    ASSERT_TRUE(get(s, "dens"));
    EXPECT_EQ(get(s, "dens")->value, 986.4);
    EXPECT_EQ(get(s, "dens")->conf, 100);
    EXPECT_EQ(get(s, "kv50")->value, 352.1);
    // The temperature in the name picks the key: 50 °C must fill kv50 and leave its two neighbours
    // empty.
    EXPECT_FALSE(get(s, "kv40") || get(s, "kv100"));
    // The sign is split from the number whether it touches it (">2") or stands as a token of its
    // own ("> 0.10"). The text keeps the digits as printed, so the last zero of 0.10 survives.
    EXPECT_EQ(get(s, "h2s")->qualifier, ">");
    EXPECT_EQ(get(s, "h2s")->text, "2");
    EXPECT_EQ(get(s, "tsp")->qualifier, ">");
    EXPECT_EQ(get(s, "tsp")->text, "0.10");
}

TEST(LabScan, WithoutHeadingsTheLastNumberIsMarked) {
    // One cell at x = 0 gives the scan no headings to work from. The last number is still taken,
    // but with confidence 60 in place of 100 and a reason to show.
    auto s = scanReport({row({"Density at 15 °C, kg/m3, ISO 12185, 991.0, 986.4"}, {0})},
                        ReportKind::Fuel);
    EXPECT_FALSE(s.columns);
    ASSERT_TRUE(get(s, "dens"));
    EXPECT_EQ(get(s, "dens")->value, 986.4);
    EXPECT_EQ(get(s, "dens")->conf, 60);
    EXPECT_EQ(get(s, "dens")->reason, "report layout not recognised");
}

TEST(LabScan, LinesThatNameAnotherThing) {
    // The first result cell repeats the test temperature, so the reading must be 298 and not 50.
    auto s = scanReport({header(), line("Viscosity @ 50 °C", "cSt", "ISO 3104", "", "@ 50 °C 298"),
                         line("Water separation index", "", "ASTM D3948", "", "85"),
                         line("Steam water", "% V/V", "", "", "0.2"),
                         line("Strong acid number", "mg KOH/g", "ASTM D664", "", "0.1"),
                         line("Aluminium", "mg/kg", "IP 501", "", "12"),
                         line("Silicon", "mg/kg", "IP 501", "", "20"),
                         line("Sulphur", "% m/m", "ISO 8754", "0.50", "0.47"),
                         line("Sulphur content", "% m/m", "ISO 14596", "0.50", "0.47"),
                         line("Micro carbon residue", "% m/m", "ISO 10370", "18.00", "12,5")},
                        ReportKind::Fuel);
    ASSERT_TRUE(get(s, "kv50"));
    EXPECT_EQ(get(s, "kv50")->value, 298);
    // Two lines contain the word "water" and one contains "acid number", yet each names a
    // different test, so neither key may appear.
    EXPECT_FALSE(get(s, "water"));
    EXPECT_FALSE(get(s, "an"));
    ASSERT_TRUE(get(s, "alsi"));
    // No line gives the sum itself: 12 + 20 = 32 is derived, flagged as calculated, and its source
    // lists both parts.
    EXPECT_EQ(get(s, "alsi")->value, 32);
    EXPECT_TRUE(get(s, "alsi")->calculated);
    EXPECT_EQ(get(s, "alsi")->source, "Al 12 + Si 20");
    // Both sulphur lines read 0.47, but a second line for the same key is enough to lower the
    // confidence to 50.
    EXPECT_EQ(get(s, "s")->conf, 50);
    EXPECT_EQ(get(s, "s")->reason, "found on more than one line");
    // A comma before a single digit is a decimal comma, so "12,5" is 12.5. The one micro carbon
    // residue line must fill both ccr and cr.
    EXPECT_EQ(get(s, "ccr")->value, 12.5);
    ASSERT_TRUE(get(s, "cr"));
    EXPECT_EQ(get(s, "cr")->value, 12.5);
}

TEST(LabScan, LubeReportPreviousColumnAndSymbols) {
    auto s = scanReport({row({"Parameter", "Unit", "Previous", "Result"}, {0, 200, 300, 400}),
                         row({"Base number (BN)", "mg KOH/g", "40.0", "38.5"}, {0, 200, 300, 400}),
                         row({"Fe", "mg/kg", "20", "25"}, {0, 200, 300, 400}),
                         row({"V/Na ratio", "", "0.3", "0.4"}, {0, 200, 300, 400}),
                         row({"Water", "%", "0.05", "<0.05"}, {0, 200, 300, 400})},
                        ReportKind::Lube);
    // The previous result stands one column to the left, so 40.0 here would mean that the wrong
    // column was read.
    EXPECT_EQ(get(s, "bn")->value, 38.5);
    EXPECT_EQ(get(s, "fe")->value, 25);
    // The ratio line starts with a symbol that is also a key, but a ratio must not be stored as
    // that element's reading.
    EXPECT_FALSE(get(s, "v"));
    EXPECT_EQ(get(s, "water")->qualifier, "<");
    // The same key has a different name in each kind of report, so a name can't be looked up by
    // key alone.
    EXPECT_EQ(scanDisplayName("cr", ReportKind::Lube), "Chromium");
    EXPECT_EQ(scanDisplayName("cr", ReportKind::Fuel), "Carbon residue");
}

TEST(LabScan, ReportNumbers) {
    // With a dot after it, a comma groups thousands; alone before one digit it is the decimal
    // mark. The escaped bytes are the UTF-8 minus sign U+2212. That literal is split because a 6
    // right after \x92 would be read as part of the hex escape.
    const std::pair<const char*, const char*> cases[] = {{"1,234.5", "1234.5"},
                                                         {"12,5", "12.5"},
                                                         {".5", "0.5"},
                                                         {"(0.47)", "0.47"},
                                                         {"<0.10", "0.10"},
                                                         {"\xE2\x88\x92"
                                                          "6",
                                                          "-6"},
                                                         {"12185;", "12185"}};
    for (const auto& [in, out] : cases) {
        auto n = readReportNumber(in);
        EXPECT_TRUE(n.ok) << in;
        EXPECT_EQ(n.text, out) << in;
    }
    // Method numbers and units must fail as a whole: taking 664 out of "D664" would turn a method
    // into a result.
    for (const char* bad : {"D664", "10307-2", "mg/kg", "1.2.3", ""})
        EXPECT_FALSE(readReportNumber(bad).ok) << bad;
}

}  // namespace
