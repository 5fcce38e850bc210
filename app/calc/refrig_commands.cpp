// Refrigeration and air conditioning: the page's fields as typed in, every output area out; the
// unit switch, the sample and the stored choices read back.
#include <cmath>

#include "calc/field_guards.hpp"
#include "calc/refrig.hpp"
#include "core/args.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "shell/guards.hpp"
#include "shell/store.hpp"

namespace zf::refrig {
using guards::range;
ZF_STORE_KEY("zefra_engine_refrig_v1", "refrigeration", None, nullptr);
// Pipe temperatures are only subtracted from a saturation temperature, never looked up, so their
// limits may reach beyond the −50…+65 °C table. The condenser temperature rfAt is looked up, and
// its limits lie well inside the table.
ZF_GUARD_RULES(range({"rfSt"}, -80, 80, "Pipe temperature must be −80…+80 °C."),
               range({"rfLt"}, -50, 80, "Pipe temperature must be −50…+80 °C."),
               range({"rfSw", "rfAt"}, -5, 45, "Sea water temperature must be −5…+45 °C."));

namespace {

// Describes one input of the page. The pressure flag decides which unit the field's name carries
// and whether cmdUnit converts it; the example is handed to the reader of typed values in
// cmdCompute.
struct Field {
    const char* id;
    const char* label;  // without the unit
    bool pressure;
    const char* example;
};
// The nine value fields, in the page's order.
const Field kFields[] = {
    {"rfSp", "Suction pressure", true, "1.10"},
    {"rfSt", "Suction pipe temperature", false, "-23"},
    {"rfLp", "Liquid (condensing) pressure", true, "15.8"},
    {"rfLt", "Liquid pipe temperature", false, "31"},
    {"rfSw", "Sea water inlet temperature", false, "28"},
    {"rfAp", "Condenser pressure", true, "8.5"},
    {"rfAt", "Condenser / sea water temperature", false, "28"},
    {"rfQp", "Pressure → temperature", true, "4.5"},
    {"rfQt", "Temperature → pressure", false, "-10"},
};

// Pressure fields carry the unit currently chosen, so a message about a field names the unit the
// user sees.
std::string fieldName(const Field& f, const Unit& u) {
    return std::string(f.label) + " (" + (f.pressure ? u.label : "°C") + ")";
}

// These names become CSS classes with the prefix "rf-" and are also sent as they are in the chip's
// JSON, so a change affects both.
const char* markName(Mark m) {
    return m == Mark::Good ? "good" : m == Mark::Warning ? "warn" : "bad";
}

// Writes the rows of figures first and the lines of text after them, whatever order compute()
// added them in. An empty area gives an empty string, which clears its place on the page.
std::string areaHtml(const Area& a) {
    std::string h;
    if (!a.rows.empty()) {
        h += "<div class=\"rf-rows\">";
        for (const auto& r : a.rows) {
            h += "<div class=\"rf-row\"><span>" + escapeHtml(r.label) + "</span><b>" +
                 escapeHtml(r.value) + "</b>";
            if (r.chip)
                h += "<span class=\"rf-chip rf-" + std::string(markName(r.chip->mark)) + "\">" +
                     escapeHtml(r.chip->text) + "</span>";
            h += "</div>";
        }
        h += "</div>";
    }
    for (const auto& l : a.lines) {
        h += "<p class=\"rf-line rf-" + std::string(markName(l.mark)) + "\">";
        // The text is cut first and each part escaped on its own. Escaping can lengthen a text, so
        // cutting afterwards would put the end of the bold part in the wrong place.
        if (l.strong)
            h += "<b>" + escapeHtml(l.text.substr(0, l.lead)) + "</b>" +
                 escapeHtml(l.text.substr(l.lead));
        else
            h += escapeHtml(l.text);
        h += "</p>";
    }
    return h;
}

// Without a diagnosis the muted hint from dxEmpty is shown; compute() sets that text in exactly
// this case.
std::string dxHtml(const Result& r) {
    if (!r.dx) return "<p class=\"rf-line rf-muted\">" + escapeHtml(r.dxEmpty) + "</p>";
    const Diagnosis& d = *r.dx;
    const char* cls = d.level == Level::Normal      ? "good"
                      : d.level == Level::Attention ? "warn"
                                                    : "note";
    std::string h = "<div class=\"rf-dx rf-" + std::string(cls) + "\"><span class=\"rf-lvl\">" +
                    levelLabel(d.level) + "</span><b>" + escapeHtml(d.title) + "</b><ul>";
    for (const auto& a : d.advice) h += "<li>" + escapeHtml(a) + "</li>";
    return h + "</ul></div>";
}

// Takes its columns from the result, so the same code draws the two-column chart of a refrigerant
// without glide and the three-column chart of a blend.
std::string chartHtml(const Result& r) {
    std::string h = "<table class=\"rf-pt\"><thead><tr>";
    for (const auto& c : r.chartHead) h += "<th>" + escapeHtml(c) + "</th>";
    h += "</tr><tr class=\"rf-sub\">";
    for (const auto& c : r.chartSub) h += "<th>" + escapeHtml(c) + "</th>";
    h += "</tr></thead><tbody>";
    for (const auto& row : r.chart) {
        h += "<tr>";
        // The first cell is the temperature and stays plain; the pressures after it get class "n".
        for (size_t i = 0; i < row.size(); ++i)
            h += (i ? "<td class=\"n\">" : "<td>") + escapeHtml(row[i]) + "</td>";
        h += "</tr>";
    }
    return h + "</tbody></table><p class=\"rf-note\">" + escapeHtml(r.chartNote) + "</p>";
}

// Null tells the page that there is no class because the reading is missing, which differs from
// any of the three marks.
Json chipJson(const std::optional<Chip>& c) {
    if (!c) return nullptr;
    return Json{{"text", c->text}, {"mark", markName(c->mark)}};
}
Json opt(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// The page's fields as typed ({rfGas, rfUnit, rfSp, …}); every output area as markup (the chart
// `pt` unless `chart` is false), the figures, the copied summary, and a message for each field
// whose text could not be read (that field counts as not given).
Json cmdCompute(const Json& a) {
    if (!a.is_object()) throw UserError("the refrigeration fields must be an object");
    Inputs in;
    in.gas = args::typedText(a, "rfGas");
    in.unit = args::typedText(a, "rfUnit");
    // The unit is resolved before the fields are read, because their names in messages contain it.
    // The fallback to the first unit must match the one in compute(), or messages and results
    // would name different units.
    const Unit& u = unitByCode(in.unit) ? *unitByCode(in.unit) : units()[0];
    // Paired with kFields by position: slot i receives the value of field i. A field added,
    // removed or moved in one list needs the same change in the other, or readings would land in
    // the wrong input.
    std::optional<double>* slots[] = {&in.sp, &in.st, &in.lp, &in.lt, &in.sw,
                                      &in.ap, &in.at, &in.qp, &in.qt};
    Json fields = Json::object();
    for (size_t i = 0; i < std::size(kFields); ++i) {
        // Each field has its own try block, so one unreadable text does not stop the rest. When
        // reading throws, the assignment does not happen and the slot stays empty, which compute()
        // treats as not given.
        try {
            *slots[i] = args::typed(a, kFields[i].id, read::Kind::Decimal, fieldName(kFields[i], u),
                                    kFields[i].example);
        } catch (const UserError& e) {
            fields[kFields[i].id] = e.what();
        }
    }
    in.chart = args::flag(a, "chart", true);
    Result r = compute(in);
    // The summary repeats these four readings as the user wrote them, so "1.10" is not turned into
    // "1.1".
    Typed typed{args::typedText(a, "rfSp"), args::typedText(a, "rfSt"), args::typedText(a, "rfLp"),
                args::typedText(a, "rfLt")};
    Json j;
    j["ok"] = true;
    j["fields"] = fields;
    j["gas"] = r.gas->id;
    j["unit"] = r.unit->code;
    j["unitLabel"] = r.unit->label;
    j["gasInfo"] = "<b>" + escapeHtml(r.gasTitle) + "</b> " + escapeHtml(r.gasNote) +
                   "<br><small>" + escapeHtml(r.range) + "</small>";
    j["sh"] = areaHtml(r.sh);
    j["sc"] = areaHtml(r.sc);
    j["dx"] = dxHtml(r);
    j["air"] = areaHtml(r.air);
    j["q"] = areaHtml(r.quick);
    // The chart changes only with the refrigerant and the unit: left out on request.
    if (in.chart) j["pt"] = chartHtml(r);
    // An array with the title of the diagnosis, or an empty one when there is none.
    Json titles = Json::array();
    if (r.dx) titles.push_back(r.dx->title);
    // The figures here are unrounded, while the classes come from figures rounded to one decimal.
    // Superheat can thus be 2.96 with the class "Normal".
    j["state"] = {{"refrigerant", r.gas->label},
                  {"te", opt(r.te)},
                  {"superheat", opt(r.superheat)},
                  {"superheatClass", chipJson(r.shChip)},
                  {"tc", opt(r.tc)},
                  {"tcDew", opt(r.tcDew)},
                  {"subcooling", opt(r.subcooling)},
                  {"subcoolingClass", chipJson(r.scChip)},
                  {"aboveSea", opt(r.aboveSea)},
                  {"diagnosis", titles}};
    j["copy"] = summary(r, typed);
    j["copied"] = "Copied.";
    return j;
}

// The choices of the page and the labels of its fields.
Json cmdSetup(const Json&) {
    Json gases = Json::array(), us = Json::array(), fl = Json::array();
    for (const auto& g : refrigerants()) gases.push_back({{"id", g.id}, {"label", g.label}});
    for (const auto& u : units())
        us.push_back({{"code", u.code}, {"label", u.label}, {"option", u.option}});
    for (const auto& f : kFields) fl.push_back({{"id", f.id}, {"pressure", f.pressure}});
    return Json{{"ok", true}, {"gases", gases}, {"units", us}, {"fields", fl}};
}

// The stored record read back: only the refrigerant and the unit, when they are known ones.
Json cmdLoad(const Json& a) {
    // A named null value gives the reference below something that outlives the expression, and
    // lets a missing record take the same path as one that is not an object.
    const Json none;
    const Json& s = a.is_object() && a.contains("stored") ? a["stored"] : none;
    // The defaults are set first and replaced only by accepted values, so the answer holds a
    // usable refrigerant and unit even with no stored record.
    Json out = {{"ok", true}, {"rfGas", "R404A"}, {"rfUnit", "bar"}};
    if (s.is_object()) {
        // Takes a stored value only if the key exists, holds a string and names a known item. The
        // two keys are judged separately: an unknown refrigerant falls back to R404A while a valid
        // unit beside it is kept.
        auto known = [&](const char* key, auto find) {
            auto it = s.find(key);
            if (it != s.end() && it->is_string() && find(it->template get<std::string>()))
                out[key] = it->template get<std::string>();
        };
        known("rfGas", [](const std::string& v) { return refrigerantById(v) != nullptr; });
        known("rfUnit", [](const std::string& v) { return unitByCode(v) != nullptr; });
    }
    return out;
}

// A change of unit: the pressure fields that hold numbers, converted; the others as they are.
Json cmdUnit(const Json& a) {
    // Unlike cmdCompute, an unknown unit is an error here and does not fall back to bar, because
    // converting with the wrong factor would change the user's figures.
    const Unit* from = unitByCode(args::str(a, "from"));
    const Unit* to = unitByCode(args::str(a, "to"));
    if (!from || !to) throw UserError("from and to must be unit codes (bar, psi, kpa, mpa)");
    Json fields = Json::object();
    for (const auto& f : kFields) {
        // Temperatures do not depend on the pressure unit, so they are left out of the answer.
        if (!f.pressure) continue;
        std::string t = args::typedText(a.value("fields", Json::object()), f.id);
        read::Reading r = read::number(t, read::Kind::Decimal);
        // Text that does not read as a number comes back just as typed, so nothing the user
        // entered is lost. A typed "1.10" switched from bar to kPa becomes "110.0".
        fields[f.id] = r.ok() ? convertTyped(r.value, *from, *to) : t;
    }
    return Json{
        {"ok", true}, {"fields", fields}, {"toast", "Pressures converted to " + to->label + "."}};
}

// The filled values equal the examples in kFields and give both superheat and subcooling, so the
// sample shows a full diagnosis. The empty texts clear what was typed for the air check and the
// quick conversion.
Json cmdSample(const Json&) {
    return Json{{"ok", true},
                {"fields",
                 {{"rfGas", "R404A"},
                  {"rfUnit", "bar"},
                  {"rfSp", "1.10"},
                  {"rfSt", "-23"},
                  {"rfLp", "15.8"},
                  {"rfLt", "31"},
                  {"rfSw", "28"},
                  {"rfAp", ""},
                  {"rfAt", ""},
                  {"rfQp", ""},
                  {"rfQt", ""}}}};
}

ZF_COMMAND("refrigCompute", cmdCompute);
ZF_COMMAND("refrigSetup", cmdSetup);
ZF_COMMAND("refrigLoad", cmdLoad);
ZF_COMMAND("refrigUnit", cmdUnit);
ZF_COMMAND("refrigSample", cmdSample);

}  // namespace
}  // namespace zf::refrig
