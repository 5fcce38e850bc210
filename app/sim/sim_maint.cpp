// The simulator's maintenance: the words of each fault for the instructor panel, the repair
// jobs with what they need, timed jobs at sea and the jump of the plant clock for the jobs done
// with the engine stopped.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/format.hpp"
#include "sim/sim.hpp"

namespace zf::sim {

namespace {
// Drives fault repair from request to result. startJob checks what a job needs, then either sets
// job_ for stepJob to count down or moves the plant on at once with timeJump. Both routes end in
// repairResult, which clears the fault if the choice made at the start allows it. Only one job
// runs at a time, and listRev_ is bumped when a job starts, ends or clears a fault. These rows are
// indexed by the Fault value in faultText, so they must stay in the order of that enum.
const std::array<FaultText, kFaults> kFaultTexts = {{
    {"Combustion", "Poor atomisation / dribbling fuel valve.",
     "High exhaust temp and low Pmax on the unit, Pcomp normal."},
    {"Combustion", "Burnt / leaking exhaust valve seat.",
     "High exhaust temp, low Pcomp and Pmax, scavenge box normal."},
    {"Combustion", "Broken / stuck piston rings.",
     "High exhaust temp, low Pcomp, hot scavenge box on the unit."},
    {"Combustion", "Oil residues burning in the scavenge space.",
     "Scavenge box temp rising fast, exhaust temp up, slowdown."},
    {"Air & exhaust", "Deposits on nozzle ring / turbine blades.",
     "Lower T/C rpm and scavenge pressure, all exhaust temps higher."},
    {"Air & exhaust", "Fouled air side / reduced cooling.",
     "High scavenge air temp, high air Δp, higher exhaust temps."},
    {"Cooling", "Valve stuck almost closed to the cooler.",
     "JCW outlet temp climbs; high alarm then slowdown at 95 °C."},
    {"Lube oil", "Duty LO filter is clogging.",
     "Filter Δp rises, LO inlet pressure falls, stand-by pump starts."},
    {"Lube oil", "Running main LO pump trips.",
     "LO pressure drops; stand-by pump auto-starts if AUTO."},
    {"Lube oil", "Main bearing running hot.", "Main bearing temp and oil mist rise; slowdown."},
    {"Fuel oil", "Running FO booster pump trips.",
     "FO pressure drops; stand-by pump auto-starts if AUTO."},
    {"Fuel oil", "Steam valve fails closed in AUTO.",
     "FO temperature falls, viscosity high alarm."},
    {"Starting air", "Leaking drain / safety valve on receiver 2.",
     "Receiver pressure falls, compressors run continuously."},
    {"Starting air", "Lead compressor trips.", "Compressor trip alarm; slower recharging."},
    {"Lube oil", "Lubricator no-flow.", "Cylinder lubrication alarm, slowdown after 20 s."},
    {"Fuel oil", "Plunger sticking after a fast FO temperature change.",
     "Low exhaust temp and Pmax on the unit, deviation alarm."},
    {"Purifier & boiler", "Bowl does not stay closed.",
     "Low back pressure, oil to sludge, water in purified oil."},
    {"Purifier & boiler", "Steam valve to the purifier heater fails closed.",
     "Oil temperature falls, poor separation, water in fuel rises."},
    {"Purifier & boiler", "Burner flame lost (atomiser / scanner).",
     "Burner lockout, steam pressure falls, FO heating lost."},
    {"Purifier & boiler", "Feed water pump stops delivering.",
     "Water level falls, low-low level trips the burner."},
    {"Electronic control", "HPS pump wear / leakage on the hydraulic rail.",
     "HPS pressure falls: low alarm, then shutdown below 150 bar."},
    {"Electronic control", "Fuel injection / exhaust valve actuator (control valve) sticking.",
     "Unit misfires: low exhaust temp and Pmax on the unit, deviation alarm."},
    {"Electrical", "EDG starting battery voltage low — the electric starter cannot crank.",
     "On blackout the EDG fails 3 auto-start attempts → EDG start failure alarm, ESB dead. Start "
     "it with the hydraulic (2nd) starter."},
    {"Electrical", "The on-load diesel generator trips.",
     "Load moves to the other DG; with no DG online → blackout, stand-by DG auto-starts, "
     "sequential restart."},
    {"Propulsion", "Heavy propeller, waves and racing.",
     "Higher load, torque limiter, rpm swings when the propeller races."},
}};

// The two numbers in each row are the standstill jump and the timed duration, both in seconds. A
// row with a timed duration runs on the plant clock; the others jump. Only the water wash has
// both, and startJob picks by whether the engine runs. The ids "minsp" and "mtcw" are compared by
// name further down, so renaming them here alone would lose their special handling.
const std::vector<JobDef> kJobs = {
    {"mfv", "Change fuel valve", Fault::fv, true, Need::Tg, 2700, 0,
     "Replace the fuel valve of the selected unit."},
    {"mexv", "Overhaul exhaust valve", Fault::exv, true, Need::Tg, 10800, 0,
     "Pull and overhaul the exhaust valve (seat and spindle)."},
    {"mring", "Inspect / renew piston rings", Fault::blowby, true, Need::Tg, 21600, 0,
     "Scavenge port inspection, pull piston, renew rings."},
    {"mtcw", "T/C turbine water wash", Fault::tcfoul, false, Need::Wash, 1800, 600,
     "Running at ≤ 50 % load (10 min), or at standstill."},
    {"mac", "Clean scavenge air cooler", Fault::acfoul, false, Need::Stop, 7200, 0,
     "Chemical cleaning of the air side."},
    {"minsp", "Inspect crankcase / renew bearing", Fault::omd, false, Need::Omd, 28800, 0,
     "Only ≥ 20 min after stop with LO running, turning gear engaged."},
    {"mleak", "Repair receiver 2 leak", Fault::airleak, false, Need::R2, 0, 1800,
     "Receiver 2 isolated and vented. Can be done at sea."},
    {"mlub", "Repair cylinder lubricator", Fault::cyllub, false, Need::Any, 0, 900,
     "Can be done at sea (engine slowed down)."},
    {"mfp", "Overhaul fuel pump (sticking plunger)", Fault::fpstick, true, Need::Tg, 5400, 0,
     "Pull and free/renew the fuel pump plunger and barrel."},
    {"mpur", "Overhaul purifier bowl", Fault::purbowl, false, Need::PurStop, 0, 3600,
     "Stop the purifier, open the bowl, renew seals."},
    {"mpurh", "Repair purifier heater valve", Fault::purheat, false, Need::Any, 0, 600,
     "Can be done with the purifier running."},
    {"mburn", "Clean boiler burner & flame scanner", Fault::blrflame, false, Need::BlrOff, 0, 600,
     "Burner OFF (switched off or locked out)."},
    {"mfwp", "Repair boiler feed pump", Fault::blrfwp, false, Need::Any, 0, 900,
     "Feed the boiler by hand meanwhile (or stop firing)."},
    {"mvisc", "Repair viscosity controller", Fault::visc, false, Need::Any, 0, 600,
     "Run the heater in MANUAL meanwhile."},
    {"mtcv", "Repair JCW control valve", Fault::tcv, false, Need::Any, 0, 900,
     "Run the valve on the hand-wheel meanwhile."},
    {"mhps", "Overhaul HPS pump / renew rail seals", Fault::hpsfail, false, Need::Stop, 5400, 0,
     "Engine stopped, HPS depressurised."},
    {"mfiva", "Renew injection control valve", Fault::fiva, true, Need::Tg, 3600, 0,
     "Renew the hydraulic control valve of the selected unit."},
    {"medg", "Renew EDG starting batteries", Fault::edgfail, false, Need::EdgStop, 0, 900,
     "EDG stopped (not cranking). Recharge the hydraulic starter as well."},
    {"mcomp", "Overhaul air compressor 1 (valves)", Fault::comp, false, Need::Any, 0, 2400,
     "Compressor 2 covers meanwhile."},
};

Reply refuse(std::string m) { return {false, std::move(m)}; }
Reply done(std::string m) { return {true, std::move(m)}; }
}  // namespace

// The index is not range-checked, so the value must be a real fault below kFaults.
const FaultText& faultText(Fault f) { return kFaultTexts[static_cast<int>(f)]; }
const std::vector<JobDef>& jobDefs() { return kJobs; }
// The pointer refers into kJobs, which lasts for the whole program, so callers must not free it.
// An unknown id gives nullptr.
const JobDef* jobById(std::string_view id) {
    for (const auto& j : kJobs)
        if (id == j.id) return &j;
    return nullptr;
}

// Negative and non-finite input both give 0:00. The hour part appears only from 3600 s: 65 gives
// 1:05 and 3725 gives 1:02:05.
std::string duration(double seconds) {
    long s =
        std::isfinite(seconds) ? static_cast<long>(std::floor(std::max(0.0, seconds) + 1e-9)) : 0;
    char buf[40];
    if (s >= 3600)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", s / 60, s % 60);
    return buf;
}

// Each fault definition carries a flag per engine type; every profile other than Cam and Elec uses
// the ms4 flag.
bool Simulator::faultAvailable(const FaultDef& d) const {
    return prof_->id == ProfileId::Cam ? d.cam : prof_->id == ProfileId::Elec ? d.elec : d.ms4;
}

// A job is offered only when the fault it repairs can occur on this engine.
bool Simulator::jobOffered(const JobDef& j) const {
    return faultAvailable(faultDefs()[static_cast<int>(j.repairs)]);
}

std::string Simulator::crankcaseText() const {
    if (!saf_.omdLatch) return "no oil mist alarm";
    if (!atRest()) return "stop the engine first";
    // omdStopT is the waiting time already earned, and 1200 s is the same 20 min startJob demands.
    // With 500 s earned, 700 s remain and the text reads "11:40 to wait".
    Ticks wait = ticks(1200) - eng_.omdStopT;
    if (wait <= 0) return "may be opened now";
    // The LO pump is named because timeJump adds to the waiting time only while one runs.
    return duration(secs(wait)) + " to wait" + (aux_.lo.any() ? "" : " (LO pump OFF!)");
}

// The plant after `seconds` of standstill, at once: the clock and the stopped timers move on,
// the engine cools, the receivers are charged, an old blow-through is forgotten.
void Simulator::timeJump(double seconds) {
    Ticks n = ticks(seconds);
    k_ += n;
    // Wrapped to stay within the hour, since a jump can be many hours long.
    hourT_ = (hourT_ + n) % ticks(3600);
    eng_.stopT += n;
    // Time without LO circulation does not count towards opening the crankcase.
    if (aux_.lo.any()) eng_.omdStopT += n;
    double target = aux_.pre && aux_.jwp ? 65 : 30;
    // The exact exponential cooling curve, so one step is right for a jump of any length. From 80
    // °C with preheating, 2700 s gives 65 + 15 × exp(-0.9), about 71.1 °C.
    aux_.jcw = target + (aux_.jcw - target) * std::exp(-seconds / 3000);
    aux_.jcwIn = aux_.jcw - 0.6;
    // The exhaust side settles at jacket temperature, held between 35 and 80 °C.
    double ex = std::max(35.0, std::min(aux_.jcw, 80.0));
    eng_.tex.fill(ex);
    eng_.texm = eng_.tin = eng_.tout = ex;
    eng_.tc = 0;
    // Charging needs compressor 1 untripped and reaches only receivers whose valve is open. The
    // maximum means a receiver already above 30 bar keeps its pressure.
    if (!aux_.cTrip[0])
        for (int r = 0; r < 2; ++r)
            if (aux_.rin[r]) aux_.r[r] = std::max(aux_.r[r], 30.0);
    // stopT already includes this jump, so a 2700 s job is enough by itself to require a new
    // blow-through.
    if (eng_.stopT > ticks(1800)) eng_.blown = false;
}

std::string Simulator::repairResult(const JobDef& j, bool fix) {
    bool inspection = std::string_view(j.id) == "minsp";
    // Opening the crankcase clears the oil mist latch and resets the bearing readings and waiting
    // time even when no defect is found.
    if (inspection) {
        saf_.omdLatch = false;
        eng_.omd = 6;
        eng_.mb = aux_.loT;
        eng_.omdStopT = 0;
    }
    int i = static_cast<int>(j.repairs);
    // fix was settled when the job began. The fault is tested again because a timed job leaves
    // time for it to have ended.
    if (fix && flt_.f[i].active) {
        flt_.f[i] = FaultState{};
        // Clearing the fault record does not undo what it left in the plant: the control valve is
        // put back to mid position and the trip of compressor 1 is released.
        switch (j.repairs) {
            case Fault::tcv:
                aux_.tcvStuck = 0.5;
                aux_.tcvPos = 0.5;
                break;
            case Fault::comp:
                aux_.cTrip[0] = false;
                break;
            default:
                break;
        }
        ++listRev_;
        return inspection ? "hot bearing found and renewed." : "defect found and repaired.";
    }
    return "no defect found.";
}

// Refuses in a fixed order: unknown job, job already running, bad unit, then unmet needs. The
// plant is touched only after these checks pass, apart from the count of early crankcase attempts.
Reply Simulator::startJob(std::string_view id, std::optional<double> unit) {
    const JobDef* j = jobById(id);
    if (!j || !jobOffered(*j)) return refuse("Unknown job.");
    if (job_)
        return refuse("Finish the current job first: " + std::string(kJobs[job_->def].name) + ".");
    if (unit && !std::isfinite(*unit)) return refuse("Unit must be a cylinder number from 1 to 6.");
    // Rounds to the nearest cylinder and clamps: 2.6 becomes 3, 0 becomes 1 and 9 becomes 6. With
    // no unit given, cylinder 1 is used.
    int u = unit ? std::clamp(static_cast<int>(std::floor(*unit + 0.5)), 1, 6) : 1;
    const bool rest = atRest();
    switch (j->need) {
        case Need::Tg:
            if (!rest) return refuse("Stop the engine first.");
            if (!eng_.tg) return refuse("Engage the turning gear first (engine immobilised).");
            if (aux_.msv) return refuse("Close the main starting valve first.");
            break;
        case Need::Stop:
            if (!rest) return refuse("Stop the engine first.");
            break;
        case Need::Omd:
            if (!rest) return refuse("Stop the engine first.");
            if (!eng_.tg) return refuse("Engage the turning gear first.");
            if (eng_.omdStopT < ticks(1200)) {
                // Counted although the job is refused, so the attempt leaves a trace.
                eng_.cnt.early += 1;
                return refuse(
                    "Explosion risk — wait at least 20 min after stop with LO running before "
                    "opening the crankcase (" +
                    duration(secs(eng_.omdStopT)) + " so far).");
            }
            break;
        case Need::Wash:
            // The limit for starting is 50 % load; stepJob allows up to 55 % once the wash is
            // under way.
            if (!rest && !(running() && eng_.L <= 0.5))
                return refuse(
                    "Reduce load to 50 % MCR or less (or stop the engine) for a water wash.");
            break;
        case Need::R2:
            if (aux_.rin[1]) return refuse("Isolate air receiver 2 first.");
            break;
        case Need::EdgStop:
            if (el_.edg.st > 0 || el_.edg.on)
                return refuse("EDG is cranking or on load — wait until it is off load.");
            break;
        case Need::PurStop:
            // The motor being off is not enough, because the bowl coasts on; it must be down to
            // 100 rpm.
            if (aux_.pur.mot || aux_.pur.rpm > 100)
                return refuse("Stop the purifier and let the bowl come to rest first.");
            break;
        case Need::BlrOff: {
            Burner b = aux_.blr.burn;
            // A locked-out burner is accepted even with its run switch on. A burner that is merely
            // off also needs that switch off, since it could otherwise light during the work.
            if ((b != Burner::Off && b != Burner::Lock) || (aux_.blr.run && b != Burner::Lock))
                return refuse("Switch the burner OFF first.");
            break;
        }
        case Need::Any:
            break;
    }
    int fi = static_cast<int>(j->repairs);
    // Work on the wrong cylinder repairs nothing: with the fault on unit 4 and the job on unit 2,
    // fix is false and the result is "no defect found."
    bool fix = flt_.f[fi].active && (!j->unit || flt_.unit[fi] == u);
    std::string name = j->name;
    std::string named = name + (j->unit ? " unit " + std::to_string(u) : "");
    bool wash = std::string_view(j->id) == "mtcw";
    ++listRev_;
    // A water wash at standstill skips this branch and takes its 1800 s jump; with the engine
    // running it takes 600 s of plant time.
    if (j->timed > 0 && (!wash || running())) {
        // The job is stored as its index in kJobs, found by pointer difference, so j must point
        // into that table.
        job_ = Job{static_cast<int>(j - kJobs.data()), ticks(j->timed), ticks(j->timed), u, fix};
        // The repair needs the receiver vented, so its pressure is lost at once.
        if (j->need == Need::R2) aux_.r[1] = 0;
        log("Job started: " + named);
        return done("Job started: " + name + " (" + duration(j->timed) + ").");
    }
    // The jump comes before the result: an inspection resets the crankcase waiting time to 0, and
    // a later jump would add the whole job to it again.
    timeJump(j->jump);
    std::string result = repairResult(*j, fix);
    std::string took = duration(j->jump);
    log(name + " — " + result + " (" + took + ")");
    tell("maint", j->id);
    return done(name + ": " + result + " Time used " + took + ".");
}

// Meant to run once per plant tick, because the time left is counted in ticks and drops by one per
// call.
void Simulator::stepJob() {
    if (!job_) return;
    const JobDef& j = kJobs[job_->def];
    if (std::string_view(j.id) == "mtcw") {
        // The 5 % margin over the starting limit keeps small load swings from aborting the wash.
        if (!running() || eng_.L > 0.55) {
            job_.reset();
            log("Water wash aborted — load above 50 % or engine stopped.");
            ++listRev_;
            return;
        }
        auto& s = flt_.f[static_cast<int>(Fault::tcfoul)];
        // Fouling falls by 1.05 over 600 s, so a severity of 1 is gone after about 571 s. An
        // aborted wash keeps its gain: 300 s removes 0.525.
        if (s.active) s.sev = std::max(0.0, s.sev - 1.05 * kDt / 600);
    }
    if (--job_->left > 0) return;
    // Read before the reset, which destroys the job; j stays valid because it refers to the table.
    bool fix = job_->fix;
    job_.reset();
    std::string result = repairResult(j, fix);
    log(std::string(j.name) + " completed — " + result);
    tell("maint", j.id);
    ++listRev_;
}

}  // namespace zf::sim
