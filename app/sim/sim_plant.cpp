// The simulator's electrical plant (generators, main and emergency switchboards) and auxiliary
// plant (boiler, purifier, hydraulic power, lube oil, fuel oil with viscosity control and
// changeover, jacket water, starting air), each advanced once per step before the main engine.
#include <algorithm>
#include <cmath>

#include "core/format.hpp"
#include "sim/sim.hpp"
#include "sim/sim_math.hpp"

namespace zf::sim {

namespace {
// Generators are indexed from 0 and named from 1: index 0 is "DG1".
std::string dgName(int g) { return "DG" + std::to_string(g + 1); }
std::string whole(double x) { return fmt::toFixed(x, 0); }

// Viscosity of heavy fuel and of gas oil at a temperature (cSt), and the blending index.
double nuHfo(double T) {
    T = std::clamp(T, 0.0, 250.0);
    // The double logarithm of viscosity plus 0.7 is a straight line over the logarithm of the
    // absolute temperature, the usual form for petroleum oils. At 50 °C it gives about 380 cSt.
    // The clamps on T and on the result keep the nested powers within the range that the rest of
    // the model expects.
    double nu = std::pow(10.0, std::pow(10.0, 9.707015 - 3.704185 * std::log10(T + 273.15))) - 0.7;
    return std::clamp(nu, 1.0, 5000.0);
}
double nuMgo(double T) {
    T = std::clamp(T, 0.0, 200.0);
    // The same form with the constants of gas oil: about 3.5 cSt at 40 °C.
    double nu = std::pow(10.0, std::pow(10.0, 8.312 - 3.413 * std::log10(T + 273.15))) - 0.7;
    return std::clamp(nu, 0.8, 50.0);
}
// Viscosities do not mix in proportion, but this index does. The floor of 1.05 keeps the inner
// logarithm positive, without which the outer one would be undefined. fromVbi is the inverse and
// limits its result to 0.8 to 5000 cSt.
double vbi(double nu) { return 14.534 * std::log(std::log(std::max(1.05, nu) + 0.8)) + 10.975; }
double fromVbi(double b) {
    return std::clamp(std::exp(std::exp((b - 10.975) / 14.534)) - 0.8, 0.8, 5000.0);
}
}  // namespace

// mgo is the gas oil fraction, 0 to 1, and the indices are averaged by it. Half and half at 50 °C,
// from about 380 and 2.9 cSt, gives about 16 cSt, far below the plain average of 191.
double Simulator::viscosity(double temp, double mgo) const {
    double b = (1 - mgo) * vbi(nuHfo(temp)) + mgo * vbi(nuMgo(temp));
    return fromVbi(b);
}

// The temperature that gives a viscosity for a blend: bisection between 20 and 170 °C.
double Simulator::tempForViscosity(double nu, double mgo) const {
    double lo = 20, hi = 170;
    // Viscosity falls as temperature rises, so a blend still too thick at the midpoint needs the
    // upper half. After 26 halvings the 150 degree range is down to a few millionths of a degree.
    // A viscosity that cannot be reached ends at a limit: pure gas oil is already thinner than 13
    // cSt at 20 °C, so asking for 13 gives 20.
    for (int i = 0; i < 26; ++i) {
        double mid = (lo + hi) / 2;
        if (viscosity(mid, mgo) > nu)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

// ---------------------------------------------------------------------------------------------
// Electrical plant

double Simulator::consumersLoad() const {
    const Aux& a = aux_;
    // The load in kW: a base of 260, 110 for non-essential consumers, then each running machine.
    // With non-essentials, one LO pump, one FO pump and the three water pumps it is 620; the
    // blower takes it to 770, just over the 765 that counts as high load for a single generator in
    // stepElec.
    double w = 260 + (el_.ne ? 110 : 0);
    w += 90 * a.lo.count() + 15 * a.fo.count();
    w += (a.jwp ? 45 : 0) + (a.swp ? 55 : 0) + (a.ltp ? 45 : 0);
    w += eng_.blw ? 150 : 0;
    w += 45 * (int(a.comp[0]) + int(a.comp[1]));
    // The preheater draws 180 kW while it heats, under the same pump and 68 °C conditions as in
    // stepJacket, and 20 kW otherwise.
    if (a.pre) w += a.jwp && a.jcw < 68 ? 180 : 20;
    return w;
}

// Works out frequency, voltage and load split from the breakers, the governor and AVR offsets and
// the load. No time passes in it, so it can be called again within a step, and it has to be after
// a breaker or an offset changes, or the checks that follow would read old values.
void Simulator::busValues() {
    Elec& el = el_;
    int k = el.onBus();
    // The dead bus is dealt with first because the averages below divide by the number of
    // generators on it.
    if (k == 0) {
        el.hz = 0;
        el.busV = 0;
        for (auto& g : el.dg)
            if (!g.on) g.kw = 0;
        return;
    }
    double G = 0, A = 0;
    for (const auto& g : el.dg)
        if (g.on) G += g.gov / k, A += g.avr / k;
    double W = el.elLoad, C = 900.0 * k;
    // Frequency is 60 Hz plus the mean governor offset, less a droop of 2.4 Hz at full load. Above
    // capacity it falls further, by at most 6 Hz: one generator at 990 kW with no offset loses
    // 2.64 and another 4, which leaves 53.36 Hz.
    el.hz = 60 + G - 2.4 * W / C - (W > C ? std::clamp(40 * (W / C - 1), 0.0, 6.0) : 0);
    el.busV = 440 + A;
    for (auto& g : el.dg) {
        if (!g.on) continue;
        // An even share plus 375 kW for each Hz that the governor stands above the mean. The extra
        // parts cancel out, so the shares add up to the load: 800 kW with offsets of 0.2 and 0
        // splits into 437.5 and 362.5.
        g.kw = W / k + 375 * (g.gov - G);
        g.kvar = 0.6 * W / k + 9 * (g.avr - A);
    }
}

// Stops the generator and opens its breaker but leaves the bus values as they were, so the caller
// must see that busValues runs afterwards. Callers that raise their own alarm pass logIt as false
// to avoid a second message. The trip flag also bars the machine from standbyStart.
void Simulator::tripGen(int i, bool logIt) {
    Generator& g = el_.dg[i];
    g.trip = true;
    g.run = false;
    g.on = false;
    g.unl = false;
    g.st = 0;
    g.kw = 0;
    g.tripT = k_;
    if (logIt) log(dgName(i) + " tripped");
    ++listRev_;
}

// Starts one generator at a time: while either is still starting, nothing happens, so it can be
// called on each step. It takes the first that is neither running nor tripped, and does nothing if
// there is none. autoSt makes stepElec put it on the bus without manual synchronising.
void Simulator::standbyStart(const char* reason, bool blackout) {
    for (const auto& g : el_.dg)
        if (g.st > 0) return;
    for (int i = 0; i < 2; ++i) {
        Generator& g = el_.dg[i];
        if (g.run || g.trip || g.st > 0) continue;
        g.st = ticks(blackout ? 15 : 10);
        g.autoSt = true;
        alarm("DG-AUTO", "Stand-by " + dgName(i) + " auto-start — " + reason, dgName(i));
        return;
    }
}

// The order of the numbered steps matters: breakers and starts settle first, then the dead or live
// bus is decided, then the load, and the protections and governors work on the values that follow.
// Timers count steps and return to zero as soon as their condition lapses, so a trip needs an
// unbroken excess.
void Simulator::stepElec() {
    Elec& el = el_;
    const Aux& a = aux_;
    // 1. a generator-trip fault
    if (fx_.tripDg >= 0) tripGen(fx_.tripDg, true);
    // 2. starting generators
    for (int i = 0; i < 2; ++i) {
        Generator& g = el.dg[i];
        if (g.st <= 0) continue;
        g.st -= 1;
        if (g.st > 0 || g.trip) continue;
        g.run = true;
        g.ph = rng_.next() * 360 - 180;
        g.f = 0;
        g.v = 0;
        // Under AUTO, or after a stand-by start, the machine goes straight on the bus at the bus
        // values, or at 60 Hz and 440 V if the bus is dead. Otherwise it starts with a random
        // phase and small random speed and voltage errors, which leaves synchronising to the
        // operator.
        if (el.pms == CtlMode::Auto || g.autoSt) {
            g.gov = g.avr = 0;
            g.on = true;
            g.off = false;
            g.f = el.bus ? el.hz : 60;
            g.v = el.bus ? el.busV : 440;
            log(dgName(i) + " started and on load");
        } else {
            double sign = rng_.next() < 0.5 ? -1 : 1;
            g.gov = sign * (0.15 + 0.35 * rng_.next());
            g.avr = std::floor(rng_.next() * 29) - 14;
            log(dgName(i) + " running — ACB open, ready to synchronise");
        }
        ++listRev_;
    }
    // 3. blackout and power back
    bool any = el.onBus() > 0;
    if (!any && el.bus) {
        el.bus = false;
        // The running consumers are noted now because stepLo, stepFo and stepJacket switch them
        // off when they find the bus dead. The order of this list is the order of the later
        // restart.
        el.rst.clear();
        if (a.lo.run[0]) el.rst.push_back(Consumer::Lo1);
        if (a.lo.run[1]) el.rst.push_back(Consumer::Lo2);
        if (a.fo.run[0]) el.rst.push_back(Consumer::Fo1);
        if (a.fo.run[1]) el.rst.push_back(Consumer::Fo2);
        if (a.jwp) el.rst.push_back(Consumer::Jwp);
        if (a.swp) el.rst.push_back(Consumer::Swp);
        if (a.ltp) el.rst.push_back(Consumer::Ltp);
        log("BLACKOUT — main switchboard dead");
        tell("blackout");
        ++listRev_;
    } else if (any && !el.bus) {
        el.bus = true;
        el.rstT = ticks(3) + 1;  // counted down from this step on: the first restart 3 s later
        log("Power restored — sequential restart");
        tell("power");
        ++listRev_;
    }
    // 4. stand-by start on a dead bus
    if (!el.bus && el.dgStby) standbyStart("blackout", true);
    // 5. load
    el.elLoad = el.bus ? consumersLoad() : 0;
    int k = el.onBus();
    double cap = 900.0 * k;
    // 6. high load
    if (el.bus && el.dgStby && k == 1 && el.elLoad > 0.85 * cap) {
        el.hiT += 1;
        // The counter goes on after the start has been ordered; standbyStart ignores the repeated
        // calls while the machine is starting, and the counter clears once two are on the bus.
        if (el.hiT > ticks(10)) standbyStart("high load", false);
    } else {
        el.hiT = 0;
    }
    // 7. preferential trip
    busValues();
    // Sheds the 110 kW of non-essential load after more than 5 s above capacity. The frequency
    // check below has a timer of its own, so either condition can shed the load alone.
    if (el.ne && el.bus && el.elLoad > cap) {
        el.ptT += 1;
        if (el.ptT > ticks(5)) {
            el.ne = false;
            alarm("PREF-TRIP", "Preferential trip — non-essential load shed",
                  whole(el.elLoad) + " kW");
            el.ptT = 0;
        }
    } else {
        el.ptT = 0;
    }
    if (el.ne && el.bus && el.hz < 57.5) {
        el.ufT += 1;
        if (el.ufT > ticks(5)) {
            el.ne = false;
            alarm("PREF-TRIP", "Preferential trip — under-frequency, non-essential load shed",
                  fmt::toFixed(el.hz, 2) + " Hz");
            el.ufT = 0;
        }
    } else {
        el.ufT = 0;
    }
    // 8. overcurrent
    for (int i = 0; i < 2; ++i) {
        Generator& g = el.dg[i];
        // 990 kW is 110 % of the 900 kW rating.
        if (g.on && g.kw > 990) {
            g.ovT += 1;
            if (g.ovT > ticks(10)) {
                // Kept for the alarm text, because tripGen sets the power to zero.
                double kw = g.kw;
                g.ovT = 0;
                tripGen(i, false);
                alarm("DG-OVL-TRIP", dgName(i) + " tripped — overcurrent (overload > 110 %)",
                      whole(kw) + " kW");
            }
        } else {
            g.ovT = 0;
        }
    }
    // 9. sequential restart
    el.restartNow.reset();
    if (el.bus && !el.rst.empty()) {
        // restartNow names a consumer for this one step, in which the step of that machine must
        // pick it up. One consumer follows every 2 s, which spreads the starting load.
        el.rstT -= 1;
        if (el.rstT <= 0) {
            el.restartNow = el.rst.front();
            el.rst.erase(el.rst.begin());
            el.rstT = ticks(2);
        }
    }
    // 10. bus values
    busValues();
    // 11. unloading
    k = el.onBus();
    for (int i = 0; i < 2; ++i) {
        Generator& g = el.dg[i];
        if (!g.unl) continue;
        if (!g.on) {
            g.unl = false;
            continue;
        }
        if (k < 2) {
            // The other generator left the bus meanwhile: this one keeps the ship alive.
            g.unl = false;
            log(dgName(i) + " unloading stopped — it is the only generator on the bus");
            continue;
        }
        // The governor falls by 0.12 Hz per second and the other rises as much, so the mean and
        // the frequency hold while about 45 kW per second moves over. From 400 kW it takes some 8
        // s to get below 30. The division by others is reached only when there is at least one.
        g.gov -= 0.12 * kDt;
        int others = 0;
        for (int j = 0; j < 2; ++j)
            if (j != i && el.dg[j].on && !el.dg[j].unl) ++others;
        for (int j = 0; j < 2; ++j)
            if (j != i && el.dg[j].on && !el.dg[j].unl) el.dg[j].gov += 0.12 * kDt / others;
        busValues();
        if (g.kw < 30) {
            g.on = false;
            g.unl = false;
            // off keeps the AUTO logic further down from closing the breaker again; an operator
            // closing it clears the flag.
            g.off = true;
            log(dgName(i) + " unloaded — ACB opened");
            tell("acbopen", std::to_string(i + 1));
            ++listRev_;
            busValues();
            k = el.onBus();
        }
    }
    // 12. PMS AUTO: frequency, voltage and load sharing
    k = el.onBus();
    if (el.pms == CtlMode::Auto && k > 0) {
        // While a generator unloads, load sharing is suspended, since it would push the load back,
        // and the frequency is corrected four times as fast. Otherwise the deviation from the even
        // share, divided by 375 kW per Hz, becomes a governor correction.
        bool unloading = el.dg[0].unl || el.dg[1].unl;
        double W = el.elLoad;
        double hz = el.hz, bv = el.busV;
        for (auto& g : el.dg) {
            if (!g.on) continue;
            double share = k == 2 && !unloading ? 0.8 * (W / k - g.kw) / 375 : 0;
            g.gov += kDt * ((unloading ? 1.2 : 0.3) * (60 - hz) + share);
            g.avr += 0.8 * kDt * (440 - bv);
            g.gov = std::clamp(g.gov, -3.0, 4.0);
            g.avr = std::clamp(g.avr, -40.0, 40.0);
        }
        busValues();
    }
    // 13. each generator
    for (int i = 0; i < 2; ++i) {
        Generator& g = el.dg[i];
        if (g.on) {
            g.f = el.hz;
            g.v = el.busV;
            g.ph = 0;
            g.dbT = 0;
            // Power flowing into a generator is possible only with two on the bus. More than 72
            // kW, 8 % of the rating, for over 5 s opens the breaker; the machine keeps running.
            if (el.onBus() == 2 && g.kw < -72) {
                g.rpT += 1;
                if (g.rpT > ticks(5)) {
                    double kw = g.kw;
                    g.on = false;
                    g.rpT = 0;
                    alarm("DG-RP", dgName(i) + " reverse power trip — ACB opened",
                          whole(kw) + " kW");
                    tell("rptrip", std::to_string(i + 1));
                    ++listRev_;
                    busValues();
                }
            } else {
                g.rpT = 0;
            }
        } else if (g.run) {
            g.f = lag(g.f, 60 + g.gov, 1.2);
            g.v = lag(g.v, 440 + g.avr, 1);
            g.kw = 0;
            g.kvar = 0;
            if (!el.bus) {
                g.ph = 0;
                // On a dead bus a running machine waits 3 s and then closes. One that was unloaded
                // and opened on purpose has off set and stays open.
                if (el.pms == CtlMode::Auto && !g.trip && !g.off) {
                    g.dbT += 1;
                    if (g.dbT > ticks(3)) closeBreaker(i, false);
                } else {
                    g.dbT = 0;
                }
            } else {
                g.dbT = 0;
                double slip = g.f - el.hz;
                // Phase turns 360 degrees per second for each Hz of slip: at 0.1 Hz that is 36
                // degrees per second, a full turn in 10 s.
                g.ph = wrap(g.ph + 360 * slip * kDt);
                if (el.pms == CtlMode::Auto && !g.unl && !g.off) {
                    // The governor is steered to run 0.1 Hz fast, so the phase climbs slowly
                    // through zero. The breaker closes between -9 and -1 degrees, just before the
                    // phases meet, within the limits that closeBreaker accepts as good
                    // synchronising.
                    g.gov += 0.5 * kDt * (0.1 - slip);
                    g.avr += 1.5 * kDt * (el.busV - g.v);
                    g.gov = std::clamp(g.gov, -3.0, 4.0);
                    g.avr = std::clamp(g.avr, -40.0, 40.0);
                    if (g.ph > -9 && g.ph < -1 && std::abs(slip - 0.1) < 0.1 &&
                        std::abs(g.v - el.busV) < 5)
                        closeBreaker(i, false);
                }
            }
        } else {
            g.f = lag(g.f, 0, 3);
            g.v = lag(g.v, 0, 2);
            g.kw = g.kvar = 0;
            g.dbT = 0;
        }
    }
    // 14. plant overload
    k = el.onBus();
    // This guards the plant as a whole, while step 8 guards one machine. After more than 10 s
    // above the joint capacity the first generator on the bus trips, and the bus values are worked
    // out again for what is left.
    if (el.bus && k > 0 && el.elLoad > 900.0 * k + 1) {
        el.ovlT += 1;
        if (el.ovlT > ticks(10)) {
            el.ovlT = 0;
            int first = el.dg[0].on ? 0 : 1;
            double hz = el.hz;
            tripGen(first, false);
            alarm("DG-OVL",
                  dgName(first) + " tripped — overload, frequency " + fmt::toFixed(hz, 1) + " Hz",
                  dgName(first));
            busValues();
        }
    } else {
        el.ovlT = 0;
    }
    for (auto& g : el.dg) {
        if (!g.on) g.kvar = 0;
        double s = std::sqrt(g.kw * g.kw + g.kvar * g.kvar);
        // Three-phase current: apparent power over root three times voltage. 400 kW and 240 kvar
        // at 440 V give about 612 A at a power factor of 0.86. The floor of 1 V avoids dividing by
        // zero on a stopped machine, and below 1 kVA the power factor is set to 1.
        g.amps = 1000 * s / (1.732 * std::max(1.0, g.v));
        g.pf = s <= 1 ? 1 : std::abs(g.kw) / s;
    }
}

// Closing a generator breaker, by the operator or by the power management.
Reply Simulator::closeBreaker(int i, bool operatorClose) {
    Elec& el = el_;
    Generator& g = el.dg[i];
    std::string n = dgName(i);
    if (!g.run) return {false, n + " is not running."};
    if (g.on) return {false, n + " breaker is already closed."};
    if (operatorClose) g.off = false;
    ++listRev_;
    // A dead bus has nothing to synchronise with, so the breaker closes whatever the phase is.
    if (!el.bus || el.onBus() == 0) {
        g.on = true;
        g.ph = 0;
        busValues();
        if (operatorClose) {
            log(n + " ACB closed onto dead bus");
            tell("acbclose", "dead");
            return {true, n + " breaker closed onto the dead bus."};
        }
        return {true, ""};
    }
    double e = wrap(g.ph), s = g.f - el.hz, dv = g.v - el.busV;
    // Recorded before the outcome is decided, so a bad attempt is kept too.
    el.lastSync = LastSync{true, i + 1, e, s, dv, k_, !operatorClose};
    auto signedFixed = [](double x, int d) { return (x >= 0 ? "+" : "") + fmt::toFixed(x, d); };
    std::string errors;
    auto add = [&](const std::string& p) { errors += (errors.empty() ? "" : ", ") + p; };
    if (std::abs(e) > 15) add("phase " + whole(e) + "°");
    if (std::abs(s) > 0.35) add("slip " + signedFixed(s, 2) + " Hz");
    if (std::abs(dv) > 20) add("ΔV " + signedFixed(dv, 0) + " V");
    if (errors.empty()) errors = "phase " + whole(e) + "°";
    Reply r;
    // Three bands. Up to 15°, 0.35 Hz and 20 V the closing is good. Up to 45° and 60 V, at any
    // slip, it surges: at 20° the breaker holds, but above 30° or 0.6 Hz it opens again with the
    // engine still running. Beyond that, say at 50°, all breakers open and this generator trips.
    // The reply is true in each band, because the command was carried out.
    if (std::abs(e) <= 15 && std::abs(s) <= 0.35 && std::abs(dv) <= 20) {
        g.on = true;
        g.ph = 0;
        r = {true, n + " synchronised and closed — phase " + whole(e) + "°, slip " +
                       signedFixed(s, 2) + " Hz" + (s < 0 ? " (slow — watch reverse power!)" : "") +
                       "."};
    } else if (std::abs(e) <= 45 && std::abs(dv) <= 60) {
        g.on = true;
        g.ph = 0;
        const char* how = std::abs(e) > 15     ? "out of phase"
                          : std::abs(s) > 0.35 ? "with too much slip"
                                               : "with a voltage difference";
        alarm("SYNC-SURGE", "Heavy current surge — " + n + " closed " + how, errors);
        if (std::abs(e) > 30 || std::abs(s) > 0.6) {
            g.on = false;
            alarm("DG-OC", n + " ACB tripped — overcurrent", whole(e) + "°");
            r = {true, "Bad synchronising (" + errors + ") — current surge, " + n +
                           " breaker tripped on overcurrent."};
        } else {
            r = {true, "Rough synchronising (" + errors +
                           ") — heavy current surge and torque shock on " + n + "."};
        }
    } else {
        // With no generator left on the bus, the next stepElec finds it dead and goes through the
        // blackout sequence.
        for (auto& x : el.dg) x.on = false;
        tripGen(i, false);
        alarm("SYNC-FAIL", "Out-of-phase closing — generator breakers tripped", whole(e) + "°");
        r = {true, "Out-of-phase closing at " + whole(e) +
                       "° — massive current surge, all generator breakers tripped!"};
    }
    busValues();
    tell("acbclose", "live", fmt::toFixed(e, 1));
    return r;
}

// Moves the board back to the main supply and leaves the emergency generator running unloaded,
// with its cool-down counter at zero. The automatic caller passes a null reply.
void Simulator::transferEsb(bool autoTransfer, Reply* reply) {
    Edg& d = el_.edg;
    d.on = false;
    d.tie = true;
    d.efp = false;
    d.cool = 0;
    log(std::string("ESB transferred to the main switchboard") + (autoTransfer ? " (auto)" : ""));
    ++listRev_;
    if (reply)
        *reply = {true,
                  "ESB transferred to the main switchboard (short break). EDG runs unloaded — "
                  "stop it after cool-down."};
}

void Simulator::stepEdg() {
    Edg& d = el_.edg;
    const bool msb = el_.bus;
    // 1. undervoltage on the ESB
    if (!msb && d.tie) {
        // A new blackout starts with a clean slate: attempts are counted from zero and an earlier
        // start failure no longer blocks the automatic start. blkT is the reference for the
        // seconds reported later.
        d.tie = false;
        d.blkT = k_;
        d.att = 0;
        d.fail = false;
        log("ESB undervoltage — bus-tie from MSB opened");
        ++listRev_;
    }
    // Main power came back before the emergency generator ran, so the blackout time is dropped and
    // cannot appear in a later start message.
    if (msb && !d.on && d.blkT && !d.run) d.blkT.reset();
    // 2. automatic start: after a 2 s delay, or after a 5 s pause that follows a failed attempt
    auto crank = [&] {
        d.dl = 0;
        d.att += 1;
        d.lastWhy = EdgWhy::Auto;
        d.st = ticks(6);
        log("EDG cranking (auto start, attempt " + std::to_string(d.att) + ")");
    };
    if (!msb && !d.run && d.st == 0 && d.mode == CtlMode::Auto && !d.fail) {
        if (d.pause > 0) {
            d.pause -= 1;
            if (d.pause == 0) crank();
        } else {
            d.dl += 1;
            if (d.dl > ticks(2)) crank();
        }
    } else if (d.st == 0) {
        d.dl = 0;
        d.pause = 0;
    }
    // 3. end of cranking
    if (d.st > 0) {
        d.st -= 1;
        if (d.st == 0) {
            // The fault does not stop a hydraulic start, which thus remains a way to start the
            // machine while the fault is active.
            bool fault = flt_.active(Fault::edgfail) && d.lastWhy != EdgWhy::Hyd;
            if (fault) {
                // Automatic starting gets three attempts, 5 s apart, as long as the main board is
                // dead. The third failure, or the first of a manual start, sets fail, and that
                // blocks further automatic cranking.
                if (d.lastWhy == EdgWhy::Auto && d.att < 3 && !el_.bus) {
                    d.pause = ticks(5);
                    log("EDG start attempt " + std::to_string(d.att) + " failed");
                } else {
                    d.fail = true;
                    bool man = d.lastWhy != EdgWhy::Auto;
                    alarm("EDG-FAIL", "Emergency generator start failure",
                          man ? "manual start" : std::to_string(d.att) + " auto attempts");
                    engineLog("alarm", std::string("EDG start failure") +
                                           (man ? " (manual start)"
                                                : " after " + std::to_string(d.att) +
                                                      " auto-start attempt(s)"));
                    tell("edgfail");
                }
            } else {
                d.run = true;
                d.rt = 0;
                std::string since = d.blkT && d.lastWhy == EdgWhy::Auto
                                        ? whole(secs(k_ - *d.blkT)) + " s after blackout"
                                        : "manual";
                alarm("EDG-RUN", "Emergency generator running", since);
                engineLog("event", "Emergency generator started");
                tell("edgrun");
            }
            ++listRev_;
        }
    }
    if (d.run) d.rt += 1;
    // 4. EDG takes the ESB
    if (d.mode == CtlMode::Auto && d.run && !d.on && !d.tie && !el_.bus) {
        // The breaker closes only with the bus-tie open and the main board dead, so the emergency
        // generator is not joined to the main supply unsynchronised.
        d.on = true;
        d.onT = k_;
        std::string s;
        if (d.blkT) {
            d.lastOn = secs(k_ - *d.blkT);
            s = whole(*d.lastOn);
        }
        log("EDG ACB closed — ESB on emergency power" + (s.empty() ? "" : " (" + s + " s)"));
        engineLog("event",
                  "ESB on emergency generator" + (s.empty() ? "" : ", " + s + " s after blackout"));
        tell("esbon", s);
        ++listRev_;
    }
    // 5. bus-tie from the MSB
    if (el_.bus && !d.on && !d.tie) {
        d.tie = true;
        log("Bus-tie closed — ESB fed from MSB");
        tell("esbtie");
        ++listRev_;
    }
    // 6. automatic transfer and cool-down
    if (d.mode == CtlMode::Auto && el_.bus && d.on) {
        // Main power must hold for 30 s without a break before the board goes back. The transfer
        // clears d.on, so the cool-down count below begins in the same step.
        d.trT += 1;
        if (d.trT >= ticks(30)) transferEsb(true, nullptr), d.trT = 0;
    } else {
        d.trT = 0;
    }
    if (d.mode == CtlMode::Auto && d.run && !d.on && d.tie && el_.bus) {
        d.cool += 1;
        // After 180 s without load and with main power present, the machine stops and the blackout
        // is closed by clearing blkT.
        if (d.cool >= ticks(180)) {
            d.run = false;
            d.cool = 0;
            d.blkT.reset();
            log("EDG stopped after cool-down");
            engineLog("event", "Emergency generator stopped (auto, after cool-down)");
            tell("edgstop");
            ++listRev_;
        }
    } else {
        d.cool = 0;
    }
    // 7. emergency load
    if (!el_.esbLive()) d.efp = d.eac = false;
    // In kW: 65 of base load, 55 for efp and 11 for eac, so 131 at most. A dead board has switched
    // both of these off just before.
    d.kw = d.on && d.run ? 65 + (d.efp ? 55 : 0) + (d.eac ? 11 : 0) : 0;
}

// ---------------------------------------------------------------------------------------------
// Auxiliary plant

void Simulator::stepBoiler() {
    Boiler& b = aux_.blr;
    const bool power = el_.bus;
    const bool flameFault = flt_.active(Fault::blrflame);
    // The burner starts below 6 bar and goes on until 7, which prevents short cycling around one
    // value. Without autoP, demand lasts as long as the boiler is switched on.
    bool demand = b.run && (!b.autoP || (b.burn == Burner::Off ? b.p < 6 : b.p < 7));
    // Changes of burner state go through here, so bt counts the steps spent in the present state.
    // The normal path is Off, Purge, Ign, Low or High, Post and back to Off; nothing in this
    // method leads out of Lock.
    auto to = [&](Burner s) {
        b.burn = s;
        b.bt = 0;
    };
    auto lockout = [&](const char* tag, const char* text) {
        to(Burner::Lock);
        b.flame = false;
        alarm(tag, text, fmt::toFixed(b.p, 1) + " bar");
        log(text);
        tell("blrtrip", tag);
        ++listRev_;
    };
    b.bt += 1;
    switch (b.burn) {
        case Burner::Off:
            if (demand && power && b.lvl > -150) to(Burner::Purge);
            break;
        case Burner::Purge:
            if (!power)
                to(Burner::Off);
            else if (b.bt >= ticks(30))
                to(Burner::Ign);
            break;
        case Burner::Ign:
            if (b.bt >= ticks(6)) {
                // The flame is judged once, at the end of the 6 s of ignition. Power lost in that
                // time also ends in a lockout, whereas during the purge it only returns the burner
                // to Off.
                if (flameFault || !power)
                    lockout("BLR-FF", "Boiler flame failure — burner locked out");
                else
                    to(Burner::Low), b.flame = true;
            }
            break;
        case Burner::Low:
        case Burner::High:
            if (!power || (flameFault && b.bt >= ticks(3))) {
                lockout("BLR-FF", "Boiler flame failure — burner locked out");
            } else if (!demand) {
                to(Burner::Post);
                b.flame = false;
            } else if (b.burn == Burner::Low && b.bt >= ticks(20) && b.p < 6.4) {
                // High fire needs 20 s on low and less than 6.4 bar, and goes back to low above
                // 6.8; the gap keeps the burner from switching back and forth.
                to(Burner::High);
            } else if (b.burn == Burner::High && b.p > 6.8) {
                to(Burner::Low);
            }
            break;
        case Burner::Post:
            if (b.bt >= ticks(15) || !power) to(Burner::Off);
            break;
        case Burner::Lock:
            break;
    }
    if (b.lvl < -150 && b.burn != Burner::Lock && (b.flame || b.run))
        lockout("BLR-LVL-LL", "Boiler water level low-low — burner tripped");
    // Exhaust gas steam fades as the water sinks from -100 to -150: at -125 half of it is left.
    double egbF = b.lvl < -150 ? 0 : b.lvl < -100 ? (b.lvl + 150) / 50 : 1;
    b.egb = eng_.egbSt * egbF;
    double fired = b.burn == Burner::Low ? 1200 : b.burn == Burner::High ? 3000 : 0;
    b.gen = fired + b.egb;
    b.cons = 600 + (aux_.pur.heat ? 120 : 0) + (aux_.fo.any() ? 600 * aux_.stm : 0);
    // Above 7.4 bar the whole surplus is dumped, so the pressure stops rising there instead of
    // running up to the clamp.
    b.dump = b.p > 7.4 ? std::max(0.0, b.gen - b.cons) : 0;
    // The rates are per hour, hence the 3600. A surplus of 1800 raises the pressure by 10 bar an
    // hour, or 1 bar in six minutes.
    b.p = std::clamp(b.p + (b.gen - b.dump - b.cons) / 180 * kDt / 3600, 0.0, 8.5);
    bool avail = b.fwp != FeedMode::Off && power && !flt_.active(Fault::blrfwp);
    // In AUTO the pump starts below -30 and stops above 40, and in between it keeps its last
    // state.
    if (b.fwp == FeedMode::Auto) {
        if (b.lvl < -30) b.feed = true;
        if (b.lvl > 40) b.feed = false;
    } else {
        b.feed = b.fwp == FeedMode::On;
    }
    double feed = b.feed && avail ? 4000 : 0;
    b.lvl = std::clamp(b.lvl + 1.5 * (feed - std::max(b.cons, 0.9 * b.gen)) * kDt / 3600, -250.0,
                       250.0);
    // The share of full heating that the steam can give: none up to 2.5 bar, half at 4, all from
    // 5.5. stepPurifier and stepFo scale their heating by it.
    aux_.stAvail = std::clamp((b.p - 2.5) / 3, 0.0, 1.0);
}

void Simulator::stepPurifier() {
    Purifier& p = aux_.pur;
    const double fuelKgh = eng_.kgh;
    if (!el_.bus) p.mot = p.heat = false;
    // The bowl needs 180 s to reach 9600 rpm and 300 s to run down from it.
    p.rpm = p.mot ? std::min(9600.0, p.rpm + 9600.0 / 180 * kDt) : std::max(0.0, p.rpm - 32 * kDt);
    if (!p.mot && p.rpm < 8000) p.seal = p.feed = false;
    bool feeding = p.feed && p.rpm > 2000;
    bool heated = p.heat && !flt_.active(Fault::purheat);
    // With full steam the heater aims at 98 °C, without steam or with a heater fault at 40, and an
    // idle purifier cools towards 35.
    p.T = lag(p.T, feeding || p.heat ? (heated ? 40 + 58 * aux_.stAvail : 40) : 35, 120);
    if (p.dis > 0) {
        p.dis -= 1;
        if (p.dis == 0) {
            p.sludge = 0;
            p.sinceD = 0;
            log("Sludge discharge completed");
        }
    }
    double sev = flt_.sev(Fault::purbowl);
    if (p.feed && sev > 0.3 && p.rpm > 2000 && flt_.active(Fault::purbowl)) {
        p.feed = false;
        alarm("PUR-SEAL", "Purifier bowl seal lost — feed closed automatically");
        ++listRev_;
    }
    // Worked out again because the seal fault above may just have closed the feed.
    feeding = p.feed && p.rpm > 2000;
    bool separating = p.seal && !flt_.active(Fault::purbowl) && p.rpm > 9000 && p.dis == 0;
    if (p.seal && feeding) {
        p.sinceD += 1;
        // Automatic discharge comes after 1800 s of feeding with the bowl sealed and lasts 4 s,
        // during which nothing flows through.
        if (p.autoDis && p.sinceD >= ticks(1800) && p.dis == 0 && separating) p.dis = ticks(4);
    }
    p.q = feeding && p.dis == 0 ? 3 : 0;
    if (feeding && separating) p.sludge = std::min(1.5, p.sludge + kDt / 7200);
    p.bp = lag(p.bp, separating && feeding ? 1.5 : feeding ? 0.2 : 0, 4);
    // Separation is poor at 75 °C and at its best from 95. At 85, with little sludge, the water
    // content comes to 0.05 + 0.25 = 0.30. Sludge makes it worse only above 1, which takes two
    // hours of separating.
    double s = std::clamp((p.T - 75) / 20, 0.0, 1.0);
    p.wout = feeding ? (separating ? 0.05 + 0.5 * (1 - s) + 0.4 * std::max(0.0, p.sludge - 1) : 0.9)
                     : 0.05;
    p.cfo = feeding ? (separating ? 8 + 30 * (1 - s) + 20 * std::max(0.0, p.sludge - 1) : 45) : 8;
    // service tank
    ServiceTank& t = aux_.fq;
    double out = fuelKgh / 950 * (1 - aux_.mgo);
    double in = separating && feeding ? p.q : 0;
    // With the tank full the inflow is held to what the engine takes out, so the level stays and
    // the excess is not counted.
    if (t.lvl >= 29.9) in = std::min(in, out);
    t.lvl = std::clamp(t.lvl + (in - out) * kDt / 3600, 0.0, 30.0);
    t.mgoT = std::max(0.0, t.mgoT - fuelKgh * aux_.mgo / 850 * kDt / 3600);
    if (in > 0) {
        // The part of the contents renewed in this step is tiny, so tank quality drifts slowly
        // towards the purifier's outlet quality.
        double f = std::min(1.0, in / 3 * kDt / 3600);
        t.w += (p.wout - t.w) * f;
        t.cf += (p.cfo - t.cf) * f;
    }
    if (feeding && !separating) p.loss += p.q * kDt / 3600;
}

void Simulator::stepHps() {
    Hps& h = aux_.hps;
    if (!prof_->hps) {
        h.el = {false, false};
        h.p = 0;
        return;
    }
    if (!el_.bus) h.el = {false, false};
    double supply =
        0.6 * (int(h.el[0]) + int(h.el[1])) + (running() || std::abs(eng_.n) > 15 ? 1 : 0);
    // Each pump counts 0.6 and a turning engine 1. One pump alone gives 252 bar; two pumps, or the
    // engine, reach the limit of 300. At full severity the fault below takes 210 off that.
    double target = supply > 0 ? std::min(300.0, 180 + 120 * std::min(1.0, supply)) : 0;
    target -= 210 * flt_.sev(Fault::hpsfail);
    h.p = lag(h.p, std::max(0.0, target), supply > 0 ? 4 : 15);
}

// duty allows the stand-by logic to act even with the engine stopped. startT is set for manual
// starts and for the sequential restart, which passes true, and gives the pressure 6 s to build
// before it counts as low.
void Simulator::startPump(Pumps& p, int i, bool manual) {
    p.run[i] = true;
    p.duty = true;  // latched until a cold reset
    if (manual) p.startT = k_;
    p.tm = 0;
}

namespace {
// The stand-by logic of a pair of pumps: which pump to start now (or -1).
int standbyPick(const Pumps& p) {
    // The pump that off names is tried last; a pump that runs or has tripped is passed over.
    int first = p.off == 0 ? 1 : 0;
    for (int j = 0; j < 2; ++j) {
        int i = (first + j) % 2;
        if (!p.run[i] && !p.trip[i]) return i;
    }
    return -1;
}
}  // namespace

// Trips and loss of power stop the pumps first, then the sequential restart may start one, and
// only then is the stand-by logic asked. Pressure comes last, from the pumps that are left
// running, so the stand-by check sees the pressure of the previous step.
void Simulator::stepLo() {
    Aux& a = aux_;
    Pumps& p = a.lo;
    if (fx_.tripLo >= 0) {
        p.trip[fx_.tripLo] = true;
        p.tripT[fx_.tripLo] = k_;
        ++listRev_;
    }
    for (int i = 0; i < 2; ++i)
        if (p.trip[i] || !el_.bus) p.run[i] = false;
    if (el_.restartNow == Consumer::Lo1 && !p.trip[0]) startPump(p, 0, true);
    if (el_.restartNow == Consumer::Lo2 && !p.trip[1]) startPump(p, 1, true);
    // 1. stand-by start
    bool restarting = !el_.rst.empty();
    // The stand-by logic waits while the restart queue still holds consumers; otherwise it could
    // start a pump whose turn is about to come.
    bool turn = turning();
    bool none = !p.any();
    bool low = p.count() == 1 && a.loP < 3 && (turn || k_ - p.startT > ticks(6));
    if (el_.bus && !restarting && p.stby && (p.duty || turn) && (none || low)) {
        p.tm += 1;
        // With no pump running the stand-by starts after 1 s; with one running on low pressure it
        // waits 5 s, so that a short dip does not start it.
        if (p.tm > ticks(none ? 1 : 5)) {
            int i = standbyPick(p);
            if (i >= 0) {
                startPump(p, i, false);
                alarm("LO-STBY", "LO stand-by pump " + std::to_string(i + 1) + " auto-started",
                      "Pump " + std::to_string(i + 1));
                ++listRev_;
            }
            p.tm = 0;
        }
    } else {
        p.tm = 0;
    }
    // 2. filter clogging
    if (flt_.active(Fault::lofilt)) a.clog[a.loF] = std::min(1.0, a.clog[a.loF] + kDt / 400);
    // 3. pressure
    int n = p.count();
    double head = n == 0 ? 0 : n == 1 ? 4.35 : 4.85;
    if (n > 0) head += std::clamp(0.02 * (45 - a.loT), -0.2, 0.5);
    // One pump at 45 °C gives 4.35 bar. A clean filter takes 0.22 of it and leaves 4.13; at half
    // clogged about 3.0 is left, the limit for the stand-by start, and fully clogged it is 0.73.
    double dpT = n > 0 ? (0.22 + 3.4 * std::pow(a.clog[a.loF], 1.6)) * (n == 2 ? 1.12 : 1) : 0;
    a.loDp = lag(a.loDp, dpT, 1.5);
    a.loP = lag(a.loP, std::max(0.0, head - dpT), 2.5);
    // 4. cooling effectiveness
    a.cEff = lag(a.cEff, a.swp && a.ltp ? 1 : 0, 40);
    // 5. temperature
    if (n > 0)
        a.loT =
            lag(a.loT, (turn ? 45 : std::clamp(a.jcw - 6, 30.0, 45.0)) + 25 * (1 - a.cEff), 150);
    else
        a.loT = lag(a.loT, 30, 900);
}

// Pumps are handled as in stepLo, then the fuel is followed in the order pressure, steam valve,
// gas oil fraction, cooler, temperature and viscosity. A later stage uses what an earlier one has
// just set, and the viscosity found at the end steers the valve in the next step.
void Simulator::stepFo() {
    Aux& a = aux_;
    Pumps& p = a.fo;
    const double load = eng_.L;
    if (fx_.tripFo >= 0) {
        p.trip[fx_.tripFo] = true;
        p.tripT[fx_.tripFo] = k_;
        ++listRev_;
    }
    for (int i = 0; i < 2; ++i)
        if (p.trip[i] || !el_.bus) p.run[i] = false;
    if (el_.restartNow == Consumer::Fo1 && !p.trip[0]) startPump(p, 0, true);
    if (el_.restartNow == Consumer::Fo2 && !p.trip[1]) startPump(p, 1, true);
    // 1. stand-by start
    bool run = running();
    bool none = !p.any();
    bool low = !none && a.foP < 5 && (run || k_ - p.startT > ticks(6));
    if (el_.bus && el_.rst.empty() && p.stby && (p.duty || run) && (none || low)) {
        p.tm += 1;
        if (p.tm > ticks(none ? 1 : 5)) {
            int i = standbyPick(p);
            if (i >= 0) {
                startPump(p, i, false);
                alarm("FO-STBY",
                      "FO stand-by booster pump " + std::to_string(i + 1) + " auto-started",
                      "Pump " + std::to_string(i + 1));
                ++listRev_;
            }
            p.tm = 0;
        }
    } else {
        p.tm = 0;
    }
    // 2. pressure
    bool pump = p.any();
    a.foRunT = pump ? a.foRunT + 1 : 0;
    a.foP = lag(a.foP, pump ? 8 - 0.4 * load : 0.4, 1.5);
    // the changeover programme, on the temperatures of this step
    double B = 85 * (1 - a.mgo) + (38 + 34 * std::clamp(load, 0.0, 1.1)) * a.mgo;
    // B is the fuel temperature without steam, K the same after the cooler, which removes up to 80
    // % of the excess over 28 °C. Pure gas oil at half load: B is 55, and a full cooler brings it
    // to 33.4.
    double K = B - 0.8 * a.coolE * (B - 28);
    if (a.coProg.active) stepChangeover(B, K);
    // 3. steam valve
    double E;
    // The first that applies sets the valve: the changeover programme, the manual setting, the
    // fault that shuts it, and otherwise the controller, which aims at 13 cSt.
    if (a.coProg.active)
        E = a.coProg.steam;
    else if (a.vcMode == CtlMode::Man)
        E = a.vcMan / 100;
    else if (flt_.active(Fault::visc))
        E = 0;
    else {
        double D = std::clamp(a.visc - 13, -10.0, 60.0);
        double out = 0.012 * D + a.vcI;
        // The integral part stops while the output is at its limit and the error would push it
        // further. Without this it would wind up and the valve would react late when the error
        // turns.
        if (!((out >= 1 && D > 0) || (out <= 0 && D < 0)))
            a.vcI = std::clamp(a.vcI + 0.0006 * D * kDt, 0.0, 1.0);
        E = std::clamp(0.012 * D + a.vcI, 0.0, 1.0);
    }
    // The valve moves by at most 0.08 a second, 12.5 s for the full travel.
    a.stm += std::clamp(E - a.stm, -0.08 * kDt, 0.08 * kDt);
    // 4. MGO fraction
    double target = a.coProg.active && a.coProg.mix ? *a.coProg.mix : a.fsel == Fuel::Mgo ? 1 : 0;
    // The fraction follows the target as fast as fuel flows through the system volume, by
    // consumption and a small constant flow. Without a pump nothing flows and the blend stays as
    // it is.
    double rate = pump ? (eng_.kgh / 850 + 0.25) / (3600 * prof_->flushVolume) : 0;
    a.mgo += (target - a.mgo) * std::min(1.0, rate * kDt);
    // 5. MGO cooler
    double dem = a.coolr && el_.bus ? (a.coProg.active ? a.coProg.coolDem : 1) : 0;
    double tau = a.coProg.active ? 40 : dem < a.coolE ? 1200 : 240;
    a.coolE = lag(a.coolE, dem, tau);
    // 6. temperature
    B = 85 * (1 - a.mgo) + (38 + 34 * std::clamp(load, 0.0, 1.1)) * a.mgo;
    // B and K are worked out again because the blend and the cooler have moved since the programme
    // used them.
    K = B - 0.8 * a.coolE * (B - 28);
    double before = a.foT;
    a.foT = lag(a.foT, pump ? K + 95 * a.stm * a.stAvail : 45, pump ? 40 : 900);
    a.fTr = lag(a.fTr, (a.foT - before) / kDt * 60, 20);
    // 7. viscosity, 8. sulphur
    a.visc = viscosity(a.foT, a.mgo);
    // The blend gets down to the 0.10 % limit only when about 95.3 % of it is gas oil.
    a.sulphur = 0.50 * (1 - a.mgo) + 0.08 * a.mgo;
    // 9. thermal shock
    a.stickReq = 0;
    if (pump && run && std::abs(a.fTr) > 4) {
        // Each step above 4 °C per minute adds 5 and each other step takes 1 off, so stress builds
        // up five times as fast as it fades. A pump sticks after 901 such steps in a row from
        // zero.
        a.shock50 += 5;
        if (a.shock50 > 90 * 50 && !flt_.active(Fault::fpstick)) {
            int u = 1 + std::min(5, static_cast<int>(rng_.next() * 6));
            // Set for this one step only; it is back at 0 on the next.
            a.stickReq = u;
            a.shock50 = 0;
            auto& f = flt_.f[static_cast<int>(Fault::fpstick)];
            f = FaultState{true, 0, 0, false, -1};
            flt_.unit[static_cast<int>(Fault::fpstick)] = u;
            std::string n = std::to_string(u);
            alarm("FP-STICK",
                  "Fuel pump sticking unit " + n +
                      " — thermal shock (FO temperature changed > 4 °C/min)",
                  "Unit " + n);
            log("Thermal shock: fuel pump " + n + " plunger sticking");
            engineLog("alarm", "Thermal shock — fuel pump unit " + n +
                                   " sticking (FO temperature change too fast)");
            tell("stick", n);
            ++listRev_;
        }
    } else {
        a.shock50 = std::max(0, a.shock50 - 1);
    }
    // 10. ECA
    if (a.eca.on && !a.eca.inside) {
        a.eca.dist -= eng_.v * 15.5 * kDt / 3600;
        if (a.eca.dist <= 0) {
            a.eca.dist = 0;
            a.eca.inside = true;
            a.eca.entT = k_;
            // The tiny margin lets a blend that works out at exactly 0.10 pass despite rounding.
            // The result is fixed on entry and not judged again, since inside stays set.
            a.eca.ok = a.sulphur <= 0.10 + 1e-12;
            std::string s = fmt::toFixed(a.sulphur, 2);
            log("Entered ECA — fuel sulphur " + s + " %");
            engineLog("event", "ECA boundary crossed — fuel S " + s + " % (" +
                                   (a.eca.ok ? "compliant" : "NON-COMPLIANT") + ")");
            if (!a.eca.ok)
                alarm("ECA-NONCOMP", "Entered ECA with fuel sulphur above 0.10 %", s + " %");
            tell("eca", a.eca.ok ? "compliant" : "noncompliant");
        }
    }
}

// Called by stepFo before it moves the valve. It sets the steam demand, cooler demand and blend
// that stepFo then follows, and it ends the programme itself. B and K are the fuel temperatures
// without steam, before and after the cooler.
void Simulator::stepChangeover(double B, double K) {
    Aux& a = aux_;
    Changeover& c = a.coProg;
    // The target moves by 1.6 °C per minute, well below the 4 that stepFo counts as thermal shock.
    const double ramp = 1.6 / 60 * kDt;
    // Floored because the steam demand at the end is divided by it, and steam may be missing
    // altogether.
    const double st = std::max(0.05, a.stAvail);
    const char* X = c.dir == Fuel::Mgo ? "MGO" : "HFO";
    // 1. pre-heating the gas oil before heavy fuel is admitted
    if (c.dir == Fuel::Hfo && c.pre && a.foT >= 59) {
        // The preheating goal is 62 °C, above the 59 tested here, so the test is not missed by a
        // target that stops just short.
        c.pre = false;
        a.fsel = Fuel::Hfo;
        log("MGO pre-heated — changeover valve to HFO (programme)");
    }
    // 2. goal and ramp
    double goal = c.dir == Fuel::Mgo ? std::max(40.0, std::min(tempForViscosity(13, a.mgo), c.ts))
                  : c.pre            ? 62
                                     : tempForViscosity(13, 0);
    // Towards gas oil the goal is the temperature for 13 cSt, but not above the present target and
    // not below 40 °C, so the target does not climb again. Towards heavy fuel it ends at about 130
    // °C.
    c.ts += std::clamp(goal - c.ts, -ramp, ramp);
    // 3. heavy fuel admitted as the temperature allows: the smallest MGO fraction whose 13-cSt
    // temperature is not above target + 6 °C (bisection on the blending index at that
    // temperature, which orders the fractions as their 13-cSt temperatures do)
    if (c.dir == Fuel::Hfo && !c.pre) {
        double Tq = c.ts + 6;
        auto fits = [&](double f) {
            // These two answers match the limits of tempForViscosity, which cannot return more
            // than 170 or less than 20.
            if (Tq >= 170) return true;
            if (Tq < 20) return false;
            return viscosity(Tq, f) <= 13;
        };
        if (fits(0)) {
            c.mix = 0;
        } else {
            double lo = 0, hi = 1;
            double bh = vbi(nuHfo(Tq)), bm = vbi(nuMgo(Tq)), b13 = vbi(13);
            for (int i = 0; i < 18; ++i) {
                double mid = (lo + hi) / 2;
                // hi moves only to fractions that are thin enough and is the one used, so the
                // result errs on the side of more gas oil.
                if (fromVbi((1 - mid) * bh + mid * bm) <= fromVbi(b13))
                    hi = mid;
                else
                    lo = mid;
            }
            c.mix = hi;
        }
    } else if (c.dir == Fuel::Mgo) {
        c.mix.reset();
    } else {
        // During preheating the blend is held at pure gas oil.
        c.mix = 1;
    }
    // 4. MGO cooler
    c.coolDem = B > 30 ? std::clamp((B - c.ts) / (0.8 * (B - 28)), 0.0, 1.0) : 0;
    // The cooler demand above is the step that brings B down to the target. Below 2 % the cooler
    // is switched off, and on a dead bus the switch is left alone.
    if (el_.bus) {
        bool want = c.coolDem > 0.02;
        if (want != a.coolr) {
            a.coolr = want;
            log(std::string("MGO cooler ") + (want ? "ON" : "OFF") + " (programme)");
        }
    }
    // 5. done
    bool done = c.dir == Fuel::Mgo ? a.mgo > 0.97 && std::abs(a.foT - c.ts) < 3 && c.ts <= 41
                                   : a.mgo < 0.03 && std::abs(a.visc - 13) < 2;
    if (done) {
        // The valve stays about where the programme left it. For gas oil it goes to manual in
        // steps of 5 %: 0.33 becomes 35. For heavy fuel the controller takes over with its
        // integral part preset to the present opening, which avoids a jump.
        double pos = std::floor(a.stm * 20 + 0.5) * 5;
        if (c.dir == Fuel::Mgo) {
            a.vcMode = CtlMode::Man;
            a.vcMan = pos;
        } else {
            a.vcMode = CtlMode::Auto;
            a.vcI = a.stm;
        }
        // stepFo tests active again after this call, so the mode set above takes effect in this
        // same step.
        c.active = false;
        c.mix.reset();
        a.co.done = k_;
        std::string s = fmt::toFixed(a.sulphur, 2);
        log(std::string("Fuel changeover to ") + X + " completed");
        engineLog("event", std::string("Fuel changeover to ") + X + " completed — S " + s + " %");
        alarm("FO-CO-DONE", std::string("Fuel changeover to ") + X + " completed", s + " % S");
        tell("codone", X);
        ++listRev_;
        return;
    }
    // 6. steam demand
    c.steam = std::clamp((c.ts - K) / (95 * st), 0.0, 1.0);
}

void Simulator::stepJacket() {
    Aux& a = aux_;
    const bool run = running();
    const double load = eng_.L;
    if (!el_.bus) a.jwp = a.swp = a.ltp = false;
    if (el_.restartNow == Consumer::Jwp) a.jwp = true;
    if (el_.restartNow == Consumer::Swp) a.swp = true;
    if (el_.restartNow == Consumer::Ltp) a.ltp = true;
    // At full load the engine gives 1394 + 90 = 1484 to the water, and the preheater adds 180
    // below 68 °C.
    double input = run ? 0.14 * load * 9960 + 90 : 0;
    if (a.pre && a.jwp && el_.bus && a.jcw < 68) input += 180;
    bool stuck = flt_.active(Fault::tcv);
    double demand;
    if (a.tcvMode == CtlMode::Man) {
        demand = a.tcvMan / 100;
    } else if (stuck) {
        demand = a.tcvStuck;
    } else {
        double W = a.jcw - 85;
        double out = 0.06 * W + a.tcvI;
        // As in stepFo, the integral part is frozen while the output is at its limit and the error
        // would drive it further. Here the set point is 85 °C, and warmer water opens the valve.
        if (!((out >= 1 && W > 0) || (out <= 0 && W < 0)))
            a.tcvI = std::clamp(a.tcvI + 0.0016 * W * kDt, 0.0, 1.0);
        demand = std::clamp(0.06 * W + a.tcvI, 0.0, 1.0);
    }
    // A stuck valve stays put in AUTO but still follows a manual setting, at no more than 0.05 per
    // second.
    if (stuck && a.tcvMode != CtlMode::Man)
        a.tcvPos = a.tcvStuck;
    else
        a.tcvPos += std::clamp(demand - a.tcvPos, -0.05 * kDt, 0.05 * kDt);
    // Cooling needs the jacket pump and grows with valve opening and the excess over 32 °C. Fully
    // open at 85 °C it takes about 2682; at full load, with losses of 110, the balance is reached
    // at about half open.
    double cooler = a.jwp ? 50.6 * a.cEff * a.tcvPos * std::max(0.0, a.jcw - 32) : 0;
    double losses = 2 * (a.jcw - 30);
    // The divisor is the heat capacity, larger while the pump circulates the water.
    a.jcw += (input - cooler - losses) / (a.jwp ? 6000 : 4000) * kDt;
    double drop = run ? (a.jwp ? 3 + 6 * load : 12) : 0.6;
    a.jcwIn = lag(a.jcwIn, a.jcw - drop, 20);
    a.jwP = lag(a.jwP, a.jwp ? 3.2 : 0.3, 2);
}

void Simulator::stepAir() {
    Aux& a = aux_;
    int nIn = int(a.rin[0]) + int(a.rin[1]);
    // The fault trips compressor 1 once; the flag then keeps the block from running again and
    // moving the trip time.
    if (flt_.active(Fault::comp) && !a.cTrip[0]) {
        a.cTrip[0] = true;
        a.cTripT[0] = k_;
        ++listRev_;
    }
    for (int i = 0; i < 2; ++i)
        if (a.cTrip[i]) a.comp[i] = false;
    if (nIn == 0 || !el_.bus) {
        a.comp = {false, false};
    } else {
        // The lowest open receiver decides. Compressor 1 starts below 25 bar, compressor 2 joins
        // below 22, and both stop at 30; in between they keep their state.
        double lowest = 1e9;
        for (int i = 0; i < 2; ++i)
            if (a.rin[i]) lowest = std::min(lowest, a.r[i]);
        if (lowest < 25 && !a.cTrip[0]) a.comp[0] = true;
        if (lowest < 22 && !a.cTrip[1]) a.comp[1] = true;
        if (lowest >= 30) a.comp = {false, false};
    }
    a.cRunT = a.comp[0] || a.comp[1] ? a.cRunT + 1 : 0;
    double charge =
        0.01 * (int(a.comp[0]) + int(a.comp[1])) + (el_.edg.eac && el_.esbLive() ? 0.0025 : 0);
    double draw = eng_.airq;
    if (nIn > 0) {
        for (int i = 0; i < 2; ++i) {
            if (!a.rin[i]) continue;
            double r = a.r[i];
            // Charge is split between the open receivers and stops at 30.5 bar. With both open,
            // one compressor adds 0.005 bar a second to each, so going from 25 to 30 takes 1000 s
            // if no air is drawn.
            if (r < 30.5) r = std::min(30.5, r + charge / nIn * kDt);
            r -= draw / nIn * kDt;
            a.r[i] = r;
        }
    }
    // The leak is on receiver 2 and goes on with its valve shut. With both open the next line
    // evens out the pressures, so receiver 1 loses air too.
    a.r[1] -= 0.015 * flt_.sev(Fault::airleak) * kDt;
    if (a.rin[0] && a.rin[1]) a.r[0] = a.r[1] = (a.r[0] + a.r[1]) / 2;
    a.r[0] = std::max(0.0, a.r[0]);
    a.r[1] = std::max(0.0, a.r[1]);
    a.pa = a.msv && nIn > 0 ? (a.rin[0] ? a.r[0] : a.r[1]) : 0;
}

}  // namespace zf::sim
