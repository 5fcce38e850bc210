/*
 * Holds the parameters and limit presets of two water systems and turns numeric results into
 * marks, advice and display text. The tables are built once and then only read, so the functions
 * share no changing state. A verdict walks the system's parameters in table order, judges each
 * given value against the limits passed in, and writes a row for those that fall outside. The
 * limits come from the caller and not from a preset looked up here, so old results can be judged
 * by the limits of their own time.
 */
#include "lab/water.hpp"

#include <cmath>
#include <string>

#include "core/format.hpp"
#include "core/text.hpp"

namespace zf::water {

// An id other than "boil", even an empty one, reads as Cool, so a damaged id still gives a usable
// system. Both ids from systemId come back unchanged through here.
System systemOf(const std::string& id) { return id == "boil" ? System::Boil : System::Cool; }
const char* systemId(System s) { return s == System::Boil ? "boil" : "cool"; }
const char* systemName(System s) {
    return s == System::Boil ? "Boiler water" : "Engine cooling water";
}

// The order here is also the order of the verdict rows. The last number is the count of decimals
// that the verdict passes to valueText. The lists are static, so references and the pointers from
// param stay valid until the program ends.
const std::vector<Param>& params(System s) {
    static const std::vector<Param> cool{{"no2", "Nitrite", "ppm NO₂", "e.g. 1200", 0},
                                         {"ph", "pH", "—", "e.g. 9.0", 1},
                                         {"cl", "Chloride", "ppm Cl", "e.g. 20", 0}};
    static const std::vector<Param> boil{
        {"palk", "P-alkalinity", "ppm CaCO₃", "e.g. 200", 0},
        {"cl", "Chloride", "ppm Cl", "e.g. 60", 0},
        {"cph", "Condensate pH", "—", "e.g. 8.8", 1},
        {"hw", "Hotwell temperature", "°C", "e.g. 85", 0},
        {"po4", "Phosphate (optional)", "ppm PO₄", "if tested", 0}};
    return s == System::Boil ? boil : cool;
}

// The system matters even for a key that both lists have: "cl" exists in each, while "ph" gives
// nullptr for Boil, whose pH key is "cph".
const Param* param(System s, const std::string& key) {
    for (const auto& p : params(s))
        if (p.key == key) return &p;
    return nullptr;
}

std::string shortName(const Param& p) {
    const std::string tail = " (optional)";
    // The size test keeps compare's start position from wrapping below zero on short names. It
    // also leaves a name that is nothing but the tail as it is. "Phosphate (optional)" becomes
    // "Phosphate".
    return p.name.size() > tail.size() &&
                   p.name.compare(p.name.size() - tail.size(), tail.size(), tail) == 0
               ? p.name.substr(0, p.name.size() - tail.size())
               : p.name;
}

namespace {
// An empty bound means that this side is not checked, which is different from a bound of 0.
const std::optional<double> none;
Limits coolLimits(double noMin, double noMax, double phMin, double phMax) {
    // The chloride limit is the same in each preset built here; the notes in the table repeat the
    // 50 in words.
    return {{"no2", {noMin, noMax}}, {"ph", {phMin, phMax}}, {"cl", {none, 50.0}}};
}
}  // namespace

const std::vector<Preset>& presets(System s) {
    // The limits are written twice, as numbers and in the note shown to the user, so a change to
    // one needs the same change to the other. The custom entry has an empty limit map: judged by
    // that map alone, no value would be marked low or high.
    static const std::vector<Preset> cool{
        {"kit309", "Typical test-kit limits (WSS Spectrapak 309)", false,
         coolLimits(700, 2400, 8.3, 10),
         "Wilhelmsen Ships Service Spectrapak 309 cooling water test kit: nitrite 700–2,400 ppm as "
         "NO₂, pH 8.3–10, chloride max 50 ppm. Product-specific limits on the inhibitor data sheet "
         "come first."},
        {"rocornb", "NALFLEET Rocor NB — general", false, coolLimits(1000, 2400, 8, 11),
         "NALFLEET Rocor NB product data: nitrite 1,000–2,400 ppm as NO₂ (routine 1,440 ppm), pH "
         "8.0–11.0. Chloride max 50 ppm as most engine makers recommend."},
        {"rocornbman", "NALFLEET Rocor NB — MAN engines", false, coolLimits(2400, 3000, 8, 11),
         "NALFLEET Rocor NB product data for MAN engines: nitrite 2,400–3,000 ppm as NO₂ (routine "
         "2,600 ppm), pH 8.0–11.0. Chloride max 50 ppm."},
        {"n2000", "NALFLEET 2000", false, coolLimits(700, 1500, 8.3, 10),
         "NALFLEET 2000 product data: nitrite 700–1,500 ppm as NO₂ (routine 840 ppm), pH "
         "8.3–10.0. Chloride max 50 ppm."},
        {"custom",
         "Custom — my supplier's limits",
         true,
         {},
         "Your own limits. Take them from your chemical supplier's product data sheet and the "
         "engine maker's instructions."}};
    // Chloride has only a maximum and hotwell temperature only a minimum. Phosphate is listed with
    // both sides empty, so it is never low or high until the user sets a range.
    static const std::vector<Preset> boil{
        {"kit310",
         "Typical LP boiler test-kit limits (WSS Spectrapak 310)",
         false,
         {{"palk", {150.0, 300.0}},
          {"cl", {none, 200.0}},
          {"cph", {8.5, 9.2}},
          {"hw", {80.0, none}},
          {"po4", {none, none}}},
         "Wilhelmsen Ships Service Spectrapak 310 low-pressure boiler test kit: P-alkalinity "
         "150–300 ppm as CaCO₃, chloride max 200 ppm, condensate pH 8.5–9.2, hotwell above 80 °C. "
         "Phosphate: set your supplier's range if you test it."},
        {"custom",
         "Custom — my supplier's limits",
         true,
         {},
         "Your own limits. Take them from your chemical supplier and the boiler maker. Medium / "
         "high-pressure boilers need their own limits."}};
    return s == System::Boil ? boil : cool;
}

// Ids are looked up within one system: "kit309" gives nullptr for Boil, while "custom" exists in
// both, each with its own note.
const Preset* preset(System s, const std::string& id) {
    for (const auto& p : presets(s))
        if (p.id == id) return &p;
    return nullptr;
}

std::string limitText(const Limit& l) {
    // The test for both bounds must come first, or a range such as 80–95 would be shown as "≥ 80".
    // The tests ask whether a bound is present, so a bound of 0 is still printed.
    if (l.min && l.max) return fmt::jsString(*l.min) + "–" + fmt::jsString(*l.max);
    if (l.min) return "≥ " + fmt::jsString(*l.min);
    if (l.max) return "≤ " + fmt::jsString(*l.max);
    return "no limit";
}

// The bounds belong to the range: with 700–2400, 700 is Ok and 699 is Low. One bound is enough for
// Ok; None is kept for a limit with neither, so that "not checked" never looks like "passed".
Mark judge(double v, const Limit& l) {
    if (l.min && v < *l.min) return Mark::Low;
    if (l.max && v > *l.max) return Mark::High;
    return l.min || l.max ? Mark::Ok : Mark::None;
}
const char* markWord(Mark m) {
    switch (m) {
        case Mark::Low:
            return "LOW";
        case Mark::High:
            return "HIGH";
        case Mark::Ok:
            return "OK";
        default:
            return "—";
    }
}
// The empty class for None matches the "—" that markWord gives, so an unchecked value gets no
// styling of its own.
const char* markClass(Mark m) {
    switch (m) {
        case Mark::Low:
            return "lo";
        case Mark::High:
            return "hi";
        case Mark::Ok:
            return "ok";
        default:
            return "";
    }
}

std::string valueText(double v, int decimals) {
    // Going through a number again drops the zeros that toFixed adds: 9.0 with one decimal becomes
    // "9", and 10.14 becomes "10.1".
    return fmt::jsString(std::stod(fmt::toFixed(v, decimals)));
}

namespace {
// Expects Low or High, since whatever is not Low gets the text for high. An empty answer means
// there is no advice for this case, and verdict then names the limits instead.
std::string advice(System s, const std::string& key, Mark m) {
    const bool low = m == Mark::Low;
    if (s == System::Cool) {
        if (key == "no2")
            return low ? "Nitrite low — corrosion protection is reduced. Dose inhibitor using your "
                         "supplier's dosage chart and test again. Look for leaks or top-ups with "
                         "untreated water."
                       : "Nitrite above the upper limit — stop dosing. If it is far above, drain "
                         "part of the system, refill with distilled water and test again.";
        if (key == "ph")
            return low ? "pH low — check the inhibitor level (it carries the buffer) and look for "
                         "contamination such as exhaust gas or sea water."
                       : "pH high — check for over-dosing or a wrong chemical, and follow your "
                         "supplier's guidance.";
        // Low chloride falls through to the empty text, as the presets give it no minimum; a
        // user's own minimum can still bring that case up.
        if (key == "cl" && !low)
            return "Chloride high — possible sea water leak (cooler) or poor make-up water. Find "
                   "the source and use distilled water for make-up. Until it is corrected, keep "
                   "the nitrite near the upper limit.";
        return "";
    }
    if (key == "palk")
        return low ? "P-alkalinity low — dose boiler alkalinity treatment by your supplier's chart "
                     "and test again."
                   : "P-alkalinity high — give a blowdown, reduce dosing and test again.";
    if (key == "cl" && !low)
        return "Chloride high — blow down to bring it down and look for sea water entering the "
               "feed system (condenser, drain cooler). Use distilled feed water.";
    if (key == "cph")
        return low ? "Condensate pH low — risk of corrosion in the condensate lines. Dose "
                     "condensate treatment as your supplier advises."
                   : "Condensate pH high — reduce the condensate treatment dosing.";
    // Only the low side has advice. A high hotwell temperature reaches the empty return, so limits
    // of 80–95 give "Outside your limits (80–95)."
    if (key == "hw" && low)
        return "Hotwell temperature low — keep it above 80 °C to drive off dissolved oxygen.";
    if (key == "po4")
        return low ? "Phosphate below your range — increase the phosphate treatment."
                   : "Phosphate above your range — blow down and reduce the phosphate treatment.";
    return "";
}
}  // namespace

Verdict verdict(System s, const std::map<std::string, double>& values, const Limits& limits) {
    Verdict v;
    // No values is its own case: without this return, the empty list of rows below would claim
    // that all results are within limits.
    if (values.empty()) {
        v.kind = "info";
        v.text = "Type the test results — each value is checked against the limits at once.";
        return v;
    }
    // Walking the parameters rather than the values fixes the order of the rows and ignores keys
    // that this system does not have.
    for (const auto& p : params(s)) {
        auto it = values.find(p.key);
        if (it == values.end()) continue;
        auto lim = limits.find(p.key);
        // A parameter missing from the limits gets an empty Limit, which judges as None and so
        // adds no row.
        const Limit l = lim == limits.end() ? Limit{} : lim->second;
        // The value is judged before it is rounded; rounding affects only the printed line.
        Mark m = judge(it->second, l);
        if (m != Mark::Low && m != Mark::High) continue;
        VerdictRow row;
        // High or low chloride and low nitrite are errors, while high nitrite and the rest are
        // warnings: nitrite 699 gives "err", 2401 gives "warn".
        row.level = p.key == "cl" || (p.key == "no2" && m == Mark::Low) ? "err" : "warn";
        // A parameter without a unit ("—") shows none.
        row.line = p.name + " " + valueText(it->second, p.decimals) +
                   (p.unit == "—" ? "" : " " + p.unit) + " — " + markWord(m);
        row.advice = advice(s, p.key, m);
        if (row.advice.empty()) row.advice = "Outside your limits (" + limitText(l) + ").";
        v.rows.push_back(row);
    }
    // Values without limits add no rows either, so a lone phosphate result under the default
    // limits ends here as ok.
    if (v.rows.empty()) {
        v.kind = "ok";
        v.text = "All results within limits.";
    } else {
        v.kind = "rows";
    }
    return v;
}

std::string sinceText(double last, double previous, int decimals) {
    // The difference is rounded, not the two values: 9.0 - 8.9 comes out just below 0.1 and is
    // shown as "+0.1".
    const double d = std::stod(fmt::toFixed(last - previous, decimals));
    // A small drop such as -0.04 rounds to negative zero, which compares equal to 0. It is
    // replaced by plain 0 so that the text is "+0", with no second sign.
    return (d >= 0 ? "+" : "") + fmt::jsString(d == 0 ? 0.0 : d);
}

std::string dayText(const std::string& date) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto d = parseDate(date);
    // A text that is no date is shown as it was stored, so a history row keeps what was typed.
    if (!d) return date;
    // The index needs a month from 1 to 12, so this line relies on parseDate to give no other.
    // "2026-12-02" becomes "2 Dec 2026", with no leading zero.
    return std::to_string(d->d) + " " + months[d->m - 1] + " " + std::to_string(d->y);
}

}  // namespace zf::water
