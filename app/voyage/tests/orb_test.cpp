/*
 * Checks the oil record book: drafting entries from a form, counting them onto book pages,
 * exporting, searching, and reading back what was stored. Many tests go through commands called by
 * name with JSON; the page and export tests mostly call functions directly on a Register and on
 * items built by item(). A draft answers with entries, checks and tank updates, and orbApply then
 * puts the updates into a setup. The log read by orbLoad is kept between calls and named by its
 * held value, which orbLog needs to draw it and which goes out of date when another log is read.
 */
#include "voyage/orb.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::voyage::orb;

// The arguments go in by const reference, so a setup used for one call is unchanged and can be
// used for the next; changes come back in the answer.
Json call(const std::string& cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

// Fetched anew at each call, so a test may alter its copy. The figures below start from it: Sludge
// Tank (P) holds 6.2 of 15 m3, the FO Purifier Sludge Tank 1.4, and Bilge Holding Tank (S) 8.5 of
// 20.
Json sampleSetup() { return call("orbSample", Json::object())["setup"]; }

// Puts a whole draft into one text so that it can be compared at once: a row for each entry with
// its code, then each line as [item] and text. Empty brackets are lines without an item number, so
// a number that appears on the wrong line also fails the test.
std::string lines(const Json& entries) {
    std::string out;
    for (const auto& e : entries) {
        out += e["code"].get<std::string>() + ":";
        for (const auto& l : e["lines"])
            out += " [" + l[0].get<std::string>() + "] " + l[1].get<std::string>() + ";";
        out += "\n";
    }
    return out;
}
// One row for each check, with the level first and in the order given. Comparing the whole text
// also catches an extra check or a changed order.
std::string checks(const Json& cks) {
    std::string out;
    for (const auto& c : cks)
        out += c["level"].get<std::string>() + " " + c["text"].get<std::string>() + "\n";
    return out;
}

// Operations as an engineer fills them in: the book lines and the checks they give.
TEST(OrbDraft, OperationsTable) {
    // args holds the operation, the form and, for bunkering, the tank rows. The setup and today's
    // date are the same for all rows and are added in the loop.
    struct Row {
        const char* name;
        Json args;
        std::string lines, checks;
    };
    // The bunkering rows lie on both sides of the 0.05 allowed between total and additions: 250 +
    // 249.95 is 0.05 short of 500 and passes, while 99.94 is 0.06 short of 100 and warns. A
    // density of 0.975 is taken as kg/L, that is 975 kg/m³. For the fullness warning, 13.6 of 15
    // m3 is 90.7 %, shown as 91%.
    Json setup = sampleSetup();
    // Retained quantities come from the tank status: 6.2 − 2.4 = 3.8 for the incinerator, 8.5 +
    // 1.5 = 10 for the bilge wells, and 8.5 − 9 = −0.5 overboard, which is still written into the
    // entry with an error beside it. A field listed under typed keeps the value in the form: the
    // transfer shows 13.6 although 6.2 − 1 would be 5.2.
    std::vector<Row> rows = {
        {"sludge incinerated, retained from the tank status",
         Json{
             {"op", "c123"},
             {"form",
              {{"date", "2026-12-20"}, {"tank", "Sludge Tank (P)"}, {"qty", "2,4"}, {"hrs", "6"}}}},
         "C: [12.3] 2.4 m3 sludge from Sludge Tank (P), 3.8 m3 retained; [] incinerated for 6 "
         "hours;\n",
         "info Incinerator use may be banned in port and some coastal waters — check local "
         "rules.\n"},
        {"bilge wells to the holding tank across midnight",
         Json{{"op", "d153"},
              {"form",
               {{"date", "2026-12-20"},
                {"qty", "1.5"},
                {"st", "23:45"},
                {"sp", "00:30"},
                {"to", "Bilge Holding Tank (S)"}}}},
         "D: [13] 1.5 m3 bilge water from engine-room bilge wells; [14] Start: 23:45, stop: 00:30; "
         "[15.3] to Bilge Holding Tank (S), 10 m3 retained;\n",
         "info Stop time is earlier than start — assumed to pass midnight.\n"},
        {"OWS failure with its seal: F and I entries",
         Json{{"op", "f19"},
              {"form", {{"date", "2026-12-20"}, {"ft", "10:15"}, {"seal", "A-1234"}}}},
         "F: [19] 10:15; [20] Not yet operational; [21] Unknown;\n"
         "I: [] Overboard discharge valve of oily water separator sealed shut, seal no. A-1234;\n",
         "warn No overboard discharge until repaired. Inform company; when restored, make a new F "
         "entry (19 = original failure time).\n"},
        {"bunkering in MT with the conversion and a density in kg/L",
         Json{{"op", "h263"},
              {"form",
               {{"date", "2026-12-20"},
                {"port", "Singapore"},
                {"d1", "2026-12-20T08:00"},
                {"d2", "2026-12-20T14:30"},
                {"grade", "VLSFO"},
                {"iso", "RMG 380"},
                {"sul", "0,48"},
                {"unit", "MT"},
                {"tot", "500"},
                {"rho", "0.975"},
                {"tc", "45"}}},
              {"rows",
               {{{"tank", "No.1 FO Bunker Tank (P)"}, {"added", "250"}, {"now", "300"}},
                {{"tank", "No.1 FO Bunker Tank (S)"}, {"added", "249.95"}, {"now", "320.5"}}}}},
         "H: [26.1] Singapore; [26.2] Start: 20-DEC-2026 08:00, stop: 20-DEC-2026 14:30; "
         "[26.3] 500 MT VLSFO (RMG 380, 0.48% S); [] 250 MT added to No.1 FO Bunker Tank (P), now "
         "containing 300 MT; "
         "[] 249.95 MT added to No.1 FO Bunker Tank (S), now containing 320.5 MT;\n",
         // Table 54B at 975 kg/m³ and 45 °C: α = 186.9696/975² + 0.4862/975 = 0.00069535, VCF
         // 0.9790; WCF (975 − 1.1)/1000 = 0.9739; 500 / (0.9790 × 0.9739) = 524.412 m3.
         "info Conversion (ASTM 54B, VCF 0.9790, WCF 0.9739): Total 500 MT = 524.412 m3 at 45 °C · "
         "No.1 FO Bunker Tank (P): now 314.647 m3 at 45 °C · No.1 FO Bunker Tank (S): now 336.148 "
         "m3 at 45 °C.\n"
         "info Above 0.10% S — not for use inside an ECA.\n"
         "info Keep the Bunker Delivery Note (3 years) and the MARPOL sample (12 months) on "
         "board.\n"},
        {"bunkering with only the density and additions that do not add up",
         Json{{"op", "h263"},
              {"form",
               {{"date", "2026-12-20"},
                {"grade", "MGO"},
                {"unit", "m3"},
                {"tot", "100"},
                {"sul", "0.08"},
                {"rho", "850"}}},
              {"rows", {{{"tank", "No.1 FO Bunker Tank (P)"}, {"added", "99.94"}}}}},
         "H: [26.1] [port]; [26.2] Start: dd-MONTH-yyyy hh:mm, stop: dd-MONTH-yyyy hh:mm; "
         "[26.3] 100 m3 MGO ([ISO 8217 grade], 0.08% S); [] 99.94 m3 added to No.1 FO Bunker Tank "
         "(P), now containing xx m3;\n",
         "warn Some details are still missing — fill the fields marked in the entry ([port], "
         "hh:mm, [ISO 8217 grade]).\n"
         "warn Tank additions (99.94 m3) do not add up to the total (100 m3).\n"
         "info IMO guidance (MEPC.1/Circ.736/Rev.2, Example #18) records bunker quantities in "
         "metric tonnes — use m³ only if your company or flag requires it.\n"
         "info Enter both the density at 15 °C and the temperature to see the MT ↔ m³ conversion.\n"
         "info Keep the Bunker Delivery Note (3 years) and the MARPOL sample (12 months) on "
         "board.\n"},
        {"missing details: no tank, no quantity",
         Json{{"op", "c121"}, {"form", {{"date", "2026-12-20"}}}},
         "C: [12.1] xx m3 sludge from [Tank], xx m3 retained; [] to [receiver] in port of "
         "[port];\n",
         "warn Some details are still missing — fill the fields marked in the entry (xx, [Tank], "
         "[receiver]).\n"
         "warn Select the tank (set up tanks in step 1).\n"
         "info Keep the receipt / waste delivery receipt from the receiver with the ORB.\n"},
        {"sludge tank nearly full and a transfer to itself",
         Json{{"op", "c122s"},
              {"form",
               {{"date", "2026-12-20"},
                {"tank", "Sludge Tank (P)"},
                {"qty", "1"},
                {"ret", "13.6"},
                {"to", "Sludge Tank (P)"},
                {"ret2", "16"}}},
              {"typed", {"ret", "ret2"}}},
         "C: [12.2] 1 m3 sludge from Sludge Tank (P), 13.6 m3 retained; [] to Sludge Tank (P), 16 "
         "m3 retained;\n",
         "warn Sludge Tank (P) is 91% full — plan disposal.\n"
         "err Sludge Tank (P): retained 16 m3 is more than capacity 15 m3.\n"
         "err From and To tanks are the same.\n"},
        {"overboard through the OWS without the conditions ticked",
         Json{{"op", "d151"},
              {"form",
               {{"date", "2026-12-20"},
                {"from", "Bilge Holding Tank (S)"},
                {"qty", "9"},
                {"st", "08:00"},
                {"sp", "10:00"},
                {"p1", "12°30'N 118°10'E"},
                {"x1", true},
                {"x2", true}}}},
         "D: [13] 9 m3 bilge water from Bilge Holding Tank (S) (capacity 20 m3), -0.5 m3 retained; "
         "[14] Start: 08:00, stop: 10:00; "
         "[15.1] through 15 ppm equipment overboard; [] Position at start: 12°30'N 118°10'E, "
         "position at stop: xx°xx'N/S xxx°xx'E/W;\n",
         "warn Some details are still missing — fill the fields marked in the entry (xx).\n"
         "err Retained quantity is negative — check the quantities.\n"
         "err Do not discharge until every MARPOL Annex I condition is confirmed (tick all four "
         "checks).\n"
         "warn Start and stop positions are required for overboard discharge.\n"},
    };
    // Blanks are written into the entry as placeholders such as xx or [Tank], and the warning
    // about missing details names them. In these rows it names three at most: the c121 entry also
    // lacks [port], which the warning does not mention.
    for (const auto& row : rows) {
        Json a = row.args;
        a["setup"] = setup;
        a["today"] = "2026-12-21";
        Json r = call("orbDraft", a);
        // A refused draft ends the test at this row, as there are no entries to compare. A wrong
        // text in the two lines below is reported and the next row still runs.
        ASSERT_TRUE(r["ok"].get<bool>()) << row.name << ": " << r.dump();
        EXPECT_EQ(lines(r["entries"]), row.lines) << row.name;
        EXPECT_EQ(checks(r["checks"]), row.checks) << row.name;
    }
}

TEST(OrbDraft, SampleEntryTextSignatureAndUpdate) {
    Json s = call("orbSample", Json::object());
    Json setup = s["setup"];
    // With the officer blank, the signature shows Name in its place but keeps the rank, and the
    // reminder to fill it in comes as the last check.
    setup["officer"] = "";
    Json r = call("orbDraft",
                  {{"op", "c123"}, {"setup", setup}, {"form", s["form"]}, {"today", "2026-12-20"}});
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    EXPECT_EQ(r["auto"]["ret"], "3.8");
    EXPECT_EQ(r["sign"], "signed: (Name, 2nd Engineer) 20-DEC-2026");
    EXPECT_EQ(r["saved"], "Saved: C · Sludge burned in incinerator");
    // Fixed columns: date 12, code 3, item 10; the signature under the entry indented by 25.
    EXPECT_EQ(r["copy"],
              "20-DEC-2026 C  12.3      2.4 m3 sludge from Sludge Tank (P), 3.8 m3 retained\n"
              "                         incinerated for 6 hours\n"
              "                         signed: (Name, 2nd Engineer) 20-DEC-2026");
    EXPECT_EQ(r["checks"].back()["text"],
              "Add the officer name and rank in step 1 for the signature line.");

    EXPECT_EQ(call("orbSample", {{"setup", setup}})["ask"], "");  // the sample ship itself
    // The ship's name makes the difference: the setup above has lost its officer and still counts
    // as the sample, while this one differs from it by the name alone and brings the question.
    Json own = setup;
    own["ship"] = "MV OWN SHIP";
    EXPECT_EQ(call("orbSample", {{"setup", own}})["ask"],
              "Replace your saved ship & tanks with the sample ship?");

    // The draft leaves the setup as it was and gives the new contents in updates; orbApply returns
    // a setup with them filled in. The tank drawn from goes from 6.2 to 3.8, and the other sludge
    // tank keeps its 1.4.
    Json ap = call("orbApply", {{"setup", setup}, {"updates", r["updates"]}});
    EXPECT_EQ(ap["updated"], "Tank status updated — Sludge Tank (P) 3.8 m3");
    EXPECT_EQ(ap["setup"]["s31"][0]["cur"], 3.8);
    EXPECT_EQ(ap["setup"]["s31"][1]["cur"], 1.4);
}

TEST(OrbDraft, TypedNumbersReadAsTypedOrRefusedNamingTheField) {
    Json setup = sampleSetup();
    // The retained quantity is not typed here, so it is worked out from the tank's 6.2 m3 and
    // shows which number qty was read as.
    auto draftQty = [&](const char* qty) {
        return call("orbDraft", {{"op", "c123"},
                                 {"setup", setup},
                                 {"form", {{"tank", "Sludge Tank (P)"}, {"qty", qty}}}});
    };
    EXPECT_EQ(draftQty("2,4")["auto"]["ret"], "3.8");
    EXPECT_EQ(draftQty(" 2.4 ")["auto"]["ret"], "3.8");
    EXPECT_EQ(draftQty("")["auto"]["ret"], "6.2");  // blank counts 0 for the automatic value
    // Text after the number refuses the whole draft instead of being dropped, and the message
    // gives the label of the field as the user sees it.
    Json bad = draftQty("2.4 m3");
    EXPECT_FALSE(bad["ok"].get<bool>());
    EXPECT_NE(bad["message"].get<std::string>().find("Quantity incinerated (m3)"),
              std::string::npos)
        << bad.dump();
    // U+2212, the typographic minus, is read as a minus: 6.2 + 2.4 = 8.6. The draft lets a
    // negative quantity through; marking it is the work of the input guards tested in OrbGuards.
    Json minus = draftQty("\u22122.4");
    ASSERT_TRUE(minus["ok"].get<bool>());
    EXPECT_EQ(minus["auto"]["ret"], "8.6");
}

// 500 − (250 + 249.95) is 0.05 on paper: no warning; 0.051 is one.
TEST(OrbDraft, AdditionsWithinFiveHundredthsAtTheLimit) {
    Json setup = sampleSetup();
    struct Row {
        const char* a;
        const char* b;
        bool warns;
    };
    // The total may be missed on either side, so one row is 0.05 short and one 0.05 over. 249.95
    // has no exact binary form, and the difference in doubles can fall a hair beyond 0.05; the
    // comparison needs a margin for that, but one narrower than the 0.001 that makes the third row
    // warn.
    for (const Row& row : {Row{"250", "249.95", false}, Row{"250", "250.05", false},
                           Row{"250", "249.949", true}, Row{"250", "250", false}}) {
        Json r = call(
            "orbDraft",
            {{"op", "h263"},
             {"setup", setup},
             {"form", {{"tot", "500"}, {"unit", "MT"}}},
             {"rows", {{{"tank", "x"}, {"added", row.a}}, {{"tank", "y"}, {"added", row.b}}}}});
        // The form lacks most details and the tanks are not in the setup, so other checks may come
        // up as well; the search picks out this one.
        bool warned = checks(r["checks"]).find("do not add up") != std::string::npos;
        EXPECT_EQ(warned, row.warns) << row.a << " + " << row.b;
    }
}

// Builds one entry with the item number on its first line and blanks on the rest. With the
// signature it fills lineCount + 1 lines of the book, so item(2) takes 3 lines and item(29) a
// whole page of 30.
LogItem item(int lineCount, const std::string& date = "2026-12-20") {
    LogItem it;
    it.date = date;
    it.sign = "signed: (A, B) " + date;
    Entry e{date, "C", {}};
    for (int i = 0; i < lineCount; ++i)
        e.lines.push_back({i ? "" : "12.3", "line " + std::to_string(i + 1)});
    it.entries.push_back(e);
    return it;
}

// Each item counts its record lines plus one signature line per entry.
TEST(OrbPages, PageEdgesAndContinuation) {
    Register r;
    r.p0 = 12;
    r.lpp = 30;
    // 10 items of 3 book lines: exactly page 12; the 11th starts page 13.
    std::vector<LogItem> log(10, item(2));
    log.push_back(item(2));
    auto s = pages(log, r);
    EXPECT_EQ(s[9].first, 12);
    EXPECT_EQ(s[9].last, 12);
    EXPECT_EQ(s[10].first, 13);
    EXPECT_EQ(countText(s), "11 entries · up to page 13");

    // 29 lines, then an item of 3 crosses onto page 13: the continuation note, then no new marker.
    std::vector<LogItem> cross = {item(28), item(2), item(1)};
    auto c = pages(cross, r);
    EXPECT_EQ(pageLabel(c[1]), "Pages 12–13");
    EXPECT_EQ(pageLabel(c[2]), "Page 13");
    std::string all = copyAll(cross, r);
    EXPECT_EQ(all.find("— Page 12 —"), 0u);
    EXPECT_NE(all.find("(continues to page 13)"), std::string::npos);
    EXPECT_EQ(all.find("— Page 13 —"), std::string::npos);

    // An item ending on the last line of a page leaves the next item to start the next page.
    std::vector<LogItem> edge = {item(29), item(1)};
    auto e = pages(edge, r);
    EXPECT_EQ(pageLabel(e[0]), "Page 12");
    EXPECT_NE(copyAll(edge, r).find("— Page 13 —"), std::string::npos);
}

// Lines per page 10–80 and a first page ≥ 1, else the defaults.
TEST(OrbPages, SetupLimits) {
    struct Row {
        std::optional<double> v;
        int lpp, p0;
    };
    // One value goes through both rules: 5 is too few lines but a valid first page, and 100 is too
    // many lines but a valid page number. 12.5 is refused by both rather than rounded, and a
    // missing value gives the defaults 30 and 1.
    for (const Row& row : {Row{5, 30, 5}, Row{100, 30, 100}, Row{std::nullopt, 30, 1},
                           Row{0, 30, 1}, Row{10, 10, 10}, Row{80, 80, 80}, Row{12.5, 30, 1}}) {
        EXPECT_EQ(linesPerPage(row.v), row.lpp);
        EXPECT_EQ(firstPage(row.v), row.p0);
    }
}

// The book's order is the order of writing: a back-dated entry written later keeps the pages of
// the entries before it.
TEST(OrbPages, BackDatedEntryKeepsEarlierPages) {
    Json setup = sampleSetup();
    setup["lpp"] = 10;
    // Writes the first entry of the item alone, which is enough for items built by item().
    auto toJson = [](const LogItem& it, const std::string& id) {
        Json lines = Json::array();
        for (const auto& l : it.entries[0].lines) lines.push_back(Json::array({l.item, l.text}));
        return Json{
            {"id", id},        {"date", it.date},
            {"op", "c123"},    {"title", "t"},
            {"sign", it.sign}, {"entries", {{{"date", it.date}, {"code", "C"}, {"lines", lines}}}}};
    };
    Json log =
        Json::array({toJson(item(6, "2026-12-18"), "a"), toJson(item(3, "2026-12-20"), "b")});
    Json before = call("orbLog", {{"log", log}, {"setup", setup}});
    log.push_back(toJson(item(2, "2026-12-01"), "c"));
    Json after = call("orbLog", {{"log", log}, {"setup", setup}});
    EXPECT_EQ(after["pages"][0], before["pages"][0]);
    EXPECT_EQ(after["pages"][1], before["pages"][1]);
    EXPECT_EQ(after["pages"][2], Json::array({2, 2}));
    // Newest written first in the list.
    std::string html = after["html"];
    // The list and the book run in opposite directions: c has the last lines of the book and still
    // stands above a on the screen.
    EXPECT_LT(html.find("data-id=\"c\""), html.find("data-id=\"a\""));
}

TEST(OrbExport, CsvPrintAndHostileTexts) {
    Register r;
    r.ship = "MV <b>\"Star\"</b> & Co";
    r.imo = "9123456";
    r.lpp = 10;
    LogItem it = item(2);
    // One text serves two tests: the = at its start is for the spreadsheet guard in the CSV, and
    // the tag after it for the escaping in the print.
    it.entries[0].lines[1].text = "=HYPERLINK(\"x\") <img src=x onerror=alert(1)>";
    // At 10 rows a page the fourth item has its first row on page 1 and the other two on page 2,
    // so the signature row looked for under "2" below belongs to it.
    std::vector<LogItem> log(4, it);  // 12 rows: pages 1 and 2
    // Date and code stand in the first row of an entry and are blank in the rows below it, while
    // the page number is repeated there. A row therefore still tells its page when it is read
    // alone.
    std::string c = csv(log, r);
    EXPECT_EQ(c.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(c.find("\"Page\",\"Date\",\"Code\",\"Item\",\"Record\"\r\n\"1\",\"20-DEC-2026\","
                     "\"C\",\"12.3\",\"line 1\"\r\n"),
              std::string::npos);
    // The apostrophe keeps a spreadsheet from taking the cell as a formula, and the quotes inside
    // the cell are doubled so that they do not end it. The tag stays as it is, since a CSV cell is
    // not markup.
    EXPECT_NE(c.find("\"1\",\"\",\"\",\"\",\"'=HYPERLINK(\"\"x\"\") <img"), std::string::npos);
    EXPECT_NE(c.find("\"2\",\"\",\"\",\"\",\"signed: (A, B) 2026-12-20\"\r\n"), std::string::npos);
    EXPECT_EQ(csvFileName(r, "2026-12-20"), "ORB-Part-I-MV-b-Star-b-Co-2026-12-20.csv");

    // html is finished markup, so the record text must already be escaped in it. sub is plain text
    // and keeps the ship's name as typed; escaping it here too would show the escape signs to the
    // reader.
    Print p = print(log, r, "2026-12-20");
    EXPECT_EQ(p.sub,
              "MV <b>\"Star\"</b> & Co · IMO 9123456 · pages 1–2");  // escaped by the report window
    EXPECT_EQ(p.html.find("<img"), std::string::npos);
    EXPECT_EQ(p.html.find("<b>\""), std::string::npos);
    EXPECT_NE(p.html.find("&lt;img"), std::string::npos);
    EXPECT_NE(p.html.find("Page 2"), std::string::npos);

    Json logJson = Json::array();
    logJson.push_back(
        {{"id", "\"><script>"},
         {"date", "2026-12-20"},
         {"title", "<i>t</i>"},
         {"sign", "<u>s</u>"},
         {"entries",
          {{{"date", "2026-12-20"}, {"code", "C"}, {"lines", {{"1", "<script>x</script>"}}}}}}});
    std::string html = call("orbLog", {{"log", logJson}})["html"];
    for (const char* bad : {"<script>", "<i>t", "<u>s"})
        EXPECT_EQ(html.find(bad), std::string::npos) << bad;
}

TEST(OrbSearch, MatchesTitleKeywordsCodeAndItem) {
    // Joins the ids found, each followed by a blank, so that the comparison also fails on an
    // additional hit or a different order.
    auto ids = [](const std::string& q) {
        std::string out;
        for (const auto* op : search(q)) out += op->id + " ";
        return out;
    };
    // The query is trimmed, compared without regard to case, and may be part of a word. A number
    // such as 26.3 finds the operation by its item.
    EXPECT_EQ(ids("  INCINER "), "c123 ");
    EXPECT_EQ(ids("26.3"), "h263 ");
    EXPECT_EQ(ids("zzz"), "");
    // An empty query leaves nothing out, so this number has to follow when an operation is added
    // to or taken from the list.
    EXPECT_EQ(search("").size(), 24u);
    Json r = call("orbSearch", {{"q", "ows"}});
    EXPECT_EQ(r["groups"][0]["name"], "Bilge (D/E)");
    EXPECT_EQ(call("orbSearch", {{"q", "zzz"}})["empty"], "No operation found.");
}

TEST(OrbFormats, DatesAndQuantities) {
    // An empty date gives the same placeholder that a draft writes for a missing one, while a text
    // that is not a date comes back unchanged, so that what was stored stays visible.
    EXPECT_EQ(bookDate("2026-01-05"), "05-JAN-2026");
    EXPECT_EQ(bookDate(""), "dd-MONTH-yyyy");
    EXPECT_EQ(bookDate("yesterday"), "yesterday");
    EXPECT_EQ(bookDateTime("2026-12-20T23:45"), "20-DEC-2026 23:45");
    EXPECT_EQ(bookDateTime(""), "dd-MONTH-yyyy hh:mm");
    // Two decimals unless another number is given, with trailing zeros dropped, and xx for a
    // missing value. With three decimals, 499.9999 rounds to 500.000 and is written 500.
    EXPECT_EQ(quantity(2.40), "2.4");
    EXPECT_EQ(quantity(1.005), "1");  // the binary value is below the tie, as toFixed sees it
    EXPECT_EQ(quantity(std::nullopt), "xx");
    EXPECT_EQ(quantity(499.9999, 3), "500");
}

// What storage holds, read back item by item: the items that fit stay in their order, the others
// are counted in the notice; figures of the register that cannot be read are left blank and named.
TEST(OrbLoad, DamagedLogItemsAndRegisterFiguresAreLeftOutAndCounted) {
    Json good = {{"id", "o1"},
                 {"date", "2026-12-18"},
                 {"op", "c123"},
                 {"title", "Sludge burned in incinerator"},
                 {"sign", "signed: (A, B) 18-DEC-2026"},
                 {"created", 1},
                 {"entries",
                  {{{"date", "2026-12-18"},
                    {"code", "C"},
                    {"lines", Json::array({Json::array({"12.3", "x"})})}}}}};
    // Copies good under an id of its own, then sets key to v, or takes the key out when v is null.
    // For the key "id" the value set last stands, so that item really has a number as its id.
    auto with = [&](const char* key, Json v) {
        Json it = good;
        it["id"] = std::string("o-") + key;
        if (v.is_null())
            it.erase(key);
        else
            it[key] = v;
        return it;
    };
    // Each value departs from good in one way: it is not an object, a member is missing or of the
    // wrong type, the entries are empty, or a line is not a pair of texts.
    const Json damaged[] = {
        Json(7),
        Json::array(),
        with("id", Json(12)),
        with("date", Json()),  // no date
        with("entries", Json::array()),
        with("entries", Json("C 12.3")),
        with("entries", {{{"date", "2026-12-18"},
                          {"code", "C"},
                          {"lines", Json::array({Json::array({"12.3"})})}}}),
        with("entries", {{{"date", "2026-12-18"},
                          {"code", "C"},
                          {"lines", Json::array({Json::array({"12.3", 5})})}}}),
        with("title", Json::object()),
        with("created", Json("yesterday")),
    };
    for (const Json& bad : damaged) {
        // The damaged item stands between two that fit, so the position reported is 1, counted
        // from 0, and the reading must go on after it. The last item has no op, which is not a
        // reason to leave it out.
        Json log = Json::array({good, bad, with("op", Json())});
        Json r = call("orbLoad", {{"log", log}});
        EXPECT_EQ(r["skip"], Json::array({1})) << bad.dump();
        // The log may come as a parsed list or as the stored text. Both ways must leave out the
        // same positions, because a position is what tells the caller which stored item is meant.
        EXPECT_EQ(call("orbLoad", {{"text", log.dump()}})["skip"], r["skip"]);
        EXPECT_EQ(r["notice"],
                  "1 saved entry of the oil record book could not be read and was left out; the "
                  "book pages after it may differ from your book. Nothing is written over what "
                  "is stored until you save, delete or clear.")
            << bad.dump();
    }
    // The same item twice, id included, is accepted: a repeated id does not count as damage.
    Json clean = call("orbLoad", {{"log", {good, good}}, {"setup", sampleSetup()}});
    EXPECT_EQ(clean["notice"], "");
    EXPECT_EQ(clean["skip"], Json::array());
    EXPECT_EQ(call("orbLoad", Json::object())["notice"], "");
    const std::string whole = "The saved oil record book log could not be read and was left out";
    // An object in place of the list, and a text that breaks off midway, cannot be divided into
    // items. There are no positions to report, so the whole log is given as unreadable.
    for (const Json& a : {Json{{"log", {{"id", "o1"}}}}, Json{{"text", "[{\"id\": "}}}) {
        Json r = call("orbLoad", a);
        EXPECT_TRUE(r["unreadable"]) << a.dump();
        EXPECT_EQ(r["notice"].get<std::string>().substr(0, whole.size()), whole);
    }
    // Absurd nesting is one item that does not fit, read without building it.
    const std::string deep = "[" + std::string(100000, '[') + std::string(100000, ']') + "]";
    // A reader that called itself for each level would go 100,000 calls deep here. The brackets
    // balance, so the log as such is readable and just its one item, at position 0, is left out.
    EXPECT_EQ(call("orbLoad", {{"text", deep}})["skip"], Json::array({0}));

    Json setup = sampleSetup();
    // Damage is limited to the single figure where possible: the tank with the unreadable capacity
    // keeps its name and its 6.2 m3. A list that is not a list is lost as a whole. The quantity
    // written as the text "8.5" converts without a complaint, so four changes give three values in
    // the notice.
    setup["s31"][0]["cap"] = "fifteen";
    setup["s31"][1]["cur"] = "1.4 m3";
    setup["b33"][0]["cur"] = "8.5";  // a text that reads is kept as the number
    setup["fo"] = "No.1 FO Bunker Tank (P)";
    Json r = call("orbLoad", {{"setup", setup}});
    const Json& s31 = r["register"]["setup"]["s31"];
    EXPECT_EQ(s31[0]["n"], "Sludge Tank (P)");
    EXPECT_TRUE(s31[0]["cap"].is_null());
    EXPECT_EQ(s31[0]["cur"], 6.2);
    EXPECT_TRUE(s31[1]["cur"].is_null());
    EXPECT_EQ(r["register"]["setup"]["b33"][0]["cur"], 8.5);
    EXPECT_EQ(r["register"]["setup"]["fo"], Json::array());
    EXPECT_EQ(r["notice"],
              "3 saved values of the ship & tanks could not be read and were left out: Sludge tank "
              "“Sludge Tank (P)”: capacity, Sludge tank “FO Purifier Sludge Tank”: present "
              "quantity, Fuel oil tanks (the whole list). Nothing is written over what is stored "
              "until you save, delete or clear.");
    // The log's text read on its own first: one notice for both.
    Json logNotes = call("orbLoad", {{"text", "[1, 2]"}})["notes"];
    // Neither 1 nor 2 is a log item, so the notes from the first call stand for two entries.
    // Passed in with the setup, they open the notice, and the register's own losses follow.
    std::string both = call("orbLoad", {{"setup", setup}, {"notes", logNotes}})["notice"];
    EXPECT_EQ(both.rfind("2 saved entries of the oil record book could not be read", 0), 0u);
    EXPECT_NE(both.find("left out: Sludge tank “Sludge Tank (P)”: capacity"), std::string::npos);
    // A setup that is not an object is replaced by the default register, seen here by its rank.
    EXPECT_EQ(call("orbLoad", {{"setup", Json::array({1})}})["register"]["setup"]["rank"],
              "2nd Engineer");
}

// The page reads the stored list itself only when it writes or exports it, so a text the loader
// passes must be one the browser reads: anything else is the whole log unreadable.
TEST(OrbLoad, StoredTextIsReadAsTheBrowserReadsJson) {
    // Left without its closing brace on purpose: text() adds further members to the object and
    // then closes both object and list.
    const std::string item =
        R"({"id":"o1","date":"2026-12-18","entries":[{"date":"2026-12-18","code":"C","lines":[["12.3","x"]]}])";
    auto text = [&](const std::string& extra) { return "[" + item + extra + "}]"; };
    // Many of the faults are in members an item can do without, such as x or sample, so a loader
    // that looked just at the members it needs would let them pass. The last two damage the list
    // itself, with text after its end and with its bracket missing.
    const std::vector<std::string> broken = {
        text(R"(,"created":12abc)"), text(R"(,"created":01)"),     text(R"(,"created":1.)"),
        text(R"(,"created":-)"),     text(R"(,"sample":tru)"),     text(R"(,"x":[1,,2])"),
        text(R"(,"x":{"a" 1})"),     text(R"(,"x":{"a":1,})"),     text(R"(,"x":[1 2])"),
        text(R"(,"title":"a\x")"),   text(R"(,"title":"\u12G4")"), text(",\"title\":\"tab\there\""),
        text(R"(,"x":nul)"),         "[" + item + "}] x",          "[" + item + "}",
    };
    for (const auto& t : broken) EXPECT_TRUE(call("orbLoad", {{"text", t}})["unreadable"]) << t;
    // The counterpart to the broken texts: exponents, escapes, nested unknown members and blanks
    // around the list are valid JSON, and an item that has them must not be skipped.
    const std::vector<std::string> sound = {
        text(R"(,"created":-0.5e+3,"sample":false,"x":null)"),
        text(R"(,"title":"caf\u00e9 \"q\" \\ \/ \n","x":{"a":[{},[],{"b":[true]}]})"),
        " [ " + item + "} ] \n",
    };
    for (const auto& t : sound) {
        Json r = call("orbLoad", {{"text", t}});
        EXPECT_FALSE(r["unreadable"]) << t;
        EXPECT_EQ(r["skip"], Json::array()) << t;
        EXPECT_TRUE(r["list"]) << t;
    }
    // Of a member written twice the last counts, as in the browser.
    EXPECT_EQ(call("orbLoad", {{"text", text(R"(,"date":7,"date":"2026-12-19")")}})["skip"],
              Json::array());
    // The empty list written last replaces the good entries in item, so the object no longer fits
    // although its first entries did.
    EXPECT_EQ(call("orbLoad", {{"text", text(R"(,"entries":[])")}})["skip"], Json::array({0}));
    EXPECT_FALSE(call("orbLoad", {{"text", "null"}})["list"]);
}

// The list drawn from the log the loader holds is the list drawn from the items sent, page numbers
// and all, with the items that do not fit left out; a log read since refuses the older one.
TEST(OrbLog, HeldLogDrawnAsTheItemsSent) {
    // Items have 1 to 4 lines by i % 4, so with the signature they take 2 to 5 lines of the book,
    // and the page breaks fall at different places within them.
    Json log = Json::array();
    for (int i = 0; i < 30; ++i) {
        Json lines = Json::array();
        for (int l = 0; l <= i % 4; ++l)
            lines.push_back({l ? "" : "12.3", "line <" + std::to_string(i) + ">"});
        log.push_back({{"id", "o" + std::to_string(i)},
                       {"date", "2026-12-01"},
                       {"title", "Entry " + std::to_string(i)},
                       {"entries", {{{"date", "2026-12-01"}, {"code", "C"}, {"lines", lines}}}}});
    }
    log[3] = 7;  // left out
    log[25]["entries"] = "C 12.3";
    // The reference list, with the two damaged items taken out by hand. is_object() has to be
    // asked first, since item 3 is a plain number and has no entries to look up.
    Json kept = Json::array();
    for (const auto& it : log)
        if (it.is_object() && it["entries"].is_array()) kept.push_back(it);
    Json setup = sampleSetup();
    setup["lpp"] = 10;
    const std::string stored = log.dump();
    Json loaded = call("orbLoad", {{"text", stored}});
    ASSERT_EQ(loaded["skip"], Json::array({3, 25}));
    // Of the 28 items, 20 shows those from position 8 on, 100 is more than there are and shows
    // all, and 0 shows none. The two ways of drawing must agree in each case.
    for (double shown : {20.0, 100.0, 0.0}) {
        Json held = call("orbLog", {{"held", loaded["held"]}, {"shown", shown}, {"setup", setup}});
        // Line counts go in for the whole log, while just the items to be shown are sent in full.
        // The page numbers depend on the lines that come before, so the counts of the earlier
        // items cannot be left out.
        Json counts = Json::array();
        for (const auto& it : kept) counts.push_back({it["entries"][0]["lines"].size()});
        // The comparison guards the subtraction: 28 − 100 in size_t would wrap round to a huge
        // position.
        const size_t from = shown >= double(kept.size()) ? 0 : kept.size() - size_t(shown);
        Json items(kept.begin() + std::ptrdiff_t(from), kept.end());
        Json sent = call("orbLog",
                         {{"counts", counts}, {"items", items}, {"from", from}, {"setup", setup}});
        ASSERT_TRUE(held["ok"]) << shown;
        for (const char* k : {"html", "count", "pages", "more", "n"})
            EXPECT_EQ(held[k], sent[k]) << k << " " << shown;
    }
    // The 28 items come to 95 book lines with their signatures: at 10 a page that is nine full
    // pages and five lines on the tenth.
    EXPECT_EQ(call("orbLog", {{"log", kept}, {"setup", setup}})["count"],
              "28 entries · up to page 10");
    // The same text again is the log held; another text replaces it.
    EXPECT_EQ(call("orbLoad", {{"text", stored}})["held"], loaded["held"]);
    Json other = call("orbLoad", {{"text", "[]"}});
    EXPECT_NE(other["held"], loaded["held"]);
    // The held value stands for one particular log. A caller with an older value gets ok false
    // instead of a list drawn from a log it did not mean.
    EXPECT_FALSE(call("orbLog", {{"held", loaded["held"]}, {"setup", setup}})["ok"]);
    EXPECT_EQ(call("orbLog", {{"held", other["held"]}, {"setup", setup}})["count"],
              "No entries yet. Saved entries appear here in the order they were written.");
    // Reading the register alone leaves the log held as it is.
    call("orbLoad", {{"setup", setup}});
    EXPECT_TRUE(call("orbLog", {{"held", other["held"]}, {"setup", setup}})["ok"]);
}

// Every number field of every operation has an input guard that marks a negative value (the
// density, temperature and sulphur with the rules of every fuel field).
TEST(OrbGuards, EveryNumberFieldIsGuarded) {
    Json cat = call("orbCatalogue", Json::object());
    // Returns the message of the guard; an empty text means that the value is accepted.
    auto guard = [](const std::string& key, const std::string& value) {
        return call("zfGuardCheck", {{"guard", key}, {"value", value}})["message"]
            .get<std::string>();
    };
    int numbers = 0;
    for (const auto& op : cat["ops"])
        for (const auto& f : op["fields"])
            if (f["kind"] == "number") {
                ++numbers;
                EXPECT_NE(guard(f["guard"], "\u221220"), "") << op["id"] << " " << f["key"];
                EXPECT_EQ(guard(f["guard"], f["key"] == "rho" ? "975" : "0"), "") << f["key"];
            }
    // Without this the loops would also pass on an empty catalogue or under a different name for
    // the kind, having tried nothing.
    EXPECT_GT(numbers, 0);
    // The keyboard hyphen counts as a minus as well, and a value as small as 0.01 below zero is
    // marked.
    EXPECT_EQ(guard(cat["qtyGuard"], "-0.01"), "This value cannot be negative.");
    // The fuel fields have messages of their own that say what to enter or which range holds. For
    // the temperature just the start of the message is compared, so its limits can be worded
    // differently without touching this test.
    EXPECT_EQ(guard("orb-rho", "0,975"), "Enter density in kg/m³ — e.g. 975.0, not 0,975.");
    EXPECT_EQ(guard("orb-tc", "151").rfind("Fuel temperature", 0), 0u);
    EXPECT_EQ(guard("orb-sul", "4.6"), "Sulphur must be between 0 and 4.5 % m/m.");
}

}  // namespace
