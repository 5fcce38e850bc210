// The simulator's operations (every console action by name, each answering its message), fault
// injection and clearing, and the console's fixed view of the plant.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

#include "core/format.hpp"
#include "sim/sim.hpp"
#include "sim/sim_math.hpp"

namespace zf::sim {

namespace {
std::string num(int n) { return std::to_string(n); }
// Takes a zero-based index and shows it one-based: 0 gives DG1, 1 gives DG2. The operations below
// keep indices internally and use this for messages only.
std::string dgName(int g) { return "DG" + std::to_string(g + 1); }
// Fills only the success flag and the message. A reply that asks for a second tap also needs its
// confirm flag, so those places build the Reply themselves.
Reply refuse(std::string m) { return {false, std::move(m)}; }
Reply done(std::string m) { return {true, std::move(m)}; }
const char* fuelName(Fuel f) { return f == Fuel::Mgo ? "MGO" : "HFO"; }
// Accepts all-capital or all-small spelling only. The changeover operations take an empty result
// as "no target given" and then pick the target from the plant state.
std::optional<Fuel> fuelArg(const std::string& t) {
    if (t == "MGO" || t == "mgo") return Fuel::Mgo;
    if (t == "HFO" || t == "hfo") return Fuel::Hfo;
    return std::nullopt;
}
// A unit number 1-6 from an argument; nullopt when missing or not finite.
std::optional<int> unitArg(const ActArg& a) {
    if (!a.num || !std::isfinite(*a.num)) return std::nullopt;
    // Adding 0.5 before floor rounds halves upwards, so 2.5 becomes unit 3; the clamp then turns 0
    // into 1 and 9 into 6.
    return std::clamp(static_cast<int>(std::floor(*a.num + 0.5)), 1, 6);
}
// Unlike unitArg this never refuses: a missing or non-finite number gives the fallback, so a
// command without a number acts on unit 1. The result is 1 or 2, and callers subtract 1 before
// using it as an array index.
int pumpArg(const ActArg& a, int fallback = 1) {
    if (!a.num || !std::isfinite(*a.num)) return fallback;
    return std::clamp(static_cast<int>(std::floor(*a.num + 0.5)), 1, 2);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Engine operations

Reply Simulator::setTelegraph(double position) {
    // Has to come before the conversion below, because casting NaN or infinity to int is undefined
    // in C++.
    if (!std::isfinite(position))
        return refuse(
            "Telegraph position must be a whole number from −4 (FULL ASTERN) to 5 (NAV FULL).");
    // Rounds to the nearest step with halves going up, then limits the range: 2.5 becomes 3, −1.5
    // becomes −1, and 7 becomes 5.
    int pos = std::clamp(static_cast<int>(std::floor(position + 0.5)), -4, 5);
    std::string note;
    // In Local control the request is reduced by one step rather than refused. The reply still
    // reports success, but the note takes the place of the usual telegraph message.
    if (eng_.ctrl == Ctrl::Local && pos == 5) {
        note = "Local control: NAV FULL not available — FULL is the limit.";
        pos = 4;
    }
    // The old position must be kept before it is overwritten, since the start decision below
    // compares the two.
    int old = eng_.cmd;
    eng_.cmd = pos;
    // STOP withdraws a start request. Any other position raises one when the lever leaves STOP,
    // when the direction reverses, or when the engine phase is Stop. Going from 3 to −2 changes
    // the sign and requests a start; going from 3 to 4 with the engine in another phase leaves the
    // request as it was.
    if (pos == 0)
        eng_.sreq = false;
    else if (old == 0 || (old > 0) != (pos > 0) || eng_.phase == Phase::Stop)
        eng_.sreq = true;
    // The order follows the lever, except in a bridge-order scenario while control is away from
    // the bridge. There the order must survive a differing lever position, because setControl
    // compares the two when the bridge takes over.
    if (!(eng_.ctrl != Ctrl::Bridge && scn_.bridgeOrders)) eng_.order = pos;
    eng_.block.clear();
    ++listRev_;
    return done(note.empty() ? "Telegraph " + telegraphLabel(pos) + "." : note);
}

// Matches the three names exactly, in capitals. The checks run before any state changes, so a
// refused transfer leaves control where it was.
Reply Simulator::setControl(std::string_view position) {
    Ctrl c;
    if (position == "BRIDGE")
        c = Ctrl::Bridge;
    else if (position == "ECR")
        c = Ctrl::Ecr;
    else if (position == "LOCAL")
        c = Ctrl::Local;
    else
        return refuse("Control position is BRIDGE, ECR or LOCAL.");
    if (scn_.ecrOnly && c != Ctrl::Ecr)
        return refuse("This exercise is done from the ECR — control stays in the ECR.");
    // The two comparisons differ only when the move enters or leaves Local, so BRIDGE to ECR and
    // back is allowed with the engine running. Crossing the Local boundary needs both the
    // telegraph at 0 and the phase at Stop; a lever at STOP with the engine still in another phase
    // is not enough.
    if ((c == Ctrl::Local) != (eng_.ctrl == Ctrl::Local) &&
        (eng_.cmd != 0 || eng_.phase != Phase::Stop))
        return refuse(
            "Set the telegraph to STOP (engine stopped) before changing to/from Local control.");
    eng_.ctrl = c;
    log(std::string("Control position: ") + ctrlName(c));
    // When the bridge takes over, an outstanding order is applied at once: with order 3 and
    // telegraph 1 the lever goes to 3. Control has already been set to Bridge here, so the Local
    // limit in setTelegraph cannot apply.
    if (c == Ctrl::Bridge && eng_.order && *eng_.order != eng_.cmd) setTelegraph(*eng_.order);
    ++listRev_;
    return done(std::string("Control position: ") + ctrlName(c) + ".");
}

// Records and announces the order in every control position, but moves the telegraph only under
// Bridge control. Otherwise the engine keeps its present command until someone answers the order
// or the bridge takes control.
Reply Simulator::bridgeOrder(double position) {
    if (!std::isfinite(position))
        return refuse("Bridge order must be a whole number from −4 (FULL ASTERN) to 5 (NAV FULL).");
    int pos = std::clamp(static_cast<int>(std::floor(position + 0.5)), -4, 5);
    eng_.order = pos;
    log("Bridge order: " + telegraphLabel(pos));
    // The event carries the rounded and limited position, so an input of 7 is sent as 5. A
    // repeated order is sent again.
    tell("bell", num(pos));
    if (eng_.ctrl == Ctrl::Bridge) {
        int keep = eng_.cmd;
        // setTelegraph writes the order once more, with the same value, because control is on the
        // bridge in this branch.
        setTelegraph(pos);
        (void)keep;
    }
    ++listRev_;
    return done("Bridge order: " + telegraphLabel(pos) + ".");
}

// ---------------------------------------------------------------------------------------------
// Faults

Reply Simulator::inject(std::string_view key, std::optional<double> unit) {
    // The lookup gives a null pointer for an unknown key, so this test must precede every use of
    // d.
    const FaultDef* d = faultByKey(key);
    if (!d) return refuse("Unknown fault.");
    // Each fault definition carries one availability flag per engine profile. Any profile other
    // than Cam and Elec is checked against the ms4 flag.
    bool avail = prof_->id == ProfileId::Cam    ? d->cam
                 : prof_->id == ProfileId::Elec ? d->elec
                                                : d->ms4;
    if (!avail) return refuse(std::string(d->name) + " does not exist on this engine profile.");
    // A non-finite unit is refused even for a fault that takes no unit; a finite one is simply
    // ignored for such a fault further down.
    if (unit && !std::isfinite(*unit))
        return refuse("Fault unit must be a cylinder number from 1 to 6.");
    int i = static_cast<int>(d->id);
    // Injecting an active fault counts as success but returns before the reset below, so its
    // progress is not restarted and its unit does not change.
    if (flt_.f[i].active) return done(std::string(d->name) + " is already active.");
    // The whole record is replaced, so nothing from an earlier occurrence carries over into the
    // new one.
    flt_.f[i] = FaultState{true, 0, 0, false, -1};
    // Without a unit argument the stored unit for this fault stays as it is, and the message below
    // reports that stored number.
    if (d->unit > 0 && unit)
        flt_.unit[i] = std::clamp(static_cast<int>(std::floor(*unit + 0.5)), 1, 6);
    // These faults need plant state set at the moment of injection, in addition to their record.
    switch (d->id) {
        case Fault::scav:
            // Severity starts at its set value of 1 and the fire gets a small non-zero level. The
            // extinguishing command refuses while the fire level is 0 or less, so this seed also
            // makes it available.
            flt_.f[i].sev = 1;
            eng_.fire = 0.06;
            break;
        case Fault::tcv:
            // The stuck position is stored in both modes, but the valve itself jumps to 0.25 only
            // in Auto. In Manual its present position is left untouched here.
            aux_.tcvStuck = 0.25;
            if (aux_.tcvMode == CtlMode::Auto) aux_.tcvPos = 0.25;
            break;
        case Fault::hull:
            eng_.waveT = 0;
            eng_.nextEm = 40;
            break;
        default:
            break;
    }
    std::string name = d->name;
    if (d->unit > 0) name += " (unit " + num(flt_.unit[i]) + ")";
    // While a scenario runs, the injection is left out of the log, so the log does not name the
    // fault to the trainee.
    if (!scn_.running) log("Instructor: " + name);
    ++listRev_;
    return done("Fault injected: " + name + ".");
}

// Resets the fault record and also releases the latched effects listed in the switch. A fault that
// is not active is refused before anything is touched, so a trip with another cause is not
// released by this route.
Reply Simulator::clearFault(std::string_view key) {
    const FaultDef* d = faultByKey(key);
    if (!d) return refuse("Unknown fault.");
    int i = static_cast<int>(d->id);
    if (!flt_.f[i].active) return refuse(std::string(d->name) + " is not active.");
    flt_.f[i] = FaultState{};
    // Trips, clogging and the detector latch live outside the fault record. Without these cases
    // they would remain after the fault was gone, and the pumps would still need a tripReset.
    switch (d->id) {
        case Fault::lopump:
            aux_.lo.trip = {false, false};
            break;
        case Fault::fobst:
            aux_.fo.trip = {false, false};
            break;
        case Fault::comp:
            // Only the first compressor is released, matching tripReset, which ties this fault to
            // index 0.
            aux_.cTrip[0] = false;
            break;
        case Fault::lofilt:
            aux_.clog = {0, 0};
            break;
        case Fault::omd:
            saf_.omdLatch = false;
            break;
        default:
            break;
    }
    if (!scn_.running) log(std::string("Instructor cleared: ") + d->name);
    ++listRev_;
    return done(std::string("Fault cleared: ") + d->name + ".");
}

// ---------------------------------------------------------------------------------------------
// Auxiliary plant operations

Reply Simulator::pumpOp(bool isFo, int n, bool confirm) {
    // One routine serves both pump sets and works as a toggle: a running pump is stopped, a
    // stopped one started. The pump number must be 1 or 2, which act ensures through pumpArg.
    Pumps& p = isFo ? aux_.fo : aux_.lo;
    const char* kind = isFo ? "FO" : "LO";
    int i = n - 1;
    std::string name = std::string(kind) + " pump " + num(n);
    if (p.run[i]) {
        // Stopping a pump under a turning engine needs a second call with confirm set. The first
        // call changes nothing and returns a refusal marked for confirmation; the 4 seconds in the
        // text are not timed here.
        if (turning() && !confirm) {
            Reply r{false,
                    "Engine turning — tap Stop again within 4 s to confirm stopping " + name + "."};
            r.confirm = true;
            return r;
        }
        p.run[i] = false;
        // Remembers the index of the pump that was stopped by this operation.
        p.off = i;
        ++listRev_;
        return done(name + " stopped.");
    }
    // The power and trip checks apply to starting only; a running pump can be stopped without
    // passing them.
    if (!el_.bus) return refuse("No power on the main switchboard.");
    if (p.trip[i]) return refuse(name + " is tripped — reset the trip first.");
    startPump(p, i, true);
    ++listRev_;
    return done(name + " started.");
}

// Clears a motor trip after a cooling time, together with the fault linked to it. Kind is l for
// lube oil, f for fuel oil, and anything else is treated as a compressor, so callers must check
// the letter first, as act does. The number must be 1 or 2.
Reply Simulator::tripReset(char kind, int n) {
    int i = n - 1;
    // Points at the live trip flag in the plant state, so the single assignment further down
    // resets whichever motor was chosen.
    bool* trip;
    Ticks at;
    std::string name;
    Fault f;
    if (kind == 'l') {
        trip = &aux_.lo.trip[i];
        at = aux_.lo.tripT[i];
        name = "LO pump ";
        f = Fault::lopump;
    } else if (kind == 'f') {
        trip = &aux_.fo.trip[i];
        at = aux_.fo.tripT[i];
        name = "FO booster pump ";
        f = Fault::fobst;
    } else {
        trip = &aux_.cTrip[i];
        at = aux_.cTripT[i];
        name = "Air compressor ";
        f = Fault::comp;
    }
    if (!*trip) return refuse(name + num(n) + " is not tripped.");
    // Cooling is counted from the tick of the trip. The remaining time is rounded up, so 12.4 s
    // after the trip 17.6 s remain and the message says 18 s; it never shows 0 while the reset is
    // still refused.
    Ticks since = k_ - at;
    if (since < ticks(30))
        return refuse("Let the motor cool down — reset possible in " +
                      num(static_cast<int>(std::ceil(secs(ticks(30) - since)))) + " s.");
    *trip = false;
    // For the pumps, resetting either one clears the linked fault. The compressor fault belongs to
    // compressor 1, so resetting compressor 2 must leave it active.
    if (flt_.active(f) && (kind != 'c' || i == 0)) flt_.f[static_cast<int>(f)] = FaultState{};
    log(name + num(n) + " trip reset");
    ++listRev_;
    return done("Trip reset — the pump is available (stand-by).");
}

Reply Simulator::changeoverValve(std::optional<Fuel> to) {
    Aux& a = aux_;
    // Without a target the valve goes to the fuel it is not on now. Only the valve position
    // decides here, not the fuel actually in the line.
    Fuel target = to.value_or(a.fsel == Fuel::Hfo ? Fuel::Mgo : Fuel::Hfo);
    if (target == a.fsel)
        return refuse(std::string("Changeover valve already on ") + fuelName(target) + ".");
    // A manual move ends a running programme so that the two do not both control the changeover.
    // The "already on" refusal comes first, so a call that changes nothing leaves the programme
    // running.
    if (a.coProg.active) {
        a.coProg = Changeover{};
        log("Changeover programme cancelled");
    }
    a.fsel = target;
    // Starts a new changeover record with no completion. The colog command reports "in progress"
    // for as long as done is empty.
    a.co = LastChangeover{true, target, k_, std::nullopt};
    std::string text = std::string("Changeover valve set to ") + fuelName(target) + " (manual)";
    log(text);
    engineLog("event", text);
    ++listRev_;
    return done(std::string("Changeover valve to ") + fuelName(target) +
                ". Control the temperature yourself: ≤ 2 °C/min" +
                (target == Fuel::Mgo ? ", MGO cooler ON below 55 °C." : ", heat up slowly."));
}

// Acts as start and stop in one: while a programme is active, any call stops it, whatever target
// is given. Otherwise it starts one towards the given fuel, or towards the fuel that is not
// dominant in the line.
Reply Simulator::changeoverProgramme(std::optional<Fuel> to) {
    Aux& a = aux_;
    if (a.coProg.active) {
        a.coProg = Changeover{};
        a.vcMode = CtlMode::Man;
        // The manual setting takes over the present steam opening, rounded to the nearest 5 %, so
        // the valve does not jump. An opening of 0.37 gives floor(7.9) × 5 = 35 %.
        a.vcMan = std::floor(a.stm * 20 + 0.5) * 5;
        log("Changeover programme stopped");
        ++listRev_;
        return done("Changeover programme stopped — steam valve in MANUAL.");
    }
    // The default target follows the actual MGO share, not the valve position: a share of 0.8
    // selects HFO, and exactly 0.5 selects MGO.
    Fuel target = to.value_or(a.mgo > 0.5 ? Fuel::Hfo : Fuel::Mgo);
    // Above 97 % or below 3 % MGO the line counts as fully changed over. A mixture in between,
    // such as 0.6, may be taken in either direction.
    if (target == Fuel::Mgo && a.mgo > 0.97) return refuse("Already on MGO.");
    if (target == Fuel::Hfo && a.mgo < 0.03) return refuse("Already on HFO.");
    Changeover c;
    c.active = true;
    c.dir = target;
    // Fuel temperature, time and steam opening are captured at the start, so the programme has a
    // fixed starting point for its ramp.
    c.ts = a.foT;
    c.t0 = k_;
    c.steam = a.stm;
    // Towards MGO the valve is switched immediately. Towards HFO only the pre flag is set, and the
    // valve keeps its position when the programme starts.
    if (target == Fuel::Mgo)
        a.fsel = Fuel::Mgo;
    else
        c.pre = true;
    a.coProg = c;
    a.co = LastChangeover{true, target, k_, std::nullopt};
    const char* X = fuelName(target);
    log(std::string("Fuel changeover to ") + X + " started (programme, ≤ 2 °C/min)");
    engineLog("event", std::string("Fuel changeover to ") + X + " commenced (auto programme)");
    ++listRev_;
    return done(std::string("Automatic changeover to ") + X +
                " started — temperature ramp limited to 2 °C/min.");
}

// ---------------------------------------------------------------------------------------------
// Every console action by name

Reply Simulator::act(std::string_view name, const ActArg& arg) {
    Engine& e = eng_;
    Aux& a = aux_;
    Elec& el = el_;
    Edg& d = el.edg;
    // Flips a flag in place, counts a list revision and returns the new value. Callers read the
    // flag again afterwards, so their message describes the state after the switch.
    auto toggle = [&](bool& b) {
        b = !b;
        ++listRev_;
        return b;
    };
    const std::string n(name);

    // ---- engine
    if (n == "tel") {
        // The block sits here and not in setTelegraph, because bridgeOrder and setControl must
        // still be able to move the telegraph in such a scenario.
        if (scn_.bridgeOrders && e.ctrl == Ctrl::Bridge)
            return refuse("Bridge control: the engine follows the bridge order.");
        if (!arg.num)
            return refuse(
                "Telegraph position must be a whole number from −4 (FULL ASTERN) to 5 (NAV FULL).");
        return setTelegraph(*arg.num);
    }
    if (n == "order") {
        if (!arg.num)
            return refuse(
                "Bridge order must be a whole number from −4 (FULL ASTERN) to 5 (NAV FULL).");
        return bridgeOrder(*arg.num);
    }
    if (n == "ctrl") return setControl(arg.text);
    if (n == "prof") return setProfile(arg.text);
    if (n == "loadup") {
        // A number sets the state directly, with 0 as off and any other value as on; without a
        // number the program is toggled.
        e.loadUp = arg.num ? *arg.num != 0 : !e.loadUp;
        ++listRev_;
        return done(std::string("Load-up program ") + (e.loadUp ? "ON" : "cancelled"));
    }
    if (n == "tg") {
        if (!atRest()) return refuse("Engine must be stopped (0 rpm) to operate the turning gear.");
        // The telegraph matters only for engaging. With the gear already in, this check is
        // skipped, so it can always be taken out once the engine is at rest.
        if (!e.tg && e.cmd != 0) return refuse("Set the telegraph to STOP first.");
        toggle(e.tg);
        return done(e.tg ? "Turning gear engaged." : "Turning gear disengaged.");
    }
    if (n == "cocks") {
        if (!atRest())
            return refuse("Indicator cocks can only be operated with the engine stopped.");
        toggle(e.cocks);
        return done(e.cocks ? "Indicator cocks open." : "Indicator cocks closed.");
    }
    if (n == "blow" || n == "slowturn") {
        // Both air turns share the same preconditions except for the indicator cocks: blow-through
        // needs them open, slow-turning needs them closed. The checks run in order, so the
        // operator is told about one missing step at a time.
        bool slow = n == "slowturn";
        if (!atRest()) return refuse("Engine must be stopped.");
        if (e.cmd != 0) return refuse("Set the telegraph to STOP first.");
        if (!a.lo.any() || a.loP < 3) return refuse("Start a main LO pump first (inlet ≥ 3 bar).");
        if (!lubricated()) return refuse("Switch the cylinder lubricator ON first.");
        if (e.tg) return refuse("Disengage the turning gear first.");
        if (!slow && !e.cocks)
            return refuse("Open the indicator cocks for blow-through (or use slow-turning).");
        if (slow && e.cocks)
            return refuse("Close the indicator cocks for slow-turning (or use blow-through).");
        // Air needs the main valve and at least one of the two receivers, so one isolated receiver
        // does not prevent the turn.
        if (!a.msv || !(a.rin[0] || a.rin[1])) return refuse("Open the starting air valves first.");
        if (a.pa < 12) return refuse("Starting air pressure too low.");
        if (saf_.shd || saf_.esd) return refuse("Reset the shutdown first.");
        // The phase change hands the turn over to the engine model, with its phase time restarted
        // from 0. The blow counter includes slow-turning as well.
        e.phase = Phase::Blow;
        e.pt = 0;
        e.blowMode = slow ? AirTurn::Slow : AirTurn::Blow;
        e.cnt.blow += 1;
        ++listRev_;
        return done(slow ? "Slow-turning on air…"
                         : "Blow-through on air — watch the indicator cocks…");
    }
    if (n == "cut") {
        // Uses unitArg, which has no fallback, so a command without a number is refused instead of
        // cutting out unit 1.
        auto u = unitArg(arg);
        if (!u) return refuse("Fuel pump cut-out needs the unit number, 1 to 6.");
        bool& c = e.cut[*u - 1];
        toggle(c);
        std::string text = "Fuel pump unit " + num(*u) + (c ? " cut out" : " cut in");
        log(text);
        return done(text + ".");
    }
    if (n == "cyl") {
        if (!prof_->lubricator) return refuse("The 4-stroke engine has no cylinder lubricator.");
        toggle(e.cyl);
        return done(std::string("Cylinder lubricator ") + (e.cyl ? "ON." : "OFF."));
    }
    if (n == "cylrate" || n == "cylcyc") {
        if (!prof_->lubricator) return refuse("The 4-stroke engine has no cylinder lubricator.");
        double r;
        if (n == "cylcyc") {
            // Cycles 0.7, 1.0, 1.4 and back to 0.7. The limits 0.85 and 1.2 lie midway between the
            // rates, so the step does not depend on exact floating-point equality.
            r = e.cylRate < 0.85 ? 1.0 : e.cylRate < 1.2 ? 1.4 : 0.7;
        } else {
            // Exact comparison limits the input to the three listed rates; 1.2 is refused, and so
            // is NaN, which equals nothing.
            if (!arg.num || !(*arg.num == 0.7 || *arg.num == 1.0 || *arg.num == 1.4))
                return refuse("Cylinder oil feed rate is 0.7, 1.0 or 1.4 g/kWh.");
            r = *arg.num;
        }
        e.cylRate = r;
        ++listRev_;
        return done("Cylinder oil feed rate " + fmt::toFixed(r, 1) + " g/kWh.");
    }
    if (n == "blw") {
        if (!prof_->blowers) return refuse("The 4-stroke engine has no auxiliary blowers.");
        toggle(e.blwAuto);
        return done(std::string("Auxiliary blowers: ") + (e.blwAuto ? "AUTO." : "OFF."));
    }
    if (n == "scavext") {
        if (!prof_->scavBox) return refuse("The 4-stroke engine has no scavenge box.");
        if (!atRest())
            return refuse(
                "Never use the fixed extinguishing system with the engine running — stop the "
                "engine first.");
        if (!flt_.active(Fault::scav) || e.fire <= 0) return refuse("No scavenge fire detected.");
        // Only marks the medium as released. The fire level and the fault record are not changed
        // in this branch.
        e.ext = true;
        log("Fixed scavenge fire extinguishing released");
        tell("ext");
        ++listRev_;
        return done("Extinguishing medium released into the scavenge space.");
    }

    // ---- lube oil, fuel oil, cooling
    if (n == "lo" || n == "fo") return pumpOp(n == "fo", pumpArg(arg), arg.confirm);
    if (n == "lostby") {
        toggle(a.lo.stby);
        return done(std::string("LO stand-by auto start ") + (a.lo.stby ? "ON." : "OFF."));
    }
    if (n == "fostby") {
        toggle(a.fo.stby);
        return done(std::string("FO stand-by auto start ") + (a.fo.stby ? "ON." : "OFF."));
    }
    if (n == "trst") {
        const std::string& t = arg.text;  // "lo1", "fo2", "c1"
        // The first letter selects the kind and the last character the number, so "fo2" gives f
        // and 2, and "c1" gives c and 1. The placeholder letter avoids reading an empty text,
        // which the length check then refuses.
        char kind = t.empty() ? 'l' : t[0];
        if (t.size() < 2 || (kind != 'l' && kind != 'f' && kind != 'c'))
            return refuse("Trip reset needs the pump or compressor, for example lo1, fo2 or c1.");
        int p = t.back() == '2' ? 2 : 1;
        return tripReset(kind, p);
    }
    if (n == "lofilt") {
        // Switches between indices 0 and 1. The changeover clears the filter fault but not the
        // clogging value of the filter taken out of use; that stays until loclean resets it.
        a.loF = 1 - a.loF;
        if (flt_.active(Fault::lofilt)) flt_.f[static_cast<int>(Fault::lofilt)] = FaultState{};
        const char* f = a.loF == 0 ? "A" : "B";
        log(std::string("LO filter changed over to ") + f);
        tell("filter");
        ++listRev_;
        return done(std::string("LO filter ") + f + " in use.");
    }
    if (n == "loclean") {
        // Only the filter not in use can be cleaned. Clogging of 0.02 or less counts as clean, so
        // cleaning is refused at that level.
        int off = 1 - a.loF;
        if (a.clog[off] <= 0.02) return refuse("The off-line filter is clean.");
        a.clog[off] = 0;
        ++listRev_;
        return done("Off-line filter cleaned.");
    }
    if (n == "jwp" || n == "swp" || n == "ltp") {
        // Binds to the flag of the chosen pump, so one branch handles all three. Stopping follows
        // the same rule as pumpOp: with the engine turning, a second call with confirm is needed.
        bool& on = n == "jwp" ? a.jwp : n == "swp" ? a.swp : a.ltp;
        std::string what = n == "jwp" ? "JCW pump" : n == "swp" ? "sea water pump" : "LT pump";
        if (on) {
            if (turning() && !arg.confirm) {
                Reply r{false,
                        n == "jwp"
                            ? "Engine turning — tap Stop again within 4 s to confirm stopping the "
                              "JCW pump."
                            : "Engine turning — tap again within 4 s to confirm stopping the " +
                                  std::string(n == "swp" ? "sea water" : "LT") + " pump."};
                r.confirm = true;
                return r;
            }
            on = false;
            ++listRev_;
            std::string m = what + " stopped.";
            // Two of the three names start with a small letter for use inside a sentence, so the
            // first letter is raised here; "JCW pump" stays the same.
            m[0] = static_cast<char>(std::toupper(m[0]));
            return done(m);
        }
        if (!el.bus) return refuse("No power on the main switchboard.");
        on = true;
        ++listRev_;
        std::string m = what + " started.";
        m[0] = static_cast<char>(std::toupper(m[0]));
        return done(m);
    }
    if (n == "pre") {
        toggle(a.pre);
        // The preheater is switched on even without the pump; the reply only warns that no heat
        // will come of it.
        if (a.pre && !a.jwp)
            return done("Preheater ON — but no heating without the JCW pump running.");
        return done(std::string("Preheater ") + (a.pre ? "ON." : "OFF."));
    }
    if (n == "tcvmode") {
        if (a.tcvMode == CtlMode::Auto) {
            a.tcvMode = CtlMode::Man;
            // Manual starts from the present valve position, rounded to the nearest 5 %: 0.62
            // gives floor(12.9) × 5 = 60. The position is a fraction, while the manual setting is
            // in percent.
            a.tcvMan = std::floor(a.tcvPos * 20 + 0.5) * 5;
        } else {
            a.tcvMode = CtlMode::Auto;
            // Seeds the controller with the present position, so Auto carries on from where the
            // valve stands and not from a value left by an earlier Auto period.
            a.tcvI = a.tcvPos;
        }
        ++listRev_;
        return done(std::string("JCW temperature control valve ") +
                    (a.tcvMode == CtlMode::Man ? "MANUAL." : "AUTO."));
    }
    if (n == "tcvm" || n == "vcm") {
        bool jcw = n == "tcvm";
        if ((jcw ? a.tcvMode : a.vcMode) != CtlMode::Man)
            return refuse(jcw ? "Switch the valve to MANUAL first."
                              : "Switch the controller to MANUAL first.");
        if (!arg.num || !std::isfinite(*arg.num)) return refuse("Give the step, +5 or −5 %.");
        double& m = jcw ? a.tcvMan : a.vcMan;
        // Only the sign of the argument counts: 20 moves the valve by 5 % just as 5 does, and 0
        // counts as up. The result stays within 0 to 100, so 98 goes to 100.
        m = std::clamp(m + (*arg.num >= 0 ? 5 : -5), 0.0, 100.0);
        ++listRev_;
        return done((jcw ? "JCW valve " : "Steam valve ") + fmt::toFixed(m, 0) +
                    (jcw ? " % to the cooler." : " %."));
    }
    if (n == "vcmode") {
        if (a.vcMode == CtlMode::Auto) {
            // Same handover as for the cooling valve: the manual value takes over the rounded
            // steam opening, and the return to Auto seeds the controller with it.
            a.vcMode = CtlMode::Man;
            a.vcMan = std::floor(a.stm * 20 + 0.5) * 5;
        } else {
            a.vcMode = CtlMode::Auto;
            a.vcI = a.stm;
        }
        ++listRev_;
        return done(std::string("Viscosity controller ") +
                    (a.vcMode == CtlMode::Man ? "MANUAL." : "AUTO."));
    }
    if (n == "fsel") return changeoverValve(fuelArg(arg.text));
    if (n == "coolr") {
        if (!el.bus) return refuse("No power for the MGO cooler.");
        toggle(a.coolr);
        return done(std::string("MGO cooler ") + (a.coolr ? "ON." : "OFF."));
    }
    if (n == "coprog") return changeoverProgramme(fuelArg(arg.text));
    if (n == "ecaset") {
        if (scn_.fixedEca) return refuse("ECA distance is fixed while a scenario runs.");
        // A missing, non-finite, zero or negative distance falls back to 16 nm instead of being
        // refused.
        double dist = arg.num && std::isfinite(*arg.num) && *arg.num > 0 ? *arg.num : 16;
        // The record is replaced as a whole, so entering a new boundary also drops the progress
        // made towards the previous one.
        a.eca = Eca{true, false, false, dist, 0};
        std::string text = "ECA boundary " + fmt::toFixed(dist, 1) + " nm ahead.";
        log(text);
        engineLog("event", text);
        ++listRev_;
        return done(text);
    }
    if (n == "colog") {
        std::string text;
        // Once a changeover has been recorded, the entry gives its direction, progress and fuel
        // condition; before that, only the dominant fuel and the sulphur content. The MGO share is
        // a fraction, so 0.42 is written as 42 %.
        if (a.co.any) {
            text = std::string("Fuel changeover to ") + fuelName(a.co.dir) +
                   (a.co.done ? " completed" : " in progress") + " — MGO " +
                   fmt::toFixed(a.mgo * 100, 0) + " %, S " + fmt::toFixed(a.sulphur, 2) +
                   " %, FO " + fmt::toFixed(a.foT, 0) + " °C / " + fmt::toFixed(a.visc, 1) + " cSt";
            if (a.eca.on)
                text += a.eca.inside ? ", inside ECA"
                                     : ", " + fmt::toFixed(a.eca.dist, 1) + " nm to ECA boundary";
        } else {
            text = std::string("Fuel: ") + (a.mgo > 0.5 ? "MGO" : "HFO") + ", S " +
                   fmt::toFixed(a.sulphur, 2) + " %";
        }
        engineLog("entry", text);
        // Keeps the time of the last changeover entry, next to the event that announces it.
        a.coLogT = k_;
        tell("colog");
        return done("Logged: " + text);
    }

    // ---- starting air
    if (n == "airvalves") {
        // The group counts as open only with the main valve and at least one receiver open. From
        // any other mixture the command opens all three valves; from open it closes all three.
        bool open = !(a.msv && (a.rin[0] || a.rin[1]));
        a.msv = open;
        a.rin = {open, open};
        ++listRev_;
        return done(open ? "Starting air valves open." : "Starting air valves closed.");
    }
    if (n == "msv") {
        toggle(a.msv);
        return done(std::string("Main starting valve ") + (a.msv ? "open." : "closed."));
    }
    if (n == "rin") {
        int r = pumpArg(arg);
        toggle(a.rin[r - 1]);
        return done("Air receiver " + num(r) + (a.rin[r - 1] ? " in service." : " isolated."));
    }
    if (n == "comp") {
        int c = pumpArg(arg);
        // On a tripped compressor the command is a trip reset, with the cooling time that
        // tripReset enforces. Otherwise nothing changes, and the reply only explains the automatic
        // pressure limits.
        if (a.cTrip[c - 1]) return tripReset('c', c);
        return done("Compressor " + num(c) + " runs in AUTO (cut-in " + (c == 1 ? "25" : "22") +
                    " bar, cut-out 30 bar).");
    }

    // ---- purifier
    if (n == "purmot") {
        Purifier& p = a.pur;
        if (!p.mot) {
            if (!el.bus) return refuse("No power for the purifier motor.");
            p.mot = true;
            ++listRev_;
            return done("Purifier starting — bowl speed rises for about 3 min.");
        }
        // The feed must be closed first, so the motor is never stopped by this command with oil
        // still being fed.
        if (p.feed) return refuse("Close the feed before stopping the purifier.");
        p.mot = false;
        // Stopping also opens the bowl, so it has to be sealed again after the next start.
        p.seal = false;
        ++listRev_;
        return done("Purifier stopped.");
    }
    if (n == "purheat") {
        toggle(a.pur.heat);
        return done(std::string("Purifier heater ") + (a.pur.heat ? "ON" : "OFF") + ".");
    }
    if (n == "purseal") {
        Purifier& p = a.pur;
        if (p.seal) return refuse("Bowl already closed and sealed.");
        // Both reasons for a failed closing raise the same alarm code as well as a refusal. The
        // speed is checked first, so at low speed the fault is not revealed by the message.
        if (p.rpm < 9000) {
            alarm("PUR-BOWL", "Purifier bowl not closing — speed too low");
            return refuse("Bowl speed too low — the bowl cannot close. Wait for full speed.");
        }
        if (flt_.active(Fault::purbowl)) {
            alarm("PUR-BOWL", "Purifier bowl not closing");
            return refuse("Bowl not closing — seal water drains off (fault).");
        }
        p.seal = true;
        ++listRev_;
        return done("Bowl closed and sealed.");
    }
    if (n == "purfeed") {
        Purifier& p = a.pur;
        if (p.feed) {
            p.feed = false;
            ++listRev_;
            return done("Purifier feed closed (oil recirculates).");
        }
        if (p.rpm < 9000) return refuse("Wait for full bowl speed before opening the feed.");
        p.feed = true;
        ++listRev_;
        // An open bowl does not prevent feeding: the feed is already on at this point, and the
        // reply is a success with a warning plus an alarm.
        if (!p.seal) {
            alarm("PUR-BOWL", "Purifier bowl not closing — oil to sludge tank");
            return done("Feed opened with the bowl open — oil goes to the sludge tank!");
        }
        // A low temperature is only advice. The feed stays open, and the text reports the present
        // value.
        if (p.T < 90)
            return done("Feed opened — oil temperature " + fmt::toFixed(p.T, 0) +
                        " °C is low for good separation (≈ 98 °C).");
        return done("Feed opened — purifying.");
    }
    if (n == "purdis") {
        Purifier& p = a.pur;
        if (!p.seal || p.rpm < 9000)
            return refuse("Bowl is not running sealed — no discharge possible.");
        if (p.dis > 0) return refuse("Discharge in progress…");
        // Loads a 4-second countdown. While it is above 0, a further discharge is refused.
        p.dis = ticks(4);
        return done("Sludge discharge…");
    }
    if (n == "purauto") {
        toggle(a.pur.autoDis);
        return done(std::string("Timed sludge discharge ") +
                    (a.pur.autoDis ? "ON (every 30 min)" : "OFF"));
    }

    // ---- boiler
    if (n == "blrrun") {
        Boiler& b = a.blr;
        if (!b.run) {
            b.run = true;
            ++listRev_;
            // The run flag is the same in both cases; only the message differs. With automatic
            // pressure control and 6 bar or more, the burner waits for the pressure to fall before
            // it fires.
            if (b.autoP && b.p >= 6)
                return done(
                    "Burner ON — standby in AUTO: starts (pre-purge → ignition → low fire) when "
                    "steam falls below 6.0 bar.");
            return done("Burner start: pre-purge 30 s → ignition → flame proven → low fire.");
        }
        b.run = false;
        // A burning flame goes through the Post stage before the burner is off; without a flame it
        // goes straight to Off. A lockout is deliberately excluded, so stopping the burner does
        // not replace the blrreset command.
        if (b.flame) {
            b.burn = Burner::Post;
            b.bt = 0;
            b.flame = false;
        } else if (b.burn != Burner::Lock) {
            b.burn = Burner::Off;
            b.bt = 0;
        }
        ++listRev_;
        return done("Burner stopped.");
    }
    if (n == "blrauto") {
        toggle(a.blr.autoP);
        return done(
            std::string("Pressure control ") +
            (a.blr.autoP ? "AUTO (6.0 – 7.0 bar)" : "MANUAL — burner fires continuously while ON"));
    }
    if (n == "blrreset") {
        Boiler& b = a.blr;
        if (b.burn != Burner::Lock) return refuse("Burner is not locked out.");
        // The lockout stays in place while the water level is below −150, so the burner cannot be
        // restarted on low water through this command.
        if (b.lvl < -150) return refuse("Water level too low — restore the level before reset.");
        b.burn = Burner::Off;
        b.bt = 0;
        ++listRev_;
        return done("Lockout reset. Next start includes a full pre-purge.");
    }
    if (n == "blrfwp") {
        Boiler& b = a.blr;
        // Cycles AUTO, ON, OFF and back to AUTO.
        b.fwp = b.fwp == FeedMode::Auto ? FeedMode::On
                : b.fwp == FeedMode::On ? FeedMode::Off
                                        : FeedMode::Auto;
        ++listRev_;
        return done(std::string("Feed water pump ") +
                    (b.fwp == FeedMode::Auto ? "AUTO"
                     : b.fwp == FeedMode::On ? "ON"
                                             : "OFF") +
                    ".");
    }
    if (n == "hpsel") {
        if (!prof_->hps) return refuse("Only on the electronic 2-stroke profile.");
        int p = pumpArg(arg);
        bool& on = a.hps.el[p - 1];
        // Power is needed for starting only; a running pump can be switched off on a dead
        // switchboard.
        if (!on && !el.bus) return refuse("No power on the main switchboard.");
        toggle(on);
        return done("Electric HPS pump " + num(p) + (on ? " started." : " stopped."));
    }

    // ---- electrical plant
    if (n == "dg") {
        int i = pumpArg(arg) - 1;
        Generator& g = el.dg[i];
        std::string gn = dgName(i);
        // The same command resets, stops or starts, depending on the state. A tripped set is only
        // reset here, after the same 30-second cooling rule as in tripReset, so starting it takes
        // another command.
        if (g.trip) {
            Ticks since = k_ - g.tripT;
            if (since < ticks(30))
                return refuse(gn + " tripped — reset possible in " +
                              num(static_cast<int>(std::ceil(secs(ticks(30) - since)))) + " s.");
            g.trip = false;
            // The fault record holds the index of the affected generator in p. Resetting the other
            // generator must not clear it.
            if (flt_.active(Fault::dgtrip) && flt_.f[static_cast<int>(Fault::dgtrip)].p == i)
                flt_.f[static_cast<int>(Fault::dgtrip)] = FaultState{};
            ++listRev_;
            return done(gn + " trip reset — ready to start.");
        }
        if (g.st > 0) return refuse(gn + " is starting…");
        // With the breaker open the set carries no load, so it may stop without the checks on the
        // other generator.
        if (g.run && !g.on) {
            g.run = false;
            ++listRev_;
            return done(gn + " stopped (breaker was open).");
        }
        if (g.run && g.on) {
            const Generator& o = el.dg[1 - i];
            // The last generator on the bus may not be stopped, and the one that remains must be
            // able to take the whole load: 810 kW is accepted, anything above is refused.
            if (!o.on)
                return refuse("Stopping " + gn +
                              " would black out the ship — start the other DG first.");
            if (el.elLoad > 810)
                return refuse("Load " + fmt::toFixed(el.elLoad, 0) +
                              " kW is too high for one generator.");
            g.run = g.on = g.unl = false;
            // The load is set to zero before busValues runs, so the recalculation does not start
            // from the stopped set's old load.
            g.kw = 0;
            busValues();
            ++listRev_;
            return done(gn + " stopped.");
        }
        // Loads a 10-second start countdown; while it runs, another command is refused. The
        // automatic-start and opened-by-hand marks are cleared, as this is a fresh manual start.
        g.st = ticks(10);
        g.autoSt = false;
        g.off = false;
        ++listRev_;
        return done(gn + " starting — " +
                    (el.pms == CtlMode::Auto
                         ? "on load in 10 s."
                         : "running in 10 s, then synchronise (Synchro panel)."));
    }
    if (n == "dgstby") {
        toggle(el.dgStby);
        return done(std::string("Stand-by generator auto start ") + (el.dgStby ? "ON." : "OFF."));
    }
    if (n == "ne") {
        if (el.ne) return refuse("Non-essential load is connected.");
        // The extra 110 kW must fit within 95 % of 900 kW per connected generator. One generator
        // allows 855 kW, so a load up to about 745 kW is accepted; two allow 1710 kW, so up to
        // about 1600 kW.
        if (el.elLoad + 110 > 0.95 * 900 * el.onBus())
            return refuse("Not enough generator capacity — start the other DG first.");
        el.ne = true;
        ++listRev_;
        return done("Non-essential load reconnected.");
    }
    if (n == "pms") {
        if (scn_.manualPms)
            return refuse(
                "Power management is locked in MANUAL for this exercise — synchronise by hand.");
        el.pms = el.pms == CtlMode::Auto ? CtlMode::Man : CtlMode::Auto;
        ++listRev_;
        return done(el.pms == CtlMode::Auto ? "Power management: AUTO — automatic synchronising, "
                                              "frequency control and load sharing."
                                            : "Power management: MANUAL — use governor / AVR "
                                              "raise-lower and close the ACB yourself.");
    }
    if (n == "syncsel") {
        // Stores the selection as an index. From then on panelGen returns this generator for
        // governor, voltage and breaker commands that come without a number.
        el.syncG = pumpArg(arg) - 1;
        ++listRev_;
        return done("Synchronising panel on " + dgName(*el.syncG) + ".");
    }
    if (n == "govup" || n == "govdn" || n == "avrup" || n == "avrdn") {
        int i = arg.num ? pumpArg(arg) - 1 : panelGen();
        if (el.pms == CtlMode::Auto)
            return refuse("PMS is in AUTO — switch to MANUAL to adjust governor / AVR by hand.");
        Generator& g = el.dg[i];
        if (!g.run) return refuse(dgName(i) + " is not running.");
        // Each command moves one step and stops at its limit: 0.04 Hz between −3 and +4 for the
        // governor, 1 V between −40 and +40 for the AVR.
        if (n == "govup") g.gov = std::min(4.0, g.gov + 0.04);
        if (n == "govdn") g.gov = std::max(-3.0, g.gov - 0.04);
        if (n == "avrup") g.avr = std::min(40.0, g.avr + 1);
        if (n == "avrdn") g.avr = std::max(-40.0, g.avr - 1);
        return done(n[0] == 'g' ? dgName(i) + " governor " + fmt::toFixed(g.gov, 2) + " Hz."
                                : dgName(i) + " AVR " + fmt::toFixed(g.avr, 0) + " V.");
    }
    if (n == "acbc") return closeBreaker(arg.num ? pumpArg(arg) - 1 : panelGen(), true);
    if (n == "acbo") {
        int i = arg.num ? pumpArg(arg) - 1 : panelGen();
        Generator& g = el.dg[i];
        if (!g.on) return refuse(dgName(i) + " breaker is already open.");
        // Counts the breakers on the bus. As this one is known to be closed here, a count of 1
        // means it is the only one.
        if (el.onBus() == 1)
            return refuse("Opening the only generator breaker would black out the ship.");
        // The load is read before the breaker opens and the bus is recalculated, because the alarm
        // and the reply must give the load that was interrupted.
        double kw = g.kw;
        g.on = false;
        g.off = true;
        g.unl = false;
        busValues();
        ++listRev_;
        // Above 150 kW the breaker still opens, but the operator gets an alarm with the load.
        if (kw > 150) {
            alarm("ACB-LOAD", dgName(i) + " ACB opened on load", fmt::toFixed(kw, 0) + " kW");
            return done(dgName(i) + " breaker opened on load (" + fmt::toFixed(kw, 0) +
                        " kW) — load shock on the other generator.");
        }
        return done(dgName(i) + " breaker opened.");
    }
    if (n == "unl") {
        int i = arg.num ? pumpArg(arg) - 1 : panelGen();
        Generator& g = el.dg[i];
        if (!g.on) return refuse(dgName(i) + " breaker is open.");
        if (el.onBus() == 1) return refuse("Cannot unload the only generator on the bus.");
        const Generator& o = el.dg[1 - i];
        // With both generators unloading, each would rely on the other to take over its load, so
        // only one may be in this state at a time.
        if (o.unl)
            return refuse("Cannot unload " + dgName(i) + " while " + dgName(1 - i) +
                          " is being unloaded — no generator would remain on load.");
        // Only requests the unloading; the breaker is not opened in this command.
        g.unl = true;
        ++listRev_;
        return done("Unloading " + dgName(i) + " — the breaker opens below 30 kW.");
    }
    if (n == "edgmode") {
        d.mode = d.mode == CtlMode::Auto ? CtlMode::Man : CtlMode::Auto;
        // Returning to AUTO clears the failure mark and the attempt count, so earlier failed
        // starts do not carry over.
        if (d.mode == CtlMode::Auto) d.fail = false, d.att = 0;
        ++listRev_;
        return done(
            d.mode == CtlMode::Auto
                ? "Emergency generator mode: AUTO — starts on ESB undervoltage, ACB closes "
                  "automatically."
                : "Emergency generator mode: MANUAL — no auto start. Leave it in AUTO at sea!");
    }
    if (n == "edgstart" || n == "edgstop") {
        // On a running set both commands stop it, so edgstart works as a toggle. A set on load is
        // refused, since stopping it would take the supply from the emergency switchboard.
        if (d.run) {
            if (d.on) return refuse("EDG is on load — transfer the ESB to the MSB first.");
            d.run = false;
            d.cool = 0;
            ++listRev_;
            return done(std::string("EDG stopped") + (d.mode == CtlMode::Auto
                                                          ? " — AUTO, ready for the next blackout."
                                                          : " — set it back to AUTO!"));
        }
        if (n == "edgstop") return refuse("EDG is not running.");
        if (d.st > 0) return refuse("EDG is cranking…");
        // This fault blocks only the electric starter. The edghyd command does not check it and is
        // the way to start the set while the fault is active.
        if (flt_.active(Fault::edgfail))
            return refuse(
                "Starter does not crank — starting battery voltage low. Use the hydraulic (2nd) "
                "starter.");
        d.st = ticks(6);
        d.lastWhy = EdgWhy::Man;
        log("EDG cranking (manual start)");
        ++listRev_;
        return done("EDG cranking — running in about 6 s.");
    }
    if (n == "edghyd") {
        // The command has two uses. With the set stopped and the accumulator empty it recharges
        // the accumulator and does nothing else; with a charged one it cranks. After each
        // hydraulic start a recharge is therefore needed before the next.
        if (!d.run && d.st == 0 && !d.hyd) {
            d.hyd = true;
            ++listRev_;
            return done("Hydraulic starter accumulator recharged with the hand pump.");
        }
        if (d.run) return refuse("EDG is already running.");
        if (d.st > 0) return refuse("EDG is cranking…");
        // At this point the accumulator is known to be charged, because the empty case has
        // returned above. The start uses it up.
        d.hyd = false;
        d.hydUse = true;
        d.fail = false;
        d.st = ticks(6);
        d.lastWhy = EdgWhy::Hyd;
        log("EDG cranking (hydraulic starter)");
        ++listRev_;
        return done(
            "Hydraulic starter released — EDG cranking. Recharge the accumulator afterwards.");
    }
    if (n == "edgacb") {
        if (d.on) {
            d.on = false;
            ++listRev_;
            return done(el.bus ? "EDG ACB opened — ESB will be fed from the MSB."
                               : "EDG ACB opened — ESB is dead!");
        }
        if (!d.run) return refuse("EDG is not running.");
        // The emergency switchboard may have one source only, so the tie to the main switchboard
        // must be open before this breaker closes.
        if (d.tie)
            return refuse("Interlock: ESB is fed from the MSB — the EDG must not run in parallel.");
        d.on = true;
        d.onT = k_;
        ++listRev_;
        return done("EDG ACB closed — ESB live.");
    }
    if (n == "esbtr") {
        if (!el.bus)
            return refuse(
                "Main switchboard is dead — the ESB must stay on the emergency generator.");
        if (!d.on) return refuse("ESB is already fed from the main switchboard.");
        // transferEsb writes its answer through the pointer, and that answer is passed on
        // unchanged.
        Reply r;
        transferEsb(false, &r);
        return r;
    }
    if (n == "edgefp" || n == "edgeac") {
        if (!el.esbLive()) return refuse("Emergency switchboard is dead.");
        if (n == "edgefp") {
            toggle(d.efp);
            return done(std::string("Emergency fire pump ") +
                        (d.efp ? "started (55 kW)." : "stopped."));
        }
        toggle(d.eac);
        return done(
            std::string("Emergency air compressor ") +
            (d.eac ? "started — charges the receivers slowly (dead-ship start)." : "stopped."));
    }

    // ---- faults
    if (n == "inject") {
        // The scenario block belongs to the console command. inject itself has no such check, so
        // it can still be called directly while a scenario runs.
        if (scn_.running) return refuse("Fault injection is disabled during a scenario.");
        return inject(arg.text, arg.num);
    }
    if (n == "clear") return clearFault(arg.text);
    if (n == "job") return startJob(arg.text, arg.num);

    // ---- alarms and safety
    if (n == "ack") {
        // Success depends on whether anything was acknowledged, so an empty list gives a refusal
        // and not a silent success.
        bool any = acknowledge(arg.text);
        return {any, any ? "Acknowledged." : "Nothing to acknowledge."};
    }
    if (n == "esd") return emergencyStop(arg.confirm);
    if (n == "shdreset") return resetShutdown();
    if (n == "sldreset") return resetSlowdown();
    if (n == "safreset") return safetyReset();
    if (n == "sldcancel") return cancelSlowdown();
    if (n == "ovr") return emergencyRun(arg.confirm);

    // ---- engine log and checklists
    if (n == "reading") {
        addLogEntry("entry", "Manual reading");
        return done("Reading recorded.");
    }
    if (n == "chkrec") {
        auto c = checklistByKey(arg.text);
        if (!c) return refuse("Checklist is dep, arr or fwe.");
        return recordChecklist(*c);
    }
    // Reached only when no name matched, since each branch above returns.
    return refuse("Unknown action");
}

// Picks the generator for panel commands without a number, as an index. The selected one comes
// first, then a running set with its breaker open, which is the one waiting to be synchronised,
// then any set off the bus. With both on the bus it falls back to index 1, DG2.
int Simulator::panelGen() const {
    if (el_.syncG) return *el_.syncG;
    for (int i = 0; i < 2; ++i)
        if (el_.dg[i].run && !el_.dg[i].on) return i;
    for (int i = 0; i < 2; ++i)
        if (!el_.dg[i].on) return i;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The console's fixed view: every numeric field by subsystem, then the codes of the states.

namespace {
// Turns a generator field into a number for the view: tick counts become seconds, other types are
// converted directly.
template <class X>
double secs_or(const X& x) {
    if constexpr (std::is_same_v<X, Ticks>)
        return secs(x);
    else
        return static_cast<double>(x);
}

// Walks the plant state in a fixed order and passes each value to out as name, index and number.
// Scalars carry index −1, array elements their position. viewLayout and fillView both rely on this
// walk, so the number and order of calls must not depend on the simulator's state.
template <class Out>
void emitAll(const Simulator& s, Out&& out) {
    // Handles the three shapes of field at compile time: ticks, plain numbers, and containers,
    // which are sent element by element.
    auto v = [&](const char* name, const auto& x) {
        using X = std::remove_cv_t<std::remove_reference_t<decltype(x)>>;
        if constexpr (std::is_same_v<X, Ticks>)
            out(name, -1, secs(x));
        else if constexpr (std::is_arithmetic_v<X>)
            out(name, -1, static_cast<double>(x));
        else
            for (std::size_t i = 0; i < x.size(); ++i) {
                using E = std::remove_cv_t<std::remove_reference_t<decltype(x[i])>>;
                if constexpr (std::is_same_v<E, Ticks>)
                    out(name, static_cast<int>(i), secs(x[i]));
                else
                    out(name, static_cast<int>(i), static_cast<double>(x[i]));
            }
    };
    const Engine& e = s.engine();
    out("t", -1, s.t());
    out("mode", -1, static_cast<double>(s.mode()));
    out("prof", -1, static_cast<double>(s.prof().id));
    out("ctrl", -1, static_cast<double>(e.ctrl));
    // An empty optional is sent as NaN and not skipped; leaving it out would shift every later
    // value against its name.
    out("order", -1, e.order ? *e.order : std::nan(""));
    out("phase", -1, static_cast<double>(e.phase));
    out("lim", -1, static_cast<double>(e.lim));
    out("blowMode", -1, static_cast<double>(e.blowMode));
    out("engRpm", -1, s.engineRpm());
    out("tcRpm", -1, e.tc * s.prof().tcFactor);
    out("kn", -1, e.v * 15.5);
    out("ovT", -1, e.ovT50 / 50.0);
    out("sld", -1, s.safety().sld);
    out("shd", -1, s.safety().shd);
    out("esd", -1, s.safety().esd);
    fields(e, v);
    const Aux& a = s.aux();
    out("vcMode", -1, static_cast<double>(a.vcMode));
    out("tcvMode", -1, static_cast<double>(a.tcvMode));
    out("fsel", -1, static_cast<double>(a.fsel));
    // Combines activity and direction in one code: 0 for no programme, 1 towards MGO, 2 towards
    // HFO.
    out("coProg", -1, a.coProg.active ? (a.coProg.dir == Fuel::Mgo ? 1 : 2) : 0);
    out("blrBurn", -1, static_cast<double>(a.blr.burn));
    out("blrFwp", -1, static_cast<double>(a.blr.fwp));
    out("shock", -1, a.shock50 / 50.0);
    fields(a, v, 0);
    const Elec& el = s.elec();
    out("pms", -1, static_cast<double>(el.pms));
    out("syncG", -1, el.syncG ? *el.syncG : std::nan(""));
    out("edgMode", -1, static_cast<double>(el.edg.mode));
    out("esbLive", -1, el.esbLive());
    out("edgLastOn", -1, el.edg.lastOn ? *el.edg.lastOn : std::nan(""));
    out("rstWaiting", -1, static_cast<double>(el.rst.size()));
    fields(el, v, 0L);
    for (int g = 0; g < 2; ++g) {
        auto gv = [&](const char* name, const auto& x) {
            // The buffer is reused for the next field, so the name is valid only during the call
            // and a receiver that keeps it must copy it. Names use the zero-based index: dg0 is
            // the set that messages call DG1.
            static thread_local std::string buf;
            buf = std::string("dg") + char('0' + g) + "." + name;
            out(buf.c_str(), -1, secs_or(x));
        };
        genFields(el.dg[g], gv);
    }
    // Every defined fault gets a value, whether active or not, which keeps the layout the same on
    // all engine profiles.
    for (const auto& d : faultDefs()) {
        static thread_local std::string buf;
        buf = std::string("sev.") + d.key;
        out(buf.c_str(), -1, s.faults().sev(d.id));
    }
}
}  // namespace

const ViewLayout& Simulator::viewLayout() {
    // Built once, on the first call, and shared afterwards; C++ makes the initialisation of a
    // local static safe across threads. It can serve every simulator because the names do not
    // depend on plant state.
    static const ViewLayout layout = [] {
        ViewLayout l;
        Simulator s(Mode::Cold);  // the names only: no settle needed
        emitAll(s, [&](const char* name, int i, double) {
            // Array elements get their index appended to the field name, so element 2 of a field x
            // is listed as x2. The name is copied into a string, since the source may be a reused
            // buffer.
            l.names.push_back(i < 0 ? std::string(name) : std::string(name) + std::to_string(i));
        });
        return l;
    }();
    return layout;
}

// Writes one number per name in viewLayout, in the same order. The caller must provide room for as
// many doubles as the layout has names.
void Simulator::fillView(double* out) const {
    std::size_t j = 0;
    emitAll(*this, [&](const char*, int, double x) { out[j++] = x; });
}

}  // namespace zf::sim
