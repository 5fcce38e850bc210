// The simulator's alarm and safety system: the alarm definitions with their delays and reset
// thresholds, the scan after each step, the alarm list and the event log, slowdowns with their
// pre-warning, shutdowns, the emergency stop, the resets, the emergency run and the horn.
#include <algorithm>
#include <cmath>

#include "core/format.hpp"
#include "sim/sim.hpp"

namespace zf::sim {

namespace {
using S = const Simulator&;
// Swaps an ASCII minus for the typographic "−" (several bytes in UTF-8), so code that inspects the
// result must look for that sign, as sgn() does. The size test leaves an empty string or a lone
// "-" untouched.
std::string f(double x, int d) {
    std::string t = fmt::toFixed(x, d);
    if (t.size() > 1 && t[0] == '-') t = "−" + t.substr(1);
    return t;
}
// Builds on f(), which has already replaced the minus, hence the prefix test for "−" rather than
// "-". A value without a minus gets a plus, so 12 gives "+12" and 0 gives "+0".
std::string sgn(double x, int d) {
    std::string t = f(x, d);
    return t.rfind("−", 0) == 0 ? t : "+" + t;
}
// Units, pumps and generators are indexed from 0 in code and numbered from 1 in tags and texts.
std::string unit(int u) { return std::to_string(u + 1); }

// A unit's exhaust temperature less the mean of the other firing units (0 when it is cut out
// or no other unit fires).
double deviation(S s, int u) {
    const Engine& e = s.engine();
    // A cut-out unit would otherwise show a large negative deviation simply because it is not
    // firing.
    if (e.cut[u]) return 0;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < 6; ++i)
        if (i != u && !e.cut[i]) sum += e.tex[i], ++n;
    // With one unit at 400 and the five others at 350 this gives +50. The test on n avoids
    // dividing by zero when no other unit fires.
    return n ? e.tex[u] - sum / n : 0;
}
// Compares magnitudes, so a cold unit can win as well as a hot one. The strict comparison keeps
// the lower index on a tie, and the result is unit 0 when no unit deviates at all.
int largestDeviation(S s) {
    int best = 0;
    for (int u = 1; u < 6; ++u)
        if (std::abs(deviation(s, u)) > std::abs(deviation(s, best))) best = u;
    return best;
}
// Takes all six entries, cut-out units included. The array has a fixed size, so max_element has no
// empty range to deal with.
double hottest(const std::array<double, 6>& x) { return *std::max_element(x.begin(), x.end()); }
// Reference scavenge pressure for a load L, where 1 is full load: L = 1 makes the bracket 1 and
// gives 3.55, L = 0.4 gives about 1.19. L is first held at 0 or above, because pow() of a negative
// base with a fractional exponent is NaN, and comparisons with NaN would silence the alarm.
double scavRef(S s) {
    double L = std::max(0.0, s.engine().L);
    return 3.55 * std::pow((1500 + 14000 * std::pow(L, 0.62)) / 15500, 2.2);
}
// Gate for the two viscosity alarms: a fuel pump must be on, and either the engine is running or
// the pump run time has passed 600 s. This keeps them quiet during the first ten minutes of
// pumping with the engine stopped.
bool foGates(S s) { return s.aux().fo.any() && (s.running() || secs(s.aux().foRunT) > 600); }
// The low limit drops from 8 to 2 as soon as MGO is selected, when its share is above 0.05, or
// while coProg is active, so thin fuel already in the system does not raise the alarm.
double viscLimit(S s) {
    const Aux& a = s.aux();
    return a.fsel == Fuel::Mgo || a.mgo > 0.05 || a.coProg.active ? 2 : 8;
}
// High limit with hysteresis. With 55 and 54, the alarm needs more than 55 to come in and then
// holds until the value is down to 54, so a reading hovering around 55 does not chatter. The clear
// limit must not lie above the raise limit.
bool hi(double x, double raise, double clear, bool active) {
    return active ? x > clear : x > raise;
}
// Mirror image of hi(): with 2.8 and 2.9 the alarm comes in below 2.8 and holds until 2.9 is
// reached, so here the clear limit must not lie below the raise limit.
bool lo(double x, double raise, double clear, bool active) {
    return active ? x < clear : x < raise;
}

// The position of a row is its identity while running: alm_.tm, alm_.on and AlarmRecord::def all
// use this index. A condition receives the alarm's present state as its last argument and passes
// it to hi() or lo(). Rows that ignore it have no hysteresis and clear on the first scan in which
// the condition is false.
std::vector<AlarmDef> buildDefs() {
    using K = AlarmClass;
    std::vector<AlarmDef> d;
    // The unary plus turns each lambda into a plain function pointer, which works only for lambdas
    // that capture nothing. That is why the unit index is stored in the row and handed back as an
    // argument. The delay is given in seconds and stored in ticks.
    auto add = [&](std::string tag, std::string txt, K k, double delay, auto cond, auto val,
                   int u = 0) {
        d.push_back({std::move(tag), std::move(txt), k, ticks(delay), +cond, +val, u});
    };
    auto bar = [](double x, int dd) { return f(x, dd) + " bar"; };
    auto deg = [](double x, int dd) { return f(x, dd) + " °C"; };

    // Lubricating oil pressure has three steps: alarm below 2.8, slowdown below 2.4, shutdown
    // below 1.8. All three are gated by turning(), so stopping the pumps on an engine at rest
    // raises none of them.
    add(
        "LO-P-LO", "LO inlet pressure low", K::A, 2,
        [](S s, int, bool a) { return s.turning() && lo(s.aux().loP, 2.8, 2.9, a); },
        [](S s, int) { return f(s.aux().loP, 2) + " bar"; });
    add(
        "LO-P-SLD", "LO inlet pressure low — slowdown", K::Sld, 3,
        [](S s, int, bool a) { return s.turning() && lo(s.aux().loP, 2.4, 2.5, a); },
        [](S s, int) { return f(s.aux().loP, 2) + " bar"; });
    // Without hysteresis this alarm clears as soon as the pressure is back at 1.8, but the
    // shutdown it caused stays latched in saf_ until resetShutdown().
    add(
        "LO-P-SHD", "LO inlet pressure low-low — shutdown", K::Shd, 3,
        [](S s, int, bool) { return s.turning() && s.aux().loP < 1.8; },
        [](S s, int) { return f(s.aux().loP, 2) + " bar"; });
    add(
        "LO-FLT-DP", "LO filter Δp high — change over filter", K::A, 3,
        [](S s, int, bool a) { return hi(s.aux().loDp, 0.8, 0.75, a); },
        [](S s, int) { return f(s.aux().loDp, 2) + " bar"; });
    add(
        "LO-T-HI", "LO inlet temperature high", K::A, 5,
        [](S s, int, bool a) { return hi(s.aux().loT, 55, 54, a); },
        [](S s, int) { return f(s.aux().loT, 1) + " °C"; });
    add(
        "MB-T-HI", "Main bearing temperature high", K::A, 3,
        [](S s, int, bool a) { return hi(s.engine().mb, 70, 68, a); },
        [](S s, int) { return f(s.engine().mb, 1) + " °C"; });
    // This tag is matched by name elsewhere: raise() sets omdLatch for it, and the slowdown logic
    // treats it as not cancellable. Renaming it here alone would lose both.
    add(
        "OMD-HI", "Oil mist in crankcase high — slowdown", K::Sld, 2,
        [](S s, int, bool a) { return hi(s.engine().omd, 100, 90, a); },
        [](S s, int) { return f(s.engine().omd, 0) + " %"; });
    add(
        "OMD-HH", "Oil mist high-high — shutdown", K::Shd, 2,
        [](S s, int, bool) { return s.engine().omd > 200; },
        [](S s, int) { return f(s.engine().omd, 0) + " %"; });
    add(
        "TB-T-HI", "Thrust bearing temperature high", K::A, 3,
        [](S s, int, bool a) { return hi(s.engine().tb, 75, 73, a); },
        [](S s, int) { return f(s.engine().tb, 1) + " °C"; });
    add(
        "TB-T-SLD", "Thrust bearing temperature high — slowdown", K::Sld, 3,
        [](S s, int, bool a) { return s.turning() && hi(s.engine().tb, 80, 78, a); },
        [](S s, int) { return f(s.engine().tb, 1) + " °C"; });
    add(
        "TB-T-SHD", "Thrust bearing temp high-high — shutdown", K::Shd, 2,
        [](S s, int, bool) { return s.engine().tb > 90; },
        [](S s, int) { return f(s.engine().tb, 1) + " °C"; });
    add(
        "PCO-T-HI", "Piston cooling oil outlet temp high", K::A, 3,
        [](S s, int, bool a) { return s.turning() && hi(s.engine().pco, 70, 68, a); },
        [](S s, int) { return f(s.engine().pco, 1) + " °C"; });
    add(
        "JCW-T-HI", "JCW outlet temperature high", K::A, 3,
        [](S s, int, bool a) { return hi(s.aux().jcw, 90, 89, a); },
        [](S s, int) { return f(s.aux().jcw, 1) + " °C"; });
    add(
        "JCW-T-SLD", "JCW outlet temp high — slowdown", K::Sld, 3,
        [](S s, int, bool a) { return s.turning() && hi(s.aux().jcw, 95, 94, a); },
        [](S s, int) { return f(s.aux().jcw, 1) + " °C"; });
    // The long delay of 20 s leaves time for the slowdown at 95 to act first. The text does not
    // end in " — shutdown", so cut() leaves it whole when it becomes the shutdown reason.
    add(
        "JCW-T-SHD", "JCW outlet temp very high — shutdown (engine damage risk)", K::Shd, 20,
        [](S s, int, bool) { return s.turning() && s.aux().jcw > 105; },
        [](S s, int) { return f(s.aux().jcw, 1) + " °C"; });
    add(
        "JCW-T-LO", "JCW outlet temperature low (cold engine)", K::A, 10,
        [](S s, int, bool a) { return s.running() && lo(s.aux().jcw, 50, 52, a); },
        [](S s, int) { return f(s.aux().jcw, 1) + " °C"; });
    // The condition looks at the pump state, not at a pressure limit; the pressure is only the
    // value displayed.
    add(
        "JCW-P-LO", "JCW pump stopped / pressure low — slowdown", K::Sld, 5,
        [](S s, int, bool) { return s.turning() && !s.aux().jwp; },
        [](S s, int) { return f(s.aux().jwP, 1) + " bar"; });
    // One row for each unit. Inside the lambdas u is their own parameter, filled from the row, and
    // not the loop variable, which they could not capture.
    for (int u = 0; u < 6; ++u)
        add(
            "EXH-DEV-" + unit(u), "Exhaust temp deviation unit " + unit(u), K::A, 5,
            [](S s, int u, bool a) {
                const Engine& e = s.engine();
                // Below 20 % load the alarm is held off. The magnitude is tested, so a unit 45 °C
                // too cold alarms just like one 45 °C too hot; the displayed value keeps the sign.
                return s.running() && e.L > 0.2 && !e.cut[u] &&
                       hi(std::abs(deviation(s, u)), 40, 35, a);
            },
            [](S s, int u) { return sgn(deviation(s, u), 0) + " °C"; }, u);
    for (int u = 0; u < 6; ++u)
        add(
            "SCAV-BOX-" + unit(u), "Scavenge box temp high unit " + unit(u), K::A, 5,
            [](S s, int u, bool a) {
                const Engine& e = s.engine();
                // The limit follows the scavenge air temperature: at 45 °C it raises above 63 °C
                // and clears at 60 °C. Warm scavenge air alone therefore does not trip it.
                return s.prof().scavBox && s.turning() && hi(e.tsb[u], e.tsc + 18, e.tsc + 15, a);
            },
            [](S s, int u) { return f(s.engine().tsb[u], 0) + " °C"; }, u);
    for (int u = 0; u < 6; ++u)
        add(
            "SCAV-FIRE-" + unit(u), "Scavenge fire unit " + unit(u) + " — slowdown", K::Sld, 2,
            [](S s, int u, bool a) { return s.prof().scavBox && hi(s.engine().tsb[u], 80, 75, a); },
            [](S s, int u) { return f(s.engine().tsb[u], 0) + " °C"; }, u);
    add(
        "EXH-DEV-SLD", "Exhaust deviation very high — slowdown", K::Sld, 8,
        [](S s, int, bool a) {
            // The worst unit is picked afresh on each call, so the alarm stays in while any unit
            // is above 80, even if a different one takes over. The value text picks it again and
            // names the unit that leads at that moment.
            return s.running() && s.engine().L > 0.2 &&
                   hi(std::abs(deviation(s, largestDeviation(s))), 85, 80, a);
        },
        [](S s, int) {
            int u = largestDeviation(s);
            return "Unit " + unit(u) + " " + sgn(deviation(s, u), 0) + " °C";
        });
    add(
        "EXH-T-HI", "Exhaust outlet temperature high", K::A, 3,
        [](S s, int, bool a) {
            // The profile's offset shifts both limits by the same amount, which keeps the 10 °C
            // gap between raising and clearing.
            double o = s.prof().exhOffset;
            return hi(hottest(s.engine().tex), 450 + o, 440 + o, a);
        },
        [](S s, int) { return f(hottest(s.engine().tex), 0) + " °C"; });
    add(
        "TCIN-T-HI", "Exhaust gas before T/C high", K::A, 3,
        [](S s, int, bool a) {
            double o = s.prof().exhOffset + s.prof().extraRise;
            return hi(s.engine().tin, 480 + o, 470 + o, a);
        },
        [](S s, int) { return f(s.engine().tin, 0) + " °C"; });
    add(
        "SCAV-P-LO", "Scavenge air pressure low for load — check T/C", K::A, 10,
        [](S s, int, bool a) {
            // The limit is a share of the reference for the present load. At L just above 0.4 the
            // reference is about 1.19 bar, so the alarm comes in below about 1.07 bar and clears
            // at about 1.09 bar.
            return s.running() && s.engine().L > 0.4 &&
                   lo(s.engine().ps, 0.9 * scavRef(s), 0.92 * scavRef(s), a);
        },
        [](S s, int) { return f(s.engine().ps, 2) + " bar"; });
    add(
        "SCAV-T-HI", "Scavenge air temperature high", K::A, 5,
        [](S s, int, bool a) { return s.turning() && hi(s.engine().tsc, 55, 53, a); },
        [](S s, int) { return f(s.engine().tsc, 1) + " °C"; });
    add(
        "SCAV-FIRE-CRIT", "Scavenge fire spreading — shutdown", K::Shd, 1,
        [](S s, int, bool) { return s.prof().scavBox && s.engine().fire >= 1; },
        [](S s, int) { return f(hottest(s.engine().tsb), 0) + " °C"; });
    add(
        "AUX-BLW-OFF", "Aux blowers OFF at low load — poor combustion", K::A, 10,
        [](S s, int, bool) {
            // Applies only to a profile with blowers, and only while ptc is below 0.55; above
            // that, blowers taken out of automatic raise nothing.
            return s.running() && s.prof().blowers && !s.engine().blwAuto && s.engine().ptc < 0.55;
        },
        [](S s, int) { return f(s.engine().ps, 2) + " bar"; });
    add(
        "FO-P-LO", "FO inlet pressure low", K::A, 2,
        [](S s, int, bool a) { return s.turning() && lo(s.aux().foP, 6, 6.2, a); },
        [](S s, int) { return f(s.aux().foP, 1) + " bar"; });
    add(
        "FO-P-LL", "FO inlet pressure low-low — engine losing fuel", K::A, 1,
        [](S s, int, bool a) { return s.turning() && lo(s.aux().foP, 4, 4.2, a); },
        [](S s, int) { return f(s.aux().foP, 1) + " bar"; });
    add(
        "FO-V-HI", "FO viscosity high", K::A, 5,
        [](S s, int, bool a) { return foGates(s) && hi(s.aux().visc, 20, 19, a); },
        [](S s, int) { return f(s.aux().visc, 1) + " cSt"; });
    add(
        "FO-V-LO", "FO viscosity low", K::A, 5,
        [](S s, int, bool a) {
            // The clear limit scales with the raise limit: 8 clears at 8.48 and 2 clears at 2.12.
            // If viscLimit() changes while the alarm is in, the new limit counts from the next
            // scan.
            double l = viscLimit(s);
            return foGates(s) && lo(s.aux().visc, l, 1.06 * l, a);
        },
        [](S s, int) { return f(s.aux().visc, 1) + " cSt"; });
    add(
        "FO-T-RATE", "FO temperature change above 2 °C/min — thermal shock risk", K::A, 8,
        [](S s, int, bool a) {
            // The sign is dropped for the test, so fast cooling counts as well as fast heating. It
            // raises above 2.2 and clears at 1.8, a band on either side of the 2 °C/min in the
            // text.
            return s.aux().fo.any() && s.running() && hi(std::abs(s.aux().fTr), 2.2, 1.8, a);
        },
        [](S s, int) { return sgn(s.aux().fTr, 1) + " °C/min"; });
    add(
        "PUR-BP-LO", "Purifier back pressure low — oil to sludge", K::A, 5,
        [](S s, int, bool) {
            const Purifier& p = s.aux().pur;
            // The speed condition keeps the alarm out while the bowl turns at 2000 rpm or less,
            // when low back pressure says nothing about a lost seal.
            return p.feed && p.rpm > 2000 && p.bp < 0.6;
        },
        [](S s, int) { return f(s.aux().pur.bp, 1) + " bar"; });
    add(
        "PUR-BP-HI", "Purifier back pressure high", K::A, 5,
        [](S s, int, bool) { return s.aux().pur.feed && s.aux().pur.bp > 3; },
        [](S s, int) { return f(s.aux().pur.bp, 1) + " bar"; });
    add(
        "PUR-WIO", "Water in purified oil high", K::A, 10,
        [](S s, int, bool) { return s.aux().pur.feed && s.aux().pur.wout > 0.3; },
        [](S s, int) { return f(s.aux().pur.wout, 2) + " %"; });
    add(
        "PUR-T-LO", "Purifier oil temperature low", K::A, 30,
        [](S s, int, bool) { return s.aux().pur.feed && s.aux().pur.T < 85; },
        [](S s, int) { return f(s.aux().pur.T, 0) + " °C"; });
    add(
        "FO-WATER", "Water in fuel (service tank) high", K::A, 10,
        [](S s, int, bool) { return s.aux().fq.w > 0.5; },
        [](S s, int) { return f(s.aux().fq.w, 2) + " %"; });
    add(
        "FO-CATF", "Cat-fines in service tank high", K::A, 10,
        [](S s, int, bool) { return s.aux().fq.cf > 40; },
        [](S s, int) { return f(s.aux().fq.cf, 0) + " ppm"; });
    add(
        "FO-SVC-LO", "FO service tank level low", K::A, 5,
        [](S s, int, bool a) { return lo(s.aux().fq.lvl, 8, 8.5, a); },
        [](S s, int) { return f(s.aux().fq.lvl, 1) + " m³"; });
    add(
        "BLR-P-LO", "Aux boiler steam pressure low", K::A, 10,
        [](S s, int, bool a) { return lo(s.aux().blr.p, 5, 5.2, a); },
        [](S s, int) { return f(s.aux().blr.p, 1) + " bar"; });
    add(
        "BLR-LVL-LO", "Aux boiler water level low", K::A, 3,
        [](S s, int, bool a) { return lo(s.aux().blr.lvl, -100, -95, a); },
        [](S s, int) { return f(s.aux().blr.lvl, 0) + " mm"; });
    add(
        "BLR-DRY", "Aux boiler water level low-low — no steam generation", K::A, 2,
        [](S s, int, bool) { return s.aux().blr.lvl < -150; },
        [](S s, int) { return f(s.aux().blr.lvl, 0) + " mm"; });
    add(
        "BLR-LVL-HI", "Aux boiler water level high", K::A, 5,
        [](S s, int, bool a) { return hi(s.aux().blr.lvl, 120, 110, a); },
        [](S s, int) { return f(s.aux().blr.lvl, 0) + " mm"; });
    add(
        "BLR-LOCK", "Aux boiler burner locked out", K::A, 0,
        [](S s, int, bool) { return s.aux().blr.burn == Burner::Lock; },
        [](S, int) { return std::string("Lockout"); });
    add(
        "EDG-NOT-AUTO", "Emergency generator not in AUTO", K::A, 5,
        [](S s, int, bool) { return s.elec().edg.mode != CtlMode::Auto; },
        [](S, int) { return std::string("MAN"); });
    add(
        "ESB-DEAD", "Emergency switchboard dead", K::A, 3,
        [](S s, int, bool) { return !s.elec().esbLive(); },
        [](S s, int) { return std::string(s.elec().edg.st > 0 ? "EDG cranking" : "no supply"); });
    add(
        "EDG-OVL", "Emergency generator overload", K::A, 5,
        [](S s, int, bool) { return s.elec().edg.on && s.elec().edg.kw > 250; },
        [](S s, int) { return f(s.elec().edg.kw, 0) + " kW"; });
    add(
        "HPS-P-LO", "Hydraulic power supply pressure low", K::A, 3,
        [](S s, int, bool a) {
            const Hps& h = s.aux().hps;
            // Low pressure counts only when pressure is expected: the engine turns or one of the
            // two el flags is set. A resting engine with both off stays quiet.
            return s.prof().hps && (s.turning() || h.el[0] || h.el[1]) && lo(h.p, 220, 225, a);
        },
        [](S s, int) { return f(s.aux().hps.p, 0) + " bar"; });
    add(
        "HPS-P-SHD", "Hydraulic power supply pressure low-low — shutdown", K::Shd, 2,
        [](S s, int, bool) { return s.prof().hps && s.turning() && s.aux().hps.p < 150; },
        [](S s, int) { return f(s.aux().hps.p, 0) + " bar"; });
    add(
        "CYL-LUB", "Cylinder lubrication failure — slowdown", K::Sld, 20,
        [](S s, int, bool) { return s.running() && !s.lubricated(); },
        [](S s, int) { return std::string(s.faults().active(Fault::cyllub) ? "No flow" : "OFF"); });
    for (int r = 0; r < 2; ++r)
        add(
            "SA-R" + unit(r) + "-LO", "Starting air receiver " + unit(r) + " pressure low", K::A, 3,
            [](S s, int r, bool a) { return lo(s.aux().r[r], 16, 17, a); },
            [](S s, int r) { return f(s.aux().r[r], 1) + " bar"; }, r);
    // Raised above 900 s (15 min) of run time and held until the figure is down to 600 s. The run
    // time is itself the delay, so the row's own delay is 0.
    add(
        "COMP-RUN", "Air compressor running continuously", K::A, 0,
        [](S s, int, bool a) { return hi(secs(s.aux().cRunT), 900, 600, a); },
        [](S s, int) { return duration(secs(s.aux().cRunT)); });
    auto trip = [](S, int) { return std::string("Trip"); };
    for (int c = 0; c < 2; ++c)
        add(
            "COMP" + unit(c) + "-TRIP", "Air compressor " + unit(c) + " tripped", K::A, 0,
            [](S s, int c, bool) { return bool(s.aux().cTrip[c]); }, trip, c);
    for (int p = 0; p < 2; ++p)
        add(
            "LO-P" + unit(p) + "-TRIP", "Main LO pump " + unit(p) + " tripped", K::A, 0,
            [](S s, int p, bool) { return bool(s.aux().lo.trip[p]); }, trip, p);
    for (int p = 0; p < 2; ++p)
        add(
            "FO-P" + unit(p) + "-TRIP", "FO booster pump " + unit(p) + " tripped", K::A, 0,
            [](S s, int p, bool) { return bool(s.aux().fo.trip[p]); }, trip, p);
    // The limit is tested on the magnitude of n, so it covers both directions of rotation. The
    // value shown comes from engineRpm() instead and has no decimals for the Ms4 profile.
    add(
        "OVERSPEED", "Engine overspeed — shutdown", K::Shd, 0,
        [](S s, int, bool) { return std::abs(s.engine().n) > 115; },
        [](S s, int) { return f(s.engineRpm(), s.prof().id == ProfileId::Ms4 ? 0 : 1) + " rpm"; });
    // Turns the latched push button into an entry in the alarm list. The condition is the flag
    // itself, so the alarm stays in until resetShutdown() drops saf_.esd.
    add(
        "ESD", "Emergency stop activated", K::Shd, 0, [](S s, int, bool) { return s.safety().esd; },
        [](S, int) { return std::string("ESD"); });
    // barT already holds the time, so the 20 s limit sits in the condition and the row's delay is
    // 0. A delay here would be added on top.
    add(
        "BARRED", "Barred speed range 55–65 rpm — pass quickly", K::A, 0,
        [](S s, int, bool) { return s.prof().barred && s.engine().barT > ticks(20); },
        [](S s, int) { return f(std::abs(s.engine().n), 1) + " rpm"; });
    // Dividing by 50 puts the limits at ovT50 values of 300 to raise and 150 to clear.
    add(
        "OVERLOAD", "Engine overload / torque limiter active", K::A, 0,
        [](S s, int, bool a) { return s.running() && hi(s.engine().ovT50 / 50.0, 6, 3, a); },
        [](S s, int) { return f(s.engine().L * 100, 0) + " % MCR"; });
    add(
        "MSB-BLK", "Blackout — main switchboard dead", K::A, 0,
        [](S s, int, bool) { return !s.elec().bus; }, [](S, int) { return std::string("0 V"); });
    for (int g = 0; g < 2; ++g)
        add(
            "DG" + unit(g) + "-TRIP", "Diesel generator " + unit(g) + " tripped", K::A, 0,
            [](S s, int g, bool) { return s.elec().dg[g].trip; }, trip, g);
    add(
        "MSB-F-HI", "MSB frequency high", K::A, 5,
        [](S s, int, bool a) { return s.elec().bus && hi(s.elec().hz, 61.8, 61.6, a); },
        [](S s, int) { return f(s.elec().hz, 2) + " Hz"; });
    add(
        "MSB-F-LO", "MSB frequency low", K::A, 5,
        [](S s, int, bool a) { return s.elec().bus && lo(s.elec().hz, 58.2, 58.4, a); },
        [](S s, int) { return f(s.elec().hz, 2) + " Hz"; });
    add(
        "MSB-V-HI", "MSB voltage high", K::A, 5,
        [](S s, int, bool a) { return s.elec().bus && hi(s.elec().busV, 462, 458, a); },
        [](S s, int) { return f(s.elec().busV, 0) + " V"; });
    add(
        "MSB-V-LO", "MSB voltage low", K::A, 5,
        [](S s, int, bool a) { return s.elec().bus && lo(s.elec().busV, 418, 422, a); },
        [](S s, int) { return f(s.elec().busV, 0) + " V"; });
    // 900 kW counts as 100 %, hence the division by 9 for the display. The alarm raises above 900
    // kW and clears at 873 kW, which is 97 %.
    for (int g = 0; g < 2; ++g)
        add(
            "DG" + unit(g) + "-OVL", "DG" + unit(g) + " overload (> 100 %)", K::A, 5,
            [](S s, int g, bool a) {
                const Generator& d = s.elec().dg[g];
                return d.on && hi(d.kw, 900, 873, a);
            },
            [](S s, int g) { return f(s.elec().dg[g].kw / 9, 0) + " %"; }, g);
    for (int g = 0; g < 2; ++g)
        add(
            "DG" + unit(g) + "-F-DEV", "DG" + unit(g) + " running, ACB open — frequency abnormal",
            K::A, 10,
            [](S s, int g, bool) {
                const Generator& d = s.elec().dg[g];
                // Only a generator that runs with its breaker open and has st at 0 is judged, so
                // starting and tripped sets are left out. At 60 Hz nominal, 58.5 to 61.5 Hz is
                // accepted.
                return d.run && !d.on && !d.trip && d.st == 0 && std::abs(d.f - 60) > 1.5;
            },
            [](S s, int g) { return f(s.elec().dg[g].f, 2) + " Hz"; }, g);
    add(
        "MSB-LOAD-HI", "Switchboard load high", K::A, 20,
        [](S s, int, bool a) {
            // Capacity follows the number of generators on the bus. With two it is 1800 kW,
            // raising above 1620 and clearing at 1584; when one drops off, the limits halve at
            // once and the same load may alarm.
            double cap = 900.0 * s.elec().onBus();
            return s.elec().bus && hi(s.elec().elLoad, 0.9 * cap, 0.88 * cap, a);
        },
        [](S s, int) { return f(s.elec().elLoad, 0) + " kW"; });
    // Also armed while the jacket water pump runs, so the loss of sea water is reported with the
    // engine stopped but its cooling still in use. The LT pump row follows the same rule.
    add(
        "SW-P-LO", "Sea water pump stopped / pressure low", K::A, 3,
        [](S s, int, bool) { return (s.turning() || s.aux().jwp) && !s.aux().swp; },
        [](S, int) { return std::string("Stopped"); });
    add(
        "LT-P-LO", "LT cooling water pump stopped / pressure low", K::A, 3,
        [](S s, int, bool) { return (s.turning() || s.aux().jwp) && !s.aux().ltp; },
        [](S, int) { return std::string("Stopped"); });
    // mmT is itself a timer, so the 15 s limit is in the condition and the row needs no delay of
    // its own.
    add(
        "TEL-MM", "Telegraph order not answered", K::A, 0,
        [](S s, int, bool) { return s.engine().mmT > ticks(15); },
        [](S s, int) {
            // The order is optional and is read only when set; otherwise a dash is shown.
            const auto& o = s.engine().order;
            return o ? telegraphLabel(*o) : std::string("—");
        });
    (void)bar;
    (void)deg;
    return d;
}

// substr() stops at the end of the text, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// Removes the ending only on an exact match at the very end and otherwise returns the text
// unchanged. "LO inlet pressure low — slowdown" becomes "LO inlet pressure low", which keeps
// messages from naming the slowdown twice.
std::string cut(const std::string& text, std::string_view ending) {
    if (text.size() >= ending.size() &&
        text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
        return text.substr(0, text.size() - ending.size());
    return text;
}
Reply refuse(std::string m) { return {false, std::move(m)}; }
Reply done(std::string m) { return {true, std::move(m)}; }
}  // namespace

const std::vector<AlarmDef>& alarmDefs() {
    // Built on the first call and then kept for the life of the program, so the indexes held in
    // alarm records and in alm_ stay valid.
    static const std::vector<AlarmDef> defs = buildDefs();
    return defs;
}

const char* alarmGroup(std::string_view tag) {
    struct G {
        const char* prefix;
        const char* group;
    };
    // Groups are found by prefix, and the first match wins, so a longer prefix that belongs to
    // another group must stand before a shorter one that also fits it. Several entries serve tags
    // that have no row in buildDefs().
    static const G groups[] = {
        {"LO-", "lo"},   {"OMD", "lo"},       {"MB-", "lo"},        {"PCO", "lo"},
        {"FO-", "fo"},   {"ME-NOFUEL", "fo"}, {"FP-", "fo"},        {"ECA-", "fo"},
        {"PUR-", "fo"},  {"JCW-", "cw"},      {"SW-", "cw"},        {"LT-", "cw"},
        {"SA-", "ca"},   {"COMP", "ca"},      {"START-FAIL", "ca"}, {"EXH-", "exh"},
        {"TCIN", "exh"}, {"SCAV", "exh"},     {"AUX-BLW", "exh"},   {"BLR-", "exh"},
        {"DG", "elc"},   {"MSB", "elc"},      {"PREF", "elc"},      {"SYNC", "elc"},
        {"ACB", "elc"},  {"EDG", "elc"},      {"ESB", "elc"},
    };
    for (const auto& g : groups)
        if (startsWith(tag, g.prefix)) return g.group;
    // Tags without a prefix above end up here, for example TB-T-HI, HPS-P-LO, OVERSPEED and ESD.
    return "me";
}

// The active state is tested first, then the event flag. What remains is an alarm whose condition
// has gone, which stays visible until someone acknowledges it.
const char* alarmStateText(const AlarmRecord& r) {
    if (r.act) return r.ack ? "ACTIVE" : "UNACK";
    if (r.ev) return r.ack ? "EVENT" : "EVENT · UNACK";
    return r.ack ? "CLEARED" : "CLEARED · UNACK";
}
const char* alarmClassName(AlarmClass k) {
    return k == AlarmClass::Sld ? "SLD" : k == AlarmClass::Shd ? "SHD" : "A";
}
const char* logKindName(LogKind k) {
    switch (k) {
        case LogKind::Alarm:
            return "ALARM";
        case LogKind::Event:
            return "EVENT";
        case LogKind::Normal:
            return "NORMAL";
        case LogKind::Ack:
            return "ACK";
        case LogKind::Info:
            return "INFO";
    }
    return "INFO";
}

std::string ms4Wording(std::string text) {
    // The pairs are applied from top to bottom, each to the result of those before it, and letter
    // case matters. Longer phrases stand before the shorter ones they contain: if "scavenge box"
    // ran first, "scavenge box normal" would turn into "crankcase normal" and its own entry would
    // never match.
    static const std::pair<const char*, const char*> words[] = {
        {"Scavenge air", "Charge air"},
        {"scavenge air", "charge air"},
        {"Scav. air", "Charge air"},
        {"SCAV. AIR", "CHARGE AIR"},
        {"MAIN & CROSSHEAD BEARINGS", "MAIN & CRANKPIN BEARINGS"},
        {"Scavenge port inspection, pull piston, renew rings",
         "Pull piston, inspect liner, renew rings"},
        {"Exhaust & scavenge", "Exhaust & charge air"},
        {"TURBOCHARGER · SCAVENGE", "TURBOCHARGER · CHARGE AIR"},
        {"scavenge box normal", "crankcase oil mist normal"},
        {"hot scavenge box on the unit", "crankcase oil mist rising"},
        {" for a scavenge fire or a serious unit fault", " for a serious unit fault"},
        {"Scav bar", "Ch. air bar"},
        {"SCAV ", "CH. AIR "},
        {"scavenge pressure", "charge air pressure"},
        {"scavenge box", "crankcase"},
        {"scavenge space", "charge air space"},
    };
    for (const auto& [from, to] : words) {
        std::string_view a(from), b(to);
        // The search resumes behind the inserted text, so a replacement that contained its own
        // search phrase could not loop for ever.
        for (std::size_t at = text.find(a); at != std::string::npos;
             at = text.find(a, at + b.size()))
            text.replace(at, a.size(), b);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// The alarm list and the event log

void Simulator::logEvent(LogKind k, std::string_view tag, std::string text) {
    // Lines are stamped with the current tick and added at the back; beyond 80 the oldest are
    // dropped from the front.
    alm_.log.push_back(LogLine{k_, std::string(tag), std::move(text), k});
    while (alm_.log.size() > 80) alm_.log.pop_front();
    // Marks the alarm data as changed. Since raise() and normal() both log, they need no step of
    // their own, whereas the refresh of a displayed value in scanAlarms() does not count as a
    // change.
    ++alm_.rev;
}

// Keeps one record per tag. An event is a one-off that is stored as not active; an alarm stays
// active until normal(). def is the row in alarmDefs(), or negative for a caller that has none.
void Simulator::raise(std::string_view tag, std::string text, AlarmClass k, std::string value,
                      bool event, int def) {
    auto it = std::find_if(alm_.list.begin(), alm_.list.end(),
                           [&](const AlarmRecord& r) { return r.tag == tag; });
    // Raising an alarm that is already active does nothing, so its time, acknowledgement and
    // counters survive repeated calls. Events go through again and sound as new.
    if (it != alm_.list.end() && it->act && !event) return;
    if (prof_->id == ProfileId::Ms4) text = ms4Wording(std::move(text));
    AlarmRecord r;
    if (it != alm_.list.end()) {
        // The old record is taken out so that the tag can return at the front. Everything in it is
        // overwritten below except def, which carries over when the caller passes none.
        r = std::move(*it);
        alm_.list.erase(it);
    }
    r.tag = std::string(tag);
    r.txt = text;
    r.k = k;
    r.t = k_;
    r.val = value;
    r.act = !event;
    r.ev = event;
    r.ack = false;
    if (def >= 0) r.def = def;
    // alm_.on must match the record, because scanAlarms() reads it both for the hysteresis and to
    // decide between raising and clearing.
    if (r.def >= 0) alm_.on[r.def] = r.act;
    // Newest first. scanAlarms() relies on this order when it picks the slowdown or shutdown to
    // act on.
    alm_.list.insert(alm_.list.begin(), r);
    logEvent(event ? LogKind::Event : LogKind::Alarm, tag, text);
    static const char* const logged[] = {"MSB", "DG", "SYNC", "ECA", "BLR-LOCK", "FP-", "EDG"};
    // Slowdowns, shutdowns and events go to the logbook; plain alarms only when the tag starts
    // with one of the listed prefixes. Tags starting with FO-CO stay out whatever their class.
    bool toLog = !startsWith(tag, "FO-CO");
    if (toLog && k == AlarmClass::A && !event) {
        toLog = false;
        for (const char* p : logged) toLog = toLog || startsWith(tag, p);
    }
    if (toLog) addLogEntry("alarm", value.empty() ? text : text + " (" + value + ")");
    if (k == AlarmClass::Shd && !event) eng_.cnt.shd += 1;
    // Set here and left alone by normal(), so resetSlowdown() stays blocked even after the oil
    // mist reading has dropped.
    if (tag == "OMD-HI") saf_.omdLatch = true;
    tell("alarm", std::string(tag), "Alarm: " + text);
}

// Ends an active alarm; an unknown tag or one that is not active changes nothing and logs nothing.
void Simulator::normal(std::string_view tag) {
    for (auto it = alm_.list.begin(); it != alm_.list.end(); ++it) {
        if (it->tag != tag) continue;
        if (!it->act) return;
        it->act = false;
        // Without this the next scan would still apply the clear limit and could not raise the
        // alarm again.
        if (it->def >= 0) alm_.on[it->def] = 0;
        logEvent(LogKind::Normal, tag, it->txt);
        // An acknowledged alarm leaves the list at once, an unacknowledged one stays as cleared
        // until acknowledge(). Erasing comes after logging, which still reads the record, and the
        // function returns because the iterator is then invalid.
        if (it->ack) alm_.list.erase(it);
        return;
    }
}

// An empty tag means the whole list. The result is true only if at least one record was newly
// acknowledged.
bool Simulator::acknowledge(std::string_view tag) {
    bool any = false;
    for (auto& r : alm_.list) {
        if ((!tag.empty() && r.tag != tag) || r.ack) continue;
        r.ack = true;
        any = true;
        logEvent(LogKind::Ack, r.tag, r.txt);
    }
    // Removes matching records that are no longer active, meaning events and cleared alarms.
    // Active ones stay, now acknowledged, and normal() removes them later.
    std::erase_if(alm_.list,
                  [&](const AlarmRecord& r) { return (tag.empty() || r.tag == tag) && !r.act; });
    ++alm_.rev;
    return any;
}

// Also sizes the timers and active flags to the definitions, so it has to run before the first
// scan or before a raise() with a definition index. The safety latches in saf_ are not touched.
void Simulator::clearAlarms() {
    alm_.list.clear();
    alm_.log.clear();
    alm_.tm.assign(alarmDefs().size(), 0);
    alm_.on.assign(alarmDefs().size(), 0);
    ++alm_.rev;
}

// Sounds for anything unacknowledged, cleared alarms and events included. One unacknowledged
// shutdown decides the answer at once, whatever else is in the list.
Horn Simulator::horn() const {
    Horn h = Horn::Off;
    for (const auto& r : alm_.list) {
        if (r.ack) continue;
        if (r.k == AlarmClass::Shd) return Horn::Shutdown;
        h = Horn::Alarm;
    }
    return h;
}

// ---------------------------------------------------------------------------------------------
// The scan after each step

void Simulator::scanAlarms() {
    const auto& defs = alarmDefs();
    // True on one tick in ten; it limits how often the values of active alarms are rewritten.
    const bool second = k_ % 10 == 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const AlarmDef& d = defs[i];
        bool active = alm_.on[i];
        if (d.cond(*this, d.u, active)) {
            // Counts scans in a row. A delay of 20 ticks needs 20 true scans, and a single false
            // one starts again from zero. Counting comes before the comparison, so a delay of 0
            // raises on the first true scan.
            alm_.tm[i] += 1;
            if (!active && alm_.tm[i] >= d.d) {
                raise(d.tag, d.txt, d.k, d.val(*this, d.u), false, static_cast<int>(i));
            } else if (active && second) {
                // Only the displayed value changes; the time, the order in the list and the
                // acknowledgement stay as they were.
                for (auto& r : alm_.list)
                    if (r.def == static_cast<int>(i)) {
                        r.val = d.val(*this, d.u);
                        break;
                    }
            }
        } else {
            // There is no delay on clearing: the first false scan ends the alarm, and the gap
            // between the raise and clear limits is what prevents flicker.
            alm_.tm[i] = 0;
            if (active) normal(d.tag);
        }
    }
    auto activeTag = [&](std::string_view tag) {
        for (const auto& r : alm_.list)
            if (r.tag == tag) return r.act;
        return false;
    };
    Safety& s = saf_;
    // A cancellation lasts only as long as its alarm. Once the alarm clears, the same fault coming
    // back starts a fresh countdown.
    std::erase_if(s.sldCan, [&](const std::string& t) { return !activeTag(t); });
    // Must follow the line above, so that ovrCan loses the tags whose cancellation has just ended.
    std::erase_if(s.ovrCan, [&](const std::string& t) { return !s.cancelled(t); });

    // Both pointers refer to elements of alm_.list, so the list must not change between here and
    // their last use below.
    const AlarmRecord* sld = nullptr;
    const AlarmRecord* shd = nullptr;
    for (const auto& r : alm_.list) {
        if (!r.act) continue;
        if (r.k == AlarmClass::Sld) {
            bool can = r.tag != "OMD-HI";
            // While the emergency run is on, a new slowdown is cancelled the moment it appears. It
            // is noted in ovrCan too, so that switching the run off can undo it. Oil mist is
            // exempt.
            if (s.ovr && can && !s.cancelled(r.tag)) {
                s.sldCan.push_back(r.tag);
                s.ovrCan.push_back(r.tag);
                eng_.cnt.ovr += 1;
            }
            // Comes after the override, so an alarm cancelled just above is passed over. The first
            // hit is the newest slowdown still in force.
            if (!sld && !s.cancelled(r.tag)) sld = &r;
        } else if (r.k == AlarmClass::Shd && !shd) {
            shd = &r;
        }
    }
    if (sld && !s.sld) {
        // The countdown belongs to one tag, so a different alarm taking the lead starts a new one.
        // It begins at 20 s, or 10 s for oil mist, and the first decrement happens on the next
        // scan.
        if (!s.sldP || s.sldP->tag != sld->tag) {
            bool can = sld->tag != "OMD-HI";
            s.sldP =
                PendingSlowdown{sld->tag, cut(sld->txt, " — slowdown"), ticks(can ? 20 : 10), can};
        } else if (--s.sldP->left <= 0) {
            // Carries out the slowdown. Text and tag are copied before sldP is reset, since they
            // live in it. The latch then holds after the alarm clears, until resetSlowdown() or
            // the emergency run lifts it.
            s.sld = true;
            s.sldR = s.sldP->txt;
            s.sldTag = s.sldP->tag;
            s.sldP.reset();
            eng_.cnt.sld += 1;
            log("Slowdown executed: " + s.sldR);
            tell("sld", s.sldTag);
        }
    } else if (!sld) {
        // The cause has cleared or was cancelled before time ran out, so the countdown is dropped;
        // a slowdown already carried out is not affected.
        s.sldP.reset();
    }
    // Latches on the first shutdown alarm and keeps that reason. After an emergency stop shd is
    // already set, so the ESD alarm of the following scan does not replace the text.
    if (shd && !s.shd) {
        s.shd = true;
        s.shdR = cut(shd->txt, " — shutdown");
        ++listRev_;
    }
}

// ---------------------------------------------------------------------------------------------
// Emergency stop, resets, cancelling and the emergency run

Reply Simulator::emergencyStop(bool confirm) {
    if (saf_.esd) return refuse("Emergency stop is already active.");
    // The first call changes nothing and only asks for confirmation through Reply::confirm. The 3
    // s window is not timed here; the caller has to repeat the call with confirm set.
    if (!confirm) {
        Reply r = refuse("Emergency stop: press and hold, or tap again within 3 s to confirm.");
        r.confirm = true;
        return r;
    }
    saf_.esd = true;
    // Set directly, so the shutdown does not wait for the next scan, which then adds the ESD alarm
    // to the list.
    saf_.shd = true;
    saf_.shdR = "Emergency stop";
    log("Emergency stop pushed");
    ++listRev_;
    return done("EMERGENCY STOP activated.");
}

Reply Simulator::resetShutdown() {
    if (!saf_.shd && !saf_.esd) return refuse("No shutdown to reset.");
    if (eng_.cmd != 0) return refuse("Set the telegraph to STOP before resetting the shutdown.");
    // ESD is left out because its condition is the very flag cleared below; counting it would make
    // an emergency stop impossible to reset.
    for (const auto& r : alm_.list)
        if (r.act && r.k == AlarmClass::Shd && r.tag != "ESD")
            return refuse("Shutdown condition still present: " + r.txt + ".");
    saf_.esd = saf_.shd = false;
    saf_.shdR.clear();
    // Clears the alarm at once instead of on the next scan. The flag has to be down first, or that
    // scan would raise it again.
    normal("ESD");
    log("Shutdown reset");
    ++listRev_;
    return done("Shutdown reset.");
}

Reply Simulator::resetSlowdown() {
    if (!saf_.sld) return refuse("No slowdown to reset.");
    // Checked before the live alarms, because the latch outlasts the OMD-HI alarm itself.
    if (saf_.omdLatch)
        return refuse(
            "Oil mist: stop the engine, keep LO running, wait 20 min, then inspect the crankcase "
            "(Maintenance). Do not reset and carry on.");
    // An active slowdown alarm blocks the reset even if it has been cancelled, since cancelling
    // does not remove the cause.
    for (const auto& r : alm_.list)
        if (r.act && r.k == AlarmClass::Sld)
            return refuse("Slowdown condition still present: " + cut(r.txt, " — slowdown") + ".");
    // The magnitude is used, so the rule is the same ahead and astern: orders from -2 to 2 pass.
    if (std::abs(eng_.cmd) > 2)
        return refuse("Bring the telegraph to SLOW or below before resetting the slowdown.");
    saf_.sld = false;
    saf_.sldR.clear();
    saf_.sldTag.clear();
    log("Slowdown reset");
    ++listRev_;
    return done("Slowdown reset.");
}

Reply Simulator::safetyReset() {
    if (!saf_.sld && !saf_.shd && !saf_.esd)
        return refuse("Nothing to reset — safety system normal.");
    Reply shd{true, ""};
    // The shutdown goes first, and the slowdown is tried only once no shutdown is left.
    if (saf_.shd || saf_.esd) shd = resetShutdown();
    Reply sld{true, ""};
    if (!saf_.shd && !saf_.esd && saf_.sld) sld = resetSlowdown();
    if (!saf_.sld && !saf_.shd && !saf_.esd) return done("Safety system reset.");
    // Passes on the message of the reset that failed. If the shutdown was reset but the slowdown
    // was refused, the reply is a refusal although the shutdown is gone.
    return refuse(saf_.shd || saf_.esd ? shd.message : sld.message);
}

Reply Simulator::cancelSlowdown() {
    if (!saf_.sldP) return refuse("No slowdown pending.");
    // A reference into sldP, so everything that needs its tag or text has to come before the reset
    // below.
    const PendingSlowdown& p = *saf_.sldP;
    if (!p.can) return refuse(p.txt + " — this slowdown cannot be cancelled.");
    // Not entered in ovrCan, which marks it as cancelled by hand: switching the emergency run off
    // leaves it in place.
    saf_.sldCan.push_back(p.tag);
    eng_.cnt.sldCan += 1;
    log("Slowdown cancelled: " + p.txt);
    saf_.sldP.reset();
    ++listRev_;
    return done("Slowdown cancelled — the cause is still there. Watch it closely.");
}

Reply Simulator::emergencyRun(bool confirm) {
    Safety& s = saf_;
    // Works as a toggle. Switching off needs no confirmation, switching on does.
    if (s.ovr) {
        s.ovr = false;
        // Undoes only what the emergency run cancelled. If LO-P-SLD was cancelled by hand and
        // JCW-T-SLD by the override, only LO-P-SLD stays cancelled, and JCW-T-SLD, if still
        // active, gets a new countdown on the next scan.
        std::erase_if(s.sldCan, [&](const std::string& t) {
            return std::find(s.ovrCan.begin(), s.ovrCan.end(), t) != s.ovrCan.end();
        });
        s.ovrCan.clear();
        log("Emergency run (override) OFF");
        ++listRev_;
        return done("Emergency run OFF — safety system normal.");
    }
    if (!confirm) {
        Reply r = refuse("Tap again within 4 s to confirm EMERGENCY RUN.");
        r.confirm = true;
        return r;
    }
    s.ovr = true;
    // Counts the switching on; slowdowns that scanAlarms() holds back later add one each.
    eng_.cnt.ovr += 1;
    auto cancel = [&](const std::string& tag) {
        if (!s.cancelled(tag)) s.sldCan.push_back(tag);
        s.ovrCan.push_back(tag);
    };
    // Lifts a slowdown already in force, unless oil mist caused it. Its tag is cancelled first,
    // otherwise the next scan would start a new countdown for the same alarm.
    if (s.sld && s.sldTag != "OMD-HI") {
        cancel(s.sldTag);
        s.sld = false;
        s.sldR.clear();
        s.sldTag.clear();
    }
    // A pending slowdown gets the same treatment, while one that cannot be cancelled keeps
    // counting down.
    if (s.sldP && s.sldP->can) {
        cancel(s.sldP->tag);
        s.sldP.reset();
    }
    log("Emergency run (override) ON");
    ++listRev_;
    return done("EMERGENCY RUN — cancellable slowdowns overridden. Shutdowns still active.");
}

}  // namespace zf::sim
