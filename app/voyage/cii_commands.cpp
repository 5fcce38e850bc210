// The CII page's commands: the typed form in, the figures and every text of the card out.
#include <cmath>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "shell/store.hpp"
#include "voyage/cii.hpp"

namespace zf::voyage::cii {
namespace {

Inputs decode(const Json& a) {
    if (!a.is_object()) throw UserError("the CII inputs must be an object");
    Inputs in;
    in.type = args::str(a, "type");
    in.ship = args::str(a, "ship");
    in.dwt = args::typedText(a, "dwt");
    in.gt = args::typedText(a, "gt");
    in.dist = args::typedText(a, "dist");
    in.year = args::typedText(a, "year");
    auto fuel = a.find("fuel");
    if (fuel != a.end() && !fuel->is_null()) {
        if (!fuel->is_object())
            throw UserError("fuel must be an object of fuel ids and typed quantities");
        for (auto it = fuel->begin(); it != fuel->end(); ++it)
            in.fuel[it.key()] = args::typedText(*fuel, it.key().c_str());
    }
    return in;
}

const char* level(Level l) { return l == Level::Warn ? "warn" : "info"; }
const char* mark(Mark m) { return m == Mark::Good ? "good" : m == Mark::Bad ? "bad" : ""; }
std::string str(Rating r) { return std::string(1, letter(r)); }

Json figures(const Result& r) {
    Json j;
    j["ok"] = true;
    j["type"] = {
        {"id", r.type.id}, {"name", r.type.name}, {"capacity", r.type.byGt() ? "GT" : "DWT"}};
    j["capacity"] = r.capacity;
    j["distance"] = r.distance;
    j["year"] = r.year;
    j["z"] = r.z;
    j["co2"] = r.co2;
    j["fuelTotal"] = r.fuel;
    j["avgCf"] = r.avgCf;
    j["ship"] = r.ship;
    Json rows = Json::array();
    for (const auto& f : r.rows)
        rows.push_back(
            {{"id", f.id}, {"name", f.name}, {"mt", f.mt}, {"cf", f.cf}, {"co2", f.co2}});
    j["fuels"] = rows;
    j["line"] = {{"a", r.line.a}, {"c", r.line.c}, {"cref", r.line.cref}, {"note", r.line.note}};
    j["d"] = r.line.d;
    j["reference"] = r.reference;
    j["required"] = r.required;
    j["attained"] = r.attained;
    j["ratio"] = r.ratio;
    j["rating"] = str(r.rating);
    j["bounds"] = r.bounds;
    Json years = Json::array();
    for (const auto& y : r.years)
        years.push_back({{"year", y.year},
                         {"z", y.z},
                         {"required", y.required},
                         {"ratio", y.ratio},
                         {"rating", str(y.rating)}});
    j["years"] = years;
    return j;
}

Json view(const Card& c, Rating rating) {
    Json v;
    v["tag"] = c.tag;
    v["bYear"] = c.bYear;
    v["unit"] = c.unit;
    v["colour"] = colour(rating);
    v["verdict"] = c.verdict;
    v["heroLine"] = c.heroLine;
    Json seg = Json::array();
    for (const auto& s : c.segments)
        seg.push_back({{"letter", str(s.rating)},
                       {"colour", colour(s.rating)},
                       {"left", s.left},
                       {"width", s.width}});
    v["scale"] = {{"segments", seg}, {"marker", c.marker}, {"caption", c.caption}};
    Json kpis = Json::array();
    for (const auto& t : c.tiles)
        kpis.push_back(
            {{"cap", t.cap}, {"value", t.value}, {"sub", t.sub}, {"mark", mark(t.mark)}});
    v["kpis"] = kpis;
    Json checks = Json::array();
    for (const auto& ck : c.checks)
        checks.push_back({{"level", level(ck.level)}, {"text", ck.text}});
    v["checks"] = checks;
    Json bounds = Json::array();
    for (const auto& b : c.bounds)
        bounds.push_back({{"letter", str(b.rating)},
                          {"colour", colour(b.rating)},
                          {"range", b.range},
                          {"ratio", b.ratio},
                          {"on", b.on}});
    v["bounds"] = bounds;
    v["boundsHead"] = c.boundsHead;
    Json years = Json::array();
    for (const auto& y : c.years)
        years.push_back({{"year", y.year},
                         {"z", y.z},
                         {"required", y.required},
                         {"ratio", y.ratio},
                         {"rating", str(y.rating)},
                         {"colour", colour(y.rating)},
                         {"on", y.on}});
    v["years"] = years;
    v["workFuel"] = c.workFuel;
    v["workTotal"] = c.workTotal;
    v["workSteps"] = c.workSteps;
    return v;
}

Json cmdCompute(const Json& a) {
    Computation c = compute(decode(a));
    if (!c.ok()) {
        std::string msg;
        for (const auto& m : c.errors) msg += (msg.empty() ? "" : "\n") + m;
        return Json{{"ok", false}, {"message", msg}, {"err", c.errors}};
    }
    const Result& r = c.result;
    Json j = figures(r);
    j["view"] = view(card(r, assess(r)), r.rating);
    HistoryEntry h = history(r);
    j["history"] = {{"name", h.name}, {"value", h.value}};
    j["copy"] = copyText(r);
    Report rep = report(r);
    j["report"] = {{"title", rep.title}, {"sub", rep.sub},   {"file", rep.file},
                   {"sign", rep.sign},   {"foot", rep.foot}, {"html", rep.html}};
    return j;
}

// The tables the page builds its form from.
Json cmdSetup(const Json&) {
    Json types = Json::array(), fl = Json::array(), years = Json::array();
    for (const auto& t : shipTypes())
        types.push_back({{"id", t.id}, {"name", t.name}, {"byGt", t.byGt()}});
    for (const auto& f : fuels())
        fl.push_back(
            {{"id", f.id}, {"name", f.name}, {"note", f.note}, {"cf", fmt::toFixed(f.cf, 3)}});
    for (const auto& [y, z] : reductionFactors()) years.push_back(std::to_string(y));
    return Json{{"types", types}, {"fuels", fl}, {"years", years}};
}

// ---- The stored form, read back

// Fits a text field of the stored form: a text, or a number written as the page would show it.
bool storedText(const Json& v, std::string& out) {
    if (v.is_string()) {
        out = v.get<std::string>();
        return true;
    }
    if (v.is_number() && std::isfinite(v.get<double>())) {
        out = fmt::jsString(v.get<double>());
        return true;
    }
    return false;
}

std::string joinedLabels(const std::vector<std::string>& labels) {
    std::string out;
    for (const auto& l : labels) out += (out.empty() ? "" : ", ") + l;
    return out;
}

const char* kNothingSaved = " Nothing is saved over it until you change the form.";

// The stored form as the page fills it in: every member that fits its shape; the others are
// left out and named in the notice. Unknown members are ignored.
Json cmdLoad(const Json& a) {
    Json state = Json::object(), fuel = Json::object();
    std::vector<std::string> skipped;
    const Json none;
    const Json& s = a.is_object() && a.contains("stored") ? a["stored"] : none;
    const bool unreadable = args::flag(a, "unreadable");
    if (unreadable || !(s.is_null() || s.is_object())) {
        return Json{{"state", state},
                    {"skipped", 1},
                    {"notice", std::string("The saved CII form could not be read and was left out; "
                                           "the page starts with an empty form.") +
                                   kNothingSaved}};
    }
    auto member = [&](const char* key, const char* label, auto fits) {
        if (!s.is_object() || !s.contains(key) || s[key].is_null()) return;
        std::string text;
        if (storedText(s[key], text) && fits(text))
            state[key] = text;
        else
            skipped.push_back(label);
    };
    auto any = [](const std::string&) { return true; };
    member("type", "Ship type", [](const std::string& id) {
        for (const auto& t : shipTypes())
            if (t.id == id) return true;
        return false;
    });
    member("dwt", "Deadweight (DWT)", any);
    member("gt", "Gross tonnage (GT)", any);
    member("ship", "Ship name", any);
    member("year", "Rate against year", [](const std::string& y) {
        for (const auto& [year, z] : reductionFactors())
            if (std::to_string(year) == y) return true;
        return false;
    });
    member("dist", "Distance travelled (NM)", any);
    if (s.is_object() && s.contains("fuel") && !s["fuel"].is_null()) {
        if (!s["fuel"].is_object()) {
            skipped.push_back("Fuel consumed");
        } else {
            for (const auto& f : fuels()) {
                auto it = s["fuel"].find(f.id);
                if (it == s["fuel"].end() || it->is_null()) continue;
                std::string text;
                if (storedText(*it, text))
                    fuel[f.id] = text;
                else
                    skipped.push_back(f.name);
            }
        }
    }
    state["fuel"] = fuel;
    std::string notice;
    if (!skipped.empty()) {
        const bool one = skipped.size() == 1;
        notice = std::to_string(skipped.size()) + (one ? " saved entry" : " saved entries") +
                 " of the CII form could not be read and " + (one ? "was" : "were") +
                 " left out: " + joinedLabels(skipped) + "." + kNothingSaved;
    }
    return Json{{"state", state}, {"skipped", skipped.size()}, {"notice", notice}};
}

// The capacity note under the ship type.
Json cmdCapNote(const Json& a) {
    const ShipType& t = typeById(args::str(a, "type"));
    return Json{{"byGt", t.byGt()}, {"parts", capacityNote(t)}};
}

ZF_COMMAND("ciiCompute", cmdCompute);
ZF_COMMAND("ciiSetup", cmdSetup);
ZF_COMMAND("ciiCapNote", cmdCapNote);
ZF_COMMAND("ciiLoad", cmdLoad);
ZF_STORE_KEY("zefra_engine_cii_v1", "CII calculator", Object, nullptr);

}  // namespace
}  // namespace zf::voyage::cii
