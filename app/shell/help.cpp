// Help: the tutorials of every page, the page guides with their steps, and the questions, read
// from app/shell/content/core/guides.json; their markup (every text escaped, names of buttons
// and fields between « and » shown in bold) and the help search.
#include "shell/help.hpp"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/args.hpp"
#include "core/data.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"

namespace zf::help {

// Escaped first, then each «…» pair in bold; a mark without its pair is dropped.
std::string marked(const std::string& raw) {
    const std::string open = "\xC2\xAB", close = "\xC2\xBB";
    std::string s = escapeHtml(raw), out;
    size_t i = 0;
    while (i < s.size()) {
        size_t a = s.find(open, i);
        if (a == std::string::npos) {
            out += s.substr(i);
            break;
        }
        size_t b = s.find(close, a + open.size());
        size_t again = s.find(open, a + open.size());
        out += s.substr(i, a - i);
        if (b == std::string::npos || (again != std::string::npos && again < b)) {
            i = a + open.size();  // no pair: the mark goes
            continue;
        }
        out += "<b class=\"gd-ui\">" + s.substr(a + open.size(), b - a - open.size()) + "</b>";
        i = b + close.size();
    }
    size_t stray;
    while ((stray = out.find(close)) != std::string::npos) out.erase(stray, close.size());
    return out;
}
namespace {

const Json& content() {
    static const Json c = Json::parse(coreData("guides"), nullptr, false);
    return c;
}
const Json& part(const char* name) {
    static const Json none = Json::object();
    const Json& c = content();
    return c.is_object() && c.contains(name) ? c[name] : none;
}
std::string text(const Json& o, const char* k) {
    return o.is_object() && o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : "";
}

std::string plain(std::string s) {
    for (const char* m : {"\xC2\xAB", "\xC2\xBB"})
        for (size_t at; (at = s.find(m)) != std::string::npos;) s.erase(at, 2);
    return s;
}
std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::vector<std::string> texts(const Json& list) {
    std::vector<std::string> out;
    if (list.is_array())
        for (const auto& x : list)
            if (x.is_string()) out.push_back(x.get<std::string>());
    return out;
}
std::string items(const std::vector<std::string>& list) {
    std::string s = "<ul>";
    for (const auto& x : list) s += "<li>" + marked(x) + "</li>";
    return s + "</ul>";
}
std::string box(const char* cls, const char* title, const std::string& body) {
    return std::string("<div class=\"gd-box ") + cls + "\"><b class=\"gd-bt\">" + title + "</b>" +
           body + "</div>";
}

const Json* guideOf(const std::string& id) {
    const Json& g = part("guides");
    return g.is_object() && g.contains(id) ? &g[id] : nullptr;
}

std::string guideHtml(const std::string& id) {
    const Json* g = guideOf(id);
    if (!g) return "";
    std::string h = "<p class=\"gd-for\">" + marked(text(*g, "for")) + "</p>";
    auto need = texts(g->value("need", Json::array()));
    if (!need.empty()) h += box("gd-need", "Have ready", items(need));
    std::string steps = "<ol class=\"gd-steps\">";
    int n = 0;
    for (const auto& s : g->value("steps", Json::array())) {
        std::string t =
            s.is_array() && !s.empty() && s[0].is_string() ? s[0].get<std::string>() : "";
        std::string sel =
            s.is_array() && s.size() > 1 && s[1].is_string() ? s[1].get<std::string>() : "";
        steps += "<li><span class=\"gd-n\">" + std::to_string(++n) +
                 "</span><span class=\"gd-t\">" + marked(t) + "</span>";
        if (!sel.empty())
            steps += "<button type=\"button\" class=\"gd-show\" data-gpage=\"" + escapeHtml(id) +
                     "\" data-gsel=\"" + escapeHtml(sel) + "\">Show me ›</button>";
        steps += "</li>";
    }
    h += "<div class=\"gd-step-block\"><b class=\"gd-bt\">Step by step</b>" + steps + "</ol></div>";
    if (g->contains("ex") && (*g)["ex"].is_object()) {
        const Json& ex = (*g)["ex"];
        std::string body =
            "<p>" + marked(text(ex, "t")) + "</p>" + items(texts(ex.value("lines", Json::array())));
        if (id != "history" && id != "start" && id != "settings")
            body += "<button type=\"button\" class=\"gd-try\" data-gtry=\"" + escapeHtml(id) +
                    "\">▶ Load this example</button>";
        h += box("gd-ex", "Worked example", body);
    }
    auto mistakes = texts(g->value("mistakes", Json::array()));
    if (!mistakes.empty()) h += box("gd-avoid", "Avoid these mistakes", items(mistakes));
    if (!text(*g, "tip").empty())
        h += box("gd-tip", "Chief’s tip", "<p>" + marked(text(*g, "tip")) + "</p>");
    return h;
}

std::string guideText(const std::string& id) {
    const Json* g = guideOf(id);
    if (!g) return "";
    std::vector<std::string> all{text(*g, "for")};
    for (const auto& x : texts(g->value("need", Json::array()))) all.push_back(x);
    for (const auto& s : g->value("steps", Json::array()))
        if (s.is_array() && !s.empty() && s[0].is_string()) all.push_back(s[0].get<std::string>());
    if (g->contains("ex") && (*g)["ex"].is_object()) {
        all.push_back(text((*g)["ex"], "t"));
        for (const auto& x : texts((*g)["ex"].value("lines", Json::array()))) all.push_back(x);
    }
    for (const auto& x : texts(g->value("mistakes", Json::array()))) all.push_back(x);
    all.push_back(text(*g, "tip"));
    std::string out;
    for (const auto& x : all)
        if (!x.empty()) out += (out.empty() ? "" : " ") + x;
    return plain(out);
}

int stepCount(const std::string& id) {
    const Json* g = guideOf(id);
    return g ? static_cast<int>(g->value("steps", Json::array()).size()) : 0;
}

struct Entry {
    std::string id, ic, t, g, what, search;
    const Json* tut;  // null for the general guides
};

// Every tutorial in order, with the general guides first under "Start here".
std::vector<Entry> entries() {
    std::vector<Entry> out;
    const Json& here = part("start");
    for (const char* id : {"start", "settings"}) {
        const Json& e = here.is_object() && here.contains(id) ? here[id] : Json::object();
        out.push_back(
            {id, text(e, "ic"), text(e, "t"), "Start here", text(e, "what"), "", nullptr});
    }
    for (const auto& t : part("tutorials"))
        out.push_back(
            {text(t, "id"), text(t, "ic"), text(t, "t"), text(t, "g"), text(t, "what"), "", &t});
    for (auto& e : out) {
        std::string s = e.t + " " + e.what;
        if (guideOf(e.id)) {
            s += " " + guideText(e.id);
        } else if (e.tut) {
            for (const auto& x : texts(e.tut->value("steps", Json::array()))) s += " " + x;
            s += " " + text(*e.tut, "tip");
        }
        e.search = lower(plain(s));
    }
    return out;
}

std::string tutorialHtml(const Entry& e, bool hasSample) {
    std::string h = "<details class=\"help-mod\" id=\"help-" + escapeHtml(e.id) + "\" data-id=\"" +
                    escapeHtml(e.id) + "\" data-text=\"" + escapeHtml(e.search) +
                    "\"><summary><span class=\"help-ic\">" + escapeHtml(e.ic) +
                    "</span><span class=\"help-tt\"><b>" + escapeHtml(e.t) + "</b><small>" +
                    escapeHtml(e.what) +
                    "</small></span><span class=\"help-chev\">›</span></summary>"
                    "<div class=\"help-body\">";
    std::string act;
    if (guideOf(e.id)) {
        h += guideHtml(e.id);
        if (e.id == "settings")
            act = "<button type=\"button\" data-go=\"settings\">Open Settings ›</button>";
        else if (e.id != "start")
            act = "<button type=\"button\" data-go=\"" + escapeHtml(e.id) + "\">Open " +
                  escapeHtml(e.t) + " ›</button>";
    } else if (e.tut) {
        h += "<b class=\"gd-bt\">How to use</b><ol class=\"help-steps\">";
        for (const auto& x : texts(e.tut->value("steps", Json::array())))
            h += "<li>" + marked(x) + "</li>";
        h += "</ol>";
        if (!text(*e.tut, "ex").empty())
            h += box("gd-ex", "Example", "<p>" + marked(text(*e.tut, "ex")) + "</p>");
        if (!text(*e.tut, "tip").empty())
            h += box("gd-tip", "Chief’s tip", "<p>" + marked(text(*e.tut, "tip")) + "</p>");
        if (hasSample && e.id != "history")
            act += "<button type=\"button\" class=\"help-try\" data-sample=\"" + escapeHtml(e.id) +
                   "\">▶ Try with sample data</button>";
        act += "<button type=\"button\" data-go=\"" + escapeHtml(e.id) + "\">Open " +
               escapeHtml(e.t) + "</button>";
    }
    if (!act.empty()) h += "<div class=\"help-act\">" + act + "</div>";
    return h + "</div></details>";
}

// The help page's tutorials and questions, and every page guide's markup for its "How to use"
// block (`samples`: the pages that have a sample loader).
Json cmdView(const Json& a) {
    std::vector<std::string> samples;
    if (a.is_object() && a.contains("samples")) samples = texts(a["samples"]);
    std::string modules, group;
    bool open = false;
    for (const auto& e : entries()) {
        if (e.g != group || !open) {
            if (open) modules += "</div>";
            group = e.g;
            open = true;
            modules += "<div class=\"help-group\"" +
                       std::string(e.g == "Start here" ? " data-start=\"1\"" : "") +
                       "><div class=\"help-gt\">" + escapeHtml(e.g) + "</div>";
        }
        modules +=
            tutorialHtml(e, std::find(samples.begin(), samples.end(), e.id) != samples.end());
    }
    if (open) modules += "</div>";
    std::string faq;
    for (const auto& q : part("faq")) {
        std::string qs = q.is_array() && q.size() > 1 ? q[0].get<std::string>() : "";
        std::string as = q.is_array() && q.size() > 1 ? q[1].get<std::string>() : "";
        faq += "<details class=\"help-q\" data-text=\"" + escapeHtml(lower(qs + " " + as)) +
               "\"><summary>" + escapeHtml(qs) + "</summary><p>" + marked(as) + "</p></details>";
    }
    Json guides = Json::object();
    const Json& g = part("guides");
    if (g.is_object())
        for (auto it = g.begin(); it != g.end(); ++it) {
            int n = stepCount(it.key());
            guides[it.key()] = {{"html", guideHtml(it.key())},
                                {"text", guideText(it.key())},
                                {"hint", "Tap to open — " + std::to_string(n) + " easy steps"}};
        }
    return Json{{"ok", true}, {"modules", modules}, {"faq", faq}, {"guides", guides}};
}

// The help search: the tutorials and questions whose text holds the query, and the count line.
Json cmdFilter(const Json& a) {
    std::string q = lower(trimmed(args::str(a, "text")));
    Json shown = Json::array(), questions = Json::array();
    int n = 0;
    for (const auto& e : entries())
        if (e.search.find(q) != std::string::npos) {
            shown.push_back(e.id);
            ++n;
        }
    for (const auto& x : part("faq")) {
        bool hit = x.is_array() && x.size() > 1 &&
                   lower(x[0].get<std::string>() + " " + x[1].get<std::string>()).find(q) !=
                       std::string::npos;
        questions.push_back(hit);
        if (hit) ++n;
    }
    std::string count = q.empty() ? "" : std::to_string(n) + (n == 1 ? " result" : " results");
    return Json{{"ok", true}, {"tutorials", shown}, {"questions", questions}, {"count", count}};
}

ZF_COMMAND("helpView", cmdView);
ZF_COMMAND("helpFilter", cmdFilter);

}  // namespace
}  // namespace zf::help
