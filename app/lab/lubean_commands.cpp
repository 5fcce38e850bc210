// Lube oil analysis commands: the form's JSON to the domain's check and back, the printed report,
// and the validating loader of the stored analyses.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "lab/lab_json.hpp"
#include "lab/lubean.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"

namespace zf::lab {
namespace {

using fmt::fixedGrouped;

std::string severityWord(Severity s) {
    switch (s) {
        case Severity::Critical:
        case Severity::Off:
            return "Action";
        case Severity::Warn:
            return "Caution";
        case Severity::Note:
            return "Note";
        case Severity::Info:
            break;
    }
    return "Advice";
}

const char* statusName(LubeStatus s) {
    switch (s) {
        case LubeStatus::NoFresh:
            return "na";
        case LubeStatus::Ok:
            return "ok";
        case LubeStatus::Near:
            return "near";
        case LubeStatus::Off:
            return "off";
        case LubeStatus::Rising:
            return "rising";
        case LubeStatus::Unread:
            return "err";
        case LubeStatus::Unjudged:
            break;
    }
    return "";
}
const char* statusWord(LubeStatus s) {
    switch (s) {
        case LubeStatus::Ok:
            return "Normal";
        case LubeStatus::Near:
            return "Caution";
        case LubeStatus::Off:
            return "ACTION";
        case LubeStatus::Rising:
            return "Rising";
        default:
            break;
    }
    return "—";
}
const char* zoneName(Zone z) {
    switch (z) {
        case Zone::Safe:
            return "safe";
        case Zone::Alert:
            return "alert";
        case Zone::Danger:
            return "danger";
        case Zone::None:
            break;
    }
    return "";
}
std::string upper(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}
Json opt(const std::optional<double>& x) { return x ? Json(*x) : Json(); }

// One stored analysis that fits its shape, texts stored as numbers read as their text; nullopt
// for a member that cannot be one.
std::optional<Json> savedLube(const Json& s) {
    auto out = savedBase(s);
    if (!out) return std::nullopt;
    if (!s.contains("t") || !s["t"].is_string() || !oilTypeNamed(s["t"].get<std::string>()))
        return std::nullopt;
    auto v = textMap(s.value("v", Json()));
    auto m = textMap(s.value("m", Json()));
    if (!v || !m) return std::nullopt;
    Json cyl = Json::array();
    if (s.contains("c") && !s["c"].is_null()) {
        if (!s["c"].is_array()) return std::nullopt;
        for (const auto& c : s["c"])
            cyl.push_back({{"bn", textOf(c, "bn")}, {"fe", textOf(c, "fe")}});
    }
    (*out)["t"] = s["t"];
    (*out)["v"] = textsJson(*v);
    (*out)["m"] = textsJson(*m);
    (*out)["c"] = cyl;
    return out;
}

struct SavedList {
    Json records = Json::array();
    int skipped = 0;
};
SavedList loadSaved(const Json& saved) {
    SavedList out;
    if (saved.is_array()) {
        for (const auto& s : saved) {
            auto r = savedLube(s);
            if (r)
                out.records.push_back(*r);
            else
                ++out.skipped;
        }
    } else if (!saved.is_null()) {
        out.skipped = 1;
    }
    return out;
}

LubeForm formOf(const Json& a) {
    LubeForm f;
    f.type = args::str(a, "t", "trunk");
    f.results = textMapOr(a, "v");
    f.sample = textMapOr(a, "m");
    if (a.is_object() && a.contains("c") && a["c"].is_array())
        for (const auto& c : a["c"]) f.cylinders.push_back({textOf(c, "bn"), textOf(c, "fe")});
    f.openId = args::str(a, "openId");
    // The trend reads the saved analyses through the same loader as the page: all of them, or
    // only the one `lubePrevious` chose (the page sends that one with every keystroke).
    Json list = a.is_object() && a.contains("previous") ? Json::array({a["previous"]})
                : a.is_object() && a.contains("saved")  ? a["saved"]
                                                        : Json();
    for (const auto& s : loadSaved(list).records) {
        LubeSaved ls;
        ls.id = s["id"];
        ls.type = s["t"];
        ls.equipment = textOf(s["m"], "loEq");
        ls.date = textOf(s["m"], "loDate");
        auto v = textMap(s["v"]);
        if (v) ls.results = *v;
        f.saved.push_back(ls);
    }
    return f;
}

Json checkJson(const LubeCheck& c) {
    const LubeAssessment& a = c.a;
    Json rows = Json::array(), items = Json::array();
    for (const auto& r : a.rows) {
        rows.push_back({{"k", r.key},
                        {"label", r.label},
                        {"unit", r.unit},
                        {"limit1", r.limit1},
                        {"limit2", r.limit2},
                        {"metal", r.kind == LubeKind::Trend},
                        {"status", statusName(r.status)},
                        {"trend", r.trend},
                        {"note", r.note}});
        if (!r.value) continue;
        std::string pct;
        if (r.change)
            pct = " (" + std::string(*r.change > 0 ? "+" : "") + fixedGrouped(*r.change, 1) + " %)";
        items.push_back({{"key", r.key},
                         {"label", r.label},
                         {"unit", r.unit},
                         {"value", *r.value},
                         {"dec", r.dec},
                         {"status", statusName(r.status)},
                         {"statusWord", statusWord(r.status)},
                         {"limitText", r.limitText},
                         {"text", r.valueText},
                         {"resultText", r.valueText + pct},
                         {"previous", opt(r.previous)},
                         {"prevText", r.previousText.empty() ? "—" : r.previousText},
                         {"change", opt(r.change)}});
    }
    Json fields = Json::object();
    for (const auto& [id, m] : a.fieldMessages) fields[id] = m;
    Json out = {
        {"type", a.type.code},
        {"typeName", a.type.name},
        {"typeShort", a.type.shortName},
        {"rows", rows},
        {"items", items},
        {"adv", adviceJson(c.advice, severityWord)},
        {"off", a.off},
        {"near", a.near},
        {"trend", a.rising},
        {"entered", a.entered},
        {"unread", a.unread},
        {"fields", fields},
        {"verdict", verdictJson(c.verdict)},
        {"limNote", c.limNote},
        {"reportNote", c.reportNote},
        {"summary", c.summary},
        {"adviceNone",
         a.entered > 0
             ? "No special advice — keep sampling at the normal interval and watch the trends."
             : "Advice appears here as you enter the results."},
        {"prev",
         a.previous ? Json{{"id", a.previous->id}, {"date", trimmed(a.previous->date)}} : Json()}};
    if (a.type.type == OilType::Drain) {
        Json cyls = Json::array();
        for (const auto& cy : a.cylinders) {
            std::string zoneText = cy.noFresh ? "set fresh BN" : zoneWord(cy.zone);
            std::string note = cy.bnNote.empty() ? cy.feNote : cy.bnNote;
            cyls.push_back(
                {{"n", cy.n},
                 {"bn", opt(cy.bn)},
                 {"fe", opt(cy.fe)},
                 {"zone", zoneName(cy.zone)},
                 {"zoneText", zoneText},
                 {"reasons", cy.reasons},
                 {"bnText", cy.bn ? fixedGrouped(*cy.bn, 1) : "—"},
                 {"feText", cy.fe ? fixedGrouped(*cy.fe, 0) : "—"},
                 {"bnNote", cy.bnNote},
                 {"feNote", cy.feNote},
                 {"note", note},
                 {"reportZone", upper(zoneWord(cy.zone)) +
                                    (cy.reasons.empty() ? "" : " — " + joinList(cy.reasons))}});
        }
        out["cylinders"] = cyls;
        out["cylCount"] = a.cylinderCount;
        out["freshBnText"] = a.freshBn ? fixedGrouped(*a.freshBn, 0) : "";
    }
    return out;
}

// The saved analysis the trend compares with: the latest earlier one of the same equipment and
// oil type, or null.
Json cmdLubePrevious(const Json& args) {
    const LubeForm form = formOf(args);
    LubeAssessment a = assessLube(form);
    if (!a.previous) return Json{{"previous", nullptr}};
    for (const auto& s : loadSaved(args.value("saved", Json())).records)
        if (s["id"] == a.previous->id) return Json{{"previous", s}};
    return Json{{"previous", nullptr}};
}

Json cmdLubeCheck(const Json& args) {
    const LubeForm form = formOf(args);
    return checkJson(checkLube(form));
}

std::string firstRefusal(const LubeAssessment& a) {
    for (const auto& [id, m] : a.fieldMessages) return m;
    for (const auto& r : a.rows)
        if (r.status == LubeStatus::Unread) return r.note;
    for (const auto& c : a.cylinders) {
        if (!c.bnNote.empty()) return c.bnNote;
        if (!c.feNote.empty()) return c.feNote;
    }
    return "";
}

// Saving is refused with the reason, or allowed ({}).
Json cmdLubeCanSave(const Json& args) {
    const LubeForm form = formOf(args);
    LubeCheck c = checkLube(form);
    if (auto m = firstRefusal(c.a); !m.empty()) throw UserError(m);
    if (c.a.entered == 0) throw UserError("Enter at least one lab result before saving.");
    auto eq = form.sample.find("loEq");
    if (eq == form.sample.end() || trimmed(eq->second).empty())
        throw UserError("Type the engine / equipment name — it is used for the trend.");
    return Json{{"vc", verdictName(c.verdict.cls)}, {"vt", c.verdict.title}};
}

Json cmdLubeReport(const Json& args) {
    const LubeForm form = formOf(args);
    LubeCheck c = checkLube(form);
    const LubeAssessment& a = c.a;
    if (auto m = firstRefusal(a); !m.empty()) throw UserError(m);
    if (a.entered == 0) throw UserError("Enter the lab results first.");
    auto m = [&](const char* id) {
        auto it = form.sample.find(id);
        return it == form.sample.end() ? std::string() : trimmed(it->second);
    };
    const std::string vessel = trimmed(args::str(args, "vessel"));
    const std::string eq = m("loEq"), date = m("loDate");
    std::vector<std::pair<std::string, std::string>> kv = {{"Vessel", vessel},
                                                           {"Engine / equipment", eq},
                                                           {"Oil type", a.type.name},
                                                           {"Sample date", date},
                                                           {"Oil", m("loOil")},
                                                           {"Hours on oil", m("loHrs")},
                                                           {"Laboratory / report", m("loLab")}};
    if (a.type.type == OilType::Trunk)
        kv.push_back({"Fuel", m("loFuel") == "dist" ? "Distillate" : "Residual"});
    if (a.type.type == OilType::Drain)
        kv.push_back({"Fresh cylinder oil BN", a.freshBn ? fixedGrouped(*a.freshBn, 0) : ""});
    std::string html = "<h2>Sample</h2><div class=\"kv\">";
    for (const auto& [k, v] : kv)
        html += "<div><b>" + escapeHtml(k) + "</b>" + escapeHtml(v.empty() ? "—" : v) + "</div>";
    html += "</div><h2>Verdict</h2><p class=\"big " +
            std::string(c.verdict.cls == VerdictClass::Ok ? "ok" : "bad") + "\">" +
            escapeHtml(c.verdict.title) + "</p><p>" + escapeHtml(c.verdict.text) +
            "</p><h2>Results</h2>";
    if (a.type.type == OilType::Drain) {
        html +=
            "<table><tr><th>Cyl.</th><th class=\"n\">Residual BN</th><th class=\"n\">Fe "
            "mg/kg</th><th>Zone</th></tr>";
        for (const auto& cy : a.cylinders) {
            if (cy.zone == Zone::None) continue;
            html += "<tr><td>" + std::to_string(cy.n) + "</td><td class=\"n\">" +
                    escapeHtml(cy.bn ? fixedGrouped(*cy.bn, 1) : "—") + "</td><td class=\"n\">" +
                    escapeHtml(cy.fe ? fixedGrouped(*cy.fe, 0) : "—") + "</td><td class=\"" +
                    (cy.zone == Zone::Safe ? "ok" : "bad") + "\">" +
                    escapeHtml(upper(zoneWord(cy.zone)) +
                               (cy.reasons.empty() ? "" : " — " + joinList(cy.reasons))) +
                    "</td></tr>";
        }
    } else {
        html +=
            "<table><tr><th>Parameter</th><th>Unit</th><th>Normal / action</th><th "
            "class=\"n\">Result</th><th "
            "class=\"n\">Previous</th><th>Status</th></tr>";
        for (const auto& r : a.rows) {
            if (!r.value) continue;
            std::string pct;
            if (r.change)
                pct = " (" + std::string(*r.change > 0 ? "+" : "") + fixedGrouped(*r.change, 1) +
                      " %)";
            html += "<tr><td>" + escapeHtml(r.label) + "</td><td>" + escapeHtml(r.unit) +
                    "</td><td>" + escapeHtml(r.limitText) + "</td><td class=\"n\">" +
                    escapeHtml(r.valueText + pct) + "</td><td class=\"n\">" +
                    escapeHtml(r.previousText.empty() ? "—" : r.previousText) + "</td><td>" +
                    escapeHtml(statusWord(r.status)) + "</td></tr>";
        }
    }
    html += "</table><p class=\"note\">" + escapeHtml(c.reportNote) + "</p>" +
            adviceHtml(c.advice, severityWord);
    return Json{{"title", "Lube Oil Analysis — " + (eq.empty() ? std::string(a.type.name) : eq)},
                {"sub", (vessel.empty() ? "[Vessel]" : vessel) + " · " + date},
                {"file", "Lube-oil-analysis-" + (date.empty() ? args::str(args, "today") : date)},
                {"sign", {"Chief Engineer", "2nd Engineer", "Technical superintendent"}},
                {"foot",
                 "Prepared with ZEFRA ENGINE Lube Oil Analysis Checker — decision support only. "
                 "Engine maker "
                 "limits, service letters and the oil supplier laboratory take precedence."},
                {"html", html}};
}

// The stored state read for the page: the saved analyses that fit their shape (the others left
// out and counted in a notice), the list's rows newest sample first, and the draft.
Json cmdLubeLoad(const Json& a) {
    SavedList list = loadSaved(a.is_object() && a.contains("saved") ? a["saved"] : Json());
    std::vector<const Json*> order;
    for (const auto& r : list.records) order.push_back(&r);
    std::stable_sort(order.begin(), order.end(), [](const Json* x, const Json* y) {
        return textOf((*x)["m"], "loDate") > textOf((*y)["m"], "loDate");
    });
    Json rows = Json::array();
    for (const Json* s : order) {
        const std::string eq = trimmed(textOf((*s)["m"], "loEq"));
        rows.push_back({{"id", (*s)["id"]},
                        {"cls", (*s)["vc"]},
                        {"title", (eq.empty() ? "—" : eq) + " · " +
                                      oilTypeNamed((*s)["t"].get<std::string>())->shortName},
                        {"sub", textOf((*s)["m"], "loDate")},
                        {"badge", (*s)["vt"]}});
    }
    Json out = {
        {"records", list.records},
        {"rows", rows},
        {"skipped", list.skipped},
        {"notice", skippedNotice(list.skipped)},
        {"count", list.records.empty() ? "" : std::to_string(list.records.size()) + " saved"},
        {"empty", "No saved analyses yet."}};
    if (a.is_object() && a.contains("draft")) {
        Json draft;
        if (a["draft"].is_object()) {
            Json probe = a["draft"];
            probe["id"] = "draft";
            if (!probe.contains("t")) probe["t"] = "trunk";
            if (auto r = savedLube(probe)) {
                draft = *r;
                for (const char* k : {"id", "vc", "vt"}) draft.erase(k);
            }
        }
        out["draft"] = draft;
    }
    return out;
}

ZF_COMMAND("lubeCheck", cmdLubeCheck);
ZF_COMMAND("lubePrevious", cmdLubePrevious);
ZF_COMMAND("lubeCanSave", cmdLubeCanSave);
ZF_COMMAND("lubeReport", cmdLubeReport);
ZF_COMMAND("lubeLoad", cmdLubeLoad);

ZF_STORE_KEY("zefra_engine_lubean_v1", "lube oil analysis: saved", Array, "");
ZF_STORE_KEY("zefra_engine_lubean_draft_v1", "lube oil analysis: draft", None, nullptr);
ZF_SAMPLE_PAGE({"lubean", "zefra_engine_lubean_draft_v1", "zefra_engine_lubean_v1",
                "saved lube oil analysis", "saved lube oil analyses"});

}  // namespace
}  // namespace zf::lab
