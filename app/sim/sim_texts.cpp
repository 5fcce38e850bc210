// The texts the plant views show for the electrical plant and the boiler: generator states and
// readings, the non-essential load, the emergency switchboard's note line, the synchroscope.
#include <cmath>

#include "core/format.hpp"
#include "sim/sim.hpp"

namespace zf::sim {

namespace {
// Generators are indexed from zero but labelled from one, so g = 0 reads DG1.
std::string dgName(int g) { return "DG" + std::to_string(g + 1); }
std::string whole(double x) { return fmt::toFixed(x, 0); }
// The sign is judged on the rounded text, so a zero reading comes out as +0.00.
std::string signedFixed(double x, int d) {
    std::string t = fmt::toFixed(x, d);
    return t[0] == '-' ? t : "+" + t;
}
// Seconds left of a countdown, as a whole number shown counting down (30 at the start).
std::string left(Ticks total, Ticks elapsed) {
    // Rounding up keeps a part second visible: 29.1 s left shows 30. Taking off 1e-9 first stops
    // floating-point noise above a whole second from adding one.
    return std::to_string(static_cast<long>(std::ceil(secs(total - elapsed) - 1e-9)));
}
}  // namespace

std::string Simulator::generatorText(int g) const {
    const Generator& d = el_.dg[g];
    // The order matters: a trip hides every other state, and the starting countdown shows only
    // while the set is neither on nor running.
    if (d.trip) return "TRIPPED";
    if (d.on) return whole(d.kw) + " kW";
    if (d.run) return "RUN · ACB OPEN";
    // Here d.st is already the time left, so nothing is passed as elapsed.
    if (d.st > 0) return "STARTING " + left(d.st, 0) + " s";
    return el_.dgStby ? "STOPPED · AUTO" : "STOPPED";
}

std::string Simulator::generatorReading(int g) const {
    const Generator& d = el_.dg[g];
    return whole(d.kw) + " kW · " + whole(d.amps) + " A · PF " + fmt::toFixed(d.pf, 2);
}

std::string Simulator::nonEssentialText() const {
    if (!el_.bus) return "NON-ESSENTIAL · NO POWER";
    return el_.ne ? "NON-ESSENTIAL 110 kW · ON" : "NON-ESS. TRIPPED · RECONNECT";
}

std::string Simulator::busText() const {
    if (!el_.bus) return "BLACKOUT — no power";
    // Each generator on the bus counts for 900 kW: with two on, a load of 900 kW reads 50 %.
    // Without capacity the percentage is 0 instead of a division by zero.
    double cap = 900.0 * el_.onBus();
    return "MSB 440 V " + fmt::toFixed(el_.hz, 1) + " Hz · " + whole(el_.elLoad) + " / " +
           whole(cap) + " kW (" + whole(cap > 0 ? 100 * el_.elLoad / cap : 0) + " %)";
}

std::string Simulator::esbText() const {
    if (!el_.esbLive()) return "ESB DEAD — emergency lighting on battery";
    const Edg& d = el_.edg;
    return std::string("ESB live · ") +
           (d.on && d.run ? "EDG " + whole(d.kw) + " / 250 kW" : std::string("fed from MSB"));
}

std::string Simulator::esbNote() const {
    const Edg& d = el_.edg;
    if (el_.bus && d.on)
        return d.mode == CtlMode::Auto
                   ? "MSB live — auto transfer in " + left(ticks(30), d.trT) + " s"
                   : "MSB live — transfer the ESB back";
    // Unlike d.st above, d.cool counts up: 10 s into the cool-down the line reads 170 s.
    if (d.cool > 0) return "Cool-down — EDG stops in " + left(ticks(180), d.cool) + " s";
    // blkT is an optional tick stamp, so it is tested before it is read.
    if (!el_.bus && d.blkT && !d.on)
        return "Blackout " + whole(std::floor(secs(k_ - *d.blkT))) + " s ago — limit 45 s";
    if (d.lastOn) return "Last blackout: EDG on load after " + whole(*d.lastOn) + " s (limit 45 s)";
    return "Auto start on ESB undervoltage · limit 45 s";
}

std::string Simulator::burnerText() const {
    const Boiler& b = aux_.blr;
    switch (b.burn) {
        case Burner::Off:
            return "OFF";
        case Burner::Purge:
            return "PRE-PURGE " + left(ticks(30), b.bt) + " s";
        case Burner::Ign:
            return "IGNITION";
        case Burner::Low:
            return "LOW FIRE";
        case Burner::High:
            return "HIGH FIRE";
        case Burner::Post:
            return "POST-PURGE " + left(ticks(15), b.bt) + " s";
        case Burner::Lock:
            return "LOCKED OUT";
    }
    // Reached only if burn holds a value outside the cases.
    return "OFF";
}

std::string Simulator::synchroscopeText() const {
    int g = panelGen();
    const Generator& d = el_.dg[g];
    // The dead bus is ruled out first, because slip and ΔV below are differences against the live
    // bus.
    if (!el_.bus) return "Bus dead — close onto dead bus";
    if (!d.run) return dgName(g) + " not running — start it on the Plant view";
    if (d.on) return dgName(g) + " ON LOAD — " + whole(d.kw) + " kW";
    double slip = d.f - el_.hz, dv = d.v - el_.busV;
    // Positive slip means the incoming set runs faster than the bus: 60.20 against 60.00 Hz reads
    // +0.20 Hz (fast). Within 0.01 Hz no word is shown.
    std::string how = std::abs(slip) <= 0.01 ? "" : slip > 0 ? "(fast)" : "(slow)";
    return "Slip " + signedFixed(slip, 2) + " Hz " + how + " · ΔV " + signedFixed(dv, 0) + " V";
}

}  // namespace zf::sim
