#include <gtest/gtest.h>

#include <cmath>

#include "tanks/paste.hpp"
#include "tanks/sample.hpp"
#include "tanks/tanks.hpp"

namespace {

using namespace zf::tanks;

Tank sampleTank() {
    SoundingPaste p = readSoundingTable(kSampleSoundingText, {});
    EXPECT_EQ(p.error, "");
    Tank t;
    t.id = "tsample";
    t.name = "[Sample] No.3 U.S.F.O.T. (P)";
    t.type = "FO";
    t.cap = 556.31;
    t.dens = "975.0";
    for (double x : p.trims) t.trims.push_back(x);
    for (const auto& r : p.rows) {
        std::vector<Cell> row;
        for (double x : r) row.push_back(x);
        t.rows.push_back(row);
    }
    t.ref = p.ref;
    CorrPaste h = readCorrectionTable(kSampleHeelText, "heel");
    EXPECT_EQ(h.error, "");
    h.table.su = "m";
    h.table.cu = "m";
    t.heel = h.table;
    return t;
}

const Step* findStep(const TankResult& r, const std::string& label) {
    for (const auto& s : r.steps)
        if (s.label == label) return &s;
    return nullptr;
}

TEST(TankSample, BookletReadsAsPrinted) {
    SoundingPaste p = readSoundingTable(kSampleSoundingText, {});
    EXPECT_EQ(p.trims, (std::vector<double>{1.0, 0.0, -1.0, -2.0, -3.0, -4.0, -5.0}));
    ASSERT_EQ(p.rows.size(), 31u);
    EXPECT_EQ(p.rows.front(), (std::vector<double>{800, 519.12, 514.41, 509.70, 504.99, 500.28, 495.57, 490.86}));
    ASSERT_TRUE(p.ref);
    EXPECT_DOUBLE_EQ(*p.ref, 1273);
    CorrPaste h = readCorrectionTable(kSampleHeelText, "heel");
    EXPECT_EQ(h.table.rows.size(), 21u);
    EXPECT_EQ(h.table.cols.size(), 16u);
    for (size_t c = 0; c < h.table.cols.size(); ++c)
        if (h.table.cols[c] >= 4.0) EXPECT_NEAR(*h.table.vals[12][c], -0.012, 1e-12) << h.table.cols[c];
}

TEST(TankSample, WorkedExampleStepByStep) {
    Tank t = sampleTank();
    Conditions c = conditionsFrom(1.60, "stern", 1.0, "S", "snd", "neg", "S");
    EXPECT_DOUBLE_EQ(c.trimTab, -1.60);
    EXPECT_DOUBLE_EQ(c.heelTab, 1.0);
    TankResult r = computeTank(t, Reading{823.5, 45.0, 975.0}, c);
    ASSERT_EQ(r.error, "");
    ASSERT_TRUE(r.hc);
    EXPECT_NEAR(*r.hc, -1.20, 1e-9);
    EXPECT_NEAR(r.snd, 822.30, 1e-9);
    EXPECT_EQ(findStep(r, "Volume at row 822 cm")->value, "521.434 m³");
    EXPECT_EQ(findStep(r, "Volume at row 824 cm")->value, "522.754 m³");
    EXPECT_EQ(dec(r.vol, 3), "521.632");
    EXPECT_EQ(dec(*r.pct, 1), "93.8");
    EXPECT_EQ(dec(*r.vcf, 4), "0.9790");
    EXPECT_EQ(dec(*r.v15, 3), "510.678");
    EXPECT_EQ(dec(*r.mt, 3), "497.349");
    const Step* list = findStep(r, "List correction");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->value, "−1.20 cm");
    EXPECT_EQ(list->work,
              "List 1.0° stbd = +1.0° in table; sounding 8.235 m (outside columns → nearest). "
              "Table value at heel 1, sounding 7.5 m: −0.012 m");
    EXPECT_EQ(findStep(r, "Volume at row 822 cm")->work, "trim −2.0 → 519.55, trim −1.0 → 524.26 ⇒ at −1.60 m");
    EXPECT_EQ(r.warn, "");
}

TEST(TankComputation, UllageTrimCorrectionAndRefusals) {
    Tank t = sampleTank();
    Conditions ull = conditionsFrom(0, "stern", 0, "S", "ull", "neg", "S");
    TankResult u = computeTank(t, Reading{450.0, std::nullopt, std::nullopt}, ull);
    ASSERT_EQ(u.error, "");
    EXPECT_DOUBLE_EQ(u.snd0, 823.0);
    EXPECT_EQ(findStep(u, "Sounding from ullage")->work, "1,273.0 − 450.0");
    EXPECT_FALSE(u.vcf) << "no temperature: volume only";

    struct Refusal { double reading; std::string mode; std::string message; };
    const Refusal refusals[] = {
        {1300, "ull", "Ullage 1,300.0 cm is larger than the reference height 1,273.0 cm — check the reading."},
        {-1, "snd", "Sounding cannot be negative — check the reading."},
        {-1, "ull", "Ullage cannot be negative — check the reading."},
        {790, "snd", "Sounding 790.0 cm is below the table (starts at 800 cm). Add the rows you need."},
        {870, "snd", "Sounding 870.0 cm is above the table (ends at 860 cm). Add the rows you need."},
    };
    Tank noHeel = t;
    noHeel.heel.reset();
    for (const auto& f : refusals) {
        Conditions c = conditionsFrom(0, "stern", 0, "S", f.mode, "neg", "S");
        EXPECT_EQ(computeTank(noHeel, Reading{f.reading, 20.0, 990.0}, c).error, f.message) << f.reading;
    }
    Tank noRef = noHeel;
    noRef.ref.reset();
    EXPECT_EQ(computeTank(noRef, Reading{400.0, {}, {}}, ull).error,
              "Ullage needs the reference height of this tank (My tank tables › edit tank).");

    // A tank with its own trim correction table reads an even-keel volume at trim 0.
    Tank trimmed = noHeel;
    CorrTable tc;
    tc.rows = {-3, 0, 3};
    tc.cols = {0, 10};
    tc.vals = {{0.03, 0.03}, {0.0, 0.0}, {-0.03, -0.03}};
    trimmed.trimC = tc;
    Conditions byStern = conditionsFrom(5.0, "stern", 0, "S", "snd", "neg", "S");  // -5 in table: outside
    TankResult tr = computeTank(trimmed, Reading{830.0, {}, {}}, byStern);
    ASSERT_EQ(tr.error, "");
    EXPECT_NEAR(*tr.tc, 3.0, 1e-9);
    EXPECT_NEAR(tr.snd, 833.0, 1e-9);
    EXPECT_EQ(findStep(tr, "Volume at row 832 cm")->work, "trim column 0.0");
    EXPECT_EQ(tr.warn, "Trim is outside the trim correction table — nearest value used.");

    // Trim beyond the outermost column of the sounding table uses it and warns.
    Conditions far = conditionsFrom(6.0, "stern", 0, "S", "snd", "neg", "S");
    TankResult fr = computeTank(noHeel, Reading{800.0, {}, {}}, far);
    EXPECT_EQ(dec(fr.vol, 2), "490.86");
    EXPECT_EQ(fr.warn, "Trim is outside the table columns — nearest column used.");
    // An OT tank never gets tonnes; a density in g/ml is outside the window: volume only.
    Tank other = noHeel;
    other.type = "OT";
    EXPECT_FALSE(computeTank(other, Reading{820.0, 30.0, 975.0}, far).vcf);
    EXPECT_FALSE(computeTank(noHeel, Reading{820.0, 30.0, 0.975}, far).vcf);
}

TEST(TankComputation, JumpsRuleAtItsLimit) {
    Tank t;
    t.trims = {0.0};
    for (int s = 0; s <= 900; s += 2) t.rows.push_back({double(s), s * 0.5});
    t.rows.push_back({910.0, 455.0});  // a 10 cm gap: accepted
    t.rows.push_back({960.0, 480.0});  // a 50 cm gap: refused
    t.rows.push_back({962.0, 481.0});
    Conditions c = conditionsFrom(0, "stern", 0, "S", "snd", "neg", "S");
    EXPECT_EQ(computeTank(t, Reading{905.0, {}, {}}, c).error, "");
    EXPECT_EQ(computeTank(t, Reading{920.0, {}, {}}, c).error,
              "The table jumps from 910 to 960 cm. Add the rows around 920 cm.");
    EXPECT_EQ(computeTank(t, Reading{0.0, {}, {}}, c).error, "") << "0 is a valid sounding";
}

TEST(Bracketing, EdgesAndInterpolation) {
    std::vector<double> axis{0, 1, 2};
    struct Case { double x; size_t lo, hi; bool outside; };
    const Case cases[] = {{-1, 0, 0, true}, {0, 0, 0, false}, {0.5, 0, 1, false},
                          {1 + 1e-10, 1, 1, false}, {2, 2, 2, false}, {3, 2, 2, true}};
    for (const auto& c : cases) {
        Bracket b = bracket(axis, c.x);
        EXPECT_EQ(b.lo, c.lo) << c.x;
        EXPECT_EQ(b.hi, c.hi) << c.x;
        EXPECT_EQ(b.outside, c.outside) << c.x;
    }
    EXPECT_EQ(lerp(1, 1, 5, 9, 1), 5);
}

TEST(PasteReaders, AwkwardTexts) {
    // Decimal commas, tabs and runs of blanks, blank lines, a header, a line with a number too many.
    const char* text =
        "Trim\t 0,0 M\t-1,0 M\n"
        "TRIM   0.0 M   -1.0 M\n"
        "\n"
        "100\t10,5\t10,1\n"
        "102    11,5    11,1   extra 9 9\n"
        "104 12.5 12.1\n";
    SoundingPaste p = readSoundingTable(text, {});
    EXPECT_EQ(p.trims, (std::vector<double>{0.0, -1.0}));
    ASSERT_EQ(p.rows.size(), 2u);
    EXPECT_EQ(p.rows[0], (std::vector<double>{100, 10.5, 10.1}));
    EXPECT_EQ(p.skipped, 1);
    // Without a header of its own the record's headings are used; with neither, refused.
    SoundingPaste known = readSoundingTable("100 1 2\n102 3 4\n", {Cell(1.0), Cell(0.0)});
    EXPECT_EQ(known.trims, (std::vector<double>{1.0, 0.0}));
    EXPECT_TRUE(known.header.empty());
    EXPECT_NE(readSoundingTable("100 1 2\n", {}).error, "");

    // Correction table in two blocks with different columns, merged.
    CorrPaste c = readCorrectionTable("HEEL 0.0 0.5\n-1 0.01 0.02\n1 -0.01 -0.02\n\nheel 1.0\n1 -0.03\n", "heel");
    ASSERT_EQ(c.error, "");
    EXPECT_EQ(c.table.rows, (std::vector<double>{-1, 1}));
    EXPECT_EQ(c.table.cols, (std::vector<double>{0.0, 0.5, 1.0}));
    EXPECT_FALSE(c.table.vals[0][2]);
    EXPECT_DOUBLE_EQ(*c.table.vals[1][2], -0.03);
    // Excel-like: the first numeric line is the header; "deg" lines are not headers.
    CorrPaste x = readCorrectionTable("Heel deg / depth m\n0 1 2\n-1 0.1 0.2 0.3\n", "heel");
    ASSERT_EQ(x.error, "");
    EXPECT_EQ(x.table.cols, (std::vector<double>{0, 1, 2}));
    EXPECT_NE(readCorrectionTable("nothing here", "heel").error, "");
}

}  // namespace
