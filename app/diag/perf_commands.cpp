// Engine performance analysis: the page's commands (the typed form and the saved log in, every
// figure and text of the page out), what the module keeps, and its input guards.
#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/view.hpp"
#include "diag/perf.hpp"
#include "shell/guards.hpp"
#include "shell/store.hpp"

namespace zf::diag::perf {
namespace {

struct FieldRef {
    const char* id;
    std::string Form::*member;
};
const FieldRef kFields[] = {
    {"paType", &Form::type},     {"paName", &Form::name},       {"paN", &Form::n},
    {"paDate", &Form::date},     {"paLoad", &Form::load},       {"paRpm", &Form::rpm},
    {"paScav", &Form::scav},     {"paTc", &Form::tc},           {"paBore", &Form::bore},
    {"paStroke", &Form::stroke}, {"paRefPmax", &Form::refPmax}, {"paRefPcomp", &Form::refPcomp},
    {"paRefExh", &Form::refExh}, {"paRefScav", &Form::refScav}, {"paTolPm", &Form::tolPm},
    {"paTolPc", &Form::tolPc},   {"paTolPi", &Form::tolPi},     {"paTolEx", &Form::tolEx},
};

Form decodeForm(const Json& o, const char* what) {
    if (!o.is_object())
        throw UserError(std::string(what) + " must be an object of the form's fields");
    Form f;
    for (const auto& fr : kFields) {
        if (o.contains(fr.id)) f.*fr.member = args::typedText(o, fr.id);
    }
    auto tb = o.find("tb");
    if (tb != o.end() && !tb->is_null()) {
        if (!tb->is_object())
            throw UserError("tb must be an object of cylinder numbers and their readings");
        for (auto it = tb->begin(); it != tb->end(); ++it) {
            const std::string& k = it.key();
            if (k.empty() || k.size() > 3 || k.find_first_not_of("0123456789") != std::string::npos)
                continue;
            if (!it->is_object()) throw UserError("tb." + k + " must be an object of readings");
            auto& row = f.tb[std::stoi(k)];
            for (int r = 0; r < kReadings; ++r) {
                const char* key = info(Reading(r)).key;
                std::string t = args::typedText(*it, key);
                if (!t.empty()) row[key] = t;
            }
            if (row.empty()) f.tb.erase(std::stoi(k));
        }
    }
    return f;
}

Json encodeForm(const Form& f) {
    Json o = Json::object();
    for (const auto& fr : kFields) o[fr.id] = f.*fr.member;
    Json tb = Json::object();
    for (const auto& [n, row] : f.tb) {
        Json r = Json::object();
        for (const auto& [k, v] : row) r[k] = v;
        tb[std::to_string(n)] = r;
    }
    o["tb"] = tb;
    return o;
}

double meanOf(const Json& m, const char* key) {
    auto it = m.find(key);
    return it != m.end() && it->is_number() ? it->get<double>()
                                            : std::numeric_limits<double>::quiet_NaN();
}
std::string loose(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return fmt::jsString(it->get<double>());
    return "";
}

// The stored log: entries that are not objects or lack an object `m` are ignored; a damaged
// form inside an entry only loses the entry its trend and reopening.
std::vector<Saved> decodeLog(const Json& a) {
    std::vector<Saved> out;
    auto it = a.find("log");
    if (it == a.end() || it->is_null()) return out;
    if (!it->is_array()) throw UserError("log must be the array of saved readings");
    for (const auto& e : *it) {
        if (!e.is_object()) continue;
        auto m = e.find("m");
        if (m == e.end() || !m->is_object()) continue;
        Saved s;
        s.id = loose(e, "id");
        s.when = loose(e, "when");
        s.name = loose(e, "name");
        s.load = loose(e, "load");
        const char* keys[4] = {"pmax", "pcomp", "pi", "exh"};
        for (int k = 0; k < 4; ++k) s.m[k] = meanOf(*m, keys[k]);
        auto num = [&](const char* k) {
            auto x = e.find(k);
            return x != e.end() && x->is_number() ? static_cast<int>(x->get<double>()) : 0;
        };
        s.score = num("score");
        s.bad = num("bad");
        auto form = e.find("form");
        if (form != e.end() && form->is_object()) {
            try {
                s.form = decodeForm(*form, "form");
                s.hasForm = true;
                s.hasType = form->contains("paType") && (*form)["paType"].is_string();
            } catch (const UserError&) {
                s.hasForm = false;
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

const Json& formArg(const Json& a) {
    auto it = a.find("form");
    if (it == a.end()) throw UserError("form is missing: the form's fields as typed");
    return *it;
}

// A drawing coordinate to the hundredth of a pixel.
double px(double v) { return std::round(v * 100) / 100; }

// A figure for the answer: null when not available.
Json nj(double v) { return std::isfinite(v) ? Json(v) : Json(nullptr); }

const char* zone(Zone z) {
    switch (z) {
        case Zone::Ok:
            return "ok";
        case Zone::Near:
            return "near";
        case Zone::Out:
            return "out";
        default:
            return "";
    }
}

// ---- Markup of the balance map and the deviation charts (every text escaped).
std::string n(double v) { return fmt::jsString(px(v)); }

std::string mapHtml(const std::vector<MapRow>& map) {
    if (map.empty()) return "";
    std::string s = "<div class=\"pa-mapwrap\"><table class=\"pa-map\"><tr><th></th>";
    for (size_t i = 1; i <= map[0].cells.size(); ++i) s += "<th>" + std::to_string(i) + "</th>";
    s += "</tr>";
    for (const auto& r : map) {
        s += "<tr><th>" + escapeHtml(r.label) + "</th>";
        for (const auto& c : r.cells) {
            s += "<td class=\"pa-z-" + std::string(c.zone == Zone::None ? "none" : zone(c.zone)) +
                 "\"";
            if (!c.tip.empty()) s += " title=\"" + escapeHtml(c.tip) + "\"";
            s += ">" + escapeHtml(c.text) + "</td>";
        }
        s += "</tr>";
    }
    return s +
           "</table></div><div class=\"pa-legend\"><span class=\"pa-z-ok\">OK</span><span "
           "class=\"pa-z-near\">Near limit</span><span "
           "class=\"pa-z-out\">Out</span><small>Deviation of each "
           "cylinder from the engine median.</small></div>";
}

std::string chartHtml(const Chart& c) {
    std::string W = n(c.width), H = n(c.height), z = n(c.zeroY);
    std::string s = "<figure class=\"pa-fig\" data-chart=\"" + escapeHtml(c.key) +
                    "\"><svg class=\"pa-svg\" viewBox=\"0 0 " + W + " " + H + "\" width=\"" + W +
                    "\" height=\"" + H + "\" role=\"img\" aria-label=\"" + escapeHtml(c.caption) +
                    "\">";
    s += "<rect class=\"pa-band\" x=\"" + n(c.left) + "\" y=\"" + n(c.bandY) + "\" width=\"" +
         n(c.width - 56) + "\" height=\"" + n(c.bandH) + "\"></rect>";
    s += "<line class=\"pa-zero\" x1=\"48\" y1=\"" + z + "\" x2=\"" + n(c.width - 8) + "\" y2=\"" +
         z + "\"></line>";
    s += "<text class=\"pa-lim\" x=\"44\" y=\"" + n(c.bandY + 4) + "\" text-anchor=\"end\">" +
         escapeHtml(c.plus) + "</text><text class=\"pa-lim\" x=\"44\" y=\"" +
         n(c.bandY + c.bandH + 4) + "\" text-anchor=\"end\">" + escapeHtml(c.minus) + "</text>";
    for (const auto& b : c.bars) {
        s += "<rect class=\"pa-bar pa-z-" + std::string(zone(b.zone)) + "\" data-cyl=\"" +
             std::to_string(b.cyl) + "\" x=\"" + n(b.x) + "\" y=\"" + n(b.y) + "\" width=\"" +
             n(b.w) + "\" height=\"" + n(b.h) + "\" rx=\"3\"></rect>";
        if (!b.label.empty())
            s += "<text class=\"pa-val\" x=\"" + n(b.x + b.w / 2) + "\" y=\"" + n(b.labelY) +
                 "\" text-anchor=\"middle\">" + escapeHtml(b.label) + "</text>";
    }
    for (const auto& [x, t] : c.numbers)
        s += "<text class=\"pa-cn\" x=\"" + n(x) + "\" y=\"148\" text-anchor=\"middle\">" +
             escapeHtml(t) + "</text>";
    return s + "</svg><figcaption>" + escapeHtml(c.caption) + "</figcaption></figure>";
}

Json findingJson(const Finding& f) {
    return Json{{"level", f.level}, {"title", f.title}, {"text", f.text}, {"checks", f.checks}};
}

Json viewJson(const View& v) {
    Json j;
    j["enough"] = v.enough;
    j["subtitle"] = v.subtitle;
    j["state"] = v.state;
    j["healthLine"] = v.healthLine;
    j["ring"] = {{"dash", v.ringDash}, {"gap", v.ringGap}};
    Json tiles = Json::array();
    for (const auto& t : v.tiles) tiles.push_back(view::tile(t.cap, t.value, t.sub, t.mark));
    j["tiles"] = tiles;
    j["tilesHtml"] = view::tilesHtml(tiles, "pa");
    j["mapHtml"] = mapHtml(v.map);
    // One markup per chart: the page replaces only the charts that changed.
    Json charts = Json::array();
    for (const auto& c : v.charts) charts.push_back(chartHtml(c));
    j["charts"] = charts;
    Json notes = Json::array();
    for (const auto& n : v.notes)
        notes.push_back({{"level", n.level}, {"title", n.title}, {"parts", n.parts}});
    j["notes"] = notes;
    Json cards = Json::array();
    for (const auto& c : v.cards) {
        Json fs = Json::array();
        for (const auto& f : c.findings) fs.push_back(findingJson(f));
        cards.push_back({{"n", c.n}, {"level", c.level}, {"badge", c.badge}, {"findings", fs}});
    }
    j["cards"] = cards;
    j["empty"] = v.empty;
    Json trend = Json::object();
    trend["shown"] = v.trend.shown;
    if (v.trend.shown) {
        trend["heading"] = v.trend.heading;
        trend["side"] = v.trend.side;
        Json sparks = Json::array();
        for (const auto& s : v.trend.sparks)
            sparks.push_back({{"title", s.title},
                              {"value", s.value},
                              {"since", s.since},
                              {"points", s.points},
                              {"current", s.current}});
        trend["sparks"] = sparks;
    }
    j["trend"] = trend;
    j["compare"] = {
        {"shown", v.compare.shown}, {"title", v.compare.title}, {"line", v.compare.line}};
    j["listSub"] = v.listSub;
    Json list = Json::array();
    for (const auto& r : v.list)
        list.push_back({{"id", r.id}, {"when", r.when}, {"name", r.name}, {"line", r.line}});
    j["list"] = list;
    j["listEmpty"] = v.listEmpty;
    j["report"] = v.report;
    return j;
}

Json figuresJson(const Analysis& a) {
    Json cyl = Json::array();
    for (const auto& c : a.cyl) {
        Json fs = Json::array();
        for (const auto& f : c.findings) fs.push_back(findingJson(f));
        cyl.push_back({{"n", c.n},
                       {"pmax", nj(c.v[0])},
                       {"pcomp", nj(c.v[1])},
                       {"pi", nj(c.v[2])},
                       {"exh", nj(c.v[3])},
                       {"idx", nj(c.v[4])},
                       {"dPm", nj(c.dPm)},
                       {"dPc", nj(c.dPc)},
                       {"dPi", nj(c.dPi)},
                       {"dEx", nj(c.dEx)},
                       {"rise", nj(c.rise)},
                       {"dRise", nj(c.dRise)},
                       {"dIdx", nj(c.dIdx)},
                       {"kw", nj(c.kw)},
                       {"level", c.level},
                       {"findings", fs}});
    }
    Json stat = Json::object();
    for (int k = 0; k < kReadings; ++k)
        stat[info(Reading(k)).key] = {{"mean", nj(a.stat[k].mean)},
                                      {"median", nj(a.stat[k].median)},
                                      {"count", a.stat[k].count}};
    stat["rise"] = {
        {"mean", nj(a.rise.mean)}, {"median", nj(a.rise.median)}, {"count", a.rise.count}};
    Json eng = Json::array();
    for (const auto& f : a.engine) eng.push_back(findingJson(f));
    return Json{
        {"cylinders", cyl},
        {"stat", stat},
        {"spread",
         {{"pmax", nj(a.spreadPm)},
          {"pcomp", nj(a.spreadPc)},
          {"pi", nj(a.spreadPi)},
          {"exh", nj(a.spreadEx)}}},
        {"limits",
         {{"pm", nj(a.lim.pm)}, {"pc", nj(a.lim.pc)}, {"pi", nj(a.lim.pi)}, {"ex", nj(a.lim.ex)}}},
        {"defaulted", a.defaulted},
        {"engine", eng},
        {"engineLevel", a.engineLevel},
        {"ref",
         {{"pmax", nj(a.diffPm)},
          {"pcomp", nj(a.diffPc)},
          {"exh", nj(a.diffEx)},
          {"scav", nj(a.diffScav)}}},
        {"have", a.have},
        {"bad", a.bad},
        {"warn", a.warn},
        {"kw", nj(a.kwTotal)},
        {"kwCount", a.kwCount},
        {"outOfRange", a.outOfRange},
        {"unreadable", a.unreadable},
        {"verdict", a.state == State::Action  ? "action"
                    : a.state == State::Watch ? "watch"
                                              : "balanced"},
        {"score", a.score},
        {"label", a.label}};
}

// The saved log as last sent with a revision: the page sends the log again only when it changed
// (a log of 60 readings of a 20-cylinder engine is most of the work of a keystroke otherwise).
struct LogCache {
    std::string rev;
    std::vector<Saved> log;
};
LogCache& logCache() {
    static LogCache c;
    return c;
}
// The log of the arguments, or the one the core keeps under the revision named.
const std::vector<Saved>& logArg(const Json& a, std::vector<Saved>& sent) {
    std::string rev = args::str(a, "logRev");
    if (a.contains("log") || rev.empty()) {
        sent = decodeLog(a);
        if (rev.empty()) return sent;
        logCache() = {rev, std::move(sent)};
    } else if (logCache().rev != rev) {
        throw UserError("log must be sent again: the saved readings of revision " + rev);
    }
    return logCache().log;
}

// The whole analysis of the form against the saved log: the figures and every text of the page
// (the report text only when asked for with "report": true, or without a log revision).
Json cmdAnalyse(const Json& a) {
    Form f = decodeForm(formArg(a), "form");
    std::vector<Saved> sent;
    const std::vector<Saved>& log = logArg(a, sent);
    Analysis an = analyse(f);
    // The figures for a caller of the command; the page asks for the view alone.
    Json j = args::flag(a, "figures", true) ? figuresJson(an)
                                            : Json{{"score", an.score}, {"label", an.label}};
    j["ok"] = true;
    bool withReport = args::flag(a, "report", args::str(a, "logRev").empty());
    j["view"] = viewJson(view(an, f, log, withReport));
    return j;
}

// Saving: the record put in front of the log, the log cut to its 60 newest.
Json cmdSave(const Json& a) {
    const Json& formJson = formArg(a);
    Form f = decodeForm(formJson, "form");
    std::string id = args::str(a, "id"), now = args::str(a, "now");
    if (id.empty()) throw UserError("id is missing: the new record's id");
    SaveResult r = record(analyse(f), f, id, now);
    if (!r.error.empty()) throw UserError(r.error);
    const Saved& s = r.record;
    Json m = Json::object();
    const char* keys[4] = {"pmax", "pcomp", "pi", "exh"};
    for (int k = 0; k < 4; ++k) m[keys[k]] = std::isfinite(s.m[k]) ? Json(s.m[k]) : Json(nullptr);
    Json rec{{"id", s.id}, {"when", s.when},   {"name", s.name}, {"load", s.load},
             {"m", m},     {"score", s.score}, {"bad", s.bad},   {"form", encodeForm(f)}};
    Json log = Json::array();
    log.push_back(rec);
    auto old = a.find("log");
    if (old != a.end() && old->is_array())
        for (const auto& e : *old) {
            if (log.size() >= kLogMax) break;
            log.push_back(e);
        }
    return Json{{"ok", true}, {"record", rec}, {"log", log}};
}

Json cmdSetup(const Json&) {
    Json readings = Json::array();
    for (int k = 0; k < kReadings; ++k) {
        const ReadingInfo& i = info(Reading(k));
        readings.push_back({{"key", i.key},
                            {"label", i.key == std::string("pi")    ? "MIP"
                                      : i.key == std::string("exh") ? "Exh °C"
                                                                    : i.label},
                            {"name", i.label},
                            {"unit", i.key == std::string("exh") ? "" : i.unit}});
    }
    return Json{
        {"counts", cylinderCounts()},
        {"typical",
         {{"2", limitTexts(EngineType::TwoStroke)}, {"4", limitTexts(EngineType::FourStroke)}}},
        {"readings", readings}};
}

Json cmdTypeChange(const Json& a) {
    auto lim = a.find("limits");
    if (lim == a.end() || !lim->is_array() || lim->size() != 4)
        throw UserError("limits must be the four typed limits (Pmax, Pcomp, MIP, exhaust)");
    std::array<std::string, 4> typed;
    for (int i = 0; i < 4; ++i)
        typed[i] = (*lim)[i].is_string() ? (*lim)[i].get<std::string>() : "";
    return Json{{"limits", limitsAfterTypeChange(engineType(args::str(a, "from")),
                                                 engineType(args::str(a, "to")), typed)}};
}

Json cmdExample(const Json& a) { return Json{{"form", encodeForm(example(args::str(a, "date")))}}; }

ZF_COMMAND("perfAnalyse", cmdAnalyse);
ZF_COMMAND("perfSave", cmdSave);
ZF_COMMAND("perfSetup", cmdSetup);
ZF_COMMAND("perfTypeChange", cmdTypeChange);
ZF_COMMAND("perfExample", cmdExample);

ZF_STORE_KEY("zefra_engine_perf_log_v1", "performance: saved readings", Array, "");
ZF_STORE_KEY("zefra_engine_perf_draft_v1", "performance: draft", Object, nullptr);

using guards::range;
ZF_GUARD_RULES(
    range({"paLoad"}, 0, 120, "Engine load is 0–120 % of MCR."),
    range({"pa-pmax"}, 20, 300,
          "Pmax is normally 20–300 bar; a value outside is left out of the analysis."),
    range({"pa-pcomp"}, 10, 250,
          "Pcomp is normally 10–250 bar; a value outside is left out of the analysis."),
    range({"pa-pi"}, 1, 40,
          "MIP is normally 1–40 bar; a value outside is left out of the analysis."),
    range(
        {"pa-exh"}, 50, 700,
        "Exhaust temperature is normally 50–700 °C; a value outside is left out of the analysis."));

}  // namespace
}  // namespace zf::diag::perf
