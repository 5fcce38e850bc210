// Tank tables recognised in the document reader's pages: pages made from text as the text reader
// makes them (a token per word at its character position), and scanned pages with the usual
// misreadings of a recognised number.
#include "tanks/recognise.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "core/registry.hpp"
#include "tanks/document.hpp"
#include "tanks/ocr_page.hpp"
#include "tanks/sample.hpp"

namespace {

using namespace zf::tanks;
using zf::doc::Page;

Page pageOf(const std::string& text, bool ocr = false, double conf = 100) {
    Page p;
    p.ocr = ocr;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        zf::doc::Line l;
        for (size_t i = 0; i < raw.size();) {
            if (raw[i] == ' ') {
                ++i;
                continue;
            }
            size_t j = raw.find(' ', i);
            if (j == std::string::npos) j = raw.size();
            l.toks.push_back({raw.substr(i, j - i), static_cast<double>(i), std::nullopt, conf});
            i = j;
        }
        if (l.toks.empty()) continue;
        l.text = zf::doc::joinTokens(l.toks);
        p.lines.push_back(l);
    }
    return p;
}

bool hasNote(const ImportedTank& t, const std::string& start) {
    for (const auto& n : t.notes)
        if (n.rfind(start, 0) == 0) return true;
    return false;
}
bool marked(const ImportedTank& t, const std::string& key) {
    return std::find(t.flags.begin(), t.flags.end(), key) != t.flags.end();
}

TEST(ImportWords, ScannedNumbersAreRepairedAndWordsKept) {
    const std::pair<const char*, const char*> cases[] = {{"1O5.2O", "105.20"},
                                                         {"S", "5"},
                                                         {"TRIM", "TRIM"},
                                                         {"\xE2\x80\x94"
                                                          "1.0",
                                                          "-1.0"},
                                                         {"=2.5", "-2.5"},
                                                         {"12,5%", "12.5"},
                                                         {"l0.0M", "10.0M"},
                                                         {"B12", "812"},
                                                         {"0..5", "0.5"},
                                                         {"NAME", "NAME"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(zf::doc::normaliseOcrWord(in), out) << in;
}

TEST(ImportNames, KeysAndContents) {
    EXPECT_EQ(nameKey("N0.3 F.0.T."), nameKey("NO.3 F.O.T."));
    EXPECT_EQ(nameKey("No.2 FO [8S]"), nameKey("NO.2 FO (S)"));
    EXPECT_NE(nameKey("NO.3 F.O.T.(P)"), nameKey("NO.3 F.O.T.(S)"));
    const std::pair<const char*, Contents> cases[] = {
        {"No.1 FO TK", Contents::FuelOil},          {"NO.3 U.S.F.O.T.(P)", Contents::FuelOil},
        {"NO.2 MGO TK", Contents::DieselOil},       {"D.O. SERV. TK", Contents::DieselOil},
        {"M/E L.O. SUMP", Contents::LubeOil},       {"FRESH WATER TK (S)", Contents::Other},
        {"NO.4 H.F.O. SETTLING", Contents::FuelOil}};
    for (const auto& [name, want] : cases) EXPECT_EQ(contentsFromName(name), want) << name;
}

TEST(ImportRecognise, SampleBookletText) {
    auto r = recognise({pageOf(kSampleSoundingText)}, "sample.txt");
    ASSERT_EQ(r.tanks.size(), 1u);
    const auto& t = r.tanks[0];
    EXPECT_EQ(t.name, "No.3 U.S.F.O.T. (P)");
    EXPECT_EQ(t.type, Contents::FuelOil);
    ASSERT_EQ(t.rows.size(), 31u);
    EXPECT_EQ(t.trims, (std::vector<Cell>{1, 0, -1, -2, -3, -4, -5}));
    EXPECT_EQ(t.rows[2],
              (std::vector<Cell>{804, 521.77, 517.06, 512.35, 507.64, 502.93, 498.22, 493.51}));
    EXPECT_EQ(t.ref, 1273.0);
    EXPECT_TRUE(t.flags.empty());
}

// A scanned 2 cm table: row 804 unread, a volume read without its point, a sounding misread.
TEST(ImportRecognise, ScannedTableRepairsAndMarks) {
    std::string text =
        "SOUNDING TABLE FOR NO.2 F.O.T.(S)\n"
        "SOUNDING  0.0M  -1.0M\n";
    const char* rows[] = {"800 519.12 514.41", "802 520.44 515.73", "806 523.09 518.38",
                          "808 524.42 51971",  "810 525.74 521.03", "812 527.07 522.36",
                          "8l4 528.39 523.68", "816 529.72 525.01", "818 531.04 526.33",
                          "820 532.36 527.65"};
    for (const char* row : rows) text += std::string(row) + "\n";
    auto r = recognise({pageOf(text, true, 95)}, "");
    ASSERT_EQ(r.tanks.size(), 1u);
    const auto& t = r.tanks[0];
    ASSERT_EQ(t.rows.size(), 11u);
    EXPECT_EQ(t.rows[2], (std::vector<Cell>{804, std::nullopt, std::nullopt}));
    EXPECT_TRUE(hasNote(t, "Row at 804 cm could not be read — added empty (red)"));
    EXPECT_EQ(t.rows[4][2], 519.71);
    EXPECT_TRUE(marked(t, "808|1"));
    EXPECT_EQ(t.rows[7][0], 814);
    EXPECT_TRUE(t.ocr);
}

// Several tanks in one booklet: each page joins the tank its heading names; a scanned page whose
// heading is misread (zeros for the letter O, a lost bracket) continues the tank before it.
TEST(ImportRecognise, SeveralTanksAndAMisreadHeading) {
    auto table = [](const std::string& title, int from) {
        std::string t = title + "\nSOUNDING  0.0M  -1.0M\n";
        for (int s = from; s < from + 12; s += 2)
            t += std::to_string(s) + " " + std::to_string(s * 0.5) + " " +
                 std::to_string(s * 0.5 - 0.3) + "\n";
        return t;
    };
    auto r = recognise({pageOf(table("SOUNDING TABLE FOR NO.3 F.O.T.(P)", 100)),
                        pageOf(table("SOUNDING TABLE FOR NO.3 F.O.T.(S)", 100)),
                        pageOf(table("SOUNDING TABLE FOR N0.3 F.0.T.(5)", 112), true, 95),
                        pageOf(table("SOUNDING TABLE FOR N0.3 F.0.T.(S", 124), true, 95)},
                       "booklet.pdf");
    ASSERT_EQ(r.tanks.size(), 2u);
    EXPECT_EQ(r.tanks[0].name, "NO.3 F.O.T.(P)");
    EXPECT_EQ(r.tanks[0].pages, (std::vector<int>{1}));
    EXPECT_EQ(r.tanks[1].name, "NO.3 F.O.T.(S)");
    EXPECT_EQ(r.tanks[1].pages, (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(r.tanks[1].rows.size(), 18u);
    EXPECT_TRUE(r.tanks[1].ocr);
}

TEST(ImportRecognise, CorrectionPages) {
    // A list table whose positive heel is read negative once on a scan; a trim correction
    // in m³ is reported, not imported.
    std::string heel =
        "HEEL CORRECTION TABLE FOR NO.2 F.O.T.(S)\n"
        "HEEL -2.0 -1.0 0.0 1.0 2.0\n"
        "0.5 -0.020 -0.010 0.000 0.010 0.020\n"
        "1.0 -0.018 -0.009 0.000 -0.009 0.018\n"
        "1.5 -0.016 -0.008 0.000 0.008 0.016\n";
    std::string trim =
        "TRIM CORRECTION TABLE FOR NO.2 F.O.T.(S)   VOLUME (M3)\n"
        "TRIM -1.0 0.0 1.0\n"
        "0.5 1.2 0.0 -1.2\n"
        "1.0 1.1 0.0 -1.1\n";
    auto r = recognise({pageOf(heel), pageOf(trim)}, "");
    ASSERT_EQ(r.tanks.size(), 1u);
    const auto& t = r.tanks[0];
    ASSERT_TRUE(t.heel);
    EXPECT_EQ(t.heel->rows, (std::vector<double>{-2, -1, 0, 1, 2}));
    EXPECT_EQ(t.heel->cols, (std::vector<double>{0.5, 1, 1.5}));
    EXPECT_EQ(t.heel->vals[3][1], 0.009);
    EXPECT_TRUE(t.heelFlags.count("1|1"));
    EXPECT_FALSE(t.trimC);
    EXPECT_TRUE(hasNote(t, "Page 2: this trim correction is in m³ (volume)"));
}

// Trim headings of a blurred scan that lost their points: put back, and their columns marked.
TEST(ImportRecognise, ScannedTrimHeadingsLostPoints) {
    auto rows = [](const char* head) {
        std::string text = std::string("CAPACITY TABLE FOR NO.2 MGO TK\n") + head + "\n";
        char line[80];
        for (int s = 100; s <= 120; s += 2) {
            std::snprintf(line, sizeof line, "%d %.2f %.2f %.2f %.2f\n", s, 0.6 * s + 3,
                          0.6 * s + 2, 0.6 * s + 1, 0.6 * s);
            text += line;
        }
        return recognise({pageOf(text, true, 95)}, "");
    };
    auto clear = rows("SOUNDING (CM)   TRIM   -1.0   0.0   1.0   2.0");
    ASSERT_EQ(clear.tanks.size(), 1u);
    EXPECT_TRUE(clear.tanks[0].flags.empty());
    auto r = rows("SOUNDING (CM)   TRIM   -1.0   0.0   10   20");
    ASSERT_EQ(r.tanks.size(), 1u);
    const auto& t = r.tanks[0];
    EXPECT_EQ(t.trims, (std::vector<Cell>{-1, 0, 1, 2}));
    EXPECT_TRUE(marked(t, "100|2"));
    EXPECT_TRUE(marked(t, "120|3"));
    EXPECT_FALSE(marked(t, "110|1"));
}

// A scanned trim correction page as the recognition reads it: two values lost their point, and
// the sounding axis steps 0.5, 1, 2, 3 (the first step only half of the others).
TEST(ImportRecognise, ScannedCorrectionLostPointsAndUnevenAxis) {
    std::string trim =
        "TRIM CORRECTION TABLE FOR NO.3 F.O.T.(P)\n"
        "UNIT: CM\n"
        "SOUNDING (M)\n"
        "TRIM -2.0 -1.0 0.0 1.0 2.0\n"
        "0.5 5.6 2.8 0.0 -2.8 -5.6\n"
        "1.0 48 24 0.0 -2.4 -4.8\n"
        "2.0 3.2 1.6 0.0 -1.6 -3.2\n"
        "3.0 1.6 0.8 0.0 -0.8 -1.6\n";
    auto r = recognise({pageOf(trim, true, 95)}, "");
    ASSERT_EQ(r.tanks.size(), 1u);
    const auto& t = r.tanks[0];
    ASSERT_TRUE(t.trimC);
    EXPECT_EQ(t.trimC->cols, (std::vector<double>{0.5, 1, 2, 3}));
    EXPECT_EQ(t.trimC->vals[0][1], 4.8);
    EXPECT_EQ(t.trimC->vals[1][1], 2.4);
    EXPECT_TRUE(t.trimFlags.count("-2|1"));
    EXPECT_TRUE(t.trimFlags.count("-1|1"));
    EXPECT_FALSE(t.trimFlags.count("-2|2"));
}

TEST(ImportRecognise, UllageWithoutReferenceAndNothingFound) {
    auto r = recognise({pageOf("ULLAGE TABLE FOR AFT PEAK\nULLAGE 0.0M -1.0M\n100 50.5 49.0\n"
                               "110 48.2 46.9\n")},
                       "");
    EXPECT_TRUE(r.tanks.empty());
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes[0].rfind("Page 1: this is an ULLAGE table", 0), 0u);
    auto answer =
        zf::Registry::instance().call("tankImportPanel", zf::Json{{"tanks", zf::Json::array()}});
    EXPECT_EQ(answer["html"].get<std::string>().find("No tank table was found"), 19u);
}

}  // namespace

namespace {

using zf::doc::OcrWord;

// Two recognition passes merged: a number the cross-check reads the same keeps its confidence,
// one it reads otherwise is capped at 40, one it does not find at 79; a column of line numbers
// in the margin is stripped.
TEST(ImportOcr, PassesCrossCheckedAndMarginStripped) {
    auto w = [](const char* t, double x0, double y, double conf) {
        return OcrWord{t, x0, y, x0 + 60, y + 20, conf};
    };
    std::vector<zf::doc::OcrLine> first;
    std::vector<OcrWord> second;
    for (int i = 0; i < 6; ++i) {
        double y = 100 + 40 * i;
        first.push_back({w(std::to_string(i + 1).c_str(), 100, y, 90), w("TANK", 300, y, 95),
                         w("8O0", 500, y, 96), w("519.12", 700, y, 93), w("514.4l", 900, y, 91)});
        second.push_back(w("800", 502, y, 90));
        second.push_back(w("519.72", 698, y, 90));
    }
    auto page = zf::doc::mergeOcrPasses(first, second, 2500);
    ASSERT_EQ(page.lines.size(), 6u);
    const auto& toks = page.lines[0].toks;
    ASSERT_EQ(toks.size(), 4u);  // the line number in the margin is gone
    EXPECT_EQ(toks[0].s, "TANK");
    EXPECT_EQ(toks[1].s, "800");
    EXPECT_EQ(toks[1].conf, 96);
    EXPECT_EQ(toks[2].conf, 40);
    EXPECT_EQ(toks[3].s, "514.41");
    EXPECT_EQ(toks[3].conf, 79);
    EXPECT_EQ(page.lines[0].text, "TANK   800   519.12   514.41");
}

}  // namespace
