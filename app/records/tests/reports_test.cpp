#include "records/reports.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::reports;

Json call(const std::string& cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

TEST(ReportText, FieldsBlankOrEmptyAndTheTemplate) {
    Form f;
    f.type = "handover";
    f.vessel = "  ";
    f.date = "2026-12-20";
    f.details = "Line one\nLine two";
    const std::string t = preview(f);
    EXPECT_EQ(t.substr(0, t.find('\n')), "ZEFRA ENGINE — ENGINE ROOM HANDOVER REPORT");
    EXPECT_NE(t.find("\nVessel: \n"), std::string::npos);  // blanks only: empty after the label
    EXPECT_NE(t.find("\nDate: 2026-12-20    Time: Not provided\n"), std::string::npos);
    EXPECT_NE(t.find("1. DESCRIPTION / OBSERVATIONS\nLine one\nLine two\n"), std::string::npos);
    EXPECT_EQ(fileName(""), "ZEFRA-ENGINE-Report-Draft.txt");
    Json labels = call("rgPreview", {{"rgType", "spares"}})["labels"];
    EXPECT_EQ(labels[0], "Reason for requisition / defect reference");
    EXPECT_EQ(call("rgPreview", {{"rgType", "nonsense"}})["labels"][0],
              "Defect description / observed symptoms");
}

TEST(ReportPrint, TheFormsTextPrintsAsTitleGridAndSections) {
    Form f;
    f.type = "defect";
    f.vessel = "MV <img src=x onerror=alert(1)>";
    f.details = "Smoke seen.\n6. EXTRA NOTES\nAfter the heading.";
    Printable p;
    ASSERT_TRUE(printable(preview(f), p));
    EXPECT_EQ(p.title, "MACHINERY DEFECT REPORT");
    EXPECT_EQ(p.file, "MACHINERY-DEFECT-REPORT");
    EXPECT_EQ(p.sub, "MV <img src=x onerror=alert(1)>");
    ASSERT_EQ(p.pairs.size(), 7u);
    EXPECT_EQ(p.pairs[1], (std::pair<std::string, std::string>{"Date", "Not provided"}));
    EXPECT_EQ(p.pairs[2], (std::pair<std::string, std::string>{"Time", "Not provided"}));
    EXPECT_EQ(p.html.find("<img"), std::string::npos);
    EXPECT_NE(p.html.find("<b>Vessel</b>MV &lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    EXPECT_NE(p.html.find("<h2>DESCRIPTION / OBSERVATIONS</h2><p class=\"rg-p\">Smoke seen.</p>"
                          "<h2>EXTRA NOTES</h2><p class=\"rg-p\">After the heading.</p>"),
              std::string::npos);
    EXPECT_NE(p.html.find("<h2>FOLLOW-UP / RECOMMENDATION</h2>"), std::string::npos);
}

TEST(ReportPrint, HandEditedTexts) {
    struct Row {
        std::string text, title, html;
        std::size_t pairs;
    } rows[] = {
        {"Just a note\nsecond line", "Engineering Report",
         "<p class=\"rg-p\">Just a note<br>second line</p>", 0},
        {"ZEFRA ENGINE - \n===\nShip: <b>X</b>\n\n1. A & B\ntext", "Engineering Report",
         "<div class=\"kv\"><div><b>Ship</b>&lt;b&gt;X&lt;/b&gt;</div></div><h2>A &amp; B</h2>"
         "<p class=\"rg-p\">text</p>",
         1},
        // A header line with a piece that is not key and value ends the header there.
        {"Key: value   not a pair\nbody", "Engineering Report",
         "<p class=\"rg-p\">Key: value   not a pair<br>body</p>", 0},
        // A key of one letter is no key; a numbered line in lower case is no heading.
        {"X: 1\nXY: 2\n1. lower case heading", "Engineering Report",
         "<p class=\"rg-p\">X: 1<br>XY: 2<br>1. lower case heading</p>", 0},
    };
    for (const auto& r : rows) {
        Printable p;
        ASSERT_TRUE(printable(r.text, p)) << r.text;
        EXPECT_EQ(p.title, r.title) << r.text;
        EXPECT_NE(p.html.find(r.html), std::string::npos) << r.text << "\n" << p.html;
    }
    Printable p;
    EXPECT_FALSE(printable(" \r\n \n", p));
    EXPECT_EQ(call("rgPrint", {{"text", "  "}})["message"], "Fill the report first.");
}

TEST(ReportDraft, OnlyTextsOfKnownFieldsAndChoices) {
    Json f = call("rgLoad", {{"draft",
                              {{"rgType", "x"},
                               {"rgVessel", "MV A"},
                               {"rgStatus", "Out of service"},
                               {"rgTag", 5},
                               {"other", "y"}}}})["fields"];
    EXPECT_EQ(f, (Json{{"rgVessel", "MV A"}, {"rgStatus", "Out of service"}}));
    EXPECT_EQ(call("rgLoad", {{"draft", "damaged"}})["fields"], Json::object());
}

}  // namespace
