// The simulator's engine logbook (entries stamped on a watch clock that starts at 08:00 on day 1
// of each session, its text and CSV forms) and the three watchkeeping checklists evaluated
// against the plant.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/format.hpp"
#include "core/text.hpp"
#include "sim/sim.hpp"

namespace zf::sim {

namespace {
// Copies the plant's present readings into logbook rows, prints those rows as text or CSV, and
// judges three readiness lists from the same live state. Rows built by entryNow are snapshots, so
// later changes in the plant do not alter them. addLogEntry appends at the back and restoreLog
// inserts earlier rows at the front; both trim from the front and bump elogRev_. recordChecklist
// links the two halves: it evaluates a list through checklist and stores the outcome as a logbook
// row. Readings printed through f show 0 when they are not finite.
std::string f(double x, int d) { return fmt::toFixed(std::isfinite(x) ? x : 0, d); }
std::string upper(std::string s) {
    // Only the ASCII letters a to z change, so the bytes of multi-byte UTF-8 characters pass
    // through intact.
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
}  // namespace

const char* checklistName(Checklist c) {
    return c == Checklist::Dep   ? "Departure standby"
           : c == Checklist::Arr ? "Arrival standby"
                                 : "Finished with engine";
}
// Keys match exactly and in lower case; they are the same three words recordChecklist sends
// through tell.
std::optional<Checklist> checklistByKey(std::string_view key) {
    if (key == "dep") return Checklist::Dep;
    if (key == "arr") return Checklist::Arr;
    if (key == "fwe") return Checklist::Fwe;
    return std::nullopt;
}

// Builds the row without storing it; addLogEntry does the storing.
LogEntry Simulator::entryNow(std::string type, std::string text) const {
    LogEntry e;
    e.t = t();
    // 28800 s is 08:00, so w counts seconds from midnight of day 1. The tiny addition keeps a sum
    // that rounding left just below a whole second from being floored to the previous one. With t
    // = 57600, w is 86400, which gives day 2 at 00:00.
    long w = static_cast<long>(std::floor(28800 + e.t + 1e-9));
    e.day = static_cast<int>(1 + w / 86400);
    char clk[8];
    // The hour comes from the remainder within the day, so it stays below 24. With t = 3700, w is
    // 32500: hour 9, then 100 s past it, which prints 09:01.
    std::snprintf(clk, sizeof clk, "%02ld:%02ld", (w % 86400) / 3600, (w % 3600) / 60);
    e.clk = clk;
    e.type = std::move(type);
    e.txt = std::move(text);
    // The sign follows the shaft direction; logText relies on a negative rpm to add "(astern)".
    e.rpm = eng_.n < 0 ? -engineRpm() : engineRpm();
    e.load = eng_.L * 100;
    e.exh = eng_.texm;
    e.scav = eng_.ps;
    e.tc = eng_.tc * prof_->tcFactor;
    e.jcw = aux_.jcw;
    e.lo = aux_.loP;
    e.fo = eng_.kgh;
    e.ftot = eng_.ftot;
    // The fuel name flips when more than half the blend is MGO, the same limit checklist uses for
    // its viscosity range.
    e.fuel = aux_.mgo > 0.5 ? "MGO" : "HFO";
    e.s = aux_.sulphur;
    return e;
}

void Simulator::addLogEntry(std::string type, std::string text) {
    elog_.push_back(entryNow(std::move(type), std::move(text)));
    while (elog_.size() > 400) elog_.pop_front();
    // At the 400-row cap the size no longer changes when a row is added, so the revision is what
    // shows that the log is new.
    ++elogRev_;
}

// Expects the older rows oldest first, as elog_ is kept; only the last 200 of them are used.
void Simulator::restoreLog(std::vector<LogEntry> older) {
    if (older.size() > 200) older.erase(older.begin(), older.end() - 200);
    // Searching from position 0 makes this a starts-with test. It must run before the insertion
    // below, because afterwards the front row would be one of the older ones.
    if (!elog_.empty() && elog_.front().txt.rfind("New log session", 0) == 0)
        elog_.front().txt = std::string("New log session — page loaded, ") +
                            (mode_ == Mode::Cold    ? "cold ship"
                             : mode_ == Mode::Ready ? "ready to start"
                                                    : "sea passage");
    // The older rows go in front, so trimming discards them before any row of the present session.
    // With 200 restored and 250 present, the 50 oldest restored rows are dropped.
    elog_.insert(elog_.begin(), std::make_move_iterator(older.begin()),
                 std::make_move_iterator(older.end()));
    while (elog_.size() > 400) elog_.pop_front();
    ++elogRev_;
}

// The order must match the cells logCsv writes for each row, or values land under the wrong
// heading.
std::vector<std::string> Simulator::logColumns() const {
    std::vector<std::string> c = {"Day",     "Time",     "Type",    "rpm",    "Load %",
                                  "Exh °C",  "Scav bar", "T/C rpm", "JCW °C", "LO bar",
                                  "FO kg/h", "Fuel",     "S %",     "Remarks"};
    if (prof_->id == ProfileId::Ms4)
        for (auto& x : c) x = ms4Wording(x);
    return c;
}

std::string Simulator::logText() const {
    std::string out;
    const char* air = prof_->scavBox ? "scav " : "charge air ";
    for (const auto& e : elog_) {
        // The newline goes between rows, so the text has no trailing one and an empty log gives an
        // empty string.
        if (!out.empty()) out += '\n';
        out += "Day " + std::to_string(e.day) + " " + e.clk + "  " + upper(e.type) + "  " +
               f(e.rpm, 1) + " rpm" + (e.rpm < 0 ? " (astern)" : "") + "  " + f(e.load, 1) +
               " %  exh " + f(e.exh, 0) + " °C  " + air + f(e.scav, 2) + " bar  T/C " + f(e.tc, 0) +
               "  JCW " + f(e.jcw, 1) + " °C  LO " + f(e.lo, 2) + " bar  FO " + f(e.fo, 0) +
               " kg/h  " + e.fuel + " " + f(e.s, 2) + " % S  " + e.txt;
    }
    return out;
}

// Every cell through the app's CSV guard: quoted, inner quotes doubled, and a cell a spreadsheet
// would run as a formula (=, +, @, a tab, a carriage return, a minus before text) neutralised.
std::string Simulator::logCsv() const {
    // The UTF-8 byte order mark lets spreadsheets read the degree signs in the headings correctly.
    std::string out = "\xEF\xBB\xBF";
    auto row = [&](const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i) out += ',';
            out += csvField(cells[i]);
        }
        out += '\n';
    };
    row(logColumns());
    for (const auto& e : elog_)
        row({std::to_string(e.day), e.clk, e.type, f(e.rpm, 1), f(e.load, 1), f(e.exh, 0),
             f(e.scav, 2), f(e.tc, 0), f(e.jcw, 1), f(e.lo, 2), f(e.fo, 0), e.fuel, f(e.s, 2),
             e.txt});
    // The heading row is written even for an empty log, so there is a final newline here to
    // remove.
    out.pop_back();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Checklists

std::vector<CheckItem> Simulator::checklist(Checklist c) const {
    const Engine& e = eng_;
    const Aux& a = aux_;
    const Elec& el = el_;
    const Profile& p = *prof_;
    std::vector<CheckItem> out;
    auto item = [&](const char* label, bool ok, std::string detail) {
        out.push_back({label, ok, std::move(detail)});
    };
    auto bar = [](double x, int d) { return f(x, d) + " bar"; };
    bool onMgo = a.mgo > 0.5;
    // MGO is much thinner than HFO, so its lower limit is 2 cSt instead of 10. A reading of 5 cSt
    // passes on MGO and fails on HFO. At least one FO pump must run in both cases.
    bool foOk = a.fo.any() && (onMgo ? a.visc >= 2 && a.visc <= 20 : a.visc >= 10 && a.visc <= 20);
    bool noTrip = !a.cTrip[0] && !a.cTrip[1];
    std::string online = std::to_string(el.onBus()) + " on line";
    // Shared by the departure and arrival lists. An engine without blowers passes, so the item
    // cannot hold a list open.
    auto blowers = [&] {
        item("Auxiliary blowers in AUTO", !p.blowers || e.blwAuto,
             !p.blowers  ? "n/a (4-stroke)"
             : e.blwAuto ? "AUTO"
                         : "OFF");
    };
    const char* edg = el.edg.mode == CtlMode::Auto ? "AUTO" : "MAN";
    switch (c) {
        case Checklist::Dep:
            item("Jacket water preheated ≥ 50 °C", a.jcw >= 50, f(a.jcw, 1) + " °C");
            item("Main LO pump running, inlet ≥ 3 bar", a.lo.any() && a.loP >= 3, bar(a.loP, 2));
            item("Cylinder lubricator ON", !p.lubricator || lubricated(),
                 !p.lubricator  ? "n/a (4-stroke)"
                 : lubricated() ? "ON"
                                : "OFF");
            item("FO circulating, viscosity in range", foOk, f(a.visc, 1) + " cSt");
            // The detail shows pressure alone: at 27.0 bar the item is still open if a receiver or
            // the main valve is shut.
            item("Start air ≥ 25 bar, receivers & main valve open",
                 a.msv && a.rin[0] && a.rin[1] && a.pa >= 25, bar(a.pa, 1));
            item("Air compressors 1 & 2 in AUTO (no trip)", noTrip, noTrip ? "AUTO" : "tripped");
            blowers();
            item("Turning gear disengaged", !e.tg, e.tg ? "engaged" : "free");
            item("Indicator cocks closed", !e.cocks, e.cocks ? "open" : "closed");
            // A running engine passes without a blow-through. timeJump clears blown after a long
            // standstill, so a repair can open this item again.
            item("Blow-through / slow-turning done", e.blown || running(),
                 !e.blown                      ? "not done"
                 : e.blowKind == AirTurn::Slow ? "slow-turned"
                                               : "blown through");
            item("Two generators on the switchboard", el.onBus() >= 2, online);
            item("Aux boiler steam ≥ 5 bar", a.blr.p >= 5, bar(a.blr.p, 1));
            item("HFO purifier running", a.pur.feed && a.pur.seal,
                 a.pur.feed && a.pur.seal ? "purifying" : "stopped");
            item("Emergency generator in AUTO", el.edg.mode == CtlMode::Auto, edg);
            item("Control handed to the bridge", e.ctrl == Ctrl::Bridge, ctrlName(e.ctrl));
            break;
        case Checklist::Arr:
            item("Two generators on the switchboard", el.onBus() >= 2, online);
            item("Start air ≥ 25 bar, both compressors AUTO", a.pa >= 25 && noTrip, bar(a.pa, 1));
            blowers();
            item("LO, JCW and FO in normal range", a.loP >= 3 && a.jcw >= 70 && a.jcw <= 92 && foOk,
                 f(a.loP, 2) + " bar · " + f(a.jcw, 1) + " °C · " + f(a.visc, 1) + " cSt");
            // Stricter than the 0.5 used to name the fuel: at 0.9 the row reads "MGO 90 %" and
            // stays open. Outside an ECA it passes.
            item("ECA fuel changeover done (if required)", !a.eca.on || a.mgo > 0.95,
                 a.eca.on ? "MGO " + f(a.mgo * 100, 0) + " %" : "no ECA");
            item("Aux boiler steam ≥ 5 bar", a.blr.p >= 5, bar(a.blr.p, 1));
            item("Emergency generator in AUTO", el.edg.mode == CtlMode::Auto, edg);
            // Away from the bridge, an order must exist and equal the set command; the optional is
            // tested before it is read.
            item("Control at the bridge, telegraph answered",
                 e.ctrl == Ctrl::Bridge || (e.order && *e.order == e.cmd), ctrlName(e.ctrl));
            break;
        case Checklist::Fwe:
            item("Telegraph STOP, shaft at rest", e.cmd == 0 && atRest(),
                 f(engineRpm(), p.id == ProfileId::Ms4 ? 0 : 1) + " rpm");
            item("Control position ECR", e.ctrl == Ctrl::Ecr, ctrlName(e.ctrl));
            item("Main starting valve closed", !a.msv, a.msv ? "open" : "closed");
            item("Turning gear engaged", e.tg, e.tg ? "engaged" : "free");
            item("Indicator cocks open", e.cocks, e.cocks ? "open" : "closed");
            // The reverse of the blowers item above, which is why it is written out here.
            item("Auxiliary blowers OFF", !p.blowers || !e.blwAuto,
                 !p.blowers  ? "n/a (4-stroke)"
                 : e.blwAuto ? "AUTO"
                             : "OFF");
            item("LO pump kept running (cool-down)", a.lo.any(),
                 a.lo.any() ? "running" : "stopped");
            item("JCW preheater ON", a.pre, a.pre ? "ON" : "OFF");
            // Exactly one generator is wanted, so a second one left on line opens the item.
            item("One generator for harbour load", el.onBus() == 1, online);
            break;
    }
    return out;
}

// Succeeds even with items open: the reply confirms that the list was recorded, not that it was
// complete.
Reply Simulator::recordChecklist(Checklist c) {
    std::vector<CheckItem> items = checklist(c);
    std::string open;
    int k = 0;
    // k is still 0 at the first open item, so no separator comes before it; two open items read
    // "A; B".
    for (const auto& i : items)
        if (!i.done) open += (k++ ? "; " : "") + i.label;
    std::string text = std::string(checklistName(c)) + " checklist " +
                       (k == 0 ? std::string("completed")
                               : "recorded with " + std::to_string(k) + " item(s) open: " + open);
    addLogEntry("event", text);
    log(text);
    // The last argument is "1" only when no item is open.
    tell("chk",
         c == Checklist::Dep   ? "dep"
         : c == Checklist::Arr ? "arr"
                               : "fwe",
         k == 0 ? "1" : "0");
    return {true, text + "."};
}

}  // namespace zf::sim
