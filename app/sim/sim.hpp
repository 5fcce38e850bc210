// The engine-room simulator's plant: main engine with shaft and ship, electrical plant and
// auxiliary plant, advanced in fixed steps of 0.1 s.
//
// The plant state is split by subsystem. Each subsystem's record is written only by its own part
// of the step and by its own operations; the other parts read it through const references. Plant
// time and every timer are counted in whole steps (Ticks), so that "more than 1 s" fires on the
// eleventh step and a clock never shows 18:59 for 19:00.
//
// What the plant says (one-time event alarms, log lines, engine-log entries and the notices a
// training scenario listens to) goes into one event list with a revision counter; the alarm
// system and the console read it after each step.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zf::sim {

using Ticks = std::int64_t;  // whole steps of 0.1 s
inline constexpr double kDt = 0.1;
constexpr Ticks ticks(double seconds) {
    return static_cast<Ticks>(seconds * 10 + (seconds >= 0 ? 0.5 : -0.5));
}
constexpr double secs(Ticks k) { return static_cast<double>(k) / 10.0; }

// The plant's random source: Mulberry32.
class Mulberry32 {
  public:
    explicit Mulberry32(std::uint32_t seed = 12345) : a_(seed) {}
    void seed(std::uint32_t s) { a_ = s; }
    double next();

  private:
    std::uint32_t a_;
};

// ---------------------------------------------------------------------------------------------
// Engine profiles

enum class ProfileId { Cam, Elec, Ms4 };

struct Profile {
    ProfileId id;
    const char* key;   // "cam", "elec", "ms4"
    const char* name;  // shown on the profile buttons
    const char* description;
    double mcrKw;
    double ratio;       // engine rpm per shaft rpm
    double sfocOffset;  // g/kWh
    double exhOffset;   // °C at full load
    double extraRise;   // before the turbocharger, °C at full load
    double pressureFactor;
    double tcFactor;  // turbocharger rpm display factor
    bool lubricator, scavBox, blowers;
    double flushVolume;  // m³ of fuel system flushed on a changeover
    bool barred;
    Ticks reversing;
    double startAir;  // bar/s drawn while starting
    bool hps;
};

const Profile& profile(ProfileId id);
const Profile* profileByKey(std::string_view key);
const std::array<Profile, 3>& profiles();

// ---------------------------------------------------------------------------------------------
// Faults: the store the plant equations read (severity 0-1, growing over the ramp time).

enum class Fault {
    fv,
    exv,
    blowby,
    scav,
    tcfoul,
    acfoul,
    tcv,
    lofilt,
    lopump,
    omd,
    fobst,
    visc,
    airleak,
    comp,
    cyllub,
    fpstick,
    purbowl,
    purheat,
    blrflame,
    blrfwp,
    hpsfail,
    fiva,
    edgfail,
    dgtrip,
    hull,
    count
};
inline constexpr int kFaults = static_cast<int>(Fault::count);

struct FaultDef {
    Fault id;
    const char* key;
    const char* name;
    int unit;  // default unit 1-6, 0 for a fault of the whole plant
    double ramp;
    bool cam, elec, ms4;  // the profiles that have it
};
const std::array<FaultDef, kFaults>& faultDefs();
const FaultDef* faultByKey(std::string_view key);

struct FaultState {
    bool active = false;
    double sev = 0;
    Ticks age = 0;
    bool done = false;  // one-time effect fired
    int p = -1;         // the pump or generator it acted on
};

struct Faults {
    std::array<FaultState, kFaults> f{};
    std::array<int, kFaults> unit{};  // 1-6 for unit faults
    double sev(Fault id) const {
        const auto& s = f[static_cast<int>(id)];
        return s.active ? s.sev : 0;
    }
    // Severity when the fault acts on unit u (0-5).
    double sevU(Fault id, int u) const { return unit[static_cast<int>(id)] == u + 1 ? sev(id) : 0; }
    bool active(Fault id) const { return f[static_cast<int>(id)].active; }
};

// ---------------------------------------------------------------------------------------------
// Plant state by subsystem

enum class Mode { Cold, Ready, Sea };
enum class Ctrl { Bridge, Ecr, Local };
enum class Phase { Stop, Rev, Air, Run, Blow };
enum class AirTurn { None, Blow, Slow };
enum class Limiter { None, Torque, Scav };

struct Counters {
    int ovr = 0, blk = 0, sfail = 0, sld = 0, shd = 0, start = 0, blow = 0, sldCan = 0, cocks = 0,
        cold = 0, early = 0;
};

// Main engine, shaft and ship, turbocharger and scavenge air, per-unit readings.
struct Engine {
    Ctrl ctrl = Ctrl::Ecr;
    int cmd = 0;
    std::optional<int> order;
    double n = 0, v = 0;
    int dir = 1;
    Phase phase = Phase::Stop;
    Ticks pt = 0;
    bool sreq = false;
    std::string block;
    double ncmd = 0, gi = 0, fi = 0;
    Limiter lim = Limiter::None;
    bool loadUp = true, coldLU = false;
    Ticks warmT = 0;
    double luFrom = 0, airq = 0;
    double L = 0, P = 0, tq = 0, h = 1;
    Ticks waveT = 0, emT = 0;
    double nextEm = 40;
    double kgh = 0, sfoc = 0, ftot = 0;
    bool cyl = false;
    double cylRate = 0.7, cyloil = 0, dist = 0;
    double tc = 0, ptc = 0, ps = 0, tsc = 30, acdp = 0;
    bool blw = false, blwAuto = false;
    double smoke = 0;
    std::array<double, 6> tex{}, pmx{}, pcp{}, tsb{}, nz{}, cu{};
    double texm = 40, tin = 40, tout = 40, egbSt = 0, egbOut = 40, pcRef = 0, pmRef = 0;
    double tb = 30, mb = 30, pco = 30, omd = 5;
    std::array<bool, 6> cut{};
    bool tg = true, cocks = true, blown = false;
    AirTurn blowMode = AirTurn::None, blowKind = AirTurn::None;
    Ticks stopT = 0, omdStopT = 0;
    double fire = 0;
    bool ext = false;
    Ticks barT = 0, mmT = 0, lowT = 0, nofT = 0;
    int ovT50 = 0;  // overload timer in fiftieths of a second (rises by dt, falls by 0.2 dt)
    bool wayRed = false;
    Counters cnt;
    double D = 1;  // fuel delivery factor of the last step
    double fp = 0;
};

// A slowdown waiting out its pre-warning.
struct PendingSlowdown {
    std::string tag, txt;  // txt without its ending " — slowdown"
    Ticks left = 0;
    bool can = true;  // may be cancelled
};

// The alarm and safety system's flags; the plant obeys sld, shd and esd.
struct Safety {
    bool sld = false, shd = false, esd = false, ovr = false, omdLatch = false;
    std::string sldR, shdR, sldTag;
    std::optional<PendingSlowdown> sldP;
    std::vector<std::string> sldCan, ovrCan;  // cancelled slowdowns; those the override made
    bool cancelled(std::string_view tag) const {
        for (const auto& t : sldCan)
            if (t == tag) return true;
        return false;
    }
};

enum class AlarmClass { A, Sld, Shd };
enum class LogKind { Alarm, Event, Normal, Ack, Info };

// One line of the alarm list (one per tag, newest first).
struct AlarmRecord {
    std::string tag, txt;
    AlarmClass k = AlarmClass::A;
    Ticks t = 0;
    std::string val;
    bool act = false, ack = false, ev = false;
    int def = -1;  // the definition it belongs to, -1 for a one-time event
};

// One line of the event log (newest last, at most 80).
struct LogLine {
    Ticks t = 0;
    std::string tag, txt;
    LogKind ev = LogKind::Info;
};

class Simulator;

// A defined alarm: raised when its condition has held for the delay; the condition is told
// whether the alarm is active, so that it clears at its own threshold.
struct AlarmDef {
    std::string tag, txt;
    AlarmClass k;
    Ticks d;
    bool (*cond)(const Simulator&, int u, bool active);
    std::string (*val)(const Simulator&, int u);
    int u;  // the unit (0-5) or generator, pump or receiver (0-1) the definition is for
};
const std::vector<AlarmDef>& alarmDefs();
// The console's system tab of an alarm tag: "lo", "fo", "cw", "ca", "exh", "elc" or "me".
const char* alarmGroup(std::string_view tag);
// "ACTIVE", "UNACK", "EVENT", "EVENT · UNACK", "CLEARED", "CLEARED · UNACK".
const char* alarmStateText(const AlarmRecord& r);
const char* alarmClassName(AlarmClass k);
const char* logKindName(LogKind k);
// The 4-stroke's words for the crosshead engine's (charge air, crankcase, ...).
std::string ms4Wording(std::string text);

enum class Horn { Off, Alarm, Shutdown };

struct AlarmStore {
    std::vector<AlarmRecord> list;
    std::deque<LogLine> log;
    std::vector<Ticks> tm;  // per definition: how long its condition has held
    std::vector<char> on;   // per definition: its record is active (not an event)
    std::uint64_t rev = 0;  // changes of the list or the log
};

// ---------------------------------------------------------------------------------------------
// Engine log, checklists, maintenance

struct LogEntry {
    double t = 0;
    int day = 1;
    std::string clk, type, txt;
    double rpm = 0, load = 0, exh = 0, scav = 0, tc = 0, jcw = 0, lo = 0, fo = 0, ftot = 0;
    std::string fuel;
    double s = 0;
};

enum class Checklist { Dep, Arr, Fwe };
struct CheckItem {
    std::string label;
    bool done = false;
    std::string detail;
};
const char* checklistName(Checklist c);
std::optional<Checklist> checklistByKey(std::string_view key);

enum class Need { Tg, Stop, Omd, Wash, R2, EdgStop, PurStop, BlrOff, Any };
struct JobDef {
    const char* id;
    const char* name;
    Fault repairs;
    bool unit;
    Need need;
    double jump;   // s of plant time jumped at once (0: none)
    double timed;  // s of a timed job (0: none)
    const char* description;
};
const std::vector<JobDef>& jobDefs();
const JobDef* jobById(std::string_view id);

// The words of a fault shown in the instructor panel.
struct FaultText {
    const char* group;
    const char* description;
    const char* symptoms;
};
const FaultText& faultText(Fault f);

struct Job {
    int def = -1;  // index into jobDefs()
    Ticks left = 0, tot = 0;
    int u = 1;
    bool fix = false;
};

// The ids of the training scenarios (the stored best scores are kept only for these).
const std::vector<std::string>& scenarioIds();

// "1:05:09" or "5:09".
std::string duration(double seconds);

struct Pumps {
    std::array<bool, 2> run{}, trip{};
    bool stby = true, duty = false;
    Ticks tm = 0;           // stand-by timer
    Ticks startT = -10000;  // time of the last manual start
    int off = -1;           // pump last stopped by hand (0, 1) or -1
    std::array<Ticks, 2> tripT{};
    bool any() const { return run[0] || run[1]; }
    int count() const { return int(run[0]) + int(run[1]); }
};

enum class CtlMode { Auto, Man };
enum class Fuel { Hfo, Mgo };

struct Changeover {
    bool active = false;
    Fuel dir = Fuel::Mgo;
    double ts = 0;
    Ticks t0 = 0;
    bool pre = false;
    std::optional<double> mix;
    double coolDem = 0;
    double steam = 0;  // the programme's steam demand
};

struct LastChangeover {
    bool any = false;
    Fuel dir = Fuel::Mgo;
    Ticks t0 = 0;
    std::optional<Ticks> done;
};

struct Eca {
    bool on = false, inside = false, ok = false;
    double dist = 0;
    Ticks entT = 0;
};

struct ServiceTank {
    double w = 0.1, cf = 10, lvl = 24, mgoT = 60;
};

struct Purifier {
    bool mot = true, heat = true, seal = true, feed = true, autoDis = true;
    double rpm = 9600, T = 98, sludge = 0.2, bp = 1.5, q = 3, wout = 0.05, cfo = 8, loss = 0;
    Ticks dis = 0, sinceD = 6000;
};

enum class Burner { Off, Purge, Ign, Low, High, Post, Lock };
enum class FeedMode { Auto, On, Off };

struct Boiler {
    double p = 7, lvl = 0;
    Burner burn = Burner::Off;
    Ticks bt = 0;
    bool autoP = true, feed = false, flame = false, run = true;
    FeedMode fwp = FeedMode::Auto;
    double gen = 0, cons = 0, dump = 0, egb = 0;
};

struct Hps {
    std::array<bool, 2> el{};
    double p = 0;
};

// Lube oil, fuel oil, cooling water, starting air, purifier, boiler, hydraulic power supply.
struct Aux {
    Pumps lo, fo;
    double loP = 0, loT = 30, loDp = 0;
    int loF = 0;
    std::array<double, 2> clog{};
    double cEff = 1;
    Ticks foRunT = 0;
    double foP = 0.4, foT = 45, visc = 0, fTr = 0;
    int shock50 = 0;  // thermal-shock timer in fiftieths of a second
    CtlMode vcMode = CtlMode::Auto;
    double vcMan = 50, vcI = 0, stm = 0;
    Fuel fsel = Fuel::Hfo;
    double mgo = 0;
    bool coolr = false;
    double coolE = 0;
    Changeover coProg;
    LastChangeover co;
    Ticks coLogT = 0;
    Eca eca;
    ServiceTank fq;
    bool jwp = false, pre = false;
    double jwP = 0.3, jcw = 35, jcwIn = 34.5;
    CtlMode tcvMode = CtlMode::Auto;
    double tcvMan = 40, tcvI = 0, tcvStuck = 0.08, tcvPos = 0;
    bool swp = true, ltp = true;
    std::array<double, 2> r{30, 30};
    std::array<bool, 2> rin{}, comp{}, cTrip{};
    std::array<Ticks, 2> cTripT{};
    bool msv = false;
    Ticks cRunT = 0;
    double pa = 0;
    Purifier pur;
    Boiler blr;
    double stAvail = 1;
    Hps hps;
    double sulphur = 0.5;
    int stickReq = 0;  // unit (1-6) where a thermal shock made a fuel pump stick, this step
};

struct Generator {
    bool run = false, on = false, trip = false;
    Ticks st = 0;  // start countdown
    double f = 0, v = 0, gov = 0, avr = 0, ph = 0, kw = 0;
    Ticks rpT = 0, dbT = 0, ovT = 0;
    bool unl = false, off = false, autoSt = false;
    Ticks tripT = 0;
    double kvar = 0, amps = 0, pf = 1;
};

struct LastSync {
    bool any = false;
    int g = 0;
    double e = 0, s = 0, dv = 0;
    Ticks t = 0;
    bool autoClose = false;
};

enum class EdgWhy { Auto, Man, Hyd };

struct Edg {
    CtlMode mode = CtlMode::Auto;
    bool run = false, on = false, tie = true, fail = false, hyd = true, hydUse = false;
    Ticks st = 0, dl = 0, pause = 0, rt = 0, trT = 0, cool = 0;
    int att = 0;
    EdgWhy lastWhy = EdgWhy::Auto;
    double kw = 0;
    bool efp = false, eac = false;
    std::optional<Ticks> blkT;
    Ticks onT = 0;
    std::optional<double> lastOn;
};

// Consumers restarted one by one after a blackout.
enum class Consumer { Lo1, Lo2, Fo1, Fo2, Jwp, Swp, Ltp };

struct Elec {
    std::array<Generator, 2> dg;
    bool bus = true;
    double hz = 60, busV = 440, elLoad = 0;
    CtlMode pms = CtlMode::Auto;
    bool dgStby = true;
    std::optional<int> syncG;
    LastSync lastSync;
    bool ne = true;
    Ticks hiT = 0, ptT = 0, ufT = 0, ovlT = 0;
    std::vector<Consumer> rst;  // waiting for the sequential restart (reserved, no growth)
    Ticks rstT = 0;
    std::optional<Consumer> restartNow;  // restarted in this step
    bool standbyStarting = false;
    Edg edg;
    bool esbLive() const { return (bus && edg.tie) || (edg.on && edg.run); }
    int onBus() const { return int(dg[0].on) + int(dg[1].on); }
};

// A running training scenario's hold on the plant (set by the scenario runner).
struct ScenarioHold {
    bool running = false;
    bool bridgeOrders = false;  // the scenario gives bridge orders
    bool ecrOnly = false;       // control stays in the ECR
    bool fixedEca = false;
    bool manualPms = false;
};

// ---------------------------------------------------------------------------------------------
// What the plant says

enum class EventKind {
    Alarm,      // one-time event alarm: tag, text, value
    Log,        // event-log line (INFO)
    EngineLog,  // engine-log entry: tag is its type ("event", "alarm", "entry")
    Tell,       // a notice for the running scenario: tag is its name, text and value its data
};

struct Event {
    Ticks t;
    EventKind kind;
    std::string tag, text, value;
};

// The answer of an operation: the message to show, whether it was done, and whether it waits
// for a confirming second tap (call again with confirm).
struct Reply {
    bool ok = true;
    std::string message;
    bool confirm = false;
};

// The argument of an operation by name: a number, a text, a confirming second tap.
struct ActArg {
    std::optional<double> num;
    std::string text;
    bool confirm = false;
};

struct ResetOptions {
    std::optional<int> telegraph;
    std::optional<Ctrl> ctrl;
    std::optional<std::uint32_t> seed;
    bool keepScenario = false;
};

// One line of the start preparation panel.
struct Interlock {
    const char* id;
    const char* kind;  // "hard", "chk", "opt"
    const char* label;
    bool ok;
    std::string reason;
};

// The fixed block of numbers a console frame reads.
struct ViewLayout {
    std::vector<std::string> names;
};

class Simulator {
  public:
    Simulator();                 // reset to "sea", as the page opens
    explicit Simulator(Mode m);  // reset to that state

    // ---- lifecycle
    void reset(Mode mode, const ResetOptions& opt = {});
    void step();
    void run(Ticks steps);
    Reply setProfile(std::string_view key);
    const Profile& prof() const { return *prof_; }
    Mode mode() const { return mode_; }

    // ---- time
    Ticks k() const { return k_; }
    double t() const { return secs(k_); }

    // ---- state (read only)
    const Engine& engine() const { return eng_; }
    const Aux& aux() const { return aux_; }
    const Elec& elec() const { return el_; }
    const Faults& faults() const { return flt_; }
    const Safety& safety() const { return saf_; }
    Safety& safetyMut() { return saf_; }  // the alarm system's hand on the safety flags
    ScenarioHold& scenario() { return scn_; }
    const ScenarioHold& scenario() const { return scn_; }

    // ---- what the plant said
    const std::deque<Event>& events() const { return events_; }
    std::uint64_t eventRevision() const { return evRev_; }
    std::uint64_t listRevision() const { return listRev_; }  // interlocks, faults, tabs
    void clearEvents();

    // ---- operations
    Reply act(std::string_view name, const ActArg& arg);
    Reply setTelegraph(double position);
    Reply setControl(std::string_view position);
    Reply bridgeOrder(double position);
    Reply inject(std::string_view fault, std::optional<double> unit);
    Reply clearFault(std::string_view fault);
    bool faultAvailable(const FaultDef& d) const;

    // ---- alarms and safety
    const std::vector<AlarmRecord>& alarmList() const { return alm_.list; }
    const std::deque<LogLine>& eventLog() const { return alm_.log; }
    std::uint64_t alarmRevision() const { return alm_.rev; }
    // Raises an alarm or a one-time event (class A); a condition alarm already active stays.
    void raise(std::string_view tag, std::string text, AlarmClass k, std::string value, bool event,
               int def = -1);
    void normal(std::string_view tag);
    bool acknowledge(std::string_view tag);  // empty: every alarm
    void clearAlarms();
    Reply emergencyStop(bool confirm);
    Reply resetShutdown();
    Reply resetSlowdown();
    Reply safetyReset();
    Reply cancelSlowdown();
    Reply emergencyRun(bool confirm);
    Horn horn() const;

    // ---- maintenance
    const std::optional<Job>& job() const { return job_; }
    Reply startJob(std::string_view id, std::optional<double> unit);
    std::string crankcaseText() const;
    bool jobOffered(const JobDef& j) const;

    // ---- engine log and checklists
    const std::deque<LogEntry>& engineLogEntries() const { return elog_; }
    std::uint64_t engineLogRevision() const { return elogRev_; }
    void addLogEntry(std::string type, std::string text);
    // Entries kept from an earlier session, put before this session's first entry (which then
    // says the page was loaded).
    void restoreLog(std::vector<LogEntry> older);
    std::string logText() const;
    std::string logCsv() const;
    std::vector<std::string> logColumns() const;
    std::vector<CheckItem> checklist(Checklist c) const;
    Reply recordChecklist(Checklist c);

    // ---- derived readings
    bool running() const { return eng_.phase == Phase::Run; }
    bool turning() const { return running() || std::abs(eng_.n) > 8; }
    bool atRest() const { return eng_.phase == Phase::Stop && std::abs(eng_.n) < 0.5; }
    bool lubricated() const;
    bool fuelReady() const;
    bool fuelAvailable() const;
    double fuelPressureFactor() const;
    double engineRpm() const { return std::abs(eng_.n) * prof_->ratio; }
    std::vector<Interlock> interlocks() const;
    std::vector<std::string> blockers() const;
    std::string statusText() const;
    // texts of the plant views
    std::string generatorText(int g) const;     // "TRIPPED", "620 kW", "RUN · ACB OPEN", ...
    std::string generatorReading(int g) const;  // "620 kW · 949 A · PF 0.86"
    std::string busText() const;
    std::string nonEssentialText() const;
    std::string esbText() const;
    std::string esbNote() const;
    std::string burnerText() const;
    std::string synchroscopeText() const;  // of the generator the synchronising panel works on
    int panelGen() const;
    double viscosity(double temp, double mgo) const;
    double tempForViscosity(double nu, double mgo) const;

    // ---- the console's fixed view
    static const ViewLayout& viewLayout();
    void fillView(double* out) const;  // viewLayout().names.size() numbers

  private:
    friend struct StepAccess;
    // parts of one step, in order
    void stepFaults();
    void stepElec();
    void stepEdg();
    void stepBoiler();
    void stepPurifier();
    void stepHps();
    void stepLo();
    void stepFo();
    void stepChangeover(double B, double K);
    void stepJacket();
    void stepAir();
    void stepEngine();
    void guardFinite();
    void scanAlarms();
    void stepJob();
    void timeJump(double seconds);
    std::string repairResult(const JobDef& j, bool fix);
    void logEvent(LogKind k, std::string_view tag, std::string text);
    LogEntry entryNow(std::string type, std::string text) const;

    // electrical helpers
    void busValues();
    double consumersLoad() const;
    void tripGen(int g, bool log);
    void standbyStart(const char* reason, bool blackout);
    Reply closeBreaker(int g, bool operatorClose);
    void transferEsb(bool autoTransfer, Reply* reply);

    // engine helpers
    void startFailure(const std::string& reason);
    void initGovernor();
    void enterRun();
    int firstBlocker(std::string& reason) const;

    // aux helpers
    Reply pumpOp(bool fo, int n, bool confirm);
    Reply tripReset(char kind, int n);
    Reply changeoverValve(std::optional<Fuel> to);
    Reply changeoverProgramme(std::optional<Fuel> to);
    void startPump(Pumps& p, int i, bool manual);

    // events
    void alarm(const char* tag, std::string text, std::string value = {});
    void log(std::string text);
    void engineLog(const char* type, std::string text);
    void tell(const char* what, std::string a = {}, std::string b = {});
    void pushEvent(EventKind kind, std::string tag, std::string text, std::string value);

    const Profile* prof_;
    Mode mode_ = Mode::Sea;
    Ticks k_ = 0;
    Mulberry32 rng_;
    Engine eng_;
    Aux aux_;
    Elec el_;
    Faults flt_;
    Safety saf_;
    ScenarioHold scn_;
    // one-time fault effects of this step (computed first, applied by their subsystem)
    struct FaultFx {
        int tripLo = -1, tripFo = -1, tripDg = -1;
    } fx_;
    bool busWasLive_ = true;
    AlarmStore alm_;
    std::optional<Job> job_;
    std::deque<LogEntry> elog_;
    std::uint64_t elogRev_ = 0;
    Ticks hourT_ = 0;
    std::deque<Event> events_;
    std::uint64_t evRev_ = 0, listRev_ = 0;
};

// Texts shown for the plant's states.
const char* phaseName(Phase p);
const char* ctrlName(Ctrl c);
const char* modeName(Mode m);
std::string telegraphLabel(int position);
int telegraphRpm(int position);

}  // namespace zf::sim
