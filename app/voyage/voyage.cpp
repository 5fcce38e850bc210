/*
 * Turns speeds, consumptions, stocks and distances into bunker estimates for an ECO and a FULL
 * speed, and puts them into words. scenarios() does the fuel arithmetic; card(), reply() and
 * summary() take its result together with the same inputs and distances, and mostly format.
 * computable() tells a caller whether a scenario's figures can be shown at all. Blank numbers are
 * marked as none: most count as zero, but a blank speed or main engine consumption drops that
 * scenario. Times are whole minutes of local clock time with no time zone.
 */
#include "voyage/voyage.hpp"

#include <algorithm>
#include <cstdio>

#include "core/format.hpp"
#include "core/text.hpp"
#include "voyage/cii.hpp"

namespace zf::voyage::plan {
namespace {

// Reads a blank as zero so that optional figures drop out of the sums. Speed and main engine
// consumption are not passed through it in scenarios(), because there a blank means that there is
// no scenario, not a zero.
double z(double x) { return has(x) ? x : 0; }
std::string g(double x, int digits) { return fmt::fixedGrouped(x, digits); }
std::string mt(double x) { return g(x, 3) + " MT"; }
const char* label(const Scenario& s) { return s.eco ? "ECO" : "FULL"; }

// Takes the factor from the CII fuel table, so the voyage estimate and the CII figures rest on the
// same numbers. An id that is not in the table gives none.
double cf(const char* ciiId) {
    for (const auto& f : cii::fuels())
        if (f.id == ciiId) return f.cf;
    return none;
}

}  // namespace

const char* fuelName(Fuel f) { return f == Fuel::HFO ? "HFO" : f == Fuel::MGO ? "MGO" : "VLSFO"; }
// VLSFO shares the heavy fuel oil factor. With 3.114 for that and 3.206 for MGO, 100 MT gives
// 311.4 t or 320.6 t of CO₂.
double co2Factor(Fuel f) { return f == Fuel::MGO ? cf("mgo") : cf("hfo"); }

// Reads text such as 2026-03-05T08:00 into minutes, counted from the day that daysFromCivil()
// numbers zero. Text that does not fit gives no value.
std::optional<long long> parseLocalMinutes(const std::string& t) {
    auto date = parseDate(t);
    // The length check must come before the characters at fixed positions are read, here and in
    // the lines below.
    if (!date || t.size() < 16 || t[10] != 'T' || t[13] != ':') return std::nullopt;
    auto digit = [&](size_t i) { return t[i] >= '0' && t[i] <= '9'; };
    if (!digit(11) || !digit(12) || !digit(14) || !digit(15)) return std::nullopt;
    int h = (t[11] - '0') * 10 + (t[12] - '0'), m = (t[14] - '0') * 10 + (t[15] - '0');
    if (h > 23 || m > 59) return std::nullopt;
    if (t.size() > 16 && t[16] != ':') return std::nullopt;  // seconds may follow
    // The day number is widened before the multiplication, so the count of minutes cannot overflow
    // a narrower type. 08:00 adds 480 to the start of the day.
    return static_cast<long long>(daysFromCivil(*date)) * 1440 + h * 60 + m;
}

std::string formatLocal(long long minutes) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Division in C++ rounds toward zero, so times before day zero need rounding down by hand. For
    // −1 minute this gives day −1 and leaves 1439, which is 23:59 of the day before.
    long long days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    int rest = static_cast<int>(minutes - days * 1440);
    CivilDate d = civilFromDays(static_cast<long>(days));
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d %s %d, %02d:%02d", d.d, months[d.m - 1], d.y, rest / 60,
                  rest % 60);
    return buf;
}

std::string duration(double days) {
    long long hours = static_cast<long long>(std::floor(24 * days + 0.5));
    return std::to_string(hours / 24) + " d " + std::to_string(hours % 24) + " h";
}

// Rejects a scenario with an infinite or undefined figure, and one whose passage is too long for a
// date. The second test is needed because a tiny speed can give a sea time that is finite and
// still far beyond the calendar.
bool computable(const Scenario& s) {
    for (double x : {s.seaDays, s.total, s.mainTotal, s.mgoTotal, s.cost, s.co2, s.bunkMain,
                     s.bunkMgo, s.arrMain, s.arrMgo, s.meShare})
        if (!std::isfinite(x)) return false;
    return s.seaDays * 1440 < kMaxMinutes;
}

// Returns at most two scenarios, ECO before FULL. card() relies on that order when it compares the
// two.
std::vector<Scenario> scenarios(const Inputs& in, const Distances& d, long long departure) {
    std::vector<Scenario> out;
    // Written as a negated comparison so that an undefined distance is turned away along with zero
    // and negative ones.
    if (!(d.total > 0)) return out;
    const double margin = 1 + z(in.margin) / 100;
    for (bool eco : {true, false}) {
        double spd = eco ? in.ecoSpd : in.fullSpd, me = eco ? in.ecoMe : in.fullMe;
        // A blank fails these comparisons too. Zero consumption is allowed, but a speed of zero is
        // not, since it divides the distance below.
        if (!(spd > 0) || !(me >= 0)) continue;
        Scenario s;
        s.eco = eco;
        s.speed = spd;
        s.me = me;
        s.daily = me + z(in.aeSea) + z(in.blSea);
        s.seaDays = d.total / spd / 24;
        s.ecaDays = d.eca / spd / 24;
        // Stays at zero if the ECA distance is larger than the total.
        double outside = std::max(0.0, s.seaDays - s.ecaDays);
        // Each ECA entry needs its changeover hours on MGO before the border, so two entries at 2
        // h add 4 h. The time comes out of the days outside the ECA and cannot exceed them.
        double change = std::min(outside, d.entries * z(in.chg) / 24);
        // Three cases: MGO throughout, main fuel throughout with a scrubber, or MGO inside the ECA
        // plus the changeover. The first two set one of the day counts and leave the other at its
        // initial zero.
        if (in.fuel == Fuel::MGO) {
            s.mgoDays = s.seaDays;
        } else if (in.fuel == Fuel::HFO && in.scrubber) {
            s.mainDays = s.seaDays;
        } else {
            // For 3,000 NM with 600 NM in the ECA, two entries and 2 h each at 12 kn: 2.0833 +
            // 0.1667 = 2.25 days on MGO, and 8.1667 days on main fuel.
            s.mgoDays = s.ecaDays + change;
            s.mainDays = s.seaDays - s.mgoDays;
        }
        s.mainSea = s.mainDays * s.daily * margin;
        s.mgoSea = s.mgoDays * s.daily * margin;
        // Port fuel carries no weather margin and is the same for both speeds. It goes in full to
        // one of the two fuels.
        s.portFuel = z(in.portDays) * z(in.portCons);
        s.portMgo = in.portLowS || in.fuel == Fuel::MGO;
        s.mainTotal = s.mainSea + (s.portMgo ? 0 : s.portFuel);
        s.mgoTotal = s.mgoSea + (s.portMgo ? s.portFuel : 0);
        s.total = s.mainTotal + s.mgoTotal;
        // The three shares split the sea consumption by consumer instead of by fuel, margin
        // included. Together with the port fuel they add up to the total.
        s.meShare = s.seaDays * me * margin;
        s.aeShare = s.seaDays * z(in.aeSea) * margin;
        s.blShare = s.seaDays * z(in.blSea) * margin;
        // Negative when the stock does not last the voyage. The sign is kept because reply() turns
        // it into a shortage.
        s.arrMain = z(in.robMain) - s.mainTotal;
        s.arrMgo = z(in.robMgo) - s.mgoTotal;
        // Enough to cover the voyage and still arrive with the minimum, less what is on board.
        // With 224.5625 MT used, a minimum of 100 and a stock of 300, that is 24.5625 MT. A
        // surplus gives zero.
        s.bunkMain = std::max(0.0, s.mainTotal + z(in.minMain) - z(in.robMain));
        s.bunkMgo = std::max(0.0, s.mgoTotal + z(in.minMgo) - z(in.robMgo));
        s.priced = has(in.prMain) || has(in.prMgo);
        // A fuel without a price adds nothing, so with one price typed the cost covers that fuel
        // alone.
        s.cost = (has(in.prMain) ? s.mainTotal * in.prMain : 0) +
                 (has(in.prMgo) ? s.mgoTotal * in.prMgo : 0);
        s.co2 = s.mainTotal * co2Factor(in.fuel) + s.mgoTotal * co2Factor(Fuel::MGO);
        const double minutes = std::floor(s.seaDays * 1440 + 0.5);
        // The size is checked before the conversion, because converting a number that does not fit
        // is undefined in C++. A passage that is too long leaves the ETA equal to the departure,
        // and computable() is what reports it. A normal one of 250 h adds 15,000 minutes.
        s.eta = departure + (minutes < kMaxMinutes ? static_cast<long long>(minutes) : 0);
        out.push_back(s);
    }
    return out;
}

namespace {

std::string subLine(const Inputs& in, const Distances& d) {
    return g(d.total, 0) + " NM total · " + g(d.eca, 0) + " NM in ECA · " +
           std::to_string(d.entries) + " ECA entr" + (d.entries == 1 ? "y" : "ies") + " · margin " +
           g(z(in.margin), 0) + "%";
}

// Collects the remarks that apply and joins them with single spaces. They only explain: the Korea,
// China and North Atlantic flags add text and change no figure.
std::string notes(const Inputs& in, const Distances& d, const Voyage& v) {
    std::vector<std::string> n;
    const bool scrub = in.fuel == Fuel::HFO && in.scrubber;
    if (scrub)
        n.push_back(
            "Scrubber in use: HFO burned inside ECA (check local bans on open-loop washwater "
            "discharge).");
    // Left out for MGO and for a scrubber, because scenarios() adds no changeover in those cases.
    if (d.entries > 0 && in.fuel != Fuel::MGO && !scrub)
        n.push_back("Includes " + g(z(in.chg), 1) +
                    " h of MGO before each ECA entry for fuel changeover.");
    if (z(in.portDays) > 0) {
        // The same rule as portMgo in scenarios(). Both must change together, or the note would
        // name a different fuel from the one counted.
        bool mgo = in.portLowS || in.fuel == Fuel::MGO;
        n.push_back("Port / waiting " + g(in.portDays, 1) + " d on " +
                    (mgo ? std::string("0.1% S (MGO)") : fuelName(in.fuel)) + ".");
    }
    if (v.korea)
        n.push_back(
            "Korea SECA (national, not MARPOL): 0.10% S fuel while navigating, anchored or "
            "berthed inside the port SECA (Incheon, Pyeongtaek-Dangjin, Yeosu-Gwangyang, Busan, "
            "Ulsan) since 1 Jan 2022 — change over before entry and record it in the engine "
            "logbook; an approved EGCS is accepted. SECA lines are drawn from the MOF public "
            "notice (schematic) — check the latest notice and local agent.");
    if (v.china)
        n.push_back(
            "China — Hainan waters of the coastal ECA (12 NM): 0.10% S since 1 Jan 2022. Rest of "
            "the China coastal ECA is 0.50% S (same as global cap); inland river ECAs (Yangtze, "
            "Xijiang) 0.10% S.");
    // Skipped for a manual distance, as the remark is about what the map shows.
    if (v.northAtlantic && !v.manual)
        n.push_back(
            "Note: the new Canadian Arctic ECA (0.10% S from 1 Mar 2027) and North-East Atlantic "
            "ECA (MEPC.407(84); in force 1 Sep 2027, 0.10% S from 1 Sep 2028) are not drawn on "
            "this map — check the latest charts and circulars and add any extra ECA distance "
            "manually.");
    std::string out;
    for (const auto& s : n) out += (out.empty() ? "" : " ") + s;
    return out;
}

const char* kLandWarning =
    "⚠ Check the route: this is a straight great-circle line from port to port with no passage "
    "points. If it crosses land on the map, add the straits, canals or capes you will pass (e.g. "
    "Malacca, Suez, Gibraltar, Panama, Cape of Good Hope) — otherwise the distance and fuel will "
    "be too low.";

}  // namespace

// Fills the card in stages and stops at the first thing that is missing, the distance or the
// scenarios. The land warning is set before those exits, so it appears even while the figures are
// incomplete.
Card card(const Inputs& in, const Distances& d, const Voyage& v, const std::vector<Scenario>& sc) {
    Card c;
    if (v.land && !v.manual) c.landWarning = kLandWarning;
    if (!(d.total > 0)) {
        c.title = "Enter a route or manual distance";
        c.sub = "Choose From and To ports, or switch on Manual distance.";
        return c;
    }
    c.sub = subLine(in, d);
    if (sc.empty()) {
        c.title = "Enter speed and ME consumption";
        return c;
    }
    // A manual voyage with both port names still gets the route as its title.
    if (v.manual && (v.fromName.empty() || v.toName.empty()))
        c.title = "Manual distance voyage";
    else
        c.title = (v.fromName.empty() ? "Origin" : v.fromName) + " → " +
                  (v.toName.empty() ? "Destination" : v.toName);
    const std::string fuel = fuelName(in.fuel);
    // The empty first heading stands above the row labels, so the scenario names line up with the
    // cells.
    c.head.push_back("");
    for (const auto& s : sc) {
        c.head.push_back(label(s));
        c.tiles.push_back({s.eco ? "eco" : "full",
                           std::string(label(s)) + " · " + g(s.speed, 1) + " kn", mt(s.total),
                           duration(s.seaDays) + " at sea · " + g(s.mainTotal, 3) + " " + fuel +
                               " + " + g(s.mgoTotal, 3) + " MGO"});
    }
    if (sc.size() == 2) {
        const Scenario &e = sc[0], &f = sc[1];
        // S is positive when ECO burns less, and H is the extra time it takes. With 281.4375 MT
        // against 345.5 MT and 250 h against 214.3 h, ECO saves 64.0625 MT and arrives 35.7 h
        // later.
        double S = f.total - e.total, H = 24 * (e.seaDays - f.seaDays);
        std::string sub = S >= 0 ? "ECO saves fuel" : "ECO uses more";
        if (e.priced) sub += " · USD " + g(std::abs(f.cost - e.cost), 0);
        sub += std::string(" · ") + (H >= 0 ? "+" : "−") + g(std::abs(H), 1) + " h longer passage";
        // The tile shows the change from FULL to ECO, so a saving has a minus sign although S is
        // positive.
        c.tiles.push_back({"cmp", "ECO vs FULL", (S >= 0 ? "−" : "+") + mt(std::abs(S)), sub});
    }
    // Adds a table row with one cell per scenario, in the order of the headings. The cell function
    // runs at once, so it may refer to local variables of card().
    auto row = [&](std::string bold, std::string lbl, auto cell, bool total = false) {
        Row r{std::move(bold), std::move(lbl), {}, total};
        for (const auto& s : sc) r.cells.push_back(cell(s));
        c.table.push_back(r);
    };
    row("", "Speed", [](const Scenario& s) { return Cell{g(s.speed, 1) + " kn", ""}; });
    row("", "Sea time", [](const Scenario& s) { return Cell{duration(s.seaDays), ""}; });
    row("", "ETA (from departure)", [](const Scenario& s) { return Cell{formatLocal(s.eta), ""}; });
    row("", "Time in ECA", [](const Scenario& s) { return Cell{duration(s.ecaDays), ""}; });
    row("", "Daily consumption at sea", [](const Scenario& s) {
        return Cell{g(s.daily, 1) + " MT/d", ""};
    });
    row(fuel, fuel + " consumption", [](const Scenario& s) {
        return Cell{mt(s.mainTotal), "bold"};
    });
    row("MGO", "MGO consumption", [](const Scenario& s) { return Cell{mt(s.mgoTotal), "bold"}; });
    row(
        "", "Total consumption",
        [](const Scenario& s) {
            return Cell{mt(s.total), "bold"};
        },
        true);
    const double minMain = z(in.minMain), minMgo = z(in.minMgo);
    row("", "Arrival ROB " + fuel, [&](const Scenario& s) {
        // Marked below the typed minimum, not only below zero. With no minimum typed, just a
        // negative stock is marked.
        return Cell{mt(s.arrMain), s.arrMain < minMain ? "bad" : ""};
    });
    row("", "Arrival ROB MGO", [&](const Scenario& s) {
        return Cell{mt(s.arrMgo), s.arrMgo < minMgo ? "bad" : ""};
    });
    auto need = [](double x) { return x > 0 ? Cell{mt(x), "warn"} : Cell{"Not required", ""}; };
    row("", "Bunker required " + fuel, [&](const Scenario& s) { return need(s.bunkMain); });
    row("", "Bunker required MGO", [&](const Scenario& s) { return need(s.bunkMgo); });
    // The first scenario can be read here because an empty list has already returned, and it
    // speaks for both, since the prices belong to the inputs.
    if (sc[0].priced)
        row("", "Fuel cost (est.)", [](const Scenario& s) {
            return Cell{"USD " + g(s.cost, 0), ""};
        });
    row("", "CO₂ emitted (est.)", [](const Scenario& s) { return Cell{g(s.co2, 1) + " t", ""}; });

    // Works like row() but fills the breakdown. Its first four lines split the total by consumer,
    // and the last two show how the sea days divide between the fuels.
    auto brk = [&](std::string lbl, auto value) {
        Row r{"", std::move(lbl), {}, false};
        for (const auto& s : sc) r.cells.push_back({value(s), ""});
        c.breakdown.push_back(r);
    };
    brk("Main engine", [](const Scenario& s) { return g(s.meShare, 1) + " MT"; });
    brk("Generators at sea", [](const Scenario& s) { return g(s.aeShare, 1) + " MT"; });
    brk("Boiler at sea", [](const Scenario& s) { return g(s.blShare, 1) + " MT"; });
    brk("Port / waiting", [](const Scenario& s) { return g(s.portFuel, 1) + " MT"; });
    brk("Days on " + fuel + " at sea", [](const Scenario& s) { return g(s.mainDays, 2) + " d"; });
    brk("Days on MGO at sea", [](const Scenario& s) { return g(s.mgoDays, 2) + " d"; });
    c.notes = notes(in, d, v);
    return c;
}

// Builds the letter as a list of lines and joins them at the end. Without scenarios it returns
// empty text rather than a letter with no figures.
std::string reply(const Inputs& in, const Distances& d, const Voyage& v,
                  const std::vector<Scenario>& sc) {
    if (sc.empty()) return "";
    const std::string fuel = fuelName(in.fuel);
    std::vector<std::string> l{
        "Dear Sirs,", "",
        "Please find our bunker estimate" + (v.name.empty() ? "" : " for " + v.name) + ":", ""};
    if (!v.fromName.empty() && !v.toName.empty()) {
        std::string via;
        for (const auto& p : v.passages) via += (via.empty() ? "" : ", ") + p;
        l.push_back("Route: " + v.fromName + " – " + v.toName + (via.empty() ? "" : " via " + via));
    }
    l.push_back("Distance: " + g(d.total, 0) + " NM (approx. " + g(d.eca, 0) + " NM within ECA)");
    if (v.departure) l.push_back("ETD: " + formatLocal(*v.departure));
    l.push_back("");
    // The two tests differ when zero is typed for the stock: the arrival line needs a stock other
    // than zero, while the bunker line needs only a typed value. A ship reported empty is
    // therefore still told what to order.
    const bool robs = z(in.robMain) != 0 || z(in.robMgo) != 0;
    const bool robsTyped = has(in.robMain) || has(in.robMgo);
    auto r = [](double x) {
        return x >= 0 ? "abt " + mt(x) : "insufficient (short abt " + mt(-x) + ")";
    };
    for (const auto& s : sc) {
        l.push_back(std::string(label(s)) + " SPEED " + g(s.speed, 1) + " kn  (ME " + g(s.me, 1) +
                    " MT/d, total " + g(s.daily, 1) + " MT/d at sea)");
        // The ETA is printed only with a known departure, because it is counted from that moment.
        l.push_back("  Sea passage: abt " + duration(s.seaDays) +
                    (v.departure ? " — ETA " + formatLocal(s.eta) : ""));
        l.push_back("  Est. consumption: " + fuel + " abt " + mt(s.mainTotal) + " + MGO abt " +
                    mt(s.mgoTotal) + " = " + mt(s.total));
        if (robs)
            l.push_back("  Arrival ROB: " + fuel + " " + r(s.arrMain) + " / MGO " + r(s.arrMgo));
        if (robsTyped && (s.bunkMain > 0 || s.bunkMgo > 0))
            l.push_back("  Bunker requirement: " + fuel + " " + mt(s.bunkMain) + " / MGO " +
                        mt(s.bunkMgo) + " (incl. min. ROB on arrival)");
        l.push_back("");
    }
    std::string remarks = "Remarks: figures include " + g(z(in.margin), 0) +
                          "% weather/sea margin, generator and boiler consumption";
    if (z(in.portDays) > 0)
        remarks +=
            " and " + g(in.portDays, 1) + " day" + (in.portDays == 1 ? "" : "s") + " port/waiting";
    remarks +=
        ". Estimates are given in good faith based on vessel performance and are subject to "
        "weather, current, routing and safe navigation.";
    l.push_back(remarks);
    l.push_back("");
    l.push_back("Best regards,");
    l.push_back("Chief Engineer");
    std::string out;
    // The line break goes before each line but the first, so the letter does not end with one.
    for (size_t i = 0; i < l.size(); i++) out += (i ? "\n" : "") + l[i];
    return out;
}

Summary summary(const Inputs& in, const Distances& d, const Voyage& v,
                const std::vector<Scenario>& sc) {
    Summary s;
    // The typed name comes first, then the two ports. A missing origin reads "Voyage", and a
    // missing destination is replaced by the distance.
    s.name = !v.name.empty() ? v.name
                             : (v.fromName.empty() ? "Voyage" : v.fromName) + " – " +
                                   (v.toName.empty() ? g(d.total, 0) + " NM" : v.toName);
    s.route = g(d.total, 0) + " NM · ECA " + g(d.eca, 0) + " NM";
    for (const auto& x : sc)
        s.line += (s.line.empty() ? "" : " | ") + std::string(label(x)) + " " + g(x.speed, 1) +
                  " kn: " + g(x.mainTotal, 3) + " " + fuelName(in.fuel) + " + " + g(x.mgoTotal, 3) +
                  " MGO, " + duration(x.seaDays);
    return s;
}

// Estimates the ECO consumption from the FULL figures, taking daily fuel use to grow with the cube
// of the speed. 33 MT at 14 kn gives 33 × (12/14)³ = 20.78 at 12 kn, returned as 20.8. A blank,
// zero or negative figure gives no value.
std::optional<double> cubeLaw(double fullSpd, double fullMe, double ecoSpd) {
    if (!(fullSpd > 0) || !(fullMe > 0) || !(ecoSpd > 0)) return std::nullopt;
    double v = fullMe * std::pow(ecoSpd / fullSpd, 3);
    // Rounding goes through the text form, so the number returned is the one that would be printed
    // with one decimal.
    return std::stod(fmt::toFixed(v, 1));
}

}  // namespace zf::voyage::plan
