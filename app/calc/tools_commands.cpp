// Engine room tools: the catalogue read from its content file, the page's list, category buttons
// and progress as the learned marks stand, the quiz, and what the module keeps.
#include <stdexcept>

#include "calc/tools.hpp"
#include "core/args.hpp"
#include "core/data.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "shell/store.hpp"

namespace zf::tools {
ZF_STORE_KEY("zefra_engine_tools_learned_v1", "engine room tools", None, nullptr);

namespace {

// One row per tool: [category, name, local name, description, [uses], how to use, safety].
std::vector<Tool> decodeCatalogue(std::string_view text) {
    std::vector<Tool> out;
    for (const auto& r : Json::parse(text)) {
        if (!r.is_array() || r.size() != 7) throw std::runtime_error("a tool row has 7 fields");
        out.push_back({r[0], r[1], r[2], r[3], r[4].get<std::vector<std::string>>(), r[5], r[6]});
    }
    return out;
}

}  // namespace

const std::vector<Tool>& catalogue() {
    static const std::vector<Tool> list = decodeCatalogue(coreData("tools"));
    return list;
}

namespace {

// The stored marks: an object of tool name → 1 (true counts too); anything else is empty.
Learned learned(const Json& v) {
    Learned out;
    if (!v.is_object()) return out;
    for (auto it = v.begin(); it != v.end(); ++it)
        if ((it->is_number() && it->get<double>() == 1) || (it->is_boolean() && it->get<bool>()))
            out.insert(it.key());
    return out;
}

const Json& member(const Json& a, const char* key) {
    static const Json none;
    return a.is_object() && a.contains(key) ? a[key] : none;
}

std::string itemHtml(const Tool& t, size_t i, bool done) {
    const Category* c = categoryByCode(t.cat);
    std::string h = "<details class=\"tl-item" + std::string(done ? " tl-done" : "") +
                    "\" data-i=\"" + std::to_string(i) + "\"><summary><span class=\"tl-badge\">" +
                    escapeHtml(c ? c->badge : "") + "</span><span class=\"tl-head\"><b>" +
                    escapeHtml(t.name) + "</b>";
    if (t.local != t.name) h += " <i>" + escapeHtml(t.local) + "</i>";
    h += "<small>" + escapeHtml(t.desc) + "</small></span><span class=\"tl-tick\"" +
         std::string(done ? "" : " hidden") + ">✓</span></summary><div class=\"tl-body\">";
    h += "<h4>Used for</h4><ul>";
    for (const auto& u : t.uses) h += "<li>" + escapeHtml(u) + "</li>";
    h += "</ul>";
    if (!t.how.empty()) h += "<h4>How to use</h4><p>" + escapeHtml(t.how) + "</p>";
    if (!t.safety.empty())
        h += "<p class=\"tl-warn\"><span class=\"tl-bang\">!</span> " + escapeHtml(t.safety) +
             "</p>";
    h += "<label class=\"tl-know\"><input type=\"checkbox\" data-i=\"" + std::to_string(i) + "\"" +
         (done ? " checked" : "") + "> I know this tool</label></div></details>";
    return h;
}

// The page as the category, search text and learned marks stand: the category buttons, the
// progress, the count line and (unless `list` is false) the list's markup.
Json cmdView(const Json& a) {
    const auto& tools = catalogue();
    Learned marks = learned(member(a, "learned"));
    View v = view(tools, args::str(a, "cat", "all"), args::str(a, "query"), marks);
    Json buttons = Json::array();
    for (const auto& b : v.buttons)
        buttons.push_back({{"code", b.code}, {"text", b.text}, {"selected", b.selected}});
    Json j = {{"ok", true},       {"buttons", buttons},     {"count", v.count},
              {"empty", v.empty}, {"progress", v.progress}, {"percent", v.percent},
              {"matches", v.list}};
    if (args::flag(a, "list", true)) {
        std::string html;
        for (size_t i : v.list) html += itemHtml(tools[i], i, marks.count(tools[i].name) > 0);
        j["html"] = html;
    }
    return j;
}

// The tool's name for a list index the page holds.
Json cmdName(const Json& a) {
    auto i = args::num(a, "i");
    const auto& tools = catalogue();
    if (!i || *i < 0 || *i >= static_cast<double>(tools.size()) || *i != static_cast<size_t>(*i))
        throw UserError("i must be the index of a tool in the catalogue");
    return Json{{"ok", true}, {"name", tools[static_cast<size_t>(*i)].name}};
}

// Ten questions from the pool of the category; `seed` makes the shuffles.
Json cmdQuiz(const Json& a) {
    const auto& tools = catalogue();
    auto seed = args::num(a, "seed");
    Random rng(seed ? static_cast<uint32_t>(static_cast<int64_t>(*seed)) : 1u);
    Json qs = Json::array();
    for (const auto& q : quiz(tools, args::str(a, "cat", "all"), rng)) {
        Json opts = Json::array();
        for (size_t o : q.options) opts.push_back(tools[o].name);
        qs.push_back({{"text", q.text},
                      {"used", q.used},
                      {"options", opts},
                      {"answer", q.answer},
                      {"right", "Correct! " + q.feedback},
                      {"wrongHtml", "Answer: <b>" + escapeHtml(tools[q.tool].name) + "</b>. " +
                                        escapeHtml(q.feedback)}});
    }
    return Json{{"ok", true}, {"questions", qs}, {"heading", "Which tool is this?"}};
}

// The lines of the quiz card: before question `index` (from 0) with the score so far, or at the
// end (`done`).
Json cmdQuizLine(const Json& a) {
    int index = static_cast<int>(args::num(a, "index").value_or(0));
    int total = static_cast<int>(args::num(a, "total").value_or(0));
    int score = static_cast<int>(args::num(a, "score").value_or(0));
    if (args::flag(a, "done")) {
        Verdict v = verdict(score, total);
        return Json{{"ok", true},
                    {"sub", "Finished"},
                    {"score", v.score},
                    {"message", v.message},
                    {"again", "Try again"}};
    }
    return Json{{"ok", true},
                {"n", std::to_string(index + 1)},
                {"sub", "Question " + std::to_string(index + 1) + " of " + std::to_string(total) +
                            " · score " + std::to_string(score)},
                {"next", index + 1 >= total ? "See result" : "Next"}};
}

ZF_COMMAND("toolsView", cmdView);
ZF_COMMAND("toolsName", cmdName);
ZF_COMMAND("toolsQuiz", cmdQuiz);
ZF_COMMAND("toolsQuizLine", cmdQuizLine);

}  // namespace
}  // namespace zf::tools
