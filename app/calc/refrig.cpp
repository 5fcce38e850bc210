/*
 * Turns gauge readings into saturation temperatures and pressures by interpolating in the table,
 * then into superheat, subcooling, classes, a diagnosis and ready-to-show text. Inside, pressures
 * are absolute bar; toAbsolute and toGauge convert at the edges, so the chosen unit affects only
 * input and output. compute() drives everything: it resolves the refrigerant and unit, fills each
 * output area whose inputs are present, and derives the diagnosis after both superheat and
 * subcooling are known. Classes and bands are taken from the rounded figures shown on the page.
 * The refrigerant and unit lists are built once, and results hold pointers into them.
 */
#include "calc/refrig.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/format.hpp"

namespace zf::refrig {

namespace {
// Finds the table row by exact id. An id without a row gets the first row's columns, so the ids in
// refrigerants() must match those of the table letter for letter.
const SaturationColumns& columns(std::string_view id) {
    for (const auto& c : ZF_REFRIG_PT)
        if (id == c.id) return c;
    return ZF_REFRIG_PT[0];
}
}  // namespace

// Built at the first call and constant from then on, so pointers to its elements stay valid. The
// first element is also what compute() uses for an unknown id, so the order matters beyond the
// display.
const std::vector<Refrigerant>& refrigerants() {
    static const std::vector<Refrigerant> list = [] {
        std::vector<Refrigerant> v = {
            {"R404A", "R404A",
             "HFC blend, glide about 0.5–1 K. Common in provision freezer and cold rooms."},
            {"R134a", "R134a",
             "Single refrigerant (no glide). Common in A/C and provision plants."},
            {"R407C", "R407C",
             "HFC blend with LARGE glide (about 5–7 K). Use the vapour (dew) temperature for "
             "superheat and the liquid (bubble) temperature for subcooling — this page does it for "
             "you. Charge as liquid only."},
            {"R410A", "R410A",
             "HFC blend, very small glide. High pressures — use gauges rated for R410A."},
            {"R507A", "R507A", "Azeotrope (no practical glide). Provision freezer and cold rooms."},
            {"R22", "R22",
             "HCFC, no glide. Older plants — production phased out; top-ups only from recovered "
             "stock."},
            {"R422D", "R422D (R22 replacement)",
             "R22 replacement blend with glide (about 4–5 K). Use the dew temperature for "
             "superheat and the bubble temperature for subcooling — this page does it for you. "
             "Charge as liquid only."},
        };
        // The list above leaves the columns pointer null; it is filled here for each refrigerant,
        // because glide() and column() dereference it without a check.
        for (auto& r : v) r.columns = &columns(r.id);
        return v;
    }();
    return list;
}

// The match is exact, including upper and lower case. Null for an unknown id leaves the choice to
// the caller: compute() falls back to the first refrigerant, cmdLoad keeps its default.
const Refrigerant* refrigerantById(std::string_view id) {
    for (const auto& r : refrigerants())
        if (r.id == id) return &r;
    return nullptr;
}

// The factor is the number of units in one bar. The decimals give each unit a similar resolution:
// 0.01 bar, 1 kPa and 0.001 MPa are the same step, and 0.1 psi is about 0.007 bar. The first unit
// is the fallback in compute().
const std::vector<Unit>& units() {
    static const std::vector<Unit> list = {
        {"bar", "bar g", "bar (gauge)", 1, 2},
        {"psi", "psi g", "psi (gauge)", 14.5037738, 1},
        {"kpa", "kPa g", "kPa (gauge)", 100, 0},
        {"mpa", "MPa g", "MPa (gauge)", 0.1, 3},
    };
    return list;
}

const Unit* unitByCode(std::string_view code) {
    for (const auto& u : units())
        if (u.code == code) return &u;
    return nullptr;
}

// The reading is brought to bar before the atmosphere, itself in bar, is added. 100 psi gauge
// gives 6.895 + 1.013 = 7.908 bar absolute, and 0 in any unit gives 1.01325.
double toAbsolute(double gauge, const Unit& u) { return gauge / u.factor + kAtmosphere; }
// Exact inverse of toAbsolute: the atmosphere comes off first, then the factor is applied.
// Pressures below atmospheric come out negative.
double toGauge(double absolute, const Unit& u) { return (absolute - kAtmosphere) * u.factor; }

namespace {
// The dew column is used only when it is asked for and exists; otherwise the bubble column is
// returned. Callers can therefore ask for either curve of a refrigerant without glide and get the
// same figures.
const std::array<double, kPoints>& column(const Refrigerant& r, Curve c) {
    return c == Curve::Dew && r.columns->dew ? *r.columns->dew : *r.columns->bubble;
}
}  // namespace

// Converts the temperature to a position in the column and interpolates between its two
// neighbours. At −22.5 °C, n is 27.5, so the result lies halfway in ln p between index 27 (−23 °C)
// and index 28 (−22 °C).
std::optional<double> pressureAt(const Refrigerant& r, Curve c, double t) {
    double n = (t - kFirstT) / kStepT;
    // Written as a negated range so that NaN, for which both comparisons are false, is also
    // refused before it is turned into an index.
    if (!(n >= 0 && n <= kPoints - 1)) return std::nullopt;
    const auto& p = column(r, c);
    // At exactly +65 °C, n is 115 and i + 1 would run past the last element. Capping i at 114
    // makes f equal to 1, which yields the last table value.
    int i = std::min(static_cast<int>(std::floor(n)), kPoints - 2);
    double f = n - i;
    // Interpolating the logarithm suits saturation pressure, which rises roughly exponentially
    // with temperature. With f = 0.5 the result is the geometric mean of the two neighbours, not
    // their average.
    return std::exp(std::log(p[i]) + (std::log(p[i + 1]) - std::log(p[i])) * f);
}

// The inverse of pressureAt, using the same ln p interpolation so that a value converted there and
// back returns to itself apart from rounding. The binary search below relies on the column rising
// from front to back.
std::optional<double> temperatureAt(const Refrigerant& r, Curve c, double pAbs) {
    const auto& p = column(r, c);
    // The first test refuses NaN as well as zero and negative pressures. The limits belong to the
    // chosen column, so for a blend with glide a pressure near the end of the chart can be valid
    // on one curve and not on the other.
    if (!(pAbs > 0) || pAbs < p.front() || pAbs > p.back()) return std::nullopt;
    // The first point above the pressure; the pair (i, i + 1) brackets it.
    int hi = static_cast<int>(std::upper_bound(p.begin(), p.end(), pAbs) - p.begin());
    // For the highest pressure in the column upper_bound returns the end, so hi is 116; the clamp
    // brings i back to 114 and f becomes 1, giving +65 °C. For the lowest pressure hi is 1, i is 0
    // and f is 0.
    int i = std::clamp(hi - 1, 0, kPoints - 2);
    double f = (std::log(pAbs) - std::log(p[i])) / (std::log(p[i + 1]) - std::log(p[i]));
    return kFirstT + (i + f) * kStepT;
}

// ---- Classes

Chip superheatChip(double k) {
    // compute() passes the figure already rounded to one decimal. Both ends of the normal range
    // count as normal, 3.0 and 10.0 alike, and 20.0 is still "High" and not "Very high".
    if (k < 0) return {"Check readings", Mark::Bad};
    if (k < 3) return {"Low", Mark::Warning};
    if (k <= 10) return {"Normal", Mark::Good};
    if (k <= 20) return {"High", Mark::Warning};
    return {"Very high", Mark::Bad};
}

// Same scheme as superheat, but normal starts at 2 K and everything above 10 K stays in one "High"
// class.
Chip subcoolingChip(double k) {
    if (k < 0) return {"Check readings", Mark::Bad};
    if (k < 2) return {"Low", Mark::Warning};
    if (k <= 10) return {"Normal", Mark::Good};
    return {"High", Mark::Warning};
}

// Coarser than the chip: a negative value counts as Low and everything above 10 K as High. The
// limits 3 and 10 must stay equal to those in superheatChip, or the chip and the diagnosis would
// disagree about the same reading.
Band superheatBand(double k) { return k < 3 ? Band::Low : k > 10 ? Band::High : Band::Normal; }
// The limits 2 and 10 must stay equal to those in subcoolingChip.
Band subcoolingBand(double k) { return k < 2 ? Band::Low : k > 10 ? Band::High : Band::Normal; }

const char* levelLabel(Level l) {
    return l == Level::Normal ? "Normal" : l == Level::Attention ? "Attention" : "Note";
}

// Works from bands alone. With both readings the tests run from the specific pair to the general
// case, and each branch returns, so a later test may assume what the earlier ones ruled out. With
// one reading a shorter diagnosis is given, and most of those texts ask for the other measurement.
std::optional<Diagnosis> diagnose(std::optional<Band> sh, std::optional<Band> sc) {
    using B = Band;
    using L = Level;
    if (!sh && !sc) return std::nullopt;
    if (sh && sc) {
        if (*sh == B::Normal && *sc == B::Normal)
            return Diagnosis{L::Normal,
                             "Readings look normal",
                             {"Superheat and subcooling are in the usual range. Keep logging them "
                              "— a slow change is the earliest warning."}};
        // Must come before the plain high-superheat test below, which would otherwise catch this
        // pair too and report a restriction instead of a low charge.
        if (*sh == B::High && *sc == B::Low)
            return Diagnosis{
                L::Attention,
                "Probably short of refrigerant (undercharge / leak)",
                {"Look at the liquid sight glass: bubbles or a yellow moisture indicator support "
                 "this.",
                 "Leak-test joints, valves, flare nuts and the condenser with a detector or soap "
                 "solution. Repair before topping up.",
                 "Top up only as specified by the maker (blends as liquid) and record the quantity "
                 "in the refrigerant log."}};
        // Subcooling is Normal or High here, so liquid is present ahead of the expansion valve and
        // the advice points to something blocking its flow.
        if (*sh == B::High)
            return Diagnosis{
                L::Attention,
                "Evaporator starved, but enough refrigerant — likely a restriction",
                {"Feel or measure the filter drier: a temperature drop across it means it is "
                 "blocked — change the drier.",
                 "Check the liquid line solenoid valve opens fully and the expansion valve is not "
                 "iced or blocked (moisture, dirt on the strainer).",
                 "If the expansion valve bulb charge is lost, the valve stays nearly closed — test "
                 "and replace if needed."}};
        // Tested before the plain low-superheat case, because high subcooling changes the likely
        // cause from the expansion valve to the charge.
        if (*sh == B::Low && *sc == B::High)
            return Diagnosis{
                L::Attention,
                "Probably overcharged (too much refrigerant)",
                {"High subcooling with low superheat means liquid is backing up in the condenser "
                 "and flooding the evaporator.",
                 "Check the receiver level and the discharge pressure; recover refrigerant to the "
                 "correct charge as per the maker.",
                 "Risk: liquid returning to the compressor (liquid slugging)."}};
        // Reached with low or normal subcooling, where there is no sign of excess liquid in the
        // condenser.
        if (*sh == B::Low)
            return Diagnosis{
                L::Attention,
                "Expansion valve overfeeding — risk of liquid to the compressor",
                {"Check the TXV bulb is tight on the suction pipe, at the correct position, and "
                 "well insulated.",
                 "Check the evaporator fan runs and the coil is not iced — defrost if needed. Low "
                 "air flow also gives low superheat.",
                 "Adjust the expansion valve superheat setting slowly (small turns, wait 15 "
                 "minutes between changes) as per the maker."}};
        // Superheat is Normal from here on, since High and Low have returned above. Subcooling is
        // then Low or High, because the pair of normals returned first.
        if (*sc == B::Low)
            return Diagnosis{
                L::Note,
                "Low subcooling with normal superheat",
                {"Watch the sight glass. If bubbles appear, the charge may be on the low side — "
                 "check for small leaks.",
                 "Low subcooling can also follow a fast load change — repeat the readings when the "
                 "plant is steady."}};
        return Diagnosis{L::Note,
                         "High subcooling with normal superheat",
                         {"The charge may be on the high side, or the condenser cooling is very "
                          "good (cold sea water).",
                          "Check the discharge pressure is normal for the sea water temperature."}};
    }
    // Only superheat is known in this block.
    if (sh) {
        if (*sh == B::Low)
            return Diagnosis{L::Attention,
                             "Low superheat",
                             {"Risk of liquid reaching the compressor. Check the TXV bulb contact "
                              "and insulation, evaporator fan and ice on the coil."}};
        if (*sh == B::High)
            return Diagnosis{L::Attention,
                             "High superheat — evaporator starved",
                             {"Possible low charge or a restriction (filter drier, solenoid, "
                              "expansion valve). Measure subcooling to tell which."}};
        return Diagnosis{
            L::Normal, "Superheat normal", {"Measure subcooling as well for a full check."}};
    }
    // Superheat is absent here and the check at the top ensured at least one reading, so
    // dereferencing the subcooling band is valid.
    if (*sc == B::Low)
        return Diagnosis{
            L::Attention,
            "Low subcooling",
            {"Possible low charge — check the sight glass for bubbles and leak-test."}};
    if (*sc == B::High)
        return Diagnosis{L::Attention,
                         "High subcooling",
                         {"Possible overcharge or a restriction after the condenser. Measure "
                          "superheat as well."}};
    return Diagnosis{
        L::Normal, "Subcooling normal", {"Measure superheat as well for a full check."}};
}

// ---- Texts

std::string fixed(double x, int digits) {
    // Rounding comes first and the sign is settled on the rounded text. With one digit, −2.54
    // becomes "−2.5", while −0.04 rounds to "-0.0" and is shown as "0.0". The minus sign written
    // here is not the ASCII hyphen, so the result is for display and not for reading back as a
    // number.
    std::string s = fmt::toFixed(x, digits);
    if (s[0] != '-') return s;
    if (s.find_first_not_of("-0.") == std::string::npos) return s.substr(1);  // "-0.0"
    return "−" + s.substr(1);
}

namespace {

// The figure as shown, read back: a class follows the figure on the screen, so "3.0 K" is never
// called low because the unrounded value was 2.96.
double shown(double x, int digits) { return std::stod(fmt::toFixed(x, digits)); }

// The plus sign depends on the rounded figure: with two digits, 0.004 is shown as "0.00" without a
// sign, and 0.02 as "+0.02".
std::string signedFixed(double x, int digits) {
    std::string s = fixed(x, digits);
    return shown(x, digits) > 0 ? "+" + s : s;
}

std::string outOfRange(const Refrigerant& r) {
    return "Pressure is outside the chart range for " + r.label +
           ". Check the reading and the unit.";
}
const char* kTempOut = "Temperature outside the chart range.";

}  // namespace

// Each area is filled only when its pressure or temperature is given, and an out-of-range value
// leaves a message in its own area without stopping the others. The diagnosis must follow the
// superheat and subcooling blocks because it reads their results.
Result compute(const Inputs& in) {
    Result r;
    const Refrigerant* gas = refrigerantById(in.gas);
    const Unit* unit = unitByCode(in.unit);
    // The pointers refer to the static lists and are never null in a returned result, whatever ids
    // came in; summary() and the page command rely on that.
    r.gas = gas ? gas : &refrigerants()[0];
    r.unit = unit ? unit : &units()[0];
    const Refrigerant& g = *r.gas;
    const Unit& u = *r.unit;
    const bool glide = g.glide();
    // Formats a table pressure (bar absolute) as a gauge figure in the chosen unit, without the
    // unit label.
    auto gauge = [&](double abs) { return fixed(toGauge(abs, u), u.decimals); };

    r.gasTitle = g.label;
    r.gasNote = g.note;
    // Both lookups have a value because they use the end temperatures of the table. At a given
    // temperature a blend's dew pressure is not above its bubble pressure, so dew at the cold end
    // and bubble at the hot end give the widest span of the two curves.
    r.range = "Chart range: −50 to +65 °C (" + gauge(*pressureAt(g, Curve::Dew, kFirstT)) + " to " +
              gauge(*pressureAt(g, Curve::Bubble, kLastT)) + " " + u.label + ").";

    // Superheat on the dew curve.
    if (in.sp) {
        r.te = temperatureAt(g, Curve::Dew, toAbsolute(*in.sp, u));
        if (!r.te) {
            r.sh.lines.push_back({outOfRange(g), Mark::Bad});
        } else {
            // Pipe temperature minus dew temperature: a pipe at −23 °C with evaporation at −30 °C
            // gives 7 K.
            if (in.st) r.superheat = *in.st - *r.te;
            r.sh.rows.push_back({"Evaporating temp. (dew)", fixed(*r.te, 1) + " °C", {}});
            Row row{"Superheat", r.superheat ? fixed(*r.superheat, 1) + " K" : "—", {}};
            // One assignment sets both the chip in the row and the one in the result. The class
            // uses the rounded figure: 10.04 K is shown as 10.0 K and stays "Normal".
            if (r.superheat) row.chip = r.shChip = superheatChip(shown(*r.superheat, 1));
            r.sh.rows.push_back(row);
            // When the pipe temperature is given the superheat has been calculated above, so the
            // else branch may dereference it.
            if (!in.st)
                r.sh.lines.push_back(
                    {"Type the suction pipe temperature to get the superheat.", Mark::Good});
            else if (shown(*r.superheat, 1) < 0)
                r.sh.lines.push_back(
                    {"The pipe is colder than the evaporating temperature — the "
                     "probe may be loose or wet liquid is in the suction line. "
                     "Check the thermometer and the reading point.",
                     Mark::Bad});
        }
    }

    // Subcooling on the bubble curve.
    if (in.lp) {
        double abs = toAbsolute(*in.lp, u);
        r.tc = temperatureAt(g, Curve::Bubble, abs);
        if (!r.tc) {
            r.sc.lines.push_back({outOfRange(g), Mark::Bad});
        } else {
            // Looked up only for a blend, since without glide it would repeat the bubble
            // temperature. It can still be empty for a pressure near the top of the chart that
            // only the bubble column covers, and then its row is left out.
            if (glide) r.tcDew = temperatureAt(g, Curve::Dew, abs);
            // The order is reversed compared with superheat, because the liquid should be colder
            // than its condensing temperature: 35 °C condensing and a 31 °C pipe give 4 K.
            if (in.lt) r.subcooling = *r.tc - *in.lt;
            if (in.sw) r.aboveSea = *r.tc - *in.sw;
            r.sc.rows.push_back({"Condensing temp. (bubble)", fixed(*r.tc, 1) + " °C", {}});
            if (r.tcDew) r.sc.rows.push_back({"Condensing (dew)", fixed(*r.tcDew, 1) + " °C", {}});
            Row row{"Subcooling", r.subcooling ? fixed(*r.subcooling, 1) + " K" : "—", {}};
            if (r.subcooling) row.chip = r.scChip = subcoolingChip(shown(*r.subcooling, 1));
            r.sc.rows.push_back(row);
            if (r.aboveSea)
                r.sc.rows.push_back({"Above sea water", fixed(*r.aboveSea, 1) + " K", {}});
            if (!in.lt)
                r.sc.lines.push_back(
                    {"Type the liquid pipe temperature to get the subcooling.", Mark::Good});
            else if (shown(*r.subcooling, 1) < 0)
                r.sc.lines.push_back(
                    {"The liquid pipe is warmer than the condensing temperature "
                     "— the reading point may be wrong, or there is vapour "
                     "(flash gas) in the liquid line.",
                     Mark::Bad});
            // Compares the unrounded difference, unlike the chips; exactly 15 K gives no warning.
            if (r.aboveSea && *r.aboveSea > 15)
                r.sc.lines.push_back(
                    {"Condensing temperature is " + fixed(*r.aboveSea, 0) +
                         " K above the sea water. Check cooling water flow and condenser fouling, "
                         "and do the air check below.",
                     Mark::Warning});
        }
    }

    // Diagnosis from the two classes.
    std::optional<Band> shBand, scBand;
    // The bands use the same rounded figures as the chips, so the diagnosis cannot contradict the
    // class shown beside the reading.
    if (r.superheat) shBand = superheatBand(shown(*r.superheat, 1));
    if (r.subcooling) scBand = subcoolingBand(shown(*r.subcooling, 1));
    r.dx = diagnose(shBand, scBand);
    if (!r.dx) r.dxEmpty = "Enter superheat and/or subcooling readings to see the diagnosis.";

    // Air in the condenser of a stopped plant.
    if (in.ap && in.at) {
        // In a stopped, cooled-down condenser, pure refrigerant sits at the saturation pressure of
        // its temperature. Other gases add their own pressure, which is why a reading above the
        // chart points to air.
        auto expAbs = pressureAt(g, Curve::Bubble, *in.at);
        if (!expAbs) {
            r.air.lines.push_back({kTempOut, Mark::Bad});
        } else {
            double expected = toGauge(*expAbs, u), diff = *in.ap - expected;
            // The difference is brought back to bar so that the limits below mean the same in
            // every unit. A reading 5 psi too high is 0.345 bar and counts as air. The atmosphere
            // cancels out in a difference, so the factor alone is enough.
            double bar = diff / u.factor;
            r.air.rows.push_back({"Expected pressure at " + fixed(*in.at, 1) + " °C",
                                  fixed(expected, u.decimals) + " " + u.label,
                                  {}});
            r.air.rows.push_back({"Your reading", fixed(*in.ap, u.decimals) + " " + u.label, {}});
            r.air.rows.push_back({"Difference", signedFixed(diff, u.decimals) + " " + u.label, {}});
            // Both limits are strict: a difference of up to 0.3 bar either way counts as matching
            // the chart.
            if (bar > 0.3) {
                // Kept apart so that its length can be stored with the line. areaHtml sets that
                // many characters in bold, so the text must begin with exactly this sentence.
                std::string lead = "Air (non-condensable gas) is likely in the condenser.";
                r.air.lines.push_back(
                    {lead + " It raises the discharge pressure and power use. Purge it from the "
                            "top of the condenser as per the maker and the environmental rules, "
                            "then repeat this check.",
                     Mark::Bad, true, lead.size()});
            } else if (bar < -0.3) {
                r.air.lines.push_back(
                    {"Pressure is lower than expected — the condenser may not have cooled down "
                     "fully, the charge may be very low, or the gauge may be wrong. Wait and "
                     "repeat.",
                     Mark::Warning});
            } else {
                r.air.lines.push_back(
                    {"Pressure matches the chart — no sign of air in the condenser.", Mark::Good});
            }
        }
    }

    // Quick conversion both ways.
    if (in.qp) {
        std::string p = fixed(*in.qp, u.decimals) + " " + u.label;
        double abs = toAbsolute(*in.qp, u);
        auto tb = temperatureAt(g, Curve::Bubble, abs), td = temperatureAt(g, Curve::Dew, abs);
        auto t = [](const std::optional<double>& v) { return v ? fixed(*v, 1) + " °C" : "—"; };
        // The message appears only when neither curve covers the pressure. If a blend's pressure
        // lies on one curve only, both rows are shown and the other gets a dash.
        if (!tb && !td) {
            r.quick.lines.push_back({outOfRange(g), Mark::Bad});
        } else if (glide) {
            r.quick.rows.push_back({"At " + p + " — vapour (dew)", t(td), {}});
            r.quick.rows.push_back({"liquid (bubble)", t(tb), {}});
        } else {
            r.quick.rows.push_back({"Saturation at " + p, t(tb), {}});
        }
    }
    // Adds to the same area as the pressure conversion above, so with both fields filled the
    // pressure result comes first.
    if (in.qt) {
        std::string t = fixed(*in.qt, 1) + " °C";
        auto pb = pressureAt(g, Curve::Bubble, *in.qt), pd = pressureAt(g, Curve::Dew, *in.qt);
        // The temperature limits are the same for both curves, so a bubble value means that the
        // dew value used below exists too.
        if (!pb) {
            r.quick.lines.push_back({kTempOut, Mark::Bad});
        } else if (glide) {
            r.quick.rows.push_back({"At " + t + " — vapour (dew)", gauge(*pd) + " " + u.label, {}});
            r.quick.rows.push_back({"liquid (bubble)", gauge(*pb) + " " + u.label, {}});
        } else {
            r.quick.rows.push_back({"Saturation at " + t, gauge(*pb) + " " + u.label, {}});
        }
    }

    // The chart, −40 to +60 °C in steps of 5.
    if (!in.chart) return r;
    if (glide) {
        r.chartHead = {"°C", "Vapour (dew)", "Liquid (bubble)"};
        r.chartSub = {"", "for superheat · " + u.label, "for subcooling · " + u.label};
    } else {
        r.chartHead = {"°C", "Pressure"};
        r.chartSub = {"", u.label};
    }
    // Gives 21 rows, all inside the −50 to +65 °C table, so the lookups always have a value. The
    // number of cells per row must match the headers above: three with glide, two without.
    for (int t = -40; t <= 60; t += 5) {
        std::vector<std::string> row = {fixed(t, 0)};
        if (glide) row.push_back(gauge(*pressureAt(g, Curve::Dew, t)));
        row.push_back(gauge(*pressureAt(g, Curve::Bubble, t)));
        r.chart.push_back(row);
    }
    r.chartNote = "Negative values are below atmospheric pressure (vacuum).";
    return r;
}

// Needs a result from compute(), since a default Result has null refrigerant and unit pointers.
// The suction and liquid lines appear only when their pressure was found on the chart, and a
// missing pipe temperature or difference becomes a dash. The typed texts must come from the same
// inputs as the result.
std::string summary(const Result& r, const Typed& typed) {
    std::string s = "REFRIGERATION CHECK — " + r.gas->label;
    const std::string& unit = r.unit->label;
    auto orDash = [](const std::optional<double>& v) { return v ? fixed(*v, 1) : "—"; };
    if (r.te)
        s += "\nSuction " + typed.sp + " " + unit + " → evaporating " + fixed(*r.te, 1) +
             " °C; suction pipe " + (typed.st.empty() ? "—" : typed.st) + " °C → superheat " +
             orDash(r.superheat) + " K";
    if (r.tc)
        s += "\nLiquid " + typed.lp + " " + unit + " → condensing " + fixed(*r.tc, 1) +
             " °C; liquid pipe " + (typed.lt.empty() ? "—" : typed.lt) + " °C → subcooling " +
             orDash(r.subcooling) + " K";
    if (r.dx) s += "\nDiagnosis: " + r.dx->title;
    s += "\n(ZEFRA ENGINE — guidance only; follow the plant maker.)";
    return s;
}

std::string convertTyped(double value, const Unit& from, const Unit& to) {
    // Both sides are gauge pressures, so only the factors matter and no atmosphere is added. 1.10
    // bar becomes 15.954 psi and is written "15.95": one decimal more than psi normally shows,
    // which loses less when the user switches back.
    std::string s = fmt::toFixed(value / from.factor * to.factor, to.decimals + 1);
    // Drops the sign of a value that rounds to zero, so "-0.00" becomes "0.00". Other negative
    // values keep the ASCII "-", because the text goes back into an input field.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

}  // namespace zf::refrig
