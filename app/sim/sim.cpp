// The simulator's plant: profiles, fault store, reset states, the order of one step and the main
// engine with its shaft, ship, turbocharger and cylinders.
#include "sim/sim.hpp"

#include <algorithm>
#include <cmath>

#include "core/format.hpp"
#include "sim/sim_math.hpp"

namespace zf::sim {

double Mulberry32::next() {
    a_ += 0x6D2B79F5u;
    std::uint32_t t = a_;
    t = (t ^ (t >> 15)) * (t | 1u);
    t = (t + ((t ^ (t >> 7)) * (t | 61u))) ^ t;
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

namespace {
const std::array<Profile, 3> kProfiles = {{
    {ProfileId::Cam, "cam", "2-stroke crosshead · camshaft",
     "generic 6-cylinder 2-stroke crosshead main engine with camshaft-driven fuel pumps and "
     "exhaust valves — MCR 9,960 kW at 105 rpm, fixed-pitch propeller",
     9960, 1, 0, 0, 0, 1, 1, true, true, true, 0.55, true, ticks(3), 1, false},
    {ProfileId::Elec, "elec", "2-stroke crosshead · electronic",
     "generic 6-cylinder 2-stroke crosshead main engine with electronic control: hydraulic fuel "
     "injection and exhaust valve actuation from a hydraulic power supply (no camshaft) — MCR "
     "9,960 kW at 105 rpm, fixed-pitch propeller",
     9960, 1, -3, -5, 0, 1.04, 1, true, true, true, 0.55, true, ticks(1), 0.75, true},
    {ProfileId::Ms4, "ms4", "4-stroke medium-speed · geared",
     "generic 6-cylinder 4-stroke medium-speed trunk-piston engine — MCR 3,000 kW at 600 rpm, "
     "reduction gear 5.71 : 1 to a fixed-pitch propeller (105 rpm)",
     3000, 600.0 / 105.0, 20, 80, 60, 1.3, 2.2, false, false, false, 0.3, false, ticks(3), 0.6,
     false},
}};

const std::array<FaultDef, kFaults> kFaultDefs = {{
    {Fault::fv, "fv", "Fuel valve fault", 3, 90, true, true, true},
    {Fault::exv, "exv", "Exhaust valve leaking", 5, 120, true, true, true},
    {Fault::blowby, "blowby", "Piston ring blow-by", 2, 120, true, true, true},
    {Fault::scav, "scav", "Scavenge fire", 4, 1, true, true, false},
    {Fault::tcfoul, "tcfoul", "T/C turbine fouling", 0, 180, true, true, true},
    {Fault::acfoul, "acfoul", "Scavenge air cooler fouled", 0, 180, true, true, true},
    {Fault::tcv, "tcv", "JCW temp. control valve stuck", 0, 1, true, true, true},
    {Fault::lofilt, "lofilt", "LO filter clogging", 0, 400, true, true, true},
    {Fault::lopump, "lopump", "LO pump trip", 0, 1, true, true, true},
    {Fault::omd, "omd", "Oil mist — hot bearing", 0, 300, true, true, true},
    {Fault::fobst, "fobst", "FO booster pump trip", 0, 1, true, true, true},
    {Fault::visc, "visc", "Viscosity controller failure", 0, 1, true, true, true},
    {Fault::airleak, "airleak", "Start air receiver 2 leak", 0, 60, true, true, true},
    {Fault::comp, "comp", "Air compressor 1 failure", 0, 1, true, true, true},
    {Fault::cyllub, "cyllub", "Cylinder lubricator failure", 0, 1, true, true, false},
    {Fault::fpstick, "fpstick", "Fuel pump sticking", 2, 30, true, true, true},
    {Fault::purbowl, "purbowl", "Purifier bowl seal failure", 0, 1, true, true, true},
    {Fault::purheat, "purheat", "Purifier heater failure", 0, 1, true, true, true},
    {Fault::blrflame, "blrflame", "Boiler flame failure", 0, 1, true, true, true},
    {Fault::blrfwp, "blrfwp", "Boiler feed pump failure", 0, 1, true, true, true},
    {Fault::hpsfail, "hpsfail", "Hydraulic power supply failure", 0, 120, false, true, false},
    {Fault::fiva, "fiva", "Injection control valve fault", 3, 60, false, true, false},
    {Fault::edgfail, "edgfail", "Emergency generator start failure", 0, 1, true, true, true},
    {Fault::dgtrip, "dgtrip", "Diesel generator trip", 0, 1, true, true, true},
    {Fault::hull, "hull", "Heavy weather / hull fouling", 0, 240, true, true, true},
}};

const int kTelRpm[6] = {0, 30, 45, 68, 84, 100};
const char* const kTelLabel[6] = {"STOP", "D.SLOW", "SLOW", "HALF", "FULL", "NAV FULL"};
const double kExhOffset[6] = {-4, 3, -2, 5, 0, -3};
const double kPressOffset[6] = {0.5, -0.4, 0.8, -0.6, 0.2, -0.3};
}  // namespace

const std::array<Profile, 3>& profiles() { return kProfiles; }
const Profile& profile(ProfileId id) { return kProfiles[static_cast<int>(id)]; }
const Profile* profileByKey(std::string_view key) {
    for (const auto& p : kProfiles)
        if (key == p.key) return &p;
    return nullptr;
}
const std::array<FaultDef, kFaults>& faultDefs() { return kFaultDefs; }
const FaultDef* faultByKey(std::string_view key) {
    for (const auto& f : kFaultDefs)
        if (key == f.key) return &f;
    return nullptr;
}

int telegraphRpm(int position) { return kTelRpm[std::min(5, std::abs(position))]; }
std::string telegraphLabel(int position) {
    if (position == 0) return "STOP";
    return std::string(kTelLabel[std::min(5, std::abs(position))]) +
           (position > 0 ? " AHEAD" : " ASTERN");
}
const char* phaseName(Phase p) {
    switch (p) {
        case Phase::Stop:
            return "stop";
        case Phase::Rev:
            return "rev";
        case Phase::Air:
            return "air";
        case Phase::Run:
            return "run";
        case Phase::Blow:
            return "blow";
    }
    return "stop";
}
const char* ctrlName(Ctrl c) {
    return c == Ctrl::Bridge ? "BRIDGE" : c == Ctrl::Ecr ? "ECR" : "LOCAL";
}
const char* modeName(Mode m) {
    return m == Mode::Cold ? "cold" : m == Mode::Ready ? "ready" : "sea";
}

// ---------------------------------------------------------------------------------------------
// Events

void Simulator::pushEvent(EventKind kind, std::string tag, std::string text, std::string value) {
    events_.push_back(Event{k_, kind, std::move(tag), std::move(text), std::move(value)});
    while (events_.size() > 400) events_.pop_front();
    ++evRev_;
}
void Simulator::alarm(const char* tag, std::string text, std::string value) {
    raise(tag, text, AlarmClass::A, value, true);
    pushEvent(EventKind::Alarm, tag, std::move(text), std::move(value));
}
void Simulator::log(std::string text) {
    logEvent(LogKind::Info, "", text);
    pushEvent(EventKind::Log, "", std::move(text), "");
}
void Simulator::engineLog(const char* type, std::string text) {
    addLogEntry(type, text);
    pushEvent(EventKind::EngineLog, type, std::move(text), "");
}
void Simulator::tell(const char* what, std::string a, std::string b) {
    pushEvent(EventKind::Tell, what, std::move(a), std::move(b));
}
void Simulator::clearEvents() {
    events_.clear();
    ++evRev_;
}

// ---------------------------------------------------------------------------------------------
// Reset

Simulator::Simulator() : Simulator(Mode::Sea) {}

Simulator::Simulator(Mode m) : prof_(&kProfiles[0]) {
    el_.rst.reserve(8);
    reset(m);
}

Reply Simulator::setProfile(std::string_view key) {
    const Profile* p = profileByKey(key);
    if (!p) return {false, "Unknown engine profile."};
    if (p == prof_) return {false, "Already selected."};
    prof_ = p;
    reset(mode_);
    return {true, std::string("Engine profile: ") + p->name + "."};
}

void Simulator::reset(Mode mode, const ResetOptions& opt) {
    mode_ = mode;
    k_ = 0;
    rng_.seed(opt.seed.value_or(12345));
    eng_ = Engine{};
    aux_ = Aux{};
    el_.dg = {};
    el_.rst.clear();
    Elec fresh;
    fresh.rst = std::move(el_.rst);
    el_ = std::move(fresh);
    flt_ = Faults{};
    for (const auto& d : kFaultDefs) flt_.unit[static_cast<int>(d.id)] = d.unit;
    saf_ = Safety{};
    if (!opt.keepScenario) scn_ = ScenarioHold{};
    fx_ = FaultFx{};
    events_.clear();
    clearAlarms();
    job_.reset();
    elog_.clear();
    hourT_ = 0;

    // cold ship
    eng_.tex.fill(40);
    eng_.tsb.fill(32);
    el_.dg[0].run = el_.dg[0].on = true;
    el_.dg[0].f = 60;
    el_.dg[0].v = 440;
    if (mode != Mode::Cold) {
        eng_.tg = false;
        eng_.cocks = false;
        aux_.jwp = true;
        aux_.jwP = 3.2;
        startPump(aux_.lo, 0, true);
        aux_.loP = 4.1;
        aux_.loDp = 0.22;
        aux_.loT = 40;
        eng_.cyl = true;
        aux_.jcw = 62;
        aux_.jcwIn = 61.5;
        aux_.pre = true;
        startPump(aux_.fo, 0, true);
        aux_.foP = 8;
        aux_.stm = 0.47;
        aux_.vcI = 0.47;
        aux_.foT = 129.6;
        el_.dg[1] = el_.dg[0];
        aux_.msv = true;
        aux_.rin = {true, true};
        eng_.blwAuto = true;
        eng_.blown = true;
        eng_.blowKind = AirTurn::Blow;
        eng_.tsc = 34;
        eng_.tex.fill(55);
        eng_.tsb.fill(38);
        eng_.tb = eng_.mb = eng_.pco = 40;
        if (prof_->hps) {
            aux_.hps.el = {true, true};
            aux_.hps.p = 300;
        }
    }
    if (mode == Mode::Sea) {
        int pos = std::clamp(opt.telegraph.value_or(5), -4, 5);
        eng_.cmd = pos;
        eng_.order = pos;
        eng_.ctrl = opt.ctrl.value_or(Ctrl::Bridge);
        double rpm = telegraphRpm(pos);
        if (pos != 0) {
            eng_.dir = pos > 0 ? 1 : -1;
            eng_.phase = Phase::Run;
            eng_.n = eng_.dir * rpm;
            eng_.ncmd = rpm;
            eng_.v = eng_.n / 105;
        }
        double load = std::pow(rpm / 105, 3);
        eng_.L = load;
        eng_.P = load * prof_->mcrKw;
        aux_.pre = false;
        el_.dg[1] = Generator{};
        aux_.jcw = 85;
        aux_.jcwIn = 80;
        aux_.tcvPos = aux_.tcvI = 0.5;
        aux_.loT = 45;
        if (pos != 0) {
            eng_.tc = 1500 + 14000 * std::pow(load, 0.62);
            eng_.ptc = 3.55 * std::pow(std::clamp(eng_.tc / 15500, 0.0, 1.3), 2.2);
            eng_.blw = prof_->blowers && eng_.ptc < 0.55;
            eng_.ps = eng_.ptc + (eng_.blw ? 0.22 * (1 - std::clamp(eng_.ptc / 0.8, 0.0, 1.0)) : 0);
            eng_.tex.fill(205 + 165 * std::pow(load, 0.9));
        }
        eng_.tsb.fill(46);
        eng_.tsc = 36 + 8 * load;
        if (pos != 0) initGovernor();
    } else if (opt.ctrl) {
        eng_.ctrl = *opt.ctrl;
    }
    // recomputed after any reset
    aux_.pa = aux_.msv && (aux_.rin[0] || aux_.rin[1]) ? (aux_.rin[0] ? aux_.r[0] : aux_.r[1]) : 0;
    aux_.jwP = aux_.jwp ? 3.2 : 0.3;
    aux_.cEff = aux_.swp && aux_.ltp ? 1 : 0;
    aux_.visc = viscosity(aux_.foT, aux_.mgo);
    el_.elLoad = consumersLoad();
    int on = el_.onBus();
    for (auto& g : el_.dg)
        if (g.on) g.gov = 2.4 * el_.elLoad / (900.0 * on), g.avr = 0;
    busValues();
    for (auto& g : el_.dg)
        if (g.on) g.f = el_.hz, g.v = el_.busV;
    eng_.texm = eng_.tin = eng_.tout = eng_.egbOut = eng_.tex[0];
    busWasLive_ = el_.bus;

    if (mode == Mode::Sea) {
        for (int i = 0; i < 4000; ++i) step();
        k_ = 0;
        eng_.ftot = 0;
        eng_.dist = 0;
        eng_.cnt = Counters{};
        eng_.stopT = eng_.omdStopT = 0;
        saf_ = Safety{};
        events_.clear();
        clearAlarms();
        elog_.clear();
        hourT_ = 0;
    }
    addLogEntry("event", std::string("New log session — simulator reset, ") +
                             (mode == Mode::Cold    ? "cold ship"
                              : mode == Mode::Ready ? "ready to start"
                                                    : "sea passage"));
    log(std::string("Reset: ") + (mode == Mode::Cold    ? "Cold ship"
                                  : mode == Mode::Ready ? "Ready to start"
                                                        : "Sea passage"));
    ++listRev_;
}

void Simulator::run(Ticks steps) {
    for (Ticks i = 0; i < steps; ++i) step();
}

// ---------------------------------------------------------------------------------------------
// One step

void Simulator::step() {
    ++k_;
    stepFaults();
    stepJob();
    stepElec();
    stepEdg();
    stepBoiler();
    stepPurifier();
    stepHps();
    stepLo();
    stepFo();
    stepJacket();
    stepAir();
    stepEngine();
    guardFinite();
    if (++hourT_ >= ticks(3600)) {
        hourT_ = 0;
        addLogEntry("hourly", "Hourly reading");
    }
    scanAlarms();
}

void Simulator::stepFaults() {
    fx_ = FaultFx{};
    for (int i = 0; i < kFaults; ++i) {
        auto& s = flt_.f[i];
        if (!s.active) continue;
        s.age += 1;
        if (i == static_cast<int>(Fault::tcfoul) && job_ &&
            std::string_view(jobDefs()[job_->def].id) == "mtcw")
            continue;
        s.sev = std::min(1.0, s.sev + kDt / kFaultDefs[i].ramp);
    }
    auto once = [&](Fault id, int target, int& out) {
        auto& s = flt_.f[static_cast<int>(id)];
        if (!s.active || s.done || target < 0) return;
        s.done = true;
        s.p = target;
        out = target;
    };
    once(Fault::lopump, aux_.lo.run[0] ? 0 : 1, fx_.tripLo);
    once(Fault::fobst, aux_.fo.run[0] ? 0 : 1, fx_.tripFo);
    once(Fault::dgtrip, el_.dg[0].on ? 0 : el_.dg[1].on ? 1 : -1, fx_.tripDg);
}

bool Simulator::lubricated() const {
    return !prof_->lubricator || (eng_.cyl && !flt_.active(Fault::cyllub));
}
double Simulator::fuelPressureFactor() const { return std::clamp((aux_.foP - 2.5) / 3, 0.0, 1.0); }
bool Simulator::fuelReady() const {
    return aux_.foP >= 4 && aux_.visc < 40 && !saf_.shd && !saf_.esd;
}
bool Simulator::fuelAvailable() const {
    bool unit = false;
    for (bool c : eng_.cut) unit = unit || !c;
    return unit && fuelPressureFactor() > 0.05;
}

std::vector<Interlock> Simulator::interlocks() const {
    std::vector<Interlock> out;
    const Aux& a = aux_;
    out.push_back({"tg", "hard", "Turning gear disengaged", !eng_.tg,
                   eng_.tg ? "Turning gear is engaged — disengage it." : ""});
    out.push_back({"jwp", "hard", "JCW pump running", a.jwp,
                   a.jwp ? "" : "Jacket cooling water pump is stopped."});
    bool loOk = a.lo.any() && a.loP >= 3;
    out.push_back({"lo", "hard", "LO pump running, inlet ≥ 3.0 bar", loOk,
                   loOk         ? ""
                   : a.lo.any() ? "LO inlet pressure below 3.0 bar."
                                : "No main LO pump running."});
    if (prof_->hps)
        out.push_back(
            {"hps", "hard", "Hydraulic power supply ≥ 180 bar", a.hps.p >= 180,
             a.hps.p >= 180
                 ? ""
                 : "Hydraulic power supply pressure too low — start the electric HPS pumps."});
    if (prof_->lubricator)
        out.push_back({"cyl", "hard", "Cylinder lubricator ON", lubricated(),
                       lubricated()                 ? ""
                       : flt_.active(Fault::cyllub) ? "Cylinder lubricator failure."
                                                    : "Cylinder lubricator is OFF."});
    out.push_back(
        {"jcw", "chk", "Jacket water preheated ≥ 50 °C", a.jcw >= 50,
         a.jcw >= 50 ? ""
                     : "Jacket water only " + fmt::toFixed(a.jcw, 1) + " °C — preheat to 50 °C."});
    bool foOk = a.fo.any() && a.foP >= 6 && a.visc >= 10 && a.visc <= 20;
    out.push_back({"fo", "hard", "FO circulating, 10–20 cSt", foOk,
                   foOk          ? ""
                   : !a.fo.any() ? "No FO booster pump running."
                   : a.foP < 6
                       ? "FO inlet pressure below 6 bar."
                       : "FO viscosity " + fmt::toFixed(a.visc, 1) + " cSt — must be 10–20 cSt."});
    bool rin = a.rin[0] || a.rin[1];
    out.push_back({"air", "hard", "Starting air valves open", a.msv && rin,
                   !a.msv ? "Main starting valve is closed."
                   : !rin ? "No air receiver in service."
                          : ""});
    out.push_back(
        {"airp", "hard", "Starting air ≥ 12 bar", a.pa >= 12,
         a.pa >= 12 ? "" : "Starting air pressure too low (" + fmt::toFixed(a.pa, 1) + " bar)."});
    if (prof_->blowers)
        out.push_back({"blw", "hard", "Auxiliary blowers in AUTO", eng_.blwAuto,
                       eng_.blwAuto ? "" : "Auxiliary blowers are OFF — set AUTO."});
    out.push_back({"blow", "opt", "Blow-through (cocks open) or slow-turning", eng_.blown, ""});
    out.push_back({"cocks", "chk", "Indicator cocks closed", !eng_.cocks,
                   eng_.cocks ? "Indicator cocks are open — close them." : ""});
    return out;
}

std::vector<std::string> Simulator::blockers() const {
    std::vector<std::string> out;
    if (!el_.bus)
        out.push_back("Blackout — no power on the main switchboard. Restore power first (ELC).");
    if (saf_.esd)
        out.push_back("Emergency stop active — reset first.");
    else if (saf_.shd)
        out.push_back("Shutdown active — reset first.");
    for (const auto& i : interlocks())
        if (std::string_view(i.kind) == "hard" && !i.ok) out.push_back(i.reason);
    bool all = true;
    for (bool c : eng_.cut) all = all && c;
    if (all) out.push_back("All fuel pumps are cut out — cut in at least one unit.");
    return out;
}

std::string Simulator::statusText() const {
    if (saf_.esd) return "EMERGENCY STOP";
    if (saf_.shd) return "SHUTDOWN";
    switch (eng_.phase) {
        case Phase::Air:
            return "STARTING ON AIR";
        case Phase::Rev:
            return "REVERSING";
        case Phase::Blow:
            return eng_.blowMode == AirTurn::Slow ? "SLOW-TURNING" : "BLOW-THROUGH";
        case Phase::Run:
            return std::string(eng_.dir > 0 ? "RUNNING AHEAD" : "RUNNING ASTERN") +
                   (saf_.sld ? " · SLOWDOWN" : "");
        case Phase::Stop:
            break;
    }
    return std::abs(eng_.n) > 0.5 ? "STOPPED · TURNING" : "STOPPED";
}

// ---------------------------------------------------------------------------------------------
// Main engine

void Simulator::initGovernor() {
    double b = eng_.n / 105;
    eng_.gi = std::clamp(
        83 * (eng_.h * (1.3 * b * std::abs(b) - 0.3 * eng_.v * std::abs(eng_.v)) * eng_.dir + 0.06),
        5.0, 60.0);
    eng_.ncmd = std::max(0.0, eng_.n * eng_.dir);
    eng_.fi = eng_.gi;
}

void Simulator::enterRun() {
    eng_.phase = Phase::Run;
    eng_.pt = 0;
    eng_.sreq = false;
    initGovernor();
    eng_.cnt.start += 1;
}

void Simulator::startFailure(const std::string& reason) {
    eng_.phase = Phase::Stop;
    eng_.pt = 0;
    eng_.sreq = false;
    eng_.cnt.sfail += 1;
    eng_.block = "Start failed: " + reason + ". Set telegraph to STOP, check, then try again.";
    alarm("START-FAIL", "Start failure — " + reason);
}

void Simulator::stepEngine() {
    Engine& e = eng_;
    const Aux& a = aux_;
    const Profile& pr = *prof_;
    const bool prevRun = e.phase == Phase::Run;

    // 1. fuel delivery
    double fireU = flt_.active(Fault::scav) ? e.fire : 0;
    int fireUnit = flt_.unit[static_cast<int>(Fault::scav)] - 1;
    double mean = 0;
    for (int u = 0; u < 6; ++u) {
        double share = 0;
        if (!e.cut[u])
            share = std::max(
                0.0, 1 - 0.25 * flt_.sevU(Fault::fv, u) - 0.12 * flt_.sevU(Fault::blowby, u) -
                         0.12 * flt_.sevU(Fault::exv, u) - 0.35 * flt_.sevU(Fault::fpstick, u) -
                         0.7 * flt_.sevU(Fault::fiva, u) - (u == fireUnit ? 0.1 * fireU : 0));
        e.cu[u] = share;
        mean += share / 6;
    }
    e.smoke = running() && pr.blowers && !e.blw && e.L > 0.01
                  ? std::clamp((0.5 - e.ptc) / 0.5, 0.0, 1.0)
                  : 0;
    double D = mean * (1 - std::clamp(0.004 * (a.visc - 25), 0.0, 0.12));
    if (a.visc < 2) D *= 0.92;
    D *= 1 - std::clamp(0.1 * (a.fq.w - 0.3), 0.0, 0.08);
    D *= 1 - 0.12 * e.smoke;
    // An emptying service or MGO tank starves the engine in proportion to what is left.
    D *= (1 - a.mgo) * std::min(1.0, a.fq.lvl / 1.5) + a.mgo * std::min(1.0, a.fq.mgoT / 1.5);
    e.D = D;
    double fp = fuelPressureFactor();
    e.fp = fp;

    // 2. phase machine
    if (saf_.shd || saf_.esd) {
        if (e.phase != Phase::Stop) e.pt = 0;
        e.phase = Phase::Stop;
        e.sreq = false;
    }
    if (e.tg && e.phase != Phase::Stop) e.phase = Phase::Stop, e.pt = 0;
    int s = e.cmd > 0 ? 1 : e.cmd < 0 ? -1 : 0;
    double se = e.n * e.dir;
    e.airq = 0;
    e.pt += 1;
    switch (e.phase) {
        case Phase::Stop:
            if (s != 0 && e.sreq && !saf_.shd && !saf_.esd) {
                if (s != e.dir) {
                    if (std::abs(e.n) < 40) e.phase = Phase::Rev, e.pt = 0;
                } else {
                    std::vector<std::string> b = blockers();
                    if (!b.empty()) {
                        e.block = b.front();
                        e.sreq = false;
                        e.cnt.blk += 1;
                        log("Start blocked: " + e.block);
                    } else {
                        e.coldLU = a.jcw < 70;
                        if (e.coldLU) e.warmT = 0;
                        if (e.cocks) {
                            e.cnt.cocks += 1;
                            alarm("START-COCKS", "Engine started with indicator cocks open",
                                  "Close them");
                        }
                        if (a.jcw < 50) {
                            e.cnt.cold += 1;
                            log("Started with cold jacket water (" + fmt::toFixed(a.jcw, 1) +
                                " °C)");
                        }
                        if (se >= 12 && fuelReady() && fuelAvailable())
                            enterRun();
                        else
                            e.phase = Phase::Air, e.pt = 0;
                    }
                }
            }
            break;
        case Phase::Rev:
            if (e.pt >= pr.reversing) {
                if (s != 0) e.dir = s;
                e.phase = Phase::Stop;
                e.pt = 0;
            }
            break;
        case Phase::Air:
            if (s == 0 || s != e.dir) {
                e.phase = Phase::Stop, e.pt = 0;
            } else if (!a.msv || !(a.rin[0] || a.rin[1])) {
                startFailure("main starting valve closed during start");
            } else {
                e.airq = pr.startAir;
                if (se >= 12) {
                    if (fuelReady() && fuelAvailable())
                        enterRun();
                    else if (e.pt > ticks(4))
                        startFailure(
                            "no ignition — check FO pressure, viscosity and fuel pump cut-outs");
                } else if (e.pt > ticks(15)) {
                    startFailure("engine did not reach firing speed");
                } else if (a.pa < 5) {
                    startFailure("starting air exhausted");
                }
            }
            break;
        case Phase::Run:
            if (s == 0 || s != e.dir) {
                e.phase = Phase::Stop, e.pt = 0;
                break;
            }
            if (!fuelAvailable()) {
                e.nofT += 1;
                if (e.nofT > ticks(5)) {
                    e.phase = Phase::Stop, e.pt = 0;
                    e.sreq = false;
                    bool allCut = true;
                    for (bool c : e.cut) allCut = allCut && c;
                    alarm("ME-NOFUEL", "Main engine stopped — no fuel",
                          allCut ? "All units cut out" : "FO " + fmt::toFixed(a.foP, 1) + " bar");
                    break;
                }
            } else {
                e.nofT = 0;
            }
            if (se < 8) {
                e.lowT += 1;
                if (e.lowT > ticks(3)) {
                    e.phase = Phase::Stop, e.pt = 0;
                    alarm("ME-STOP", "Main engine stopped — speed too low",
                          fmt::toFixed(engineRpm(), 1) + " rpm");
                }
            } else {
                e.lowT = 0;
            }
            break;
        case Phase::Blow: {
            bool slow = e.blowMode == AirTurn::Slow;
            e.airq = slow ? 0.25 : 0.35;
            if (a.pa < 5) {
                e.phase = Phase::Stop, e.pt = 0;
                log("Stopped — starting air too low.");
            } else if (e.pt >= ticks(slow ? 10 : 6)) {
                e.phase = Phase::Stop, e.pt = 0;
                e.blown = true;
                e.blowKind = e.blowMode;
                e.stopT = 0;
                log(std::string(slow ? "Slow-turning" : "Blow-through") + " on air completed");
            }
            break;
        }
    }
    if (prevRun && e.phase != Phase::Run) e.lowT = e.nofT = 0;
    se = e.n * e.dir;

    // 3. propeller load and waves
    double H = flt_.sev(Fault::hull);
    double wave = 0, em = 0;
    if (H > 0) {
        e.waveT += 1;
        double wt = secs(e.waveT);
        wave = H * (0.08 * std::sin(2 * M_PI * wt / 9) + 0.04 * std::sin(2 * M_PI * wt / 23 + 1));
        if (wt > e.nextEm) {
            e.emT = ticks(2.2);
            e.nextEm = wt + 16 + 16 * rng_.next();
        }
        if (e.emT > 0) {
            em = 0.6 * H;
            e.emT -= 1;
        }
    }
    e.h = (1 + 0.12 * H + wave) * (1 - em);
    double R = 1 + 0.35 * H;

    // 4. speed setpoint
    double T = telegraphRpm(e.cmd);
    if (saf_.sld && e.ctrl != Ctrl::Local) T = std::min(T, 45.0);
    const bool run = running();
    if (run && e.coldLU && a.jcw >= 80) {
        e.warmT += 1;
        if (e.warmT > ticks(1800)) e.coldLU = false;
    }
    double K = e.coldLU ? 84 : 105 * std::cbrt(0.8);
    e.luFrom = K;
    if (run) {
        if (T > e.ncmd) {
            double rate = 2.5;
            if (e.loadUp && e.ncmd >= K)
                rate = (0.01 / 60) * 105 / (3 * sq(std::max(0.2, e.ncmd / 105)));
            double next = std::min(e.ncmd + rate * kDt, T);
            if (e.loadUp && e.ncmd < K) next = std::min(next, K);
            e.ncmd = next;
        } else {
            e.ncmd = std::max(T, e.ncmd - 5 * kDt);
        }
    } else {
        e.fi = 0;
        e.lim = Limiter::None;
        e.ncmd = std::max(0.0, se);
    }

    // 5. governor and fuel index
    if (run) {
        double A = std::min({100.0, 91.3, 45 + 70 * e.ps / 3.4});
        if (e.ctrl == Ctrl::Local) {
            double M = T > 0 ? 83 * (sq(T / 105) + 0.05) : 0;
            double d = std::clamp(M - e.fi, -8 * kDt, 5 * kDt);
            e.fi = std::clamp(e.fi + d, 0.0, A);
            e.lim = Limiter::None;
            e.gi = e.fi;
        } else {
            double E = e.ncmd - se;
            double O = 2.5 * E + e.gi;
            bool limited = false;
            if (O > A) {
                O = A;
                limited = true;
                if (E < 0) e.gi += 0.6 * E * kDt;
            } else if (O < 0) {
                O = 0;
                if (E > 0) e.gi += 0.6 * E * kDt;
            } else {
                e.gi += 0.6 * E * kDt;
            }
            e.gi = std::clamp(e.gi, -30.0, A);
            e.fi = O;
            e.lim = limited && E > 0.5 ? (A >= 91.3 - 1e-12 ? Limiter::Torque : Limiter::Scav)
                                       : Limiter::None;
        }
    }
    double F = e.fi / 83 * D * fp;

    // 6. air torque
    double airT = 0;
    if (e.phase == Phase::Air) airT = 0.42 * std::clamp((a.pa - 5) / 15, 0.0, 1.0);
    if (e.phase == Phase::Blow)
        airT = std::clamp(0.03 + 0.03 * ((e.blowMode == AirTurn::Slow ? 2 : 4) - se), 0.0, 0.12);

    // 7. shaft
    double b = e.n / 105;
    double Q = e.h * (1.3 * b * std::abs(b) - 0.3 * e.v * std::abs(e.v));
    double net = e.dir * (F + airT) - Q;
    double fr = 0.04 * std::clamp(e.n / 2, -1.0, 1.0);
    if (F == 0 && airT == 0 && std::abs(e.n) < 6) fr += 0.08 * std::clamp(e.n / 0.5, -1.0, 1.0);
    if (e.tg || (std::abs(e.n) < 0.5 && std::abs(net) < 0.05))
        e.n = 0;
    else
        e.n = std::clamp(e.n + (net - fr) * 105 / 7 * kDt, -140.0, 140.0);

    // 8. ship
    b = e.n / 105;
    double thrust = (1.3 * b * std::abs(b) - 0.3 * e.v * std::abs(e.v)) * (b < 0 ? 0.75 : 1);
    e.v += (thrust - R * e.v * std::abs(e.v)) / 400 * kDt;
    if (e.wayRed && e.phase == Phase::Stop) e.v -= 0.012 * e.v * kDt;
    e.v = std::clamp(e.v, -1.0, 1.3);
    if (std::abs(e.v) < 0.03 || e.phase != Phase::Stop) e.wayRed = false;
    e.dist += std::abs(e.v * 15.5) * kDt / 3600;

    // 9. power and load
    se = e.n * e.dir;
    e.tq = F > 0 ? F - 0.04 : 0;
    e.P = std::max(0.0, e.tq * se / 105) * pr.mcrKw;
    e.L = lag(e.L, e.P / pr.mcrKw, 2);

    // 10. timers
    const bool rest = atRest();
    if (rest) {
        e.stopT += 1;
        if (a.lo.any()) e.omdStopT += 1;
    } else {
        e.stopT = e.omdStopT = 0;
    }
    if (e.blown && e.stopT > ticks(1800)) e.blown = false;
    e.barT = running() && std::abs(e.n) >= 55 && std::abs(e.n) <= 65 ? e.barT + 1 : 0;
    if (running() && (e.lim == Limiter::Torque || e.L > 1))
        e.ovT50 = std::min(30 * 50, e.ovT50 + 5);
    else
        e.ovT50 = std::max(0, e.ovT50 - 1);
    e.mmT = e.order && e.ctrl != Ctrl::Bridge && e.cmd != *e.order ? e.mmT + 1 : 0;

    // 11. turbocharger and scavenge air
    const bool runNow = running();
    double tcT = runNow ? (1500 + 14000 * std::pow(std::max(0.0, e.L), 0.62)) *
                              (1 - 0.08 * flt_.sev(Fault::tcfoul))
                        : 0;
    e.tc = lag(e.tc, tcT, runNow ? (tcT > e.tc ? 6 : 8) : 25);
    e.ptc = 3.55 * std::pow(std::clamp(e.tc / 15500, 0.0, 1.3), 2.2) *
            (1 - 0.07 * flt_.sev(Fault::acfoul));
    if (pr.blowers) {
        bool idle = e.phase == Phase::Stop && !e.sreq && std::abs(e.n) <= 1;
        if (el_.bus && e.blwAuto && !idle) {
            if (e.ps < 0.55) e.blw = true;
            if (e.ps > 0.75 && e.ptc > 0.6) e.blw = false;
        } else {
            e.blw = false;
        }
    } else {
        e.blw = false;
    }
    e.ps = lag(e.ps, e.ptc + (e.blw ? 0.22 * (1 - std::clamp(e.ptc / 0.8, 0.0, 1.0)) : 0), 2);
    double ac = flt_.sev(Fault::acfoul);
    e.tsc = lag(e.tsc,
                (runNow  ? 36 + 8 * e.L + 22 * ac
                 : e.blw ? 34
                         : 30) +
                    (runNow ? 25 * (1 - a.cEff) : 0),
                25);
    e.acdp = lag(e.acdp, runNow ? (40 + 180 * e.L) * (1 + 1.8 * ac) : 0, 5);

    // 12. scavenge fire
    if (flt_.active(Fault::scav)) {
        double rate = runNow ? 0.004 * (e.L - 0.3) + (e.cut[fireUnit] ? -0.0045 : 0.0025) +
                                   (e.cylRate > 0.9 ? -0.0004 : 0)
                      : e.ext ? -0.05
                      : e.blw ? -0.003
                              : -0.005;
        e.fire = std::clamp(e.fire + rate * kDt, 0.0, 1.2);
        const auto& fs = flt_.f[static_cast<int>(Fault::scav)];
        if (e.fire <= 0 && fs.age > ticks(5)) {
            flt_.f[static_cast<int>(Fault::scav)] = FaultState{};
            e.ext = false;
            log("Scavenge fire extinguished");
            ++listRev_;
        }
    } else {
        e.fire = lag(e.fire, 0, 5);
    }
    fireU = flt_.active(Fault::scav) ? e.fire : 0;

    // 13. exhaust temperatures
    double Lp = std::max(0.0, e.L);
    double J = 205 + 165 * std::pow(Lp, 0.9) + 1.6 * (e.tsc - 40) + 35 * flt_.sev(Fault::tcfoul) +
               15 * ac + 1.2 * std::max(0.0, a.visc - 18) + 60 * e.smoke +
               pr.exhOffset * std::pow(Lp, 0.8);
    double mean6 = 0;
    for (int u = 0; u < 6; ++u) {
        e.nz[u] += 0.5 * (rng_.next() - 0.5) - 0.04 * e.nz[u];
        double target;
        if (runNow) {
            target = e.cut[u]
                         ? 120 + 40 * e.L + e.nz[u]
                         : J + kExhOffset[u] + e.nz[u] + 70 * flt_.sevU(Fault::fv, u) +
                               62 * flt_.sevU(Fault::blowby, u) + 65 * flt_.sevU(Fault::exv, u) -
                               75 * flt_.sevU(Fault::fpstick, u) - 110 * flt_.sevU(Fault::fiva, u) +
                               (u == fireUnit ? 60 * fireU : 0);
        } else {
            target = std::max(35.0, std::min(a.jcw, 80.0));
        }
        e.tex[u] = lag(e.tex[u], target, runNow ? 14 : 80);
        mean6 += e.tex[u] / 6;
    }
    e.texm = mean6;
    e.tin = lag(e.tin, runNow ? e.texm + 25 + (45 + pr.extraRise) * e.L : e.texm, 10);
    e.tout =
        lag(e.tout,
            runNow ? e.tin - (25 + 120 * std::pow(Lp, 0.7)) * (1 - 0.15 * flt_.sev(Fault::tcfoul))
                   : e.tin,
            10);
    e.egbSt = lag(e.egbSt, runNow && e.tout > 200 ? 1700 * e.L : 0, 60);
    e.egbOut = runNow ? e.tout - (40 + 90 * e.L) : e.tout;

    // 14. cylinder pressures
    double an = std::abs(e.n);
    if (an > 3)
        e.pcRef = 28 * pr.pressureFactor * (e.ps + 1.013) * std::clamp(an / 25, 0.35, 1.0);
    else
        e.pcRef = 0;
    double C = runNow ? (8 + 34 * std::pow(Lp, 0.7)) * fp * pr.pressureFactor : 0;
    e.pmRef = e.pcRef + C;
    for (int u = 0; u < 6; ++u) {
        double pc =
            e.pcRef * (1 - 0.13 * flt_.sevU(Fault::blowby, u) - 0.14 * flt_.sevU(Fault::exv, u));
        double pm = pc + (runNow && !e.cut[u] ? C * (1 - 0.6 * flt_.sevU(Fault::fv, u)) *
                                                    (1 - 0.45 * flt_.sevU(Fault::fpstick, u)) *
                                                    (1 - 0.7 * flt_.sevU(Fault::fiva, u)) *
                                                    (1 - (u == fireUnit ? 0.15 * fireU : 0))
                                              : 0);
        if (an > 3) {
            e.pcp[u] = lag(e.pcp[u], pc + kPressOffset[u], 2);
            e.pmx[u] = lag(e.pmx[u], pm + 2 * kPressOffset[u] + 0.3 * e.nz[u], 2);
        } else {
            e.pcp[u] = lag(e.pcp[u], 0, 2);
            e.pmx[u] = lag(e.pmx[u], 0, 2);
        }
        if (pr.scavBox) {
            bool burning = u == fireUnit && fireU > 0;
            e.tsb[u] = lag(e.tsb[u],
                           e.tsc + 4 + kPressOffset[u] + 24 * flt_.sevU(Fault::blowby, u) +
                               (u == fireUnit ? 300 * fireU : 0),
                           burning ? 6 : 12);
        } else {
            e.tsb[u] = lag(e.tsb[u], e.tsc, 12);
        }
    }

    // 15. bearings and oil mist
    double W = turning() ? 1 : 0;
    double O = flt_.sev(Fault::omd);
    e.mb = lag(e.mb, a.loT + W * (10 + 10 * e.L) + 32 * O * (0.3 + e.L) * (W ? 1 : 0.2), 40);
    e.omd = lag(
        e.omd,
        6 + 200 * O * std::pow(0.25 + Lp, 1.2) * (W ? 1 : 0.3) +
            (pr.id == ProfileId::Ms4 && runNow ? 22 * flt_.sev(Fault::blowby) * (0.3 + e.L) : 0),
        15);
    e.tb = lag(e.tb, a.loT + W * (5 + 12 * e.L + 6 * std::max(0.0, 3.5 - a.loP)), 60);
    e.pco = lag(e.pco, a.loT + W * (7 + 14 * e.L + 8 * std::max(0.0, 3 - a.loP)), 30);

    // 16. consumption
    e.sfoc = 166 + pr.sfocOffset + 50 * sq(e.L - 0.78) + 4 * flt_.sev(Fault::tcfoul) + 3 * ac +
             1.5 * (flt_.sev(Fault::fv) + flt_.sev(Fault::blowby) + flt_.sev(Fault::exv)) +
             0.3 * std::max(0.0, a.visc - 20) + 8 * e.smoke;
    int firing = 0;
    for (bool c : e.cut) firing += c ? 0 : 1;
    e.kgh = runNow ? e.fi / 83 * fp * (firing / 6.0) * std::max(0.0, se) / 105 * pr.mcrKw * e.sfoc /
                         1000
                   : 0;
    // An empty tank delivers nothing: consumption follows what reaches the engine.
    e.kgh *= (1 - a.mgo) * std::min(1.0, a.fq.lvl / 1.5) + a.mgo * std::min(1.0, a.fq.mgoT / 1.5);
    e.ftot += e.kgh * kDt / 3600;
    e.cyloil = runNow && pr.lubricator && lubricated() ? e.cylRate * e.P / 1000 : 0;
}

// Every non-finite number of the plant goes to 0, whatever a fault did to it.
void Simulator::guardFinite() {
    auto fix = [](double& x) {
        if (!std::isfinite(x)) x = 0;
    };
    visitNumbers(eng_, fix);
    visitNumbers(aux_, fix);
    visitNumbers(el_, fix);
    for (auto& f : flt_.f) fix(f.sev);
}

}  // namespace zf::sim
