// Fuel analysis commands: the form's JSON to the domain's check and back, the printed report and
// the notice of dispute, edited limits, and the validating loader of the stored analyses.
#include <cmath>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/text.hpp"
#include "lab/fuelan.hpp"
#include "lab/lab_json.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"

namespace zf::lab {
namespace {

using fmt::fixedGrouped;

const char* kSavedKey = "zefra_engine_fuelan_v1";
const char* kDraftKey = "zefra_engine_fuelan_draft_v1";
const char* kLimitsKey = "zefra_engine_fuelan_limits_v1";

std::string severityWord(Severity s) {
    switch (s) {
        case Severity::Critical:
            return "Safety";
        case Severity::Off:
            return "Off-spec";
        case Severity::Warn:
            return "Attention";
        case Severity::Note:
            return "Note";
        case Severity::Info:
            break;
    }
    return "Advice";
}

const char* statusName(FuelStatus s) {
    switch (s) {
        case FuelStatus::Ok:
            return "ok";
        case FuelStatus::Near:
            return "near";
        case FuelStatus::Margin:
            return "marg";
        case FuelStatus::Off:
            return "off";
        case FuelStatus::Critical:
            return "crit";
        case FuelStatus::Unread:
            return "err";
        case FuelStatus::Unjudged:
            break;
    }
    return "";
}

const char* statusWord(FuelStatus s) {
    switch (s) {
        case FuelStatus::Ok:
            return "Within";
        case FuelStatus::Near:
            return "Within (close)";
        case FuelStatus::Margin:
            return "Within test margin";
        case FuelStatus::Off:
            return "OFF-SPEC";
        case FuelStatus::Critical:
            return "OFF-SPEC (safety)";
        default:
            break;
    }
    return "—";
}

// The user limits of one grade as stored: parameter key -> number; others left out.
std::map<std::string, double> limitsOf(const Json& v) {
    std::map<std::string, double> out;
    if (!v.is_object()) return out;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() >= 0)
            out[it.key()] = it->get<double>();
    return out;
}

FuelForm formOf(const Json& a) {
    FuelForm f;
    f.grade = args::str(a, "g", "RMG380");
    f.sulphurChoice = args::str(a, "sl", "0.50");
    f.sulphurContract = textOf(a, "slc");
    f.winter = args::str(a, "se", "s") == "w";
    f.results = textMapOr(a, "v");
    f.details = textMapOr(a, "m");
    f.userLimits = limitsOf(a.is_object() && a.contains("limits") ? a["limits"] : Json());
    f.vessel = args::str(a, "vessel");
    f.today = args::str(a, "today");
    return f;
}

std::string dashOr(const std::optional<double>& x, int d) {
    return x ? fixedGrouped(*x, d) : std::string("—");
}
Json opt(const std::optional<double>& x) { return x ? Json(*x) : Json(); }

Json checkJson(const FuelCheck& c) {
    const FuelAssessment& a = c.a;
    Json rows = Json::array();
    for (const auto& r : a.rows) {
        Json row = {{"k", r.key},
                    {"label", r.label},
                    {"unit", r.unit},
                    {"hint", r.hint},
                    {"dec", r.dec},
                    {"limitText", r.limitText},
                    {"status", statusName(r.status)},
                    {"edited", r.edited},
                    {"calculated", r.calculated},
                    {"editable", r.editable},
                    {"note", r.note}};
        if (r.editable) {
            row["limit"] = r.limit;
            row["builtin"] = r.builtin;
        }
        rows.push_back(row);
    }
    Json items = Json::array();
    for (const auto& it : a.items)
        items.push_back({{"key", it.key},
                         {"label", it.label},
                         {"unit", it.unit},
                         {"value", opt(it.value)},
                         {"text", it.text},
                         {"resultText", it.calculated ? "≈ " + it.text : it.text},
                         {"limitText", it.limitText},
                         {"status", statusName(it.status)},
                         {"statusWord", statusWord(it.status)},
                         {"dec", it.dec},
                         {"edited", it.edited},
                         {"calculated", it.calculated},
                         {"note", it.note}});
    const auto& d = a.derived;
    Json kpis = Json::array();
    auto kpi = [&](const std::string& cap, const std::optional<double>& x, int dec,
                   const std::string& unit, bool bad) {
        kpis.push_back(
            {{"cap", cap}, {"value", dashOr(x, dec)}, {"unit", x ? unit : ""}, {"bad", bad}});
    };
    if (a.grade.residual) {
        kpi(std::string("CCAI") + (d.ccaiCalculated ? " (calc.)" : ""), d.ccai, 0, "",
            a.statusOf("ccai") == FuelStatus::Off);
        kpi("Net specific energy", d.nse, 2, "MJ/kg", false);
        kpi("Heat for 13 cSt", d.t13, 0, "°C", d.t13 && *d.t13 > 150);
        kpi("Min. storage temp", d.tStore, 0, "°C", false);
    } else {
        kpi("Viscosity 40 °C", d.kv40, 2, "mm²/s", a.statusOf("kv40") == FuelStatus::Off);
        kpi("Sulphur limit", a.sulphurLimit, 2, "% m/m", false);
    }
    Json fields = Json::object();
    for (const auto& [id, m] : a.fieldMessages) fields[id] = m;
    const std::string limNote = a.edited > 0 ? std::to_string(a.edited) + " limit" +
                                                   plural(a.edited, "", "s") + " edited for " +
                                                   a.grade.label + " — differs from ISO 8217:2017. "
                                             : "";
    return Json{
        {"grade", a.grade.code},
        {"gradeLabel", a.grade.label},
        {"residual", a.grade.residual},
        {"sulphurLimit", opt(a.sulphurLimit)},
        {"sulphurLimitText",
         a.sulphurLimit ? fixedGrouped(*a.sulphurLimit, 2) + " % m/m" : std::string("—")},
        {"rows", rows},
        {"items", items},
        {"adv", adviceJson(c.advice, severityWord)},
        {"off", a.off},
        {"crit", a.crit},
        {"near", a.near},
        {"marg", a.marg},
        {"entered", a.entered},
        {"total", a.total},
        {"unread", a.unread},
        {"fields", fields},
        {"derived",
         {{"ccai", opt(d.ccai)},
          {"ccaiCalculated", d.ccaiCalculated},
          {"nse", opt(d.nse)},
          {"t13", opt(d.t13)},
          {"t10", opt(d.t10)},
          {"t15", opt(d.t15)},
          {"tStore", opt(d.tStore)},
          {"kv40", opt(d.kv40)}}},
        {"ccaiPlaceholder",
         d.ccaiCalculated && d.ccai ? "≈ " + fixedGrouped(*d.ccai, 0) : std::string("auto")},
        {"kpis", kpis},
        {"verdict", verdictJson(c.verdict)},
        {"editedCount", a.edited},
        {"limNote", limNote},
        {"hasOff", !c.notice.empty()},
        {"summary", c.summary},
        {"notice", c.notice},
        {"adviceNone", a.entered > 0 ? "No special advice — normal fuel treatment and monitoring."
                                     : "Advice appears here as you enter the results."},
    };
}

Json cmdFuelAnCheck(const Json& a) {
    FuelCheck c = checkFuel(formOf(a));
    Json out = checkJson(c);
    // The noon report's ship names the vessel when the form leaves it blank; a sample ship is no
    // placeholder.
    const std::string noon = trimmed(args::str(a, "noonShip"));
    out["vesselPlaceholder"] = noon.empty() || store::isSampleEntry(noon) ? "" : noon;
    return out;
}

// The first refusal of the form, which holds back saving, the report and the notice.
std::string firstRefusal(const FuelAssessment& a) {
    for (const auto& [id, m] : a.fieldMessages) return m;
    for (const auto& r : a.rows)
        if (r.status == FuelStatus::Unread) return r.note;
    return "";
}

Json cmdFuelAnReport(const Json& args) {
    const FuelForm form = formOf(args);
    FuelCheck c = checkFuel(form);
    const FuelAssessment& a = c.a;
    if (auto m = firstRefusal(a); !m.empty()) throw UserError(m);
    if (c.verdict.cls == VerdictClass::None) throw UserError("Enter the lab results first.");
    auto det = [&](const char* id) {
        auto it = form.details.find(id);
        return it == form.details.end() ? std::string() : trimmed(it->second);
    };
    const std::string vessel = trimmed(form.vessel);
    const std::string labSays = det("faLabSays") == "c"   ? "Conforms"
                                : det("faLabSays") == "n" ? "Does not conform"
                                                          : "Not stated";
    auto kv = [](const std::vector<std::pair<std::string, std::string>>& cells) {
        std::string s = "<div class=\"kv\">";
        for (const auto& [k, v] : cells)
            s += "<div><b>" + escapeHtml(k) + "</b>" + escapeHtml(v.empty() ? "—" : v) + "</div>";
        return s + "</div>";
    };
    std::string html =
        "<h2>Fuel &amp; sample</h2>" +
        kv({{"Vessel", vessel},
            {"Grade", a.grade.label},
            {"Sulphur limit", a.sulphurLimit ? fixedGrouped(*a.sulphurLimit, 2) + " % m/m" : "—"},
            {"Bunker port", det("faPort")},
            {"Bunker date", det("faDate")},
            {"Supplier / barge", det("faSupplier")},
            {"BDN no.", det("faBdn")},
            {"Quantity", det("faQty").empty() ? "" : det("faQty") + " MT"},
            {"Tank(s)", det("faTank")},
            {"Laboratory / report", det("faLab")},
            {"Sample seal no.", det("faSeal")},
            {"Lab conclusion", labSays}});
    const bool good = c.verdict.cls == VerdictClass::Ok || c.verdict.cls == VerdictClass::Remarks;
    html += "<h2>Verdict</h2><p class=\"big " + std::string(good ? "ok" : "bad") + "\">" +
            escapeHtml(c.verdict.title) + "</p><p>" + escapeHtml(c.verdict.text) + "</p>";
    const auto& d = a.derived;
    if (a.grade.residual)
        html +=
            "<p>" +
            escapeHtml("CCAI " + dashOr(d.ccai, 0) +
                       (d.ccaiCalculated ? " (calculated, ISO 8217)" : "") +
                       " · Net specific energy " + dashOr(d.nse, 2) +
                       " MJ/kg (calculated, ISO 8217 formula) · Estimated temperature for 13 cSt " +
                       dashOr(d.t13, 0) + " °C") +
            "</p>";
    html +=
        "<h2>Results vs "
        "limits</h2><table><tr><th>Parameter</th><th>Unit</th><th>Limit</th><th>Result</"
        "th><th>Status</th></tr>";
    for (const auto& it : a.items)
        html += "<tr><td>" + escapeHtml(it.label + (it.edited ? " *" : "")) + "</td><td>" +
                escapeHtml(it.unit) + "</td><td>" + escapeHtml(it.limitText) +
                "</td><td class=\"n\">" + escapeHtml(it.calculated ? "≈ " + it.text : it.text) +
                "</td><td>" + escapeHtml(statusWord(it.status)) + "</td></tr>";
    html +=
        "</table><p class=\"note\">" +
        escapeHtml(
            std::string("Limits: ISO 8217:2017 Table ") + (a.grade.residual ? "2" : "1") +
            (a.edited > 0 ? "; * = limit edited by the user to match the bunker contract" : "") +
            ". Sulphur against the limit selected by the user.") +
        "</p>";
    html += adviceHtml(c.advice, severityWord);
    const std::string date = det("faDate");
    return Json{
        {"title", "Fuel Analysis Check — " + a.grade.label},
        {"sub", (vessel.empty() ? "[Vessel]" : vessel) + " · " + det("faPort") + " " + date},
        {"file", "Fuel-analysis-" + (date.empty() ? form.today : date)},
        {"sign", {"Chief Engineer", "Master", "Technical superintendent"}},
        {"foot",
         "Prepared with ZEFRA ENGINE Fuel Analysis Checker — decision support only. It is not a "
         "laboratory "
         "interpretation, legal advice or a replacement for the engine maker's instructions, the "
         "company's "
         "procedures, the bunker contract or the fuel testing agency."},
        {"html", html}};
}

Json cmdFuelAnNotice(const Json& args) {
    const FuelForm form = formOf(args);
    FuelCheck c = checkFuel(form);
    if (auto m = firstRefusal(c.a); !m.empty()) throw UserError(m);
    if (c.notice.empty()) throw UserError("No value is off-spec — there is nothing to dispute.");
    auto port = form.details.find("faPort");
    auto date = form.details.find("faDate");
    const std::string vessel = trimmed(form.vessel);
    const std::string d = date == form.details.end() ? "" : trimmed(date->second);
    return Json{
        {"title", "Notice of fuel quality dispute — draft"},
        {"sub", (vessel.empty() ? "[Vessel]" : vessel) + " · " +
                    (port == form.details.end() ? "" : trimmed(port->second))},
        {"file", "Fuel-dispute-notice-" + (d.empty() ? form.today : d)},
        {"foot", "Draft only — check with the company and the bunker contract before sending."},
        {"html", "<pre>" + escapeHtml(c.notice) + "</pre>"},
        {"text", c.notice}};
}

// Saving is refused with the reason, or allowed with the verdict to keep with the analysis.
Json cmdFuelAnCanSave(const Json& args) {
    FuelCheck c = checkFuel(formOf(args));
    if (auto m = firstRefusal(c.a); !m.empty()) throw UserError(m);
    if (c.verdict.cls == VerdictClass::None)
        throw UserError("Enter at least one lab result before saving.");
    return Json{{"vc", verdictName(c.verdict.cls)}, {"vt", c.verdict.title}};
}

// A limit typed in the edit mode, for the parameter `k` of the grade `g`.
Json cmdFuelAnLimit(const Json& a) {
    FuelForm f;
    f.grade = args::str(a, "g", "RMG380");
    const std::string key = args::str(a, "k");
    std::string label = key, unit;
    for (const auto& r : assessFuel(f).rows)
        if (r.key == key) {
            label = r.label;
            unit = r.unit;
        }
    LabReading r = readFuelLimit(textOf(a, "text"), label, unit);
    if (r.refused()) throw UserError(r.message);
    return Json{{"value", opt(r.value)}};
}

// The stored state read for the page: saved analyses that fit their shape (the others left out
// and counted), the list's rows, the draft and the user limits.
std::optional<Json> savedFuel(const Json& s) {
    auto out = savedBase(s);
    if (!out) return std::nullopt;
    auto v = textMap(s.value("v", Json()));
    auto m = textMap(s.value("m", Json()));
    if (!v || !m) return std::nullopt;
    if (s.contains("g") && !s["g"].is_string()) return std::nullopt;
    (*out)["g"] = args::str(s, "g", "RMG380");
    (*out)["sl"] = textOf(s, "sl");
    (*out)["slc"] = textOf(s, "slc");
    (*out)["se"] = textOf(s, "se") == "w" ? "w" : "s";
    (*out)["v"] = textsJson(*v);
    (*out)["m"] = textsJson(*m);
    return out;
}

Json cmdFuelAnLoad(const Json& a) {
    const Json saved = a.is_object() && a.contains("saved") ? a["saved"] : Json();
    const double tz = args::num(a, "tz").value_or(0);
    Json records = Json::array(), rows = Json::array();
    int skipped = 0;
    if (saved.is_array()) {
        for (const auto& s : saved) {
            auto r = savedFuel(s);
            if (r)
                records.push_back(*r);
            else
                ++skipped;
        }
    } else if (!saved.is_null()) {
        skipped = 1;
    }
    // Newest first: the list is stored oldest first.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        const Json& s = *it;
        const Json& m = s["m"];
        std::string when = trimmed(textOf(m, "faDate"));
        if (when.empty() && s.contains("saved")) when = localDateOf(s["saved"].get<double>(), tz);
        const std::string supplier = trimmed(textOf(m, "faSupplier"));
        const std::string port = trimmed(textOf(m, "faPort"));
        rows.push_back({{"id", s["id"]},
                        {"cls", s["vc"]},
                        {"title", findFuelGrade(s["g"].get<std::string>()).label + " · " +
                                      (port.empty() ? "—" : port)},
                        {"sub", when + (supplier.empty() ? "" : " · " + supplier)},
                        {"badge", s["vt"]}});
    }
    Json out = {{"records", records},
                {"rows", rows},
                {"skipped", skipped},
                {"notice", skippedNotice(skipped)},
                {"count", records.empty() ? "" : std::to_string(records.size()) + " saved"},
                {"empty", "No saved analyses yet."}};
    if (a.is_object() && a.contains("draft")) {
        Json d = a["draft"];
        Json draft;
        if (d.is_object()) {
            Json probe = d;
            probe["id"] = "draft";
            if (auto r = savedFuel(probe)) {
                draft = *r;
                draft.erase("id");
                draft.erase("vc");
                draft.erase("vt");
            }
        }
        out["draft"] = draft;
    }
    if (a.is_object() && a.contains("limits")) {
        Json limits = Json::object();
        if (a["limits"].is_object())
            for (auto it = a["limits"].begin(); it != a["limits"].end(); ++it) {
                auto l = limitsOf(*it);
                if (l.empty()) continue;
                Json g = Json::object();
                for (const auto& [k, v] : l) g[k] = v;
                limits[it.key()] = g;
            }
        out["limits"] = limits;
    }
    return out;
}

Json cmdFuelAnGradeChange(const Json& a) {
    GradeChange c =
        changeGrade(args::str(a, "from", "RMG380"), args::str(a, "to", "RMG380"),
                    args::str(a, "sl"), args::flag(a, "picked"), args::flag(a, "hadResults"));
    return Json{{"clear", c.clearResults}, {"sl", c.sulphurChoice}, {"notice", c.notice}};
}

// The grade choice list, in its two groups.
Json cmdFuelAnGrades(const Json&) {
    Json res = Json::array(), dist = Json::array();
    for (const auto& g : fuelGrades())
        (g.residual ? res : dist).push_back({{"code", g.code}, {"label", g.label}});
    return Json{{"groups",
                 {{{"label", "Residual fuels (ISO 8217 Table 2)"}, {"grades", res}},
                  {{"label", "Distillate fuels (ISO 8217 Table 1)"}, {"grades", dist}}}},
                {"default", "RMG380"}};
}

ZF_COMMAND("fuelAnCheck", cmdFuelAnCheck);
ZF_COMMAND("fuelAnReport", cmdFuelAnReport);
ZF_COMMAND("fuelAnNotice", cmdFuelAnNotice);
ZF_COMMAND("fuelAnCanSave", cmdFuelAnCanSave);
ZF_COMMAND("fuelAnLimit", cmdFuelAnLimit);
ZF_COMMAND("fuelAnLoad", cmdFuelAnLoad);
ZF_COMMAND("fuelAnGrades", cmdFuelAnGrades);
ZF_COMMAND("fuelAnGradeChange", cmdFuelAnGradeChange);

ZF_STORE_KEY(kSavedKey, "fuel analysis: saved", Array, "");
ZF_STORE_KEY(kDraftKey, "fuel analysis: draft", None, nullptr);
ZF_STORE_KEY(kLimitsKey, "fuel analysis: limits", Object, nullptr);
ZF_SAMPLE_PAGE({"fuelan", kDraftKey, kSavedKey, "saved fuel analysis", "saved fuel analyses"});

}  // namespace
}  // namespace zf::lab
