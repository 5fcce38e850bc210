// Calculation manual: the content read from its file, the page's markup (entries, data sources
// and chips) and the search.
#include <stdexcept>

#include "calc/manual.hpp"
#include "core/args.hpp"
#include "core/data.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"

namespace zf::manual {

namespace {

// Decodes strictly: at() throws when a key is missing, so a manual with an incomplete entry stops
// with an exception and no half-filled page is built. Sources and entries keep the order of the
// content file, and the page shows them in that order.
Manual decodeManual(std::string_view text) {
    Json j = Json::parse(text);
    Manual m;
    for (const auto& s : j.at("sources")) {
        // The size is checked before the three fields are taken by index, because plain indexing
        // does not check for a short row.
        if (!s.is_array() || s.size() != 3) throw std::runtime_error("a source row has 3 fields");
        m.sources.push_back({s[0], s[1], s[2]});
    }
    for (const auto& e : j.at("entries")) {
        Entry x;
        x.id = e.at("id");
        x.module = e.at("module");
        x.title = e.at("title");
        x.syn = e.at("syn");
        x.para = e.at("para");
        // Each input is a pair: element 0 is what to enter, element 1 is where to find it. A pair
        // with fewer elements throws through at().
        for (const auto& in : e.at("inputs")) x.inputs.emplace_back(in.at(0), in.at(1));
        x.steps = e.at("steps").get<std::vector<std::string>>();
        x.example = e.at("example");
        x.formula = e.at("formula");
        x.read = e.at("read");
        x.avoid = e.at("avoid");
        m.entries.push_back(std::move(x));
    }
    return m;
}

}  // namespace

const Manual& content() {
    // The function-local static is decoded at the first call and kept until the program ends, so
    // references to it stay valid. If decoding throws, the static stays uninitialised and the next
    // call tries again.
    static const Manual m = decodeManual(coreData("manual"));
    return m;
}

namespace {

std::string h(const std::string& s) { return escapeHtml(s); }

// Builds one collapsible entry. Its element id is "mn-" plus the entry id, the same form cmdSearch
// returns, so the two must change together for search results to find their entries.
std::string entryHtml(const Entry& e) {
    const Module* mod = moduleByCode(e.module);
    // A module code that is not in the list is shown as its own label, so the entry still appears
    // on the page.
    const std::string label = mod ? mod->label : e.module;
    std::string out = "<details class=\"mn-entry\" id=\"mn-" + h(e.id) + "\" data-mod=\"" +
                      h(e.module) + "\"><summary><span class=\"mn-mod\">" + h(label) +
                      "</span> <b>" + h(e.title) + "</b></summary><div class=\"mn-body\">";
    out += "<p class=\"mn-path\">📍 Home → " + h(label) + " → " + h(e.title) + "</p>";
    out += "<h4>Para saan:</h4><p>" + h(e.para) + "</p>";
    out += "<h4>Ano ang kailangan at saan kukunin</h4><table class=\"mn-t\"><tbody>";
    for (const auto& [input, where] : e.inputs)
        out += "<tr><td>" + h(input) + "</td><td>" + h(where) + "</td></tr>";
    out += "</tbody></table><h4>Paano gamitin</h4><ol>";
    for (const auto& s : e.steps) out += "<li>" + h(s) + "</li>";
    out += "</ol><h4>Halimbawa (galing sa app)</h4><p class=\"mn-ex\">" + h(e.example) + "</p>";
    out += "<h4>Formula</h4><p class=\"mn-formula\">" + h(e.formula) + "</p>";
    out += "<h4>Paano basahin</h4><p>" + h(e.read) + "</p>";
    out += "<h4>Iwasan</h4><p>" + h(e.avoid) + "</p></div></details>";
    return out;
}

// The page's content: the data-source table, the entries in page order, the chips and the footer.
Json cmdPage(const Json&) {
    const Manual& m = content();
    std::string src =
        "<details class=\"mn-src\"><summary><b>Saan kukunin ang data onboard</b> — Aling dokumento "
        "o instrumento ang may value na kailangan mo</summary><table class=\"mn-t\"><thead><tr>"
        "<th>Dokumento / instrumento</th><th>Mga value</th><th>Ginagamit sa</th></tr></thead>"
        "<tbody>";
    for (const auto& s : m.sources)
        src += "<tr><td>" + h(s.doc) + "</td><td>" + h(s.values) + "</td><td>" + h(s.used) +
               "</td></tr>";
    src += "</tbody></table></details>";
    std::string entries;
    for (const auto& e : m.entries) entries += entryHtml(e);
    // The "all" chip comes first; search() takes that code as no module filter. The modules follow
    // in the order modules() gives them.
    Json chips = Json::array({{{"code", "all"}, {"label", "Lahat"}}});
    for (const auto& mod : modules()) chips.push_back({{"code", mod.code}, {"label", mod.label}});
    return Json{{"ok", true},
                {"sources", src},
                {"entries", entries},
                {"chips", chips},
                {"foot",
                 "Gabay lang ang mga calculation. Laging sundin ang maker manual, company SMS, "
                 "charter party at MARPOL / flag requirements."}};
}

// The search: the entry ids to show in order, those to open, the texts to highlight and the
// count line.
Json cmdSearch(const Json& a) {
    const Manual& m = content();
    // Without a chip in the request the search covers all modules.
    Search s = search(m, args::str(a, "chip", "all"), args::str(a, "query"));
    Json order = Json::array(), open = Json::array();
    // The search returns positions in m.entries, not ids, so they must be looked up in the same
    // manual that was passed to search().
    for (size_t i : s.order) order.push_back("mn-" + m.entries[i].id);
    for (size_t i : s.open) open.push_back("mn-" + m.entries[i].id);
    return Json{{"ok", true},       {"order", order},           {"open", open},
                {"words", s.words}, {"highlight", s.highlight}, {"count", s.count},
                {"empty", s.empty}};
}

ZF_COMMAND("manualPage", cmdPage);
ZF_COMMAND("manualSearch", cmdSearch);

}  // namespace
}  // namespace zf::manual
