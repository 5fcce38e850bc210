// Lab report scanning's commands: the document reader's pages → the results found on the fuel or
// lube oil report, kept to the fields the page shows now, as the review table; the fill's notice.
#include <set>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "lab/scan.hpp"
#include "tanks/document_json.hpp"

namespace zf::lab {
namespace {

// What the fuel page's field takes before the number: its reader knows "<" and ">".
std::string fillPrefix(const std::string& q, ReportKind kind) {
    if (kind == ReportKind::Lube || q.empty()) return "";
    return q[0] == '<' || q == "\xE2\x89\xA4" ? "<" : ">";
}

Json cmdScan(const Json& a) {
    if (!a.contains("pages")) throw UserError("pages must be a list of pages");
    auto pages = doc::pagesFromJson(a["pages"], "pages");
    ReportKind kind = args::str(a, "kind") == "lube" ? ReportKind::Lube : ReportKind::Fuel;
    std::set<std::string> keys;
    if (a.contains("keys")) {
        if (!a["keys"].is_array())
            throw UserError("keys must be the list of the page's result keys");
        for (const auto& k : a["keys"])
            if (k.is_string()) keys.insert(k.get<std::string>());
    }
    ReportScan scan = scanReport(doc::allLines(pages), kind);
    std::vector<FoundValue> kept;
    for (const auto& f : scan.values)
        if (keys.count(f.key)) kept.push_back(f);
    std::string h;
    if (kept.empty()) {
        h = "<p class=\"ls-row ls-err\">No results were recognised in this file. Try a sharper "
            "photo taken straight above the page, or type the values.</p>";
        return Json{{"ok", true},
                    {"count", 0},
                    {"html", h},
                    {"layout", scan.columns ? "columns" : "unknown"}};
    }
    if (!scan.columns)
        h += "<p class=\"ls-row ls-warn\">The column headings (Result / Limit) were not "
             "recognised, so <b>every value is marked for checking</b>.</p>";
    size_t n = kept.size();
    h += "<p class=\"ls-row\"><b>" + std::to_string(n) + (n == 1 ? " result" : " results") +
         " found.</b> Compare each with the report, untick any that are wrong, then fill.</p>";
    h += "<div class=\"ls-wrap\"><table class=\"ls-table\"><thead><tr><th></th><th>Parameter</th>"
         "<th>Value read</th><th>From the line</th></tr></thead><tbody>";
    for (const auto& f : kept) {
        std::string name = scanDisplayName(f.key, kind);
        bool unsure = f.conf < 80;
        h += "<tr class=\"ls-r" + std::string(unsure ? " ls-check" : "") + "\" data-k=\"" +
             escapeHtml(f.key) + "\" data-q=\"" + escapeHtml(fillPrefix(f.qualifier, kind)) +
             "\"><td><input type=\"checkbox\" checked aria-label=\"Fill " + escapeHtml(name) +
             "\"></td><td>" + escapeHtml(name);
        if (unsure) {
            std::string why = f.reason.empty() ? "uncertain reading" : f.reason;
            h += " <span class=\"ls-tag\" title=\"" + escapeHtml(why) + "\">check</span>";
            if (!f.reason.empty()) h += "<small>" + escapeHtml(f.reason) + "</small>";
        }
        h += "</td><td><input type=\"text\" inputmode=\"decimal\" aria-label=\"" +
             escapeHtml(name) + "\" value=\"" + escapeHtml(f.text) + "\">";
        if (!f.qualifier.empty()) h += " (" + escapeHtml(f.qualifier) + " on report)";
        h += "</td><td class=\"ls-src\">" + escapeHtml(f.source) + "</td></tr>";
    }
    h += "</tbody></table></div><div class=\"actions\"><button type=\"button\" "
         "data-ls=\"fill\">Fill these values</button><button type=\"button\" class=\"alt\" "
         "data-ls=\"cancel\">Cancel</button></div>";
    Json values = Json::array();
    for (const auto& f : kept)
        values.push_back({{"k", f.key},
                          {"value", f.value},
                          {"text", f.text},
                          {"q", f.qualifier},
                          {"conf", f.conf},
                          {"reason", f.reason},
                          {"src", f.source},
                          {"inRange", f.inRange},
                          {"lines", f.lines},
                          {"calc", f.calculated}});
    return Json{{"ok", true},
                {"count", n},
                {"html", h},
                {"values", values},
                {"layout", scan.columns ? "columns" : "unknown"}};
}

Json cmdFilled(const Json& a) {
    auto n = args::num(a, "n").value_or(0);
    std::string count = fmt::jsString(n);
    return Json{{"ok", true},
                {"html", "<p class=\"ls-row ls-ok\">" + count + (n == 1 ? " value" : " values") +
                             " filled. Check them against the report below.</p>"},
                {"toast", count + " values filled"}};
}

ZF_COMMAND("labScan", cmdScan);
ZF_COMMAND("labScanFilled", cmdFilled);

}  // namespace
}  // namespace zf::lab
