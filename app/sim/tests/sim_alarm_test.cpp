// The simulator's alarm and safety system: delays and reset thresholds, slowdowns and shutdowns
// through the plant, the emergency stop, the resets, the emergency run, the alarm list and the
// event log; the faults' alarms and clearing; maintenance jobs and the jump of the clock; the
// engine log, its text and CSV, the checklists and the stored settings read back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/registry.hpp"
#include "sim/sim.hpp"

namespace zf::sim {
// The tests' hand on the plant's readings: sets one and runs only the alarm scan, so that a
// threshold is met exactly.
struct StepAccess {
    // The accessors hand out references, so an assignment in a test changes the simulator's live
    // state.
    static Aux& aux(Simulator& s) { return s.aux_; }
    static Engine& eng(Simulator& s) { return s.eng_; }
    static Elec& el(Simulator& s) { return s.el_; }
    // The tick counter moves on with each scan while the plant itself is not stepped. A reading
    // set by a test therefore stays where it was put while delays and pre-warnings run out. One
    // tick is 0.1 s, so scan(s, 0.1) is a single pass.
    static void scan(Simulator& s, double seconds) {
        for (Ticks i = 0; i < ticks(seconds); ++i) {
            ++s.k_;
            s.scanAlarms();
        }
    }
};
}  // namespace zf::sim

using namespace zf::sim;

namespace {

ActArg num(double x, bool confirm = false) {
    ActArg a;
    a.num = x;
    a.confirm = confirm;
    return a;
}
// The number is optional because some actions take both, as text("", 2) does to name receiver 2.
ActArg text(std::string t, std::optional<double> n = std::nullopt) {
    ActArg a;
    a.text = std::move(t);
    a.num = n;
    return a;
}
ActArg yes() {
    ActArg a;
    a.confirm = true;
    return a;
}
// Gives the first entry with the tag, or null. The pointer leads into the simulator's own list, so
// use it before the next step, scan or acknowledgement changes that list.
const AlarmRecord* find(const Simulator& s, std::string_view tag) {
    for (const auto& r : s.alarmList())
        if (r.tag == tag) return &r;
    return nullptr;
}
// An alarm that has cleared but still waits for acknowledgement is in the list, yet counts as not
// active here.
bool active(const Simulator& s, std::string_view tag) {
    const AlarmRecord* r = find(s, tag);
    return r && r->act;
}
// Steps until the alarm is raised; its plant time, or -1.
double untilRaised(Simulator& s, std::string_view tag, double maxSeconds) {
    // The list is looked at before each step, so an alarm already there returns the present time
    // without moving the plant. The last step is covered by the check after the loop.
    for (Ticks i = 0; i < ticks(maxSeconds); ++i) {
        if (find(s, tag)) return s.t();
        s.step();
    }
    return find(s, tag) ? s.t() : -1;
}
// The log runs from oldest to newest, so the tags come out in the order they were raised. Entries
// of other kinds, such as events and acknowledgements, are left out.
std::vector<std::string> raisedInOrder(const Simulator& s) {
    std::vector<std::string> out;
    for (const auto& l : s.eventLog())
        if (l.ev == LogKind::Alarm) out.push_back(l.tag);
    return out;
}
// The whole text must match; part of a line is not enough.
bool logged(const Simulator& s, std::string_view text) {
    for (const auto& l : s.eventLog())
        if (l.txt == text) return true;
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Delays and reset thresholds

TEST(SimAlarm, RaisedAfterTheDelayAndClearedAtTheResetThreshold) {
    using Set = std::function<void(Simulator&, double)>;
    struct Row {
        const char* tag;
        Set set;
        // raise lies beyond the alarm limit, band between the limit and the reset threshold, clear
        // at or beyond the reset. For LO-P-LO, 2.7 bar held for 2 s raises the alarm, 2.85 keeps
        // it and 2.9 clears it.
        double raise, band, clear, delay;
    } rows[] = {
        {"LO-P-LO", [](Simulator& s, double x) { StepAccess::aux(s).loP = x; }, 2.7, 2.85, 2.9, 2},
        {"LO-T-HI", [](Simulator& s, double x) { StepAccess::aux(s).loT = x; }, 55.5, 54.5, 54, 5},
        {"JCW-T-LO", [](Simulator& s, double x) { StepAccess::aux(s).jcw = x; }, 49, 51.5, 52, 10},
        {"FO-SVC-LO", [](Simulator& s, double x) { StepAccess::aux(s).fq.lvl = x; }, 7.9, 8.3, 8.5,
         5},
        {"MSB-F-HI", [](Simulator& s, double x) { StepAccess::el(s).hz = x; }, 61.9, 61.7, 61.6, 5},
        {"BLR-LVL-LO", [](Simulator& s, double x) { StepAccess::aux(s).blr.lvl = x; }, -101, -97,
         -95, 3},
        {"EXH-DEV-3",
         [](Simulator& s, double x) {
             // The other units stay level at 350, so unit 3 stands out by exactly x. Index 2 is
             // unit 3.
             auto& e = StepAccess::eng(s);
             e.tex.fill(350);
             e.tex[2] = 350 + x;
         },
         41, 37, 35, 5},
        {"COMP-RUN", [](Simulator& s, double x) { StepAccess::aux(s).cRunT = ticks(x); }, 901, 700,
         600, 0},
    };
    Simulator s;
    for (const auto& r : rows) {
        // Each row starts from a fresh plant, so no alarm or half-run delay is carried over from
        // the row before.
        s.reset(Mode::Sea);
        r.set(s, r.raise);
        if (r.delay > 0) {
            // Stops one tick short of the delay: for LO-P-LO that is 1.9 s, and the single scan
            // further down completes the 2 s. COMP-RUN has no delay, so it has no "before" to
            // check.
            StepAccess::scan(s, r.delay - 0.1);
            EXPECT_FALSE(find(s, r.tag)) << r.tag << " before its delay";
        }
        StepAccess::scan(s, 0.1);
        ASSERT_TRUE(active(s, r.tag)) << r.tag << " at its delay";
        EXPECT_STREQ(alarmStateText(*find(s, r.tag)), "UNACK");
        r.set(s, r.band);
        // 30 s is longer than the longest delay in the table, so an alarm that let go slowly
        // inside the band would be caught.
        StepAccess::scan(s, 30);
        EXPECT_TRUE(active(s, r.tag)) << r.tag << " between raise and reset thresholds";
        r.set(s, r.clear);
        // One scan is enough to clear, as the delay applies to raising only. The entry stays in
        // the list because nobody has acknowledged it.
        StepAccess::scan(s, 0.1);
        ASSERT_TRUE(find(s, r.tag)) << r.tag;
        EXPECT_STREQ(alarmStateText(*find(s, r.tag)), "CLEARED · UNACK") << r.tag;
    }
    // a condition that drops before the delay starts its timer again
    s.reset(Mode::Sea);
    // Two spells of 1.5 s add up to 3 s, more than the 2 s delay. The alarm may stay away only if
    // the single scan at 3 bar between them set the timer back to zero.
    StepAccess::aux(s).loP = 2.7;
    StepAccess::scan(s, 1.5);
    StepAccess::aux(s).loP = 3;
    StepAccess::scan(s, 0.1);
    StepAccess::aux(s).loP = 2.7;
    StepAccess::scan(s, 1.5);
    EXPECT_FALSE(find(s, "LO-P-LO"));
}

TEST(SimAlarm, ValuesGroupsAndTheFourStrokeWords) {
    Simulator s;
    StepAccess::aux(s).loP = 2.7;
    StepAccess::eng(s).tex = {350, 350, 392, 350, 350, 350};
    // 6 s covers both delays, 2 s for the oil pressure and 5 s for the exhaust deviation.
    StepAccess::scan(s, 6);
    EXPECT_EQ(find(s, "LO-P-LO")->val, "2.70 bar");
    EXPECT_EQ(find(s, "EXH-DEV-3")->val, "+42 °C");
    StepAccess::aux(s).loP = 2.75;  // the value follows on the one-second tick
    StepAccess::scan(s, 1);
    EXPECT_EQ(find(s, "LO-P-LO")->val, "2.75 bar");
    // Pins the size of the alarm table: adding or removing a definition needs this number changed
    // too.
    EXPECT_EQ(alarmDefs().size(), 93u);

    // The group can't be told from the start of the tag: START-FAIL belongs to "ca" but
    // START-COCKS to "me", and OMD-HI sits with the lubricating oil.
    struct G {
        const char* tag;
        const char* group;
    } groups[] = {{"LO-P-LO", "lo"},   {"OMD-HI", "lo"},     {"ME-NOFUEL", "fo"},
                  {"PUR-WIO", "fo"},   {"SW-P-LO", "cw"},    {"START-FAIL", "ca"},
                  {"BLR-LOCK", "exh"}, {"DG1-OVL", "elc"},   {"ESB-DEAD", "elc"},
                  {"OVERSPEED", "me"}, {"START-COCKS", "me"}};
    for (const auto& g : groups) EXPECT_STREQ(alarmGroup(g.tag), g.group) << g.tag;

    // Only the wording for air and pressure changes. The scavenge box keeps its name, and a tag
    // inside the text, such as SCAV-P-LO, must come through untouched.
    EXPECT_EQ(ms4Wording("Scavenge air temperature high"), "Charge air temperature high");
    EXPECT_EQ(ms4Wording("Scavenge box temp high unit 2"), "Scavenge box temp high unit 2");
    EXPECT_EQ(ms4Wording("SCAV-P-LO low scavenge pressure"), "SCAV-P-LO low charge air pressure");
    Simulator m;
    // The profile is set before the alarm is raised, and the record's own text is then expected in
    // the four-stroke wording.
    m.setProfile("ms4");
    StepAccess::eng(m).tsc = 60;
    StepAccess::scan(m, 6);
    ASSERT_TRUE(find(m, "SCAV-T-HI"));
    EXPECT_EQ(find(m, "SCAV-T-HI")->txt, "Charge air temperature high");
}

// ---------------------------------------------------------------------------------------------
// Slowdowns and shutdowns through the plant

TEST(SimSafety, LoFilterChokedToTheLowLowShutdown) {
    Simulator s;
    // Takes the stand-by pump out of the picture, so that the choked filter alone decides how far
    // the pressure falls.
    s.act("lostby", {});
    s.inject("lofilt", std::nullopt);
    s.run(ticks(400));
    std::vector<std::string> want = {"LO-FLT-DP", "LO-P-LO", "LO-P-SLD", "LO-P-SHD"};
    std::vector<std::string> got;
    // Other systems may raise alarms in the same 400 s, so only the lubricating oil tags are
    // compared. Their order shows the stages: filter, low pressure, slowdown, shutdown.
    for (const auto& t : raisedInOrder(s))
        if (t.rfind("LO-", 0) == 0) got.push_back(t);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(logged(s, "Slowdown executed: LO inlet pressure low"));
    EXPECT_TRUE(s.safety().shd);
    EXPECT_EQ(s.safety().shdR, "LO inlet pressure low-low");
    EXPECT_EQ(s.statusText(), "SHUTDOWN");
    EXPECT_NE(s.engine().phase, Phase::Run);
    // The slowdown is executed before the shutdown, so each counter ends at one.
    EXPECT_EQ(s.engine().cnt.shd, 1);
    EXPECT_EQ(s.engine().cnt.sld, 1);
    // the resets in their order: telegraph, condition, then done
    EXPECT_EQ(s.resetShutdown().message,
              "Set the telegraph to STOP before resetting the shutdown.");
    // Telegraph position 0 is STOP. With that condition met, the next refusal comes from the oil
    // pressure, which still counts while the engine turns; hence the check on turning().
    s.setTelegraph(0);
    if (s.turning())
        EXPECT_EQ(s.resetShutdown().message,
                  "Shutdown condition still present: LO inlet pressure low-low — shutdown.");
    // Gives the engine time to come to rest, after which the low-low pressure no longer blocks the
    // reset.
    s.run(ticks(900));
    EXPECT_FALSE(s.turning());
    // safetyReset takes back the shutdown and the slowdown together, which is why both resets
    // after it find nothing to do.
    Reply r = s.safetyReset();
    EXPECT_EQ(r.message, "Safety system reset.");
    EXPECT_FALSE(s.safety().shd || s.safety().sld);
    EXPECT_EQ(s.resetShutdown().message, "No shutdown to reset.");
    EXPECT_EQ(s.safetyReset().message, "Nothing to reset — safety system normal.");
}

TEST(SimSafety, JcwPumpStoppedSlowdownCancelledAndCleared) {
    Simulator s;
    // The same action stops and starts the pump. Stopping it is sent with a confirmation here;
    // starting it again further down goes without.
    s.act("jwp", yes());
    ASSERT_FALSE(s.aux().jwp);
    // The alarm has a 5 s delay; the tolerance allows for a tick of 0.1 s either way.
    EXPECT_NEAR(untilRaised(s, "JCW-P-LO", 10), 5, 0.15);
    s.step();
    ASSERT_TRUE(s.safety().sldP);
    EXPECT_TRUE(s.safety().sldP->can);
    EXPECT_EQ(s.safety().sldP->txt, "JCW pump stopped / pressure low");
    EXPECT_EQ(s.cancelSlowdown().message,
              "Slowdown cancelled — the cause is still there. Watch it closely.");
    // 30 s is more than the 20 s pre-warning, so a slowdown that had not really been cancelled
    // would have been executed by now.
    s.run(ticks(30));
    EXPECT_FALSE(s.safety().sld);
    EXPECT_FALSE(s.safety().sldP) << "a cancelled tag raises no new pre-warning";
    EXPECT_EQ(s.engine().cnt.sldCan, 1);
    EXPECT_EQ(s.cancelSlowdown().message, "No slowdown pending.");
    // once the pump runs the alarm clears and the cancellation is forgotten
    s.act("jwp", {});
    s.run(ticks(2));
    EXPECT_FALSE(active(s, "JCW-P-LO"));
    // The cancellation lasts only as long as the alarm. With the list empty, the tag no longer
    // counts as cancelled.
    EXPECT_TRUE(s.safety().sldCan.empty());
}

TEST(SimSafety, SlowdownAfterItsPreWarningAndItsReset) {
    Simulator s;
    // The pump flag is set directly and only the alarm scan runs, so the engine stays in its
    // running state and the status text can be checked.
    StepAccess::aux(s).jwp = false;
    StepAccess::scan(s, 5);
    ASSERT_TRUE(active(s, "JCW-P-LO"));
    // One tick short of the 20 s pre-warning. The 0.1 s remaining is rounded up, so left still
    // reads 1.
    StepAccess::scan(s, 19.9);
    EXPECT_FALSE(s.safety().sld);
    EXPECT_EQ(s.safety().sldP->left, 1);
    StepAccess::scan(s, 0.1);
    EXPECT_TRUE(s.safety().sld);
    EXPECT_EQ(s.safety().sldR, "JCW pump stopped / pressure low");
    EXPECT_EQ(s.statusText(), "RUNNING AHEAD · SLOWDOWN");
    EXPECT_TRUE(logged(s, "Slowdown executed: JCW pump stopped / pressure low"));
    // The reset checks the cause first and the telegraph second. The pump is put back below to get
    // from the first refusal to the second.
    EXPECT_EQ(s.resetSlowdown().message,
              "Slowdown condition still present: JCW pump stopped / pressure low.");
    StepAccess::aux(s).jwp = true;
    StepAccess::scan(s, 0.1);
    EXPECT_EQ(s.resetSlowdown().message,
              "Bring the telegraph to SLOW or below before resetting the slowdown.");
    EXPECT_TRUE(s.safety().sld);
    // An astern order meets the "SLOW or below" condition as well.
    s.setTelegraph(-2);
    EXPECT_EQ(s.resetSlowdown().message, "Slowdown reset.");
    EXPECT_EQ(s.resetSlowdown().message, "No slowdown to reset.");
}

TEST(SimSafety, SlowdownAlarmThatClearsDuringThePreWarningNeverSlows) {
    Simulator s;
    s.act("jwp", yes());
    untilRaised(s, "JCW-P-LO", 10);
    // Halfway through the 20 s pre-warning, so the pump comes back before the slowdown is due.
    s.run(ticks(10));
    ASSERT_TRUE(s.safety().sldP);
    s.act("jwp", {});
    // Runs well past the moment at which the slowdown would have come, to show that the countdown
    // was dropped and not just paused.
    s.run(ticks(30));
    EXPECT_FALSE(s.safety().sldP);
    EXPECT_FALSE(s.safety().sld);
    EXPECT_EQ(s.engine().cnt.sld, 0);
}

TEST(SimSafety, OilMistCannotBeCancelledOverriddenOrReset) {
    Simulator s;
    s.inject("omd", std::nullopt);
    // untilRaised gives -1 when the alarm never comes, so a time above zero proves that it did.
    ASSERT_GT(untilRaised(s, "OMD-HI", 300), 0);
    s.step();
    ASSERT_TRUE(s.safety().sldP);
    EXPECT_FALSE(s.safety().sldP->can);
    EXPECT_TRUE(s.safety().omdLatch);
    EXPECT_EQ(s.cancelSlowdown().message,
              "Oil mist in crankcase high — this slowdown cannot be cancelled.");
    // The argument is the confirmation, not the wanted state. While the override is off, an
    // unconfirmed call only asks; while it is on, the same call switches it off, as the next test
    // does.
    EXPECT_TRUE(s.emergencyRun(false).confirm);
    EXPECT_EQ(s.emergencyRun(true).message,
              "EMERGENCY RUN — cancellable slowdowns overridden. Shutdowns still active.");
    EXPECT_TRUE(s.safety().sldP) << "the override leaves the oil-mist pre-warning";
    // With the step taken after the alarm this makes 9.9 s, and the step that follows completes
    // the 10 s.
    s.run(ticks(9.8));
    EXPECT_FALSE(s.safety().sld);
    s.step();
    EXPECT_TRUE(s.safety().sld) << "10 s pre-warning";
    EXPECT_EQ(s.safety().sldTag, "OMD-HI");
    s.setTelegraph(0);
    // Ten minutes at STOP don't release the latch. The reset is still refused and points to the
    // crankcase inspection.
    s.run(ticks(600));
    EXPECT_EQ(s.resetSlowdown().message,
              "Oil mist: stop the engine, keep LO running, wait 20 min, then inspect the crankcase "
              "(Maintenance). Do not reset and carry on.");
    // the instructor's clear releases the latch
    s.clearFault("omd");
    EXPECT_FALSE(s.safety().omdLatch);
}

TEST(SimSafety, EmergencyRunCancelsJcwSlowdownButNotTheShutdown) {
    Simulator s;
    ASSERT_TRUE(s.emergencyRun(true).ok);
    // The counter goes up once for switching the override on and, further down, once more for the
    // slowdown it cancels.
    EXPECT_EQ(s.engine().cnt.ovr, 1);
    s.inject("tcv", std::nullopt);
    ASSERT_GT(untilRaised(s, "JCW-T-SLD", 400), 0);
    s.step();
    EXPECT_FALSE(s.safety().sldP);
    EXPECT_TRUE(s.safety().cancelled("JCW-T-SLD"));
    EXPECT_EQ(s.engine().cnt.ovr, 2);
    // a shutdown still stops the engine
    StepAccess::aux(s).jcw = 110;
    // Only the scan runs, so the plant can't cool the 110 °C while the shutdown alarm's delay
    // passes.
    StepAccess::scan(s, 20);
    EXPECT_TRUE(s.safety().shd);
    EXPECT_EQ(s.safety().shdR, "JCW outlet temp very high — shutdown (engine damage risk)");
    // switching off takes back what the override cancelled
    EXPECT_EQ(s.emergencyRun(false).message, "Emergency run OFF — safety system normal.");
    // Without this the tag would stay cancelled after the override is off, and the slowdown would
    // remain blocked.
    EXPECT_FALSE(s.safety().cancelled("JCW-T-SLD"));
    EXPECT_TRUE(logged(s, "Emergency run (override) ON"));
    EXPECT_TRUE(logged(s, "Emergency run (override) OFF"));
}

TEST(SimSafety, EmergencyStopAndItsReset) {
    Simulator s;
    // The first push carries no confirmation and must change nothing but ask for one.
    Reply first = s.act("esd", {});
    EXPECT_TRUE(first.confirm);
    EXPECT_EQ(first.message, "Emergency stop: press and hold, or tap again within 3 s to confirm.");
    EXPECT_FALSE(s.safety().esd);
    EXPECT_EQ(s.act("esd", yes()).message, "EMERGENCY STOP activated.");
    EXPECT_EQ(s.act("esd", yes()).message, "Emergency stop is already active.");
    EXPECT_EQ(s.safety().shdR, "Emergency stop");
    EXPECT_EQ(s.statusText(), "EMERGENCY STOP");
    // The shutdown reason and status are there at once; the ESD alarm and the horn are checked
    // after a step.
    s.step();
    EXPECT_TRUE(active(s, "ESD"));
    EXPECT_EQ(s.horn(), Horn::Shutdown);
    s.run(ticks(5));
    EXPECT_NE(s.engine().phase, Phase::Run);
    EXPECT_EQ(s.act("shdreset", {}).message,
              "Set the telegraph to STOP before resetting the shutdown.");
    EXPECT_TRUE(s.safety().esd) << "a refused reset changes nothing";
    s.setTelegraph(0);
    // No measured condition stands behind an emergency stop, so the telegraph at STOP is enough.
    // The reset also clears the ESD alarm without waiting for a step.
    EXPECT_EQ(s.act("shdreset", {}).message, "Shutdown reset.");
    EXPECT_FALSE(s.safety().esd || s.safety().shd);
    EXPECT_FALSE(active(s, "ESD"));
    EXPECT_TRUE(logged(s, "Emergency stop pushed"));
    EXPECT_TRUE(logged(s, "Shutdown reset"));
}

// ---------------------------------------------------------------------------------------------
// The alarm list and the event log

TEST(SimAlarm, AcknowledgeRaiseAgainAndEvents) {
    Simulator s;
    StepAccess::aux(s).loP = 2.7;
    StepAccess::aux(s).fq.lvl = 7;
    StepAccess::scan(s, 6);
    // The last argument marks an event: something that happened once and has no condition that
    // could clear later. Its state therefore reads EVENT and it leaves the list when acknowledged.
    s.raise("LO-STBY", "LO stand-by pump 2 auto-started", AlarmClass::A, "Pump 2", true);
    ASSERT_EQ(s.alarmList().front().tag, "LO-STBY") << "newest first";
    EXPECT_STREQ(alarmStateText(s.alarmList().front()), "EVENT · UNACK");
    EXPECT_EQ(s.horn(), Horn::Alarm);
    // the service tank recovers: cleared, unacknowledged
    StepAccess::aux(s).fq.lvl = 9;
    StepAccess::scan(s, 0.1);
    // An empty tag acknowledges the whole list, which puts one ACK per entry in the event log,
    // three here.
    EXPECT_TRUE(s.acknowledge(""));
    EXPECT_EQ(s.alarmList().size(), 1u)
        << "the cleared alarm and the event leave, the active stays";
    EXPECT_STREQ(alarmStateText(*find(s, "LO-P-LO")), "ACTIVE");
    EXPECT_EQ(s.horn(), Horn::Off);
    // The one alarm left is already acknowledged, so there is nothing to do and the answer is
    // false.
    EXPECT_FALSE(s.acknowledge(""));
    // an acknowledged alarm that clears leaves the list
    StepAccess::aux(s).loP = 3;
    StepAccess::scan(s, 0.1);
    EXPECT_TRUE(s.alarmList().empty());
    // raised again: unacknowledged and on top
    StepAccess::aux(s).loP = 2.7;
    StepAccess::scan(s, 2);
    EXPECT_STREQ(alarmStateText(*find(s, "LO-P-LO")), "UNACK");
    // The tank alarm left the list earlier, so naming its tag acknowledges nothing.
    EXPECT_FALSE(s.acknowledge("FO-SVC-LO"));
    EXPECT_TRUE(s.acknowledge("LO-P-LO"));
    std::vector<std::string> kinds;
    for (const auto& l : s.eventLog()) kinds.push_back(logKindName(l.ev));
    // In order: the start of the session, two alarms, the pump event, the tank back to normal,
    // three acknowledgements, the oil pressure back to normal, its second alarm and the
    // acknowledgement of that.
    std::vector<std::string> want = {"INFO", "ALARM", "ALARM",  "EVENT", "NORMAL", "ACK",
                                     "ACK",  "ACK",   "NORMAL", "ALARM", "ACK"};
    EXPECT_EQ(kinds, want);
}

TEST(SimAlarm, EventLogKeepsTheLastEighty) {
    Simulator s;
    // The unit alternates between 1 and 2 and each call toggles its pump, so the texts repeat
    // every four calls: 1 out, 2 out, 1 in, 2 in. The last call, i = 99, cuts unit 2 in. The 80
    // entries kept begin at i = 20, which cuts unit 1 out.
    for (int i = 0; i < 100; ++i) s.act("cut", num(1 + i % 2));
    ASSERT_EQ(s.eventLog().size(), 80u);
    EXPECT_EQ(s.eventLog().back().txt, "Fuel pump unit 2 cut in");
    EXPECT_EQ(s.eventLog().front().txt, "Fuel pump unit 1 cut out");
    s.reset(Mode::Ready);
    EXPECT_EQ(s.eventLog().size(), 1u) << "a reset starts the log again";
    EXPECT_TRUE(s.alarmList().empty());
}

// ---------------------------------------------------------------------------------------------
// Faults: the alarm each one brings, and clearing

TEST(SimFaults, EachFaultRaisesItsAlarmAndClears) {
    struct Row {
        const char* fault;
        const char* prof;
        const char* alarm;
        // The longest time in seconds the alarm may take, not the time it is expected at.
        double within;
    } rows[] = {
        {"fv", "cam", "EXH-DEV-3", 120},      {"exv", "cam", "EXH-DEV-5", 150},
        {"blowby", "cam", "SCAV-BOX-2", 150}, {"scav", "cam", "SCAV-FIRE-4", 40},
        {"tcfoul", "cam", "SCAV-P-LO", 200},  {"acfoul", "cam", "SCAV-T-HI", 200},
        {"tcv", "cam", "JCW-T-HI", 120},      {"lofilt", "cam", "LO-FLT-DP", 200},
        {"lopump", "cam", "LO-P1-TRIP", 1},   {"omd", "cam", "OMD-HI", 200},
        {"fobst", "cam", "FO-P1-TRIP", 1},    {"visc", "cam", "FO-V-HI", 60},
        {"comp", "cam", "COMP1-TRIP", 1},     {"cyllub", "cam", "CYL-LUB", 30},
        {"fpstick", "cam", "EXH-DEV-2", 60},  {"purbowl", "cam", "PUR-SEAL", 1},
        {"purheat", "cam", "PUR-T-LO", 120},  {"blrfwp", "cam", "BLR-LVL-LO", 300},
        {"hpsfail", "elec", "HPS-P-LO", 100}, {"fiva", "elec", "EXH-DEV-3", 60},
        {"dgtrip", "cam", "MSB-BLK", 1},      {"hull", "cam", "OVERLOAD", 600},
    };
    for (const auto& r : rows) {
        // A new simulator for each fault, so that no alarm from the previous row can satisfy this
        // one.
        Simulator s;
        if (std::string_view(r.prof) != "cam") s.setProfile(r.prof);
        // Both stand-by pumps are taken out so that they can't make up for a pump trip or a choked
        // filter before the alarm is raised.
        s.act("lostby", {});
        s.act("fostby", {});
        ASSERT_TRUE(s.inject(r.fault, std::nullopt).ok) << r.fault;
        EXPECT_GT(untilRaised(s, r.alarm, r.within), 0) << r.fault << " → " << r.alarm;
        s.clearFault(r.fault);
        // Only the fault has to be gone at once. Its alarm may stay listed, so it isn't checked.
        EXPECT_FALSE(s.faults().active(faultByKey(r.fault)->id)) << r.fault;
    }
    // clearing undoes what the fault did once
    Simulator s;
    s.inject("lopump", std::nullopt);
    s.inject("comp", std::nullopt);
    s.inject("lofilt", std::nullopt);
    s.run(ticks(120));
    s.clearFault("lopump");
    s.clearFault("comp");
    s.clearFault("lofilt");
    // These faults leave marks on the plant, such as trip flags and filter clogging. Dropping the
    // fault alone would leave the pump and compressor tripped, so clearing has to undo the marks
    // too.
    EXPECT_FALSE(s.aux().lo.trip[0] || s.aux().lo.trip[1]);
    EXPECT_FALSE(s.aux().cTrip[0]);
    EXPECT_EQ(s.aux().clog[0] + s.aux().clog[1], 0);
    EXPECT_EQ(s.clearFault("lopump").message, "LO pump trip is not active.");
}

TEST(SimFaults, InjectionRefusedWhereItDoesNotBelong) {
    Simulator s;
    // This fault needs the "elec" profile used in the table above; the default engine is "cam".
    EXPECT_FALSE(s.inject("hpsfail", std::nullopt).ok);
    // Every ordered comparison with NaN is false, so a range check that only rejects values too
    // low or too high would let it through.
    EXPECT_FALSE(s.inject("fv", std::nan("")).ok) << "a unit that is not a number";
    EXPECT_FALSE(s.faults().active(Fault::fv));
    EXPECT_FALSE(s.inject("fv", INFINITY).ok);
    // The flag is set directly, without starting a real scenario, since the refusal of the inject
    // action needs nothing more.
    s.scenario().running = true;
    EXPECT_EQ(s.act("inject", text("fv")).message,
              "Fault injection is disabled during a scenario.");
}

// ---------------------------------------------------------------------------------------------
// Maintenance

namespace {
// A ready plant stopped and immobilised: turning gear in, main starting valve closed.
void immobilise(Simulator& s) {
    // Both actions are toggles, so the plant must come in with the gear out and the valve open.
    // The assertions catch a wrong start, but a failed ASSERT in a helper leaves only the helper,
    // not the calling test.
    s.act("tg", {});
    s.act("msv", {});
    ASSERT_TRUE(s.engine().tg);
    ASSERT_FALSE(s.aux().msv);
}
}  // namespace

TEST(SimMaint, JobsRefusedUntilTheirNeedsAreMet) {
    struct Row {
        const char* job;
        // Brings the plant just far enough to meet the needs before the one under test. The three
        // mfv rows show the order: engine stopped, turning gear in, starting valve closed.
        std::function<void(Simulator&)> setup;
        const char* message;
    } rows[] = {
        {"mxx", [](Simulator&) {}, "Unknown job."},
        {"mhps", [](Simulator&) {}, "Unknown job."},  // no HPS on the camshaft engine
        {"mfv", [](Simulator&) {}, "Stop the engine first."},
        {"mfv", [](Simulator& s) { s.reset(Mode::Ready); },
         "Engage the turning gear first (engine immobilised)."},
        {"mfv", [](Simulator& s) { s.reset(Mode::Ready), s.act("tg", {}); },
         "Close the main starting valve first."},
        {"mac", [](Simulator&) {}, "Stop the engine first."},
        {"minsp", [](Simulator& s) { s.reset(Mode::Ready); }, "Engage the turning gear first."},
        {"mtcw", [](Simulator&) {},
         "Reduce load to 50 % MCR or less (or stop the engine) for a water wash."},
        {"mleak", [](Simulator&) {}, "Isolate air receiver 2 first."},
        {"mpur", [](Simulator&) {}, "Stop the purifier and let the bowl come to rest first."},
        {"medg", [](Simulator& s) { s.inject("dgtrip", std::nullopt), s.run(ticks(3)); },
         "EDG is cranking or on load — wait until it is off load."},
    };
    for (const auto& r : rows) {
        Simulator s;
        r.setup(s);
        // Unit 1 is valid throughout, so a refusal must come from the job or the plant and not
        // from the number.
        Reply a = s.startJob(r.job, 1);
        EXPECT_FALSE(a.ok) << r.job;
        EXPECT_EQ(a.message, r.message) << r.job;
    }
    Simulator s(Mode::Ready);
    immobilise(s);
    EXPECT_EQ(s.startJob("mfv", std::nan("")).message,
              "Unit must be a cylinder number from 1 to 6.");
    // A refused job must not use up time.
    EXPECT_DOUBLE_EQ(s.t(), 0);
}

TEST(SimMaint, FuelValveChangeOnTheWrongUnitAndTheRightOne) {
    Simulator s;
    s.inject("fv", 3);
    s.run(ticks(180));
    // Index 2 is the faulty unit 3, compared with its healthy neighbour, unit 4.
    double hot = s.engine().tex[2] - s.engine().tex[3];
    EXPECT_GT(hot, 60) << "the unit runs up to 70 °C hotter";
    s.setTelegraph(0);
    s.run(ticks(900));
    immobilise(s);
    double t0 = s.t();
    // A job on the wrong unit still costs its full 45 min, or 2700 s, and leaves the fault in
    // place. With the engine immobilised the clock jumps by that time within the call.
    Reply wrong = s.startJob("mfv", 4);
    EXPECT_EQ(wrong.message, "Change fuel valve: no defect found. Time used 45:00.");
    EXPECT_DOUBLE_EQ(s.t() - t0, 2700);
    EXPECT_TRUE(s.faults().active(Fault::fv));
    Reply right = s.startJob("mfv", 3);
    EXPECT_EQ(right.message, "Change fuel valve: defect found and repaired. Time used 45:00.");
    EXPECT_FALSE(s.faults().active(Fault::fv));
}

TEST(SimMaint, CrankcaseInspectionWaitsTwentyMinutes) {
    Simulator s;
    s.inject("omd", std::nullopt);
    ASSERT_GT(untilRaised(s, "OMD-HI", 300), 0);
    s.setTelegraph(0);
    while (!s.atRest()) s.step();
    immobilise(s);
    // omdStopT counts the ticks since the stop, so only the rest up to 19 min is run, however long
    // the engine took to be immobilised. That leaves 1:00 of the 20 min.
    s.run(ticks(19 * 60) - s.engine().omdStopT);
    EXPECT_EQ(s.crankcaseText(), "1:00 to wait");
    Reply early = s.startJob("minsp", std::nullopt);
    EXPECT_EQ(early.message,
              "Explosion risk — wait at least 20 min after stop with LO running before opening the "
              "crankcase (19:00 so far).");
    // Trying too early is refused and also counted.
    EXPECT_EQ(s.engine().cnt.early, 1);
    s.run(ticks(60));
    EXPECT_EQ(s.crankcaseText(), "may be opened now");
    double t0 = s.t(), jcw0 = s.aux().jcw;
    Reply r = s.startJob("minsp", std::nullopt);
    EXPECT_EQ(r.message,
              "Inspect crankcase / renew bearing: hot bearing found and renewed. Time used "
              "8:00:00.");
    EXPECT_FALSE(s.safety().omdLatch);
    EXPECT_DOUBLE_EQ(s.engine().omd, 6);
    EXPECT_FALSE(s.faults().active(Fault::omd));
    // the jump of 8 h at once: the clock, the cooling of the engine, the receivers
    EXPECT_DOUBLE_EQ(s.t() - t0, 28800);
    // The jacket water nears its target exponentially with a time constant of 3000 s: 65 °C with
    // preheater and pump on, otherwise 30 °C. After 28800 s the factor is exp(-9.6), about
    // 0.00007, so hardly any of the old difference is left.
    double target = s.aux().pre && s.aux().jwp ? 65 : 30;
    EXPECT_NEAR(s.aux().jcw, target + (jcw0 - target) * std::exp(-28800.0 / 3000), 1e-9);
    // The exhaust temperature takes the jacket water's value, held between 35 and 80 °C.
    EXPECT_DOUBLE_EQ(s.engine().tex[0], std::max(35.0, std::min(s.aux().jcw, 80.0)));
    EXPECT_GE(s.aux().r[0], 30);
    EXPECT_FALSE(s.engine().blown);
    // The renewed bearing also ends the waiting time, so the crankcase text goes back to its
    // normal line.
    EXPECT_EQ(s.engine().omdStopT, 0);
    EXPECT_EQ(s.crankcaseText(), "no oil mist alarm");
}

TEST(SimMaint, WaterWashRunsAtHalfLoadAndAborts) {
    Simulator s;
    s.inject("tcfoul", std::nullopt);
    s.run(ticks(180));
    // Makes sure the load is really above the limit, so that the refusal below is due to load and
    // nothing else.
    ASSERT_GT(s.engine().L, 0.55);
    EXPECT_FALSE(s.startJob("mtcw", std::nullopt).ok);
    s.setTelegraph(3);  // HALF: below 50 %
    s.run(ticks(300));
    ASSERT_LT(s.engine().L, 0.5);
    // The wash needs a running engine, so it runs along with the plant for 10 min instead of
    // jumping the clock.
    EXPECT_EQ(s.startJob("mtcw", std::nullopt).message,
              "Job started: T/C turbine water wash (10:00).");
    EXPECT_EQ(s.startJob("mlub", std::nullopt).message,
              "Finish the current job first: T/C turbine water wash.");
    s.run(ticks(300));
    EXPECT_LT(s.faults().sev(Fault::tcfoul), 0.6) << "the wash cleans while it runs";
    // With the 300 s already run this makes 601 s, just past the 10 min.
    s.run(ticks(301));
    EXPECT_FALSE(s.job());
    EXPECT_FALSE(s.faults().active(Fault::tcfoul));
    EXPECT_TRUE(logged(s, "T/C turbine water wash completed — defect found and repaired."));
    // raised above 55 % load it aborts
    s.startJob("mtcw", std::nullopt);
    // The wash may start at 50 % load but is aborted only above 55 %, so small swings around the
    // limit don't end it.
    s.setTelegraph(5);
    s.run(ticks(300));
    EXPECT_FALSE(s.job());
    EXPECT_TRUE(logged(s, "Water wash aborted — load above 50 % or engine stopped."));
}

TEST(SimMaint, TimedJobAtSea) {
    Simulator s;
    s.inject("airleak", std::nullopt);
    // The receiver number counts from one, so 2 is index 1 in rin and r. Isolating it is what the
    // job asks for first.
    s.act("rin", text("", 2));
    ASSERT_FALSE(s.aux().rin[1]);
    EXPECT_EQ(s.startJob("mleak", std::nullopt).message,
              "Job started: Repair receiver 2 leak (30:00).");
    // The receiver is emptied when the job starts, not when it ends.
    EXPECT_DOUBLE_EQ(s.aux().r[1], 0);
    // One tick short of the 30 min, so the single step after it must finish the job.
    s.run(ticks(1799.9));
    EXPECT_TRUE(s.job());
    s.step();
    EXPECT_FALSE(s.job());
    EXPECT_FALSE(s.faults().active(Fault::airleak));
}

// ---------------------------------------------------------------------------------------------
// Engine log and checklists

TEST(SimLog, EntriesOfARun) {
    Simulator s(Mode::Ready);
    ASSERT_EQ(s.engineLogEntries().size(), 1u);
    EXPECT_EQ(s.engineLogEntries()[0].txt, "New log session — simulator reset, ready to start");
    EXPECT_EQ(s.engineLogEntries()[0].clk, "08:00");
    s.run(ticks(3600));
    const LogEntry& h = s.engineLogEntries().back();
    EXPECT_EQ(h.type, "hourly");
    EXPECT_EQ(h.txt, "Hourly reading");
    EXPECT_EQ(h.day, 1);
    EXPECT_EQ(h.clk, "09:00");
    // 57600 s are 16 h, which takes the clock from 08:00 to midnight and so into day 2. The log
    // then holds the opening entry and 16 hourly readings.
    s.run(ticks(57600 - 3600));
    EXPECT_EQ(s.engineLogEntries().back().day, 2);
    EXPECT_EQ(s.engineLogEntries().back().clk, "00:00");
    EXPECT_EQ(s.engineLogEntries().size(), 17u);

    // events and slowdowns are logged, a plain condition alarm is not
    Simulator a;
    a.act("lostby", {});
    a.inject("lofilt", std::nullopt);
    a.run(ticks(330));
    std::vector<std::string> alarms;
    for (const auto& e : a.engineLogEntries())
        if (e.type == "alarm") alarms.push_back(e.txt);
    ASSERT_GE(alarms.size(), 2u);
    // rfind with position 0 tests the start of the text only, as what stands in the bracket
    // depends on the run.
    EXPECT_EQ(alarms[0].rfind("LO inlet pressure low — slowdown (", 0), 0u) << alarms[0];
    // The bracket right after "low" marks the plain low-pressure alarm; the slowdown's text has
    // more words before it and doesn't match.
    for (const auto& t : alarms) EXPECT_EQ(t.find("LO inlet pressure low ("), std::string::npos);
}

TEST(SimLog, AsternTextAndManualReading) {
    Simulator s;
    s.setTelegraph(0);
    s.run(ticks(120));
    s.setTelegraph(-3);
    s.run(ticks(120));
    ASSERT_LT(s.engine().n, 0);
    EXPECT_EQ(s.act("reading", {}).message, "Reading recorded.");
    std::string text = s.logText();
    // The text ends without a line break, so what follows the last one is the newest entry.
    std::string last = text.substr(text.rfind('\n') + 1);
    // Two runs of 120 s put the clock at 08:04. The minus sign belongs to the speed, which is
    // negative when running astern.
    EXPECT_EQ(last.rfind("Day 1 08:04  ENTRY  -", 0), 0u) << last;
    EXPECT_NE(last.find(" rpm (astern)  "), std::string::npos) << last;
    EXPECT_NE(last.find("  scav "), std::string::npos);
    EXPECT_EQ(last.substr(last.size() - 16), "  Manual reading");
    Simulator m;
    m.setProfile("ms4");
    EXPECT_NE(m.logText().find("  charge air "), std::string::npos);
    EXPECT_EQ(m.logColumns()[6], "Ch. air bar");
}

TEST(SimLog, DepartureChecklistWithTheBridgeItemOpen) {
    Simulator s(Mode::Ready);
    // The ready plant meets every departure item but one, so a changed start state would show up
    // in the count of open items.
    auto items = s.checklist(Checklist::Dep);
    ASSERT_EQ(items.size(), 15u);
    EXPECT_EQ(s.checklist(Checklist::Arr).size(), 8u);
    EXPECT_EQ(s.checklist(Checklist::Fwe).size(), 9u);
    Reply r = s.act("chkrec", text("dep"));
    EXPECT_EQ(r.message,
              "Departure standby checklist recorded with 1 item(s) open: Control handed to the "
              "bridge.");
    // The log entry has the same words as the reply, without its full stop.
    EXPECT_EQ(s.engineLogEntries().back().txt,
              "Departure standby checklist recorded with 1 item(s) open: Control handed to the "
              "bridge");
    s.setControl("BRIDGE");
    EXPECT_EQ(s.act("chkrec", text("dep")).message, "Departure standby checklist completed.");
    EXPECT_FALSE(s.act("chkrec", text("xyz")).ok);
    // finished with engine from the sea state: most items open
    Simulator sea;
    auto fwe = sea.checklist(Checklist::Fwe);
    // The items are read by position, so a new or moved line in the checklist shifts these
    // numbers.
    EXPECT_FALSE(fwe[0].done);
    EXPECT_EQ(fwe[1].detail, "BRIDGE");
    EXPECT_EQ(fwe[8].detail, "1 on line");
    EXPECT_TRUE(fwe[8].done);
}

// ---------------------------------------------------------------------------------------------
// Through the commands: the demonstration, the CSV with hostile text, the stored log and the
// settings read back

namespace {
// Sends the command as a line of JSON and parses the reply, so the argument checks and the text
// form are tested too. The registry is shared by the tests; one that needs a known plant must send
// simReset first.
zf::Json call(const std::string& cmd, const zf::Json& args) {
    return zf::Json::parse(
        zf::Registry::instance().callLine(zf::Json{{"cmd", cmd}, {"args", args}}.dump()));
}
}  // namespace

TEST(SimCommands, LoFilterChokedWithoutStandbyShutsTheEngineDown) {
    call("simReset", {{"state", "sea"}});
    call("simAct", {{"action", "lostby"}});
    call("simAct", {{"action", "inject"}, {"arg", "lofilt"}});
    call("simStep", {{"seconds", 400}});
    auto a = call("simAlarms", zf::Json::object());
    EXPECT_EQ(a["safety"]["shd"], true);
    EXPECT_EQ(a["safety"]["shdReason"], "LO inlet pressure low-low");
    EXPECT_EQ(a["horn"], "shutdown");
    EXPECT_EQ(a["groups"]["lo"], true);
    // Without an argument the action acknowledges everything. That alone silences the horn; no
    // reset of the shutdown is sent.
    auto ack = call("simAct", {{"action", "ack"}});
    EXPECT_EQ(ack["message"], "Acknowledged.");
    EXPECT_EQ(call("simAlarms", zf::Json::object())["horn"], "off");
}

TEST(SimCommands, LogCsvNeutralisesHostileText) {
    call("simReset", {{"state", "ready"}});
    zf::Json stored = zf::Json::array();
    // A spreadsheet may take a cell that begins with =, +, - or @ as a formula, also after a tab
    // or carriage return. The other two texts try the quoting with a comma, quotes and a line
    // break.
    const char* hostile[] = {"=HYPERLINK(\"http://x\")",
                             "\tcmd",
                             "\rline",
                             "a,b \"q\"",
                             "two\r\nlines",
                             "-2+3",
                             "+SUM(A1)",
                             "@x"};
    for (const char* h : hostile)
        stored.push_back({{"t", 1},
                          {"day", 1},
                          {"clk", "08:00"},
                          {"type", "entry"},
                          {"txt", h},
                          {"rpm", -35.04}});
    call("simLogRestore", {{"text", stored.dump()}});
    auto csv = call("simLog", {{"format", "csv"}});
    std::string c = csv["csv"];
    // The three bytes are the UTF-8 byte order mark, which tells a spreadsheet how to read the
    // degree signs and other non-ASCII text.
    EXPECT_EQ(c.rfind("\xEF\xBB\xBF\"Day\",\"Time\",\"Type\",\"rpm\"", 0), 0u);
    // Texts with a risky first character get an apostrophe inside the quotes, inner quotes are
    // doubled, and a comma or line break only needs the quotes around it.
    const char* want[] = {"\"'=HYPERLINK(\"\"http://x\"\")\"",
                          "\"'\tcmd\"",
                          "\"'\rline\"",
                          "\"a,b \"\"q\"\"\"",
                          "\"two\r\nlines\"",
                          "\"'-2+3\"",
                          "\"'+SUM(A1)\"",
                          "\"'@x\""};
    for (const char* w : want)
        EXPECT_NE(c.find(std::string(",") + w + "\n"), std::string::npos) << w;
    // A negative speed is a real number and gets no apostrophe; -35.04 is written with one
    // decimal.
    EXPECT_NE(c.find("\"1\",\"08:00\",\"entry\",\"-35.0\","), std::string::npos);
    EXPECT_EQ(csv["file"], "zefra-sim-engine-log.csv");
    // Eight restored entries and the one the reset wrote.
    EXPECT_EQ(csv["message"], "Engine log exported (9 entries).");
}

TEST(SimCommands, StoredLogReadBack) {
    call("simReset", {{"state", "sea"}});
    zf::Json stored = zf::Json::array();
    // More entries than are kept, with a clock that has seconds so that its shortening can be seen
    // below.
    for (int i = 0; i < 230; ++i)
        stored.push_back(
            {{"t", i}, {"day", 1}, {"clk", "09:00:00"}, {"txt", "old " + std::to_string(i)}});
    // Neither a bare number nor an entry without a clock counts as an entry. Of the 231 that
    // remain, the newest 200 are restored.
    stored.push_back(7);
    stored.push_back({{"txt", "no clock"}});
    // Usable but wrong in nearly every field. The text is cut to 200 characters, the type to 12
    // and the fuel to 4, while the day becomes 1 and the speed 0.0.
    stored.push_back({{"txt", std::string(300, 'x')},
                      {"clk", "10:00"},
                      {"day", 0.5},
                      {"rpm", "fast"},
                      {"type", "averyverylongtype"},
                      {"fuel", "HFO-RMG"}});
    auto r = call("simLogRestore", {{"text", stored.dump()}});
    EXPECT_EQ(r["restored"], 200) << "the newest 200 of the entries";
    auto log = call("simLog", zf::Json::object());
    EXPECT_EQ(log["count"], 201);
    auto rows = log["rows"];
    // Rows run from newest to oldest. The session's own line stays on top, because restored
    // entries are placed before it.
    EXPECT_EQ(rows[0]["cells"][13], "New log session — page loaded, sea passage");
    auto last = rows[1]["cells"];
    EXPECT_EQ(last[0], "1");
    EXPECT_EQ(last[2], "averyverylon");
    EXPECT_EQ(last[3], "0.0");
    EXPECT_EQ(last[11], "HFO-");
    EXPECT_EQ(last[13].get<std::string>().size(), 200u);
    EXPECT_EQ(rows[2]["cells"][1], "09:00");
    // The count covers all 201 entries, but the rows stop at 100.
    EXPECT_EQ(rows.size(), 100u);
    // Empty, cut off, of the wrong type or nested too deeply: the reply must be a plain 0 and not
    // an error.
    for (const char* bad :
         {"", "{", "null", "{\"a\":1}", "[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]"}) {
        call("simReset", {{"state", "sea"}});
        EXPECT_EQ(call("simLogRestore", {{"text", bad}})["restored"], 0) << bad;
    }
}

TEST(SimCommands, SettingsNormaliser) {
    auto read = [](const std::string& text) {
        return call("simSettings", {{"text", text}})["settings"];
    };
    // Empty text gives the full set of defaults, which also serves as the yardstick for the
    // unreadable inputs below.
    zf::Json defaults = read("");
    EXPECT_EQ(defaults["prof"], "cam");
    EXPECT_EQ(defaults["stab"], "me");
    EXPECT_EQ(defaults["wk"], "exam");
    EXPECT_EQ(defaults["chk"], "dep");
    EXPECT_EQ(defaults["hints"], true);
    EXPECT_EQ(defaults["mute"], false);
    for (const char* bad :
         {"[1,2]", "null", "{bad", "\"cam\"", "42",
          "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"})
        EXPECT_EQ(read(bad), defaults) << bad;
    // The object is readable, so each field is judged by itself: good ones stay and bad ones fall
    // back to their default, without losing the rest.
    zf::Json damaged = {{"prof", "v8"},
                        {"stab", 3},
                        {"wk", "log"},
                        {"chk", "arr"},
                        {"hints", "yes"},
                        {"mute", true},
                        {"certName", std::string(30, 'a') + std::string(15, 'e') + "é"},
                        {"sview", {{"fo", "purifier"}, {"zz", "x"}, {"lo", 5}}},
                        {"best", {{"s1", 90}}}};
    zf::Json exams = zf::Json::array();
    // The score is brought down to 100, the date cut to 25 characters and the list of faults to
    // three.
    exams.push_back({{"score", 104.6},
                     {"date", std::string(40, '2')},
                     {"pass", true},
                     {"faults", {"a", "b", "c", "d", std::string(70, 'f')}},
                     {"prof", "ms4"}});
    // A score given as text drops the exam altogether, whereas the -3 after it is raised to 0 and
    // kept. That is why index 1 below is the third exam.
    exams.push_back({{"score", "90"}});
    exams.push_back({{"score", -3}, {"prof", "v8"}});
    // With these there are 42 usable exams; the first 30 are kept.
    for (int i = 0; i < 40; ++i) exams.push_back({{"score", 50}});
    damaged["exams"] = exams;
    zf::Json s = read(damaged.dump());
    EXPECT_EQ(s["prof"], "cam");
    EXPECT_EQ(s["stab"], "me");
    EXPECT_EQ(s["wk"], "log");
    EXPECT_EQ(s["chk"], "arr");
    EXPECT_EQ(s["hints"], true);
    EXPECT_EQ(s["mute"], true);
    EXPECT_EQ(s["certName"], std::string(30, 'a') + std::string(10, 'e'));
    // The extra brackets are needed because the macro would otherwise split its arguments at the
    // comma inside the braces.
    EXPECT_EQ(s["sview"], (zf::Json{{"fo", "purifier"}}));
    EXPECT_EQ(s["best"], zf::Json::object()) << "no such scenario";
    ASSERT_EQ(s["exams"].size(), 30u);
    EXPECT_EQ(s["exams"][0]["score"], 100);
    EXPECT_EQ(s["exams"][0]["date"].get<std::string>().size(), 25u);
    EXPECT_EQ(s["exams"][0]["faults"].size(), 3u);
    EXPECT_EQ(s["exams"][0]["prof"], "ms4");
    EXPECT_EQ(s["exams"][1]["score"], 0) << "the exam without a number score is skipped";
    EXPECT_EQ(s["exams"][1]["prof"], "cam");
}

TEST(SimCommands, PanelTextsAndArguments) {
    call("simReset", {{"state", "sea"}});
    call("simAct", {{"action", "jwp"}, {"confirm", true}});
    // The alarm comes after its 5 s delay, so at 6 s one second of the 20 s pre-warning has gone
    // and the banner reads 19.
    call("simStep", {{"seconds", 6}});
    auto a = call("simAlarms", zf::Json::object());
    EXPECT_EQ(a["banner"]["text"], "SLOWDOWN IN 19 s — JCW pump stopped / pressure low");
    EXPECT_EQ(a["banner"]["kind"], "sld");
    EXPECT_EQ(a["list"][0]["state"], "UNACK");
    EXPECT_EQ(a["list"][0]["time"], "0:05");
    // 26 s in all, one second past the 25 s at which the slowdown is executed.
    call("simStep", {{"seconds", 20}});
    EXPECT_EQ(call("simAlarms", zf::Json::object())["banner"]["text"],
              "SLOWDOWN — JCW pump stopped / pressure low · speed limited to 45 rpm");
    // The unit is checked when the command's arguments are read, so the reply speaks of the unit
    // although the engine is running and the job would be refused anyway.
    auto bad = call("simAct", {{"action", "job"}, {"arg", "mfv"}, {"unit", "four"}});
    EXPECT_EQ(bad["ok"], false);
    EXPECT_EQ(bad["message"], "unit: a cylinder number from 1 to 6.");
    auto m = call("simMaint", {{"unit", 4}});
    EXPECT_EQ(m["jobs"][0]["name"], "Change fuel valve — unit 4");
    EXPECT_EQ(m["jobs"][0]["line"], "Replace the fuel valve of the selected unit. Time: 45:00.");
    EXPECT_EQ(m["stopped"], "running");
    EXPECT_EQ(m["instructor"]["subtitle"], "Free play — 0 active");
}
