// The water test log's commands. The page keeps one record (the system on screen, the limits of
// each system and the saved tests) and hands it over with every call; each change answers the
// new record for the page to store.
#include <algorithm>
#include <cmath>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "lab/lab_json.hpp"
#include "lab/water.hpp"
#include "shell/store.hpp"

namespace zf::water {
namespace {

// normalise and cmdSetup loop over this list, so a further system would get stored limits and a
// place in the setup answer only once it is added here.
const System kSystems[] = {System::Cool, System::Boil};

using lab::textOf;

// Reads one stored number, for limits and for test results alike. A text such as "80", a null or a
// number that is not finite gives no value, so later comparisons never meet a NaN.
std::optional<double> bound(const Json& v) {
    if (!v.is_number() || !std::isfinite(v.get<double>())) return std::nullopt;
    return v.get<double>();
}
// A missing bound is written as null, which bound reads back as missing, so limits survive being
// stored and loaded.
Json boundJson(const std::optional<double>& b) { return b ? Json(*b) : Json(); }

// Limits as stored: parameter key → [minimum or null, maximum or null].
Limits limitsFrom(System s, const Json& v) {
    Limits out;
    if (!v.is_object()) return out;
    // The loop runs over the system's parameters and not over the stored keys, so unknown keys
    // drop out here. A pair such as [80, null] gives a minimum only; a parameter without a pair of
    // exactly two items gets no entry, which limitOf later reads as no bounds.
    for (const auto& p : params(s)) {
        auto it = v.find(p.key);
        if (it == v.end() || !it->is_array() || it->size() != 2) continue;
        out[p.key] = {bound((*it)[0]), bound((*it)[1])};
    }
    return out;
}
Json limitsJson(const Limits& l) {
    Json o = Json::object();
    for (const auto& [k, b] : l) o[k] = Json::array({boundJson(b.min), boundJson(b.max)});
    return o;
}

// The stored record made whole: a system that is not "boil" is cooling water, a system without
// its limits gets its first preset, a log that is not an array is empty and entries that are
// not objects are left out.
Json normalise(const Json& stored, std::size_t& skipped) {
    // Works on a copy, so fields other than sys, lim and log pass through unchanged and are stored
    // again with the record.
    Json r = stored.is_object() ? stored : Json::object();
    r["sys"] = systemId(systemOf(textOf(r, "sys")));
    Json lim = r.contains("lim") && r["lim"].is_object() ? r["lim"] : Json::object();
    // After this loop both systems have a known preset id and an object of limits. currentLimits,
    // cmdPreset and cmdLimit index straight into these places and depend on that.
    for (System s : kSystems) {
        const char* id = systemId(s);
        Json l = lim.contains(id) && lim[id].is_object() ? lim[id] : Json::object();
        const Preset* p = preset(s, textOf(l, "preset"));
        // The id and the limits are mended separately. A known preset without limits gets its own
        // limits back; an unknown id over readable limits becomes the first preset's id while the
        // limits stay.
        if (!p || !l.contains("v") || !l["v"].is_object()) {
            if (!p) p = &presets(s).front();
            l["preset"] = p->id;
            if (!l.contains("v") || !l["v"].is_object()) l["v"] = limitsJson(p->limits);
        }
        // Reading the limits and writing them again drops unknown keys and turns unreadable bounds
        // into null: ["80", 100] becomes [null, 100].
        l["v"] = limitsJson(limitsFrom(s, l["v"]));
        lim[id] = l;
    }
    r["lim"] = lim;
    Json log = Json::array();
    if (r.contains("log") && r["log"].is_array()) {
        for (const auto& e : r["log"])
            if (e.is_object())
                log.push_back(e);
            else
                ++skipped;
    } else if (r.contains("log") && !r["log"].is_null()) {
        // A log of the wrong type counts as one entry left out, so that cmdLoad has something to
        // report; a missing or null log is simply an empty one.
        ++skipped;
    }
    r["log"] = log;
    return r;
}

// The way in for each command that works on the page's record. The count of skipped entries is
// dropped because only cmdLoad reports it. A call without a record works on the defaults: cooling
// water, first presets and an empty log.
Json record(const Json& a) {
    std::size_t skipped = 0;
    return normalise(a.is_object() && a.contains("record") ? a["record"] : Json(), skipped);
}
System current(const Json& rec) { return systemOf(textOf(rec, "sys")); }
// Needs a record that went through normalise: indexing a const Json does not create a missing key,
// so the system's limits must already be there.
Limits currentLimits(const Json& rec, System s) {
    return limitsFrom(s, rec["lim"][systemId(s)]["v"]);
}

// One log entry in typed form. vals holds only results that could be read, so a missing key means
// not tested, which is different from a result of 0.
struct Test {
    std::string id, unit, date, dose, rem;
    System sys = System::Cool;
    std::map<std::string, double> vals;
    Limits lim;
    double created = 0;
};
// A saved test, judged against the limits saved with it (the system's current limits when it
// has none).
Test testFrom(const Json& e, const Json& rec) {
    Test t;
    t.id = textOf(e, "id");
    // The system has to be known before the values and limits are read, because it decides which
    // parameter keys are looked for in both.
    t.sys = systemOf(textOf(e, "sys"));
    t.unit = textOf(e, "unit");
    t.date = textOf(e, "date");
    t.dose = textOf(e, "dose");
    t.rem = textOf(e, "rem");
    if (e.contains("created") && e["created"].is_number()) t.created = e["created"].get<double>();
    if (e.contains("vals") && e["vals"].is_object())
        for (const auto& p : params(t.sys))
            if (auto v = e["vals"].find(p.key); v != e["vals"].end())
                if (auto b = bound(*v)) t.vals[p.key] = *b;
    // An empty object of limits counts as saved limits without bounds, so it does not fall back to
    // the current ones. Tests with their own limits keep their marks when the user changes the
    // limits later.
    t.lim = e.contains("lim") && e["lim"].is_object() ? limitsFrom(t.sys, e["lim"])
                                                      : currentLimits(rec, t.sys);
    return t;
}
// Returns the tests of both systems in log order, so callers filter by sys themselves.
std::vector<Test> tests(const Json& rec) {
    std::vector<Test> out;
    for (const auto& e : rec["log"]) out.push_back(testFrom(e, rec));
    return out;
}
// An absent key gives a Limit with neither bound, which judge answers with Mark::None.
Limit limitOf(const Limits& l, const std::string& key) {
    auto it = l.find(key);
    return it == l.end() ? Limit{} : it->second;
}

// Typed results: key → text. The texts that cannot be read come back as field messages.
std::map<std::string, double> typedValues(const Json& a, System s,
                                          std::map<std::string, std::string>& refused) {
    std::map<std::string, double> vals;
    const Json v = a.contains("vals") && a["vals"].is_object() ? a["vals"] : Json::object();
    for (const auto& p : params(s)) {
        // Each field ends in one of three ways: a readable number goes to vals, an unreadable text
        // goes to refused, and an empty field goes to neither. The refusal shows an example number
        // taken from the placeholder, so "e.g. 8.9" gives "8.9", and "12" stands in where the
        // placeholder has no such start.
        const std::string text = textOf(v, p.key.c_str());
        read::Reading r = read::number(text, read::Kind::Either);
        if (r.ok())
            vals[p.key] = r.value;
        else if (!r.empty())
            refused[p.key] = read::refusal(
                r, text, shortName(p) + (p.unit == "—" ? "" : " (" + p.unit + ")"),
                p.placeholder.rfind("e.g. ", 0) == 0 ? p.placeholder.substr(5) : "12");
    }
    return vals;
}

Json verdictJson(const Verdict& v) {
    // Starting from an array makes a verdict without rows answer an empty list and not null.
    Json rows = Json::array();
    for (const auto& r : v.rows)
        rows.push_back({{"level", r.level}, {"line", r.line}, {"advice", r.advice}});
    return Json{{"kind", v.kind}, {"text", v.text}, {"rows", rows}};
}

Json cmdLoad(const Json& a) {
    std::size_t skipped = 0;
    const Json none;
    // Both choices are existing const values, so s refers to the stored record without copying it;
    // none has to live as long as s does.
    const Json& s = a.contains("stored") ? a["stored"] : none;
    Json rec = normalise(s, skipped);
    std::string notice;
    // Nothing stored yet is null and gives no notice. A stored value of another type gives the
    // first text; normalise then starts from an empty object and skips nothing, so the two notices
    // cannot both apply.
    if (!s.is_null() && !s.is_object())
        notice =
            "The saved water test log could not be read; the page starts fresh. Nothing is "
            "saved over it until you change something.";
    else if (skipped)
        notice = std::to_string(skipped) +
                 (skipped == 1 ? " saved test could not be read and was"
                               : " saved tests could not be read and were") +
                 " left out.";
    return Json{{"record", rec}, {"notice", notice}};
}

// Takes nothing from the call: the answer is built from the fixed tables alone and does not depend
// on the record.
Json cmdSetup(const Json&) {
    Json sys = Json::array(), ps = Json::object(), pr = Json::object();
    for (System s : kSystems) {
        sys.push_back({systemId(s), systemName(s)});
        Json list = Json::array(), pl = Json::array();
        for (const auto& p : params(s))
            list.push_back({{"key", p.key}, {"name", p.name}, {"placeholder", p.placeholder}});
        for (const auto& p : presets(s)) pl.push_back({p.id, p.name});
        ps[systemId(s)] = list;
        pr[systemId(s)] = pl;
    }
    return Json{{"systems", sys}, {"params", ps}, {"presets", pr}};
}

// The typed results checked: each field's line and mark, and the verdict.
Json cmdCheck(const Json& a) {
    Json rec = record(a);
    System s = current(rec);
    Limits lim = currentLimits(rec, s);
    std::map<std::string, std::string> refused;
    // Unlike cmdSave, an unreadable field does not stop the check. Its message goes to that field,
    // while the readable values are still judged and passed to the verdict.
    auto vals = typedValues(a, s, refused);
    Json fields = Json::array();
    for (const auto& p : params(s)) {
        Limit l = limitOf(lim, p.key);
        auto it = vals.find(p.key);
        // Mark::None covers two cases that the mark text tells apart: a field without a readable
        // value shows an empty mark, and a value without bounds shows "—". The class is empty for
        // both.
        Mark m = it == vals.end() ? Mark::None : judge(it->second, l);
        fields.push_back({{"key", p.key},
                          {"sub", p.unit + " · limit " + limitText(l)},
                          {"mark", it == vals.end() ? "" : markWord(m)},
                          {"cls", markClass(m)},
                          {"message", refused.count(p.key) ? refused[p.key] : ""}});
    }
    return Json{{"fields", fields}, {"verdict", verdictJson(verdict(s, vals, lim))}};
}

// Puts the oldest test first. cmdView, cmdReport and trend do not sort; they take the end of the
// log as the newest test, so whatever adds an entry has to call this.
void sortLog(Json& rec) {
    std::stable_sort(rec["log"].begin(), rec["log"].end(), [](const Json& x, const Json& y) {
        const std::string dx = textOf(x, "date"), dy = textOf(y, "date");
        // Comparing the dates as text gives calendar order because cmdSave stores them as ten
        // characters, year first.
        if (dx != dy) return dx < dy;
        // Tests of the same day follow the time they were saved; one without that time counts as 0
        // and comes before the others of its day.
        return x.value("created", 0.0) < y.value("created", 0.0);
    });
}

// Checks the name, the values and the dates before it touches the log, so a refused call changes
// nothing. The record is only answered, not written; the page does the storing.
Json cmdSave(const Json& a) {
    Json rec = record(a);
    System s = current(rec);
    // Blanks around the name are removed because history and trend group tests by exact text. Case
    // still counts: "Aux boiler" and "Aux Boiler" would be two systems.
    const std::string unit = args::trimmed(a, "unit");
    if (unit.empty())
        throw UserError(
            "Type the engine or system name, e.g. “ME jacket water” or “Aux boiler”. Use the same "
            "name every time — the history and trend use it.");
    // Matches the mark that cmdSample puts in its name. It is looked for anywhere in the text, so
    // adding words around it does not let the sample into the log.
    if (unit.find("[Sample]") != std::string::npos)
        throw UserError("This is sample data. Type your own engine or system name before saving.");
    std::map<std::string, std::string> refused;
    auto vals = typedValues(a, s, refused);
    // Tested before the check for no values, so a single unreadable field gets its own message and
    // not the request for a result. With several, the first by key in alphabetical order is
    // reported, which need not be the first on screen.
    if (!refused.empty()) throw UserError(refused.begin()->second);
    if (vals.empty()) throw UserError("Type at least one test result.");
    const std::string today = args::str(a, "today");
    if (!parseDate(today)) throw UserError("today must be the local date as YYYY-MM-DD");
    std::string date = args::trimmed(a, "date");
    if (date.empty()) date = today;  // an empty date is today's
    // The length is checked as well because dates are compared as text here and in sortLog:
    // "2026-9-05" would otherwise sort after "2026-10-01".
    if (!parseDate(date) || date.size() != 10)
        throw UserError("Enter the test date as a date, for example " + today + ".");
    // Today's own date passes; only a later one is refused.
    if (date > today) throw UserError("The test date is in the future.");
    // Serves only to order tests of one day. Without it the test gets 0 and goes ahead of that
    // day's tests with a later time.
    const double now = args::num(a, "now").value_or(0);
    Json v = Json::object();
    for (const auto& [k, x] : vals) v[k] = x;
    // The limits in force are copied into the entry in their stored form, which testFrom reads
    // back. That copy is what keeps the marks of old tests fixed when a preset or a bound changes.
    rec["log"].push_back({{"id", args::str(a, "newId")},
                          {"sys", systemId(s)},
                          {"unit", unit},
                          {"date", date},
                          {"vals", v},
                          {"lim", rec["lim"][systemId(s)]["v"]},
                          {"dose", args::trimmed(a, "dose")},
                          {"rem", args::trimmed(a, "rem")},
                          {"created", now}});
    // A test may be entered with an earlier date, so appending alone would not keep the log in
    // order.
    sortLog(rec);
    return Json{{"record", rec},
                {"name", unit},
                {"notice", "Test saved — " + unit + "."},
                {"refused", "Device storage is full or disabled."}};
}

Json cmdSwitch(const Json& a) {
    Json rec = record(a);
    // Going through systemOf and back to an id means only "cool" or "boil" can be stored. The
    // limits stay as they are, since each system has its own.
    rec["sys"] = systemId(systemOf(args::str(a, "sys")));
    return Json{{"record", rec}};
}

Json cmdPreset(const Json& a) {
    Json rec = record(a);
    System s = current(rec);
    // The id is looked up among the presets of the system on screen only, so an id known to just
    // the other system is refused.
    const Preset* p = preset(s, args::str(a, "preset"));
    if (!p) throw UserError("preset must be one of the presets of this system");
    rec["lim"][systemId(s)]["preset"] = p->id;
    // Choosing a preset replaces bounds the user typed. Saved tests keep their marks, as they are
    // judged by the limits stored with them.
    if (!p->custom) rec["lim"][systemId(s)]["v"] = limitsJson(p->limits);
    return Json{{"record", rec}, {"source", p->source}};
}

// The limit table of the system on screen: rows {key, name, min, max} as the inputs show them.
Json limitRows(const Json& rec) {
    System s = current(rec);
    Limits lim = currentLimits(rec, s);
    Json rows = Json::array();
    // Every parameter gets a row, also one without an entry in the limits; its inputs are then
    // blank, which is also how cmdLimit reads a removed bound.
    for (const auto& p : params(s)) {
        Limit l = limitOf(lim, p.key);
        rows.push_back({{"key", p.key},
                        {"name", p.name},
                        {"min", l.min ? fmt::jsString(*l.min) : ""},
                        {"max", l.max ? fmt::jsString(*l.max) : ""}});
    }
    const Preset* p = preset(s, textOf(rec["lim"][systemId(s)], "preset"));
    return Json{{"rows", rows},
                {"preset", p ? p->id : ""},
                {"source", p ? p->source : ""},
                {"head", {"Parameter", "Min", "Max"}}};
}
Json cmdLimits(const Json& a) { return limitRows(record(a)); }

// A typed bound: empty is no bound; a text that cannot be read empties the field and changes
// nothing; a minimum above the maximum is refused with a question and the field emptied.
Json cmdLimit(const Json& a) {
    // Changes one side of one parameter and keeps the other side as stored. An answer with "clear"
    // carries no record, so there is nothing for the page to store.
    Json rec = record(a);
    System s = current(rec);
    const std::string key = args::str(a, "key");
    if (!param(s, key)) throw UserError("key must be a parameter of this system");
    // Any side other than "min" is taken as the maximum.
    const bool isMin = args::str(a, "side") == "min";
    read::Reading r = read::number(args::str(a, "text"), read::Kind::Either);
    if (!r.ok() && !r.empty()) return Json{{"clear", true}};
    Limits lim = currentLimits(rec, s);
    Limit l = limitOf(lim, key);
    (isMin ? l.min : l.max) = r.ok() ? std::optional<double>(r.value) : std::nullopt;
    // The new bound is compared with the stored one on the other side. With a stored maximum of
    // 50, a typed minimum of 80 is refused; a minimum of 50 passes, since equal bounds are
    // allowed.
    if (l.min && l.max && *l.min > *l.max)
        return Json{{"clear", true},
                    {"ask",
                     {{"title", "Check the limits"},
                      {"text", "Minimum is larger than maximum."},
                      {"ok", "OK"}}}};
    lim[key] = l;
    rec["lim"][systemId(s)]["v"] = limitsJson(lim);
    // Each system needs a preset with this id: normalise would replace an unknown one with the
    // first preset's id on the next call.
    rec["lim"][systemId(s)]["preset"] = "custom";
    return Json{{"record", rec}, {"notice", "Limits saved as your own (Custom)."}};
}

Json cmdDelete(const Json& a) {
    Json rec = record(a);
    // Keeping the other entries in their order leaves the log sorted. An id that matches nothing
    // answers the log unchanged.
    Json kept = Json::array();
    for (const auto& e : rec["log"])
        if (textOf(e, "id") != args::str(a, "id")) kept.push_back(e);
    rec["log"] = kept;
    return Json{{"record", rec}};
}

// Lists each name of one system once, compared exactly. The order is by bytes, so capitals come
// before small letters.
std::vector<std::string> namesOf(const std::vector<Test>& all, System s) {
    std::vector<std::string> names;
    for (const auto& t : all)
        if (t.sys == s && std::find(names.begin(), names.end(), t.unit) == names.end())
            names.push_back(t.unit);
    std::sort(names.begin(), names.end());
    return names;
}

// The trend of one value: the last 20 tests that have it, on a 420 × 230 chart.
Json trend(const std::vector<const Test*>& ofName, const Param& p) {
    std::vector<const Test*> pts;
    // Tests without this value drop out before the cut below, so the limit of 20 counts points on
    // the chart and not tests.
    for (const Test* t : ofName)
        if (t->vals.count(p.key)) pts.push_back(t);
    // The tests come oldest first, so removing from the front keeps the newest.
    if (pts.size() > 20) pts.erase(pts.begin(), pts.end() - 20);
    Json c;
    // The answer then holds only the message and none of the chart's parts. Below this point there
    // is at least one test, which back() and pts[0] need.
    if (pts.empty()) {
        c["message"] = "No " + shortName(p) + " results for this system yet.";
        return c;
    }
    // The margins leave a plot area of 364 × 186, from 46 to 410 across and from 14 to 200 down.
    const double W = 420, H = 230, L = 46, R = 10, T = 14, B = 30;
    // The band and its lines follow the limits of the newest test shown, while each point is
    // judged by its own. A point inside the band can therefore be "bad" if the limits have changed
    // since.
    const Limit bounds = limitOf(pts.back()->lim, p.key);
    double lo = pts[0]->vals.at(p.key), hi = lo;
    for (const Test* t : pts) {
        lo = std::min(lo, t->vals.at(p.key));
        hi = std::max(hi, t->vals.at(p.key));
    }
    // The bounds widen the range so that their lines fall inside the plot even when the values lie
    // far away. Values from 620 to 900 with limits 700–2400 give a range of 620 to 2400.
    if (bounds.min) lo = std::min(lo, *bounds.min), hi = std::max(hi, *bounds.min);
    if (bounds.max) lo = std::min(lo, *bounds.max), hi = std::max(hi, *bounds.max);
    // Equal ends would make y divide by zero. A single 8.9 without limits gets the range 7.9 to
    // 9.9, and the padding makes it 7.6 to 10.2.
    if (lo == hi) lo -= 1, hi += 1;
    const double pad = 0.15 * (hi - lo);
    lo -= pad;
    hi += pad;
    // Pixels count downwards, so hi lands at 14 and lo at 200. The lambda reads lo and hi by
    // reference and is right only once both have their padding.
    auto y = [&](double v) { return T + (hi - v) / (hi - lo) * (H - T - B); };
    c["size"] = {W, H};
    c["plot"] = {L, T, W - L - R, H - T - B};
    // A missing bound lets the band run to the edge of the plot. With neither bound it would fill
    // the whole plot, which is why hasBand goes with it.
    c["band"] = {y(bounds.max ? *bounds.max : hi), y(bounds.min ? *bounds.min : lo)};
    c["hasBand"] = bounds.min || bounds.max;
    Json lines = Json::array();
    if (bounds.max) lines.push_back({y(*bounds.max), "max " + fmt::jsString(*bounds.max), "end"});
    if (bounds.min) lines.push_back({y(*bounds.min), "min " + fmt::jsString(*bounds.min), "start"});
    c["bounds"] = lines;
    Json axis = Json::array();
    // Five labels from top to bottom, at the ends and the quarters of the range.
    for (int k = 0; k <= 4; ++k) {
        const double v = hi - (hi - lo) * k / 4;
        axis.push_back({y(v), fmt::toFixed(v, p.decimals)});
    }
    c["axis"] = axis;
    // Rounded up, so about six dates are written: 20 points give a step of 4 and dates at points
    // 0, 4, 8, 12, 16 and 19. With one point it is still 1, so the remainder below never divides
    // by zero.
    const std::size_t n = pts.size(), every = (n + 5) / 6;
    Json points = Json::array(), dates = Json::array();
    for (std::size_t i = 0; i < n; ++i) {
        const double v = pts[i]->vals.at(p.key);
        // A single point stands in the middle, at 228, because spreading the points divides by n -
        // 1.
        const double x = n == 1 ? L + (W - L - R) / 2 : L + (W - L - R) * i / (n - 1);
        Mark m = judge(v, limitOf(pts[i]->lim, p.key));
        points.push_back({x, y(v), m == Mark::Low || m == Mark::High ? "bad" : "ok",
                          dayText(pts[i]->date) + ": " + valueText(v, p.decimals) +
                              (p.unit == "—" ? "" : " " + p.unit)});
        if (i % every == 0 || i == n - 1) {
            std::string d = dayText(pts[i]->date);
            // Cuts the year off at the last blank, so "1 Dec 2026" becomes "1 Dec"; a text without
            // a blank is shown whole.
            auto sp = d.rfind(' ');
            dates.push_back({x, sp == std::string::npos ? d : d.substr(0, sp)});
        }
    }
    c["points"] = points;
    c["dates"] = dates;
    const double last = pts.back()->vals.at(p.key);
    std::string sub =
        (p.unit == "—" ? std::string("—") : p.unit) + " · last " + valueText(last, p.decimals);
    // The previous test here is the one before that has this value, which need not be the test
    // saved just before.
    if (n >= 2)
        sub += " (" + sinceText(last, pts[n - 2]->vals.at(p.key), p.decimals) + " since previous)";
    c["title"] = shortName(p);
    c["sub"] = sub;
    return c;
}

Json cmdView(const Json& a) {
    Json rec = record(a);
    System s = current(rec);
    // ofName points into this vector, so it must not change or go away before the answer is built.
    std::vector<Test> all = tests(rec);
    std::vector<std::string> names = namesOf(all, s);
    std::string name = args::str(a, "name");
    // The name may no longer exist, for instance after its last test was deleted or the system was
    // switched; the first name in order then takes its place.
    if (std::find(names.begin(), names.end(), name) == names.end())
        name = names.empty() ? "" : names.front();
    const Param* p = param(s, args::str(a, "param"));
    if (!p) p = &params(s).front();
    std::vector<const Test*> ofName;
    std::size_t count = 0;
    for (const auto& t : all) {
        if (t.sys != s) continue;
        // Counts the tests of the whole system, not only those of the chosen name.
        ++count;
        if (t.unit == name) ofName.push_back(&t);
    }
    Json j;
    j["names"] = names;
    j["name"] = name;
    j["noNames"] = "— no tests saved yet —";
    Json ps = Json::array();
    for (const auto& q : params(s)) ps.push_back({q.key, shortName(q)});
    j["params"] = ps;
    j["param"] = p->key;
    j["count"] = std::to_string(count) + (count == 1 ? " test" : " tests");
    Json head = Json::array({"Date"});
    for (const auto& q : params(s)) head.push_back(shortName(q));
    head.push_back("Dosed / remarks");
    j["head"] = head;
    Json rows = Json::array();
    // The table runs newest first, while trend gets the same list oldest first.
    for (auto it = ofName.rbegin(); it != ofName.rend(); ++it) {
        const Test& t = **it;
        Json cells = Json::array();
        for (const auto& q : params(s)) {
            auto v = t.vals.find(q.key);
            if (v == t.vals.end()) {
                cells.push_back({"—", ""});
                continue;
            }
            // Uses the limits saved with the test, so the arrows agree with the points on the
            // chart and with the printed log.
            Mark m = judge(v->second, limitOf(t.lim, q.key));
            cells.push_back({valueText(v->second, q.decimals) + (m == Mark::Low    ? " ↓"
                                                                 : m == Mark::High ? " ↑"
                                                                                   : ""),
                             markClass(m)});
        }
        std::string notes = t.dose;
        if (!t.rem.empty()) notes += (notes.empty() ? "" : " · ") + t.rem;
        rows.push_back({{"id", t.id},
                        {"date", dayText(t.date)},
                        {"cells", cells},
                        {"notes", notes.empty() ? "—" : notes}});
    }
    j["rows"] = rows;
    j["chart"] = ofName.empty() ? Json{{"message",
                                        "Saved tests appear here, with a trend chart for each "
                                        "value."}}
                                : trend(ofName, *p);
    j["deleteAsk"] = "Delete?";
    return j;
}

std::string esc(const std::string& s) { return escapeHtml(s); }

Json cmdReport(const Json& a) {
    Json rec = record(a);
    System s = current(rec);
    std::vector<Test> all = tests(rec);
    std::vector<std::string> names = namesOf(all, s);
    // Looks only at the system on screen, so tests of the other one do not make a report possible.
    if (names.empty()) throw UserError("No saved tests yet.");
    // Used only for the table of limits at the top; the results below are judged by the limits
    // each test was saved with.
    Limits lim = currentLimits(rec, s);
    std::string html =
        "<h2>Limits in use</h2><table><tr><th>Parameter</th><th>Unit</th>"
        "<th>Limit</th></tr>";
    for (const auto& p : params(s))
        html += "<tr><td>" + esc(p.name) + "</td><td>" + esc(p.unit) + "</td><td>" +
                esc(limitText(limitOf(lim, p.key))) + "</td></tr>";
    html += "</table>";
    for (const auto& name : names) {
        std::vector<const Test*> of;
        for (const auto& t : all)
            if (t.sys == s && t.unit == name) of.push_back(&t);
        // Each name keeps its newest 30 tests. They are printed oldest first, the opposite of the
        // table on screen.
        if (of.size() > 30) of.erase(of.begin(), of.end() - 30);
        html += "<h2>" + esc(name) + "</h2><table><tr><th>Date</th>";
        for (const auto& p : params(s)) html += "<th class=\"n\">" + esc(shortName(p)) + "</th>";
        html += "<th>Dosed / remarks</th></tr>";
        for (const Test* t : of) {
            html += "<tr><td>" + esc(dayText(t->date)) + "</td>";
            for (const auto& p : params(s)) {
                auto v = t->vals.find(p.key);
                if (v == t->vals.end()) {
                    html += "<td class=\"n\">—</td>";
                    continue;
                }
                Mark m = judge(v->second, limitOf(t->lim, p.key));
                const bool bad = m == Mark::Low || m == Mark::High;
                html += std::string("<td class=\"n") + (bad ? " bad" : "") + "\">" +
                        esc(valueText(v->second, p.decimals) + (m == Mark::Low    ? " LOW"
                                                                : m == Mark::High ? " HIGH"
                                                                                  : "")) +
                        "</td>";
            }
            std::string notes = t->dose;
            if (!t->rem.empty()) notes += (notes.empty() ? "" : " · ") + t->rem;
            html += "<td>" + esc(notes.empty() ? "—" : notes) + "</td></tr>";
        }
        html += "</table>";
    }
    std::string sub;
    for (const auto& n : names) sub += (sub.empty() ? "" : " · ") + n;
    return Json{{"title", std::string(systemName(s)) + " — test log"},
                {"sub", sub},
                {"file", std::string("Water-tests-") + systemId(s) + "-" + args::str(a, "today")},
                {"sign", {"Chief Engineer", "Engineer in charge"}},
                {"foot",
                 "Prepared with ZEFRA ENGINE. Limits as set in the app — your chemical supplier "
                 "and the engine / boiler maker take precedence."},
                {"html", html}};
}

Json cmdCsv(const Json& a) {
    Json rec = record(a);
    std::vector<Test> all = tests(rec);
    if (all.empty()) throw UserError("No saved tests yet.");
    // The order has to match the seven value columns of head, from nitrite to phosphate, since
    // cells are placed by position alone.
    const char* keys[] = {"no2", "ph", "palk", "cl", "cph", "hw", "po4"};
    // The UTF-8 byte order mark lets spreadsheet programs such as Excel recognise the encoding.
    std::string out = "\xEF\xBB\xBF";
    const std::vector<std::string> head{"System",
                                        "Engine / system",
                                        "Date",
                                        "Nitrite ppm NO2",
                                        "pH",
                                        "P-alkalinity ppm CaCO3",
                                        "Chloride ppm Cl",
                                        "Condensate pH",
                                        "Hotwell C",
                                        "Phosphate ppm PO4",
                                        "Dosed",
                                        "Remarks"};
    for (std::size_t i = 0; i < head.size(); ++i) out += (i ? "," : "") + csvField(head[i]);
    // Takes the whole log, both systems and without a cut, unlike the printed report.
    for (const auto& t : all) {
        std::vector<std::string> cells{systemName(t.sys), t.unit, t.date};
        for (const char* k : keys) {
            auto v = t.vals.find(k);
            // The value is written without rounding to the parameter's decimals and without a
            // mark; a value not tested leaves an empty cell so the columns stay aligned.
            cells.push_back(v == t.vals.end() ? "" : fmt::jsString(v->second));
        }
        cells.push_back(t.dose);
        cells.push_back(t.rem);
        // The line break goes before each row, so the text does not end with an empty line.
        out += "\r\n";
        for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvField(cells[i]);
    }
    return Json{{"text", out},
                {"file", "Water-tests-" + args::str(a, "today") + ".csv"},
                {"type", "text/csv;charset=utf-8;"}};
}

Json cmdSample(const Json&) {
    // The values are texts because typedValues reads them like typed input. The mark in the name
    // is what makes cmdSave refuse the sample until the user changes it.
    return Json{{"sys", "cool"},
                {"unit", "[Sample] ME jacket water"},
                {"vals", {{"no2", "620"}, {"ph", "8.9"}, {"cl", "35"}}}};
}

ZF_COMMAND("waterLoad", cmdLoad);
ZF_COMMAND("waterSetup", cmdSetup);
ZF_COMMAND("waterCheck", cmdCheck);
ZF_COMMAND("waterSave", cmdSave);
ZF_COMMAND("waterSwitch", cmdSwitch);
ZF_COMMAND("waterPreset", cmdPreset);
ZF_COMMAND("waterLimits", cmdLimits);
ZF_COMMAND("waterLimit", cmdLimit);
ZF_COMMAND("waterDelete", cmdDelete);
ZF_COMMAND("waterView", cmdView);
ZF_COMMAND("waterReport", cmdReport);
ZF_COMMAND("waterCsv", cmdCsv);
ZF_COMMAND("waterSample", cmdSample);

ZF_STORE_KEY("zefra_engine_water_v1", "water test log", Object, nullptr);

}  // namespace
}  // namespace zf::water
