// The table import's commands: the pages the document reader made → the tanks recognised in
// them; the results panel with its texts; the record each tank opens in the editor with.
#include <algorithm>
#include <cmath>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "tanks/document_json.hpp"
#include "tanks/ocr_page.hpp"
#include "tanks/recognise.hpp"
#include "tanks/tank_json.hpp"

namespace zf::tanks {
namespace {

Json marksJson(const std::set<std::string>& keys) {
    Json o = Json::object();
    for (const auto& k : keys) o[k] = true;
    return o;
}

Json tankJson(const ImportedTank& t) {
    Json rows = Json::array();
    for (const auto& r : t.rows) {
        Json row = Json::array();
        for (const auto& c : r) row.push_back(cellJson(c));
        rows.push_back(row);
    }
    Json trims = Json::array();
    for (const auto& c : t.trims) trims.push_back(cellJson(c));
    auto corr = [](const std::optional<CorrTable>& c, const std::set<std::string>& marks) {
        if (!c) return Json(nullptr);
        Json j = corrToJson(*c);
        j["flags"] = marksJson(marks);
        return j;
    };
    std::set<std::string> flags(t.flags.begin(), t.flags.end());
    return Json{{"name", t.name},
                {"type", contentsCode(t.type)},
                {"trims", trims},
                {"rows", rows},
                {"ref", t.ref ? Json(*t.ref) : Json(nullptr)},
                {"heel", corr(t.heel, t.heelFlags)},
                {"trimC", corr(t.trimC, t.trimFlags)},
                {"flags", marksJson(flags)},
                {"nflag", t.nflag},
                {"badTrims", t.badTrims},
                {"ocr", t.ocr},
                {"conv", t.conv.empty() ? Json(nullptr) : Json(t.conv)},
                {"pages", t.pages},
                {"skipped", t.skipped},
                {"notes", t.notes}};
}

Json cmdRead(const Json& a) {
    if (!a.contains("pages")) throw UserError("pages must be a list of pages");
    auto pages = doc::pagesFromJson(a["pages"], "pages");
    Recognition r = recognise(pages, args::str(a, "file"));
    Json tanks = Json::array();
    for (const auto& t : r.tanks) tanks.push_back(tankJson(t));
    return Json{{"ok", true}, {"tanks", tanks}, {"notes", r.notes}};
}

Json cmdQuality(const Json& a) {
    if (!a.contains("page")) throw UserError("page must be a page");
    auto pages = doc::pagesFromJson(Json::array({a["page"]}), "page");
    return Json{{"ok", true}, {"q", tableQuality(pages[0])}};
}

std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> namesArg(const Json& a) {
    std::vector<std::string> names;
    for (const auto& n : listArg(a, "names", "names must be the list of the register's names"))
        if (n.is_string()) names.push_back(n.get<std::string>());
    return names;
}

bool nameUsed(const std::vector<std::string>& names, const std::string& name) {
    std::string k = lowerAscii(name);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return lowerAscii(n) == k; });
}

bool sameKey(const std::vector<std::string>& names, const std::string& name) {
    std::string k = nameKey(name);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return nameKey(n) == k; });
}

std::string js(const Json& v) { return v.is_number() ? fmt::jsString(v.get<double>()) : ""; }

// The results panel: what was found, per tank its state, what it holds and what to check.
Json cmdPanel(const Json& a) {
    const Json& tanks = listArg(a, "tanks", "tanks must be the list of imported tanks");
    const Json& notes = listArg(a, "notes", "notes must be a list of texts");
    auto names = namesArg(a);
    std::string file = args::str(a, "file");
    std::string setting = args::str(a, "trimSign", "neg");
    std::string h;
    if (tanks.empty()) {
        h += "<p class=\"ti-none\">No tank table was found in this file. If it is a scan, try a "
             "clearer copy or a photo taken straight above the page, in good light (sideways or "
             "upside-down pages are turned automatically).</p>";
        for (const auto& n : notes)
            if (n.is_string())
                h += "<p class=\"ti-note\">" + escapeHtml(n.get<std::string>()) + "</p>";
        return Json{{"ok", true}, {"html", h}, {"count", 0}};
    }
    size_t n = tanks.size();
    h += "<p class=\"ti-head\"><b>" + std::to_string(n) + (n == 1 ? " tank" : " tanks") +
         " found</b> in " + escapeHtml(file) +
         ". Open each one, compare with the booklet, then save. Nothing is saved until you "
         "confirm.</p>";
    bool ocr = false, allDone = true;
    std::string conv;
    for (const auto& t : tanks) {
        if (t.value("ocr", false)) ocr = true;
        if (!t.value("done", false)) allDone = false;
        if (conv.empty() && t.contains("conv") && t["conv"].is_string()) conv = t["conv"];
    }
    if (ocr)
        h += "<p class=\"ti-warn\">Read from a <b>scan or photo</b>. Uncertain values are marked "
             "amber, but a wrong digit cannot always be detected — compare every row with the "
             "booklet before you save.</p>";
    if (!conv.empty() && conv != setting)
        h += "<p class=\"ti-conv\">This booklet writes trim by the stern as " +
             std::string(conv == "neg" ? "negative (−)" : "positive (+)") +
             ", but your settings say " + (setting == "neg" ? "negative" : "positive") +
             ". <button type=\"button\" class=\"mini\" data-ti-conv=\"" + conv +
             "\">Use the booklet’s convention</button></p>";
    for (size_t i = 0; i < n; ++i) {
        const Json& t = tanks[i];
        std::string name = textOf(t, "name");
        bool done = t.value("done", false);
        int marks = t.value("nflag", 0);
        std::string badge = done        ? "<span class=\"ti-badge ti-ok\">Saved</span>"
                            : marks > 0 ? "<span class=\"ti-badge ti-check\">" +
                                              std::to_string(marks) + " to check</span>"
                                        : "<span class=\"ti-badge ti-ok\">Read OK</span>";
        std::string line;
        const Json& rows = t.contains("rows") && t["rows"].is_array() ? t["rows"] : Json::array();
        if (!rows.empty()) {
            std::string trims;
            if (t.contains("trims") && t["trims"].is_array())
                for (const auto& v : t["trims"]) trims += (trims.empty() ? "" : ", ") + js(v);
            line = std::to_string(rows.size()) + " rows · " + js(rows.front()[0]) + "–" +
                   js(rows.back()[0]) + " cm · trims " + trims;
        } else {
            line = "no sounding rows";
        }
        if (t.contains("heel") && t["heel"].is_object()) line += " · list table";
        if (t.contains("trimC") && t["trimC"].is_object()) line += " · trim table";
        if (t.contains("ref") && t["ref"].is_number())
            line += " · ullage ref " + fmt::jsString(t["ref"].get<double>()) + " cm";
        if (t.contains("pages") && t["pages"].is_array() && !t["pages"].empty()) {
            std::string pages;
            for (const auto& p : t["pages"]) pages += (pages.empty() ? "" : ", ") + js(p);
            line += std::string(t["pages"].size() == 1 ? " · page " : " · pages ") + pages;
        }
        if (t.value("ocr", false)) line += " · scanned";
        h += "<div class=\"ti-tank\" data-ti=\"" + std::to_string(i) +
             "\"><div class=\"ti-name\"><b>" + escapeHtml(name) + "</b> " + badge +
             "</div><div class=\"ti-line\">" + escapeHtml(line) + "</div>";
        if (!done && sameKey(names, name))
            h +=
                "<p class=\"ti-note\">A tank with this name is already saved — it will be saved as "
                "a new tank; rename it in the next screen if needed.</p>";
        int skipped = t.value("skipped", 0);
        if (skipped > 0)
            h += "<p class=\"ti-note\">" + std::to_string(skipped) +
                 (skipped == 1 ? " line" : " lines") +
                 " could not be read — check for missing rows.</p>";
        if (t.contains("notes") && t["notes"].is_array())
            for (const auto& note : t["notes"])
                if (note.is_string())
                    h += "<p class=\"ti-note\">" + escapeHtml(note.get<std::string>()) + "</p>";
        if (!done)
            h += "<div class=\"actions\"><button type=\"button\" data-ti-review=\"" +
                 std::to_string(i) + "\">Review &amp; save</button></div>";
        h += "</div>";
    }
    if (allDone) h += "<p class=\"ti-done\">All tanks from this file are saved.</p>";
    return Json{{"ok", true}, {"html", h}, {"count", n}};
}

// The record the editor opens an imported tank with: a name no register tank has, its tables
// with their marks, no capacity and no usual density.
Json cmdRecord(const Json& a) {
    const Json& t = objectArg(a, "tank", "tank must be an imported tank");
    auto names = namesArg(a);
    std::string base = textOf(t, "name"), name = base;
    for (int k = 2; nameUsed(names, name); ++k) name = base + " (" + std::to_string(k) + ")";
    Json rec{{"id", ""},
             {"name", name},
             {"type", textOf(t, "type", "OT")},
             {"cap", nullptr},
             {"dens", ""},
             {"trims", t.value("trims", Json::array())},
             {"rows", t.value("rows", Json::array())},
             {"ref", t.contains("ref") ? t["ref"] : Json(nullptr)},
             {"heel", t.contains("heel") ? t["heel"] : Json(nullptr)},
             {"trimC", t.contains("trimC") ? t["trimC"] : Json(nullptr)},
             {"_flags", t.value("flags", Json::object())}};
    if (a.contains("index") && a["index"].is_number_integer()) rec["_imp"] = a["index"];
    return Json{{"ok", true}, {"record", rec}};
}

doc::OcrWord wordOf(const Json& w) {
    doc::OcrWord o;
    if (!w.is_object()) return o;
    o.text = textOf(w, "text");
    auto num = [&](const char* k) { return args::num(w, k).value_or(0); };
    o.x0 = num("x0"), o.y0 = num("y0"), o.x1 = num("x1"), o.y1 = num("y1"), o.conf = num("conf");
    return o;
}

// The two recognition passes of one image → the page's lines, and the figures of the retries.
Json cmdOcrPage(const Json& a) {
    std::vector<doc::OcrLine> first;
    for (const auto& l : listArg(a, "first", "first must be the list of recognised lines")) {
        doc::OcrLine line;
        if (l.is_array())
            for (const auto& w : l) line.push_back(wordOf(w));
        first.push_back(line);
    }
    std::vector<doc::OcrWord> second;
    for (const auto& w : listArg(a, "second", "second must be the list of recognised words"))
        second.push_back(wordOf(w));
    double width = args::num(a, "width").value_or(1);
    doc::Page page = doc::mergeOcrPasses(first, second, width);
    auto f = doc::ocrFigures(page, args::flag(a, "forLab"));
    Json lines = Json::array();
    for (const auto& l : page.lines) {
        Json toks = Json::array();
        for (const auto& t : l.toks)
            toks.push_back({{"s", t.s},
                            {"x", t.x},
                            {"e", t.e ? Json(*t.e) : Json(nullptr)},
                            {"conf", t.conf}});
        lines.push_back({{"text", l.text}, {"toks", toks}});
    }
    return Json{{"ok", true},
                {"page", {{"ocr", true}, {"lines", lines}}},
                {"numberLines", f.numberLines},
                {"tableWords", f.tableWords},
                {"q", f.quality}};
}

ZF_COMMAND("tankImportRead", cmdRead);
ZF_COMMAND("tankOcrPage", cmdOcrPage);
ZF_COMMAND("tankImportQuality", cmdQuality);
ZF_COMMAND("tankImportPanel", cmdPanel);
ZF_COMMAND("tankImportRecord", cmdRecord);

}  // namespace
}  // namespace zf::tanks
