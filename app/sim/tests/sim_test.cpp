// The simulator plant: steady states, manoeuvres scripted as tables of actions and steps, the
// electrical plant through blackout and synchronising, the auxiliary plant's programmes and
// trips, and golden traces of whole runs.
#include "sim/sim.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "core/registry.hpp"

using namespace zf::sim;

namespace {

// Test bench around one Simulator, shared by the tests below. Actions go in through act(), time
// passes through run() and until(), and results are read through the const views e(), a() and el()
// or from the event log. The mark field bookmarks the log so that a test can count just the events
// raised after a chosen moment.
struct Plant {
    Simulator s;
    std::uint64_t mark = 0;

    // The profile is set before the reset, so the plant is built with it already in place. The
    // mark is taken last, which keeps events logged during this reset out of said(). A later
    // p.s.reset() made by a test does not renew the mark.
    explicit Plant(Mode m = Mode::Ready, const char* prof = "cam") {
        if (std::string_view(prof) != "cam") s.setProfile(prof);
        s.reset(m);
        mark = s.eventRevision();
    }
    // An absent num is different from zero: some tests depend on an action being refused or
    // accepted without a number. The confirm flag stands for the second tap that some stops ask
    // for.
    Reply act(const char* name, std::optional<double> num = std::nullopt, std::string text = {},
              bool confirm = false) {
        ActArg a;
        a.num = num;
        a.text = std::move(text);
        a.confirm = confirm;
        return s.act(name, a);
    }
    Reply actText(const char* name, const char* text) { return act(name, std::nullopt, text); }
    void run(double seconds) { s.run(ticks(seconds)); }
    // Steps until the condition holds; the plant time then, or -1 after maxSeconds.
    double until(const std::function<bool()>& cond, double maxSeconds) {
        // The condition is checked before each step, so one that already holds returns the present
        // time without moving the plant. With ten steps to a second, a limit of 5 s gives 50 steps
        // and 51 checks, the last after the loop. The result is absolute plant time, not the time
        // waited, so callers subtract their own start time when the plant has already run.
        for (Ticks i = 0; i < ticks(maxSeconds); ++i) {
            if (cond()) return s.t();
            s.step();
        }
        return cond() ? s.t() : -1;
    }
    // The events of a kind since the plant was made (or since the last mark()).
    std::vector<Event> said(EventKind kind, std::string_view tag = {}) const {
        std::vector<Event> out;
        // The revision is taken as growing by one per event, so the difference is the number of
        // events since the mark.
        std::uint64_t n = s.eventRevision() - mark;
        const auto& ev = s.events();
        // Picks the tail of the log that is newer than the mark. With 200 events held and 3 new
        // ones the scan starts at index 197. If at least as many were raised as are held, it
        // starts at 0, which also stops the unsigned subtraction from wrapping round.
        std::size_t first = n >= ev.size() ? 0 : ev.size() - n;
        // An empty tag matches any event of the kind, otherwise the tag must be equal in full.
        for (std::size_t i = first; i < ev.size(); ++i)
            if (ev[i].kind == kind && (tag.empty() || ev[i].tag == tag)) out.push_back(ev[i]);
        return out;
    }
    // Looks for the whole text among Log events since the mark. Entries of kind EngineLog are not
    // found here, so the ECA test searches for them itself.
    bool logged(std::string_view text) const {
        for (const auto& e : said(EventKind::Log))
            if (e.text == text) return true;
        return false;
    }
    void markNow() { mark = s.eventRevision(); }
    const Engine& e() const { return s.engine(); }
    const Aux& a() const { return s.aux(); }
    const Elec& el() const { return s.elec(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Time base and random source

TEST(SimTime, SeededDrawsAndWholeStepClock) {
    // These two draws pin the generator to its sequence. A change in it would alter seeded runs,
    // and with them the golden traces.
    Mulberry32 r(12345);
    EXPECT_DOUBLE_EQ(r.next(), 0.9797282677609473);
    EXPECT_DOUBLE_EQ(r.next(), 0.3067522644996643);

    Plant p(Mode::Cold);
    p.s.run(10);
    EXPECT_EQ(p.s.t(), 1.0);  // ten steps are one second exactly
    // One second has already passed, so this run ends on 19 h exactly. The comparisons use plain
    // equality on purpose: 0.1 has no exact binary form, and a clock that kept adding it would
    // drift off the whole seconds.
    p.s.run(ticks(19 * 3600.0 - 1));
    EXPECT_EQ(p.s.t(), 19 * 3600.0);
    // Even a tiny shortfall in the clock would turn 1140 minutes into 1139 here.
    EXPECT_EQ(std::floor(p.s.t() / 60), 19 * 60);
}

TEST(SimTime, ResetIsDeterministicAndSeedable) {
    // Both plants start from the same default seed, so after the same number of steps their
    // exhaust readings must be equal to the last bit. Another seed must then give different
    // readings, which shows that the seed really reaches the noise.
    Plant a(Mode::Sea), b(Mode::Sea);
    a.run(60);
    b.run(60);
    EXPECT_EQ(a.e().tex, b.e().tex);
    ResetOptions other;
    other.seed = 777;
    b.s.reset(Mode::Sea, other);
    b.run(60);
    EXPECT_NE(a.e().tex, b.e().tex);
}

// ---------------------------------------------------------------------------------------------
// Steady states per profile

TEST(SimSteady, SeaResetGivesThePropellerLawPower) {
    // Power follows the cube of shaft speed. For 9960 kW at 105 rpm, telegraph 5 (100 rpm) gives
    // about 8604 kW, telegraph 3 (68 rpm) about 2705 kW and telegraph 2 (45 rpm) about 784 kW. On
    // "ms4" the engine turns at 600 rpm for 105 on the shaft, so 100 shaft rpm means about 571
    // engine rpm and 2592 kW.
    struct Case {
        const char* prof;
        int tel;
        double engRpm, kw;
    } cases[] = {
        {"cam", 5, 100, 9960 * std::pow(100.0 / 105, 3)},
        {"elec", 5, 100, 9960 * std::pow(100.0 / 105, 3)},
        {"ms4", 5, 100 * 600.0 / 105, 3000 * std::pow(100.0 / 105, 3)},
        {"cam", 3, 68, 9960 * std::pow(68.0 / 105, 3)},
        {"cam", 2, 45, 9960 * std::pow(45.0 / 105, 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.prof) + " telegraph " + std::to_string(c.tel));
        // The constructor takes no reset options, so the plant is made cold first and then reset
        // to sea with the telegraph position of the case.
        Plant p(Mode::Cold, c.prof);
        ResetOptions o;
        o.telegraph = c.tel;
        p.s.reset(Mode::Sea, o);
        EXPECT_EQ(p.s.t(), 0);
        EXPECT_EQ(p.e().phase, Phase::Run);
        // The tolerance scales with the engine speed: 0.01 rpm at 100 rpm and about 0.057 rpm at
        // 571 rpm.
        EXPECT_NEAR(p.s.engineRpm(), c.engRpm, 0.01 * c.engRpm / 100);
        EXPECT_NEAR(p.e().P, c.kw, 0.005 * c.kw);
        // the plant holds it: nothing drifts over ten more minutes
        p.run(600);
        EXPECT_NEAR(p.e().P, c.kw, 0.005 * c.kw);
        EXPECT_NEAR(p.a().jcw, 85, 1.0);
        EXPECT_NEAR(p.a().visc, 13, 0.5);
        EXPECT_NEAR(p.a().loP, 4.1, 0.2);
        EXPECT_TRUE(p.el().bus);
        // A sea reset puts the engine straight into the Run phase. It must not count as a start,
        // and ten minutes of steady running must not cause one either.
        EXPECT_EQ(p.e().cnt.start, 0);
        EXPECT_TRUE(p.s.events().empty() || p.said(EventKind::Alarm).empty());
    }
}

TEST(SimSteady, SeaReadingsArePlausibleAtNavFull) {
    Plant p(Mode::Sea);
    const Engine& e = p.e();
    EXPECT_NEAR(e.fi, 78.6, 0.5);  // below the 83 % full-load index
    EXPECT_GT(e.ps, 2.5);          // scavenge air well above the blower limit
    EXPECT_FALSE(e.blw);
    // The expected mean exhaust temperature is worked out from the plant's own load and scavenge
    // temperature, so the check tests how the three belong together rather than one fixed number.
    EXPECT_NEAR(e.texm, 205 + 165 * std::pow(e.L, 0.9) + 1.6 * (e.tsc - 40), 3);
    EXPECT_GT(e.tin, e.texm);
    EXPECT_LT(e.tout, e.tin);
    // Kilograms per hour over kilowatts, times 1000, gives grams per kilowatt-hour. At about 8604
    // kW the band from 165 to 180 allows roughly 1420 to 1549 kg/h.
    EXPECT_GT(1000 * e.kgh / e.P, 165);  // shown SFOC: the index's fuel over the shaft power
    EXPECT_LT(1000 * e.kgh / e.P, 180);
    EXPECT_NEAR(e.v * 15.5, 100.0 / 105 * 15.5, 0.05);  // about 14.8 kn
    for (double pm : e.pmx) EXPECT_GT(pm, 120);
    Plant h(Mode::Cold, "elec");
    h.s.reset(Mode::Sea);
    EXPECT_NEAR(h.a().hps.p, 300, 1);
}

// ---------------------------------------------------------------------------------------------
// Start, blockers, reversing, local control

TEST(SimStart, FromReadySlowAheadStartsOnAirAndSettles) {
    Plant p(Mode::Ready);
    EXPECT_TRUE(p.act("tel", 2).ok);
    p.s.step();
    EXPECT_EQ(p.e().phase, Phase::Air);
    // The reset put the clock at zero, so the returned time can be compared directly with the 4 s
    // limit below. The speed is read at the step where fuel takes over, which is why at least 12
    // rpm is expected there.
    double fired = p.until([&] { return p.e().phase == Phase::Run; }, 15);
    ASSERT_GT(fired, 0);
    EXPECT_GE(p.e().n, 12);
    EXPECT_LT(fired, 4);
    EXPECT_LT(p.a().r[0], 30);  // air drawn from the receivers
    p.run(120);
    EXPECT_NEAR(p.e().n, 45, 0.3);
    EXPECT_EQ(p.e().cnt.start, 1);
    EXPECT_EQ(p.s.statusText(), "RUNNING AHEAD");
}

// Each setup spoils one condition of a plant that is otherwise ready, so the reported reason can
// come from nothing else. One step after the order the engine must still be stopped, with the
// reason held in the engine state, logged, and counted once.
TEST(SimStart, BlockersInTheirOrderAndTheRequestWithdrawn) {
    struct Case {
        std::function<void(Plant&)> setup;
        const char* reason;
    } cases[] = {
        {[](Plant& p) { p.s.reset(Mode::Cold); }, "Turning gear is engaged — disengage it."},
        {[](Plant& p) { p.act("jwp"); }, "Jacket cooling water pump is stopped."},
        {[](Plant& p) {
             // Stand-by is switched off before the pump is stopped. With it on, pump 2 would take
             // over about a second later and the start would no longer be blocked for this reason.
             p.act("lostby");
             p.act("lo", 1);
             p.run(1);
         },
         "No main LO pump running."},
        {[](Plant& p) { p.act("cyl"); }, "Cylinder lubricator is OFF."},
        {[](Plant& p) {
             p.act("fostby");
             p.act("fo", 1);
         },
         "No FO booster pump running."},
        {[](Plant& p) { p.act("msv"); }, "Main starting valve is closed."},
        {[](Plant& p) { p.act("blw"); }, "Auxiliary blowers are OFF — set AUTO."},
        {[](Plant& p) {
             // With even one unit left in, the engine could still fire, so the block needs the
             // whole set of six cut out.
             for (int u = 1; u <= 6; ++u) p.act("cut", u);
         },
         "All fuel pumps are cut out — cut in at least one unit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Plant p(Mode::Ready);
        c.setup(p);
        p.act("tel", 2);
        p.s.step();
        EXPECT_EQ(p.e().phase, Phase::Stop);
        EXPECT_EQ(p.e().block, c.reason);
        EXPECT_TRUE(p.logged(std::string("Start blocked: ") + c.reason));
        EXPECT_EQ(p.e().cnt.blk, 1);
    }
    // the blocker removed, nothing happens until the telegraph moves again
    Plant p(Mode::Ready);
    // The same action closes the valve and, sent again, opens it. A blocked order is dropped
    // rather than kept waiting, so opening the valve must not start the engine by surprise. Moving
    // the handle to 0 and back to 2 makes a new order, and that one also clears the old reason.
    p.act("msv");
    p.act("tel", 2);
    p.run(1);
    p.act("msv");
    p.run(5);
    EXPECT_EQ(p.e().phase, Phase::Stop);
    p.act("tel", 0);
    p.act("tel", 2);
    p.run(5);
    EXPECT_EQ(p.e().phase, Phase::Run);
    EXPECT_EQ(p.e().block, "");
}

TEST(SimStart, StartFailures) {
    struct Case {
        std::function<void(Plant&)> setup;
        const char* reason;
    } cases[] = {
        // the fuel pressure goes while the engine turns on air
        {[](Plant& p) {
             // The order matters: stand-by off first, then the start, then one step so that the
             // engine is already turning on air. Stopping the booster pump before the order would
             // give a blocked start instead of a failed one.
             p.act("fostby");
             p.act("tel", 2);
             p.s.step();
             p.act("fo", 1);
         },
         "no ignition — check FO pressure, viscosity and fuel pump cut-outs"},
        {[](Plant& p) {
             // The step between the order and closing the valve brings the engine into its air
             // phase, so the valve is lost during the start and not before it.
             p.act("tel", 2);
             p.s.step();
             p.act("msv");
         },
         "main starting valve closed during start"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Plant p(Mode::Ready);
        c.setup(p);
        // Twenty seconds leaves time for the attempt to give up. The counter and the alarm must
        // both stand at one afterwards, so the plant has not tried again by itself.
        p.run(20);
        EXPECT_EQ(p.e().phase, Phase::Stop);
        EXPECT_EQ(p.e().block, std::string("Start failed: ") + c.reason +
                                   ". Set telegraph to STOP, check, then try again.");
        auto fail = p.said(EventKind::Alarm, "START-FAIL");
        ASSERT_EQ(fail.size(), 1u);
        EXPECT_EQ(fail[0].text, std::string("Start failure — ") + c.reason);
        EXPECT_EQ(p.e().cnt.sfail, 1);
    }
}

TEST(SimStart, ReversingWaitsForTheWindmillingShaft) {
    Plant p(Mode::Sea);
    // Going from 100 rpm ahead to slow astern, the shaft must first slow down below 40 rpm. The
    // lower limit of 20 rpm shows that the engine does not wait for standstill. Speed is signed,
    // so the later checks expect -12 at firing and about -45 when settled.
    p.act("tel", -2);
    double rev = p.until([&] { return p.e().phase == Phase::Rev; }, 300);
    ASSERT_GT(rev, 0);
    EXPECT_LT(std::abs(p.e().n), 40);
    EXPECT_GT(p.e().n, 20);  // the ship's way still turns the propeller ahead
    EXPECT_GT(rev, 3);
    p.run(3);
    EXPECT_EQ(p.e().dir, -1);
    double fired = p.until([&] { return p.e().phase == Phase::Run; }, 60);
    ASSERT_GT(fired, 0);
    EXPECT_LE(p.e().n, -12);
    p.run(600);
    EXPECT_NEAR(p.e().n, -45, 1);
    EXPECT_EQ(p.s.statusText(), "RUNNING ASTERN");
}

TEST(SimStart, LocalControl) {
    Plant p(Mode::Ready);
    EXPECT_TRUE(p.s.setControl("LOCAL").ok);
    // Local control allows one step less than the bridge handle: the order for 5 is answered with
    // a message and stored as 4.
    Reply r = p.act("tel", 5);
    EXPECT_EQ(r.message, "Local control: NAV FULL not available — FULL is the limit.");
    EXPECT_EQ(p.e().cmd, 4);
    p.run(300);
    EXPECT_EQ(p.e().phase, Phase::Run);
    EXPECT_EQ(p.e().lim, Limiter::None);
    // no governor: the index goes to the handle's setting and the speed follows the ship
    EXPECT_NEAR(p.e().fi, 83 * (std::pow(84.0 / 105, 2) + 0.05), 1e-6);
    EXPECT_GT(p.e().n, 70);
    // a slowdown does not limit the speed in local control
    p.s.safetyMut().sld = true;
    double n0 = p.e().n;
    p.run(60);
    EXPECT_GT(p.e().n, n0);
    // The engine is still running, so the change must be refused and the control place must stay
    // as it was.
    Reply no = p.s.setControl("ECR");
    EXPECT_FALSE(no.ok);
    EXPECT_EQ(no.message,
              "Set the telegraph to STOP (engine stopped) before changing to/from Local control.");
    EXPECT_EQ(p.e().ctrl, Ctrl::Local);
}

TEST(SimStart, SlowdownLimitsTheSpeedFromTheEcr) {
    Plant p(Mode::Sea);
    // With the telegraph left at 5, the slowdown alone has to bring the speed down to 45 rpm, the
    // same speed as telegraph 2. In local control the same flag has no such effect.
    p.s.safetyMut().sld = true;
    p.run(300);
    EXPECT_NEAR(p.e().n, 45, 0.5);
    EXPECT_EQ(p.s.statusText(), "RUNNING AHEAD · SLOWDOWN");
}

TEST(SimStart, LoadUpProgrammeAboveEightyPercent) {
    Plant p(Mode::Cold);
    ResetOptions o;
    o.telegraph = 4;
    p.s.reset(Mode::Sea, o);
    p.act("tel", 5);
    // Load goes with the cube of speed, so 80 % load lies at 105 × ∛0.8, about 97.5 rpm. Below it
    // the command rises at 2.5 rpm/s, and the 13.5 rpm from 84 take about 5.4 s. Above it the slow
    // load-up programme takes over.
    const double K = 105 * std::cbrt(0.8);
    double at = p.until([&] { return p.e().ncmd >= K - 1e-9; }, 60);
    ASSERT_GT(at, 0);
    EXPECT_LT(at, 7);  // 84 to 97.5 rpm at 2.5 rpm/s
    double n0 = p.e().ncmd;
    p.run(60);
    // 1 % of MCR load per minute on the propeller curve: about 0.41 rpm
    EXPECT_NEAR(p.e().ncmd - n0, 0.01 / 60 * 105 / (3 * std::pow(K / 105, 2)) * 60, 0.03);
    // Once the programme is switched off the command is free to rise at the fast rate again, so
    // ten seconds are plenty for the last two or so rpm. It must land on 100 exactly, without
    // overshoot.
    p.act("loadup");
    p.run(10);
    EXPECT_EQ(p.e().ncmd, 100);
}

TEST(SimStart, FuelPumpCutOut) {
    Plant p(Mode::Cold);
    ResetOptions o;
    o.telegraph = 4;
    p.s.reset(Mode::Sea, o);
    double fi0 = p.e().fi;
    p.act("cut", 3);
    p.run(60);
    EXPECT_NEAR(p.e().n, 84, 0.3);
    // Five units now do the work of six, so each needs about 6/5 of the former index to hold 84
    // rpm.
    EXPECT_NEAR(p.e().fi, fi0 * 6 / 5, 1);  // the governor makes up for the missing unit
    // Unit 3 is already cut out and is skipped; the loop cuts out the remaining five.
    for (int u = 1; u <= 6; ++u)
        if (u != 3) p.act("cut", u);
    double stopped = p.until([&] { return p.e().phase == Phase::Stop; }, 10);
    // The clock stood at 60 s when the last unit was cut out, so the expected value means a stop
    // about 5.1 s later.
    EXPECT_NEAR(stopped, 60 + 5.1, 0.15);
    auto nofuel = p.said(EventKind::Alarm, "ME-NOFUEL");
    ASSERT_EQ(nofuel.size(), 1u);
    EXPECT_EQ(nofuel[0].value, "All units cut out");
}

TEST(SimStart, BlowThroughChecksInOrder) {
    // Each case breaks one condition of a ready plant, except the first, which uses a running
    // engine. Blow-through and slow-turning need the indicator cocks in opposite positions, so
    // each refuses with a hint towards the other.
    struct Case {
        const char* action;
        std::function<void(Plant&)> setup;
        const char* message;
    } cases[] = {
        {"blow", [](Plant& p) { p.s.reset(Mode::Sea); }, "Engine must be stopped."},
        {"blow",
         [](Plant& p) {
             p.act("msv");  // the start is blocked, the handle stays at D.SLOW
             p.act("tel", 1);
             p.s.step();
             p.act("msv");
         },
         "Set the telegraph to STOP first."},
        {"blow",
         [](Plant& p) {
             // Stand-by goes off first so that pump 2 cannot restore the oil pressure before the
             // check.
             p.act("lostby");
             p.act("lo", 1);
         },
         "Start a main LO pump first (inlet ≥ 3 bar)."},
        {"blow", [](Plant& p) { p.act("cyl"); }, "Switch the cylinder lubricator ON first."},
        {"blow", [](Plant& p) { p.act("tg"); }, "Disengage the turning gear first."},
        {"blow", [](Plant&) {}, "Open the indicator cocks for blow-through (or use slow-turning)."},
        {"slowturn", [](Plant& p) { p.act("cocks"); },
         "Close the indicator cocks for slow-turning (or use blow-through)."},
        {"slowturn", [](Plant& p) { p.act("msv"); }, "Open the starting air valves first."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        Plant p(Mode::Ready);
        c.setup(p);
        p.s.step();
        Reply r = p.act(c.action);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_NE(p.e().phase, Phase::Blow);
    }
    Plant p(Mode::Ready);
    p.act("cocks");
    Reply r = p.act("blow");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Blow-through on air — watch the indicator cocks…");
    p.run(3);
    EXPECT_EQ(p.e().phase, Phase::Blow);
    EXPECT_GT(p.e().n, 0.5);
    // Together with the 3 s before, this makes 6.1 s, just past the six seconds that the blow
    // lasts.
    p.run(3.1);
    EXPECT_EQ(p.e().phase, Phase::Stop);
    EXPECT_TRUE(p.e().blown);
    EXPECT_TRUE(p.logged("Blow-through on air completed"));
    // The air used is 0.35 × 6 / 2 = 1.05, so the first receiver should stand near 28.95 after
    // starting at 30.
    EXPECT_NEAR(p.a().r[0], 30 - 0.35 * 6 / 2, 0.2);
}

TEST(SimStart, NonFiniteTelegraphOrUnitChangesNothing) {
    Plant p(Mode::Sea);
    // NaN compares false with everything, so a simple range test can let it through, and turning
    // it into an integer is undefined in C++. Such input must therefore be refused before it
    // reaches the order, the cut-out flags or the fault list, and the engine must run on as if
    // nothing had been sent.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        Reply r = p.s.setTelegraph(bad);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(p.e().cmd, 5);
        EXPECT_TRUE(p.e().order == 5);
        EXPECT_FALSE(p.act("cut", bad).ok);
        EXPECT_FALSE(p.s.inject("fv", bad).ok);
    }
    for (bool c : p.e().cut) EXPECT_FALSE(c);
    EXPECT_FALSE(p.s.faults().active(Fault::fv));
    p.run(10);
    EXPECT_NEAR(p.e().n, 100, 0.1);
}

TEST(SimStart, TurningGearHoldsTheShaft) {
    Plant p(Mode::Ready);
    // With the gear in, neither blow-through nor a telegraph order may move the shaft, so the
    // speed is compared with exactly zero. The second plant checks the opposite lock: the gear
    // cannot be engaged while the engine turns.
    p.act("tg");
    p.act("cocks");
    EXPECT_FALSE(p.act("blow").ok);
    p.act("tel", 2);
    p.run(20);
    EXPECT_EQ(p.e().n, 0);
    EXPECT_EQ(p.e().block, "Turning gear is engaged — disengage it.");
    Plant s(Mode::Sea);
    EXPECT_EQ(s.act("tg").message, "Engine must be stopped (0 rpm) to operate the turning gear.");
}

// ---------------------------------------------------------------------------------------------
// Electrical plant

TEST(SimElec, BlackoutEmergencyGeneratorAndSequentialRestart) {
    // Expected course, counted from the trip: emergency generator on load at 8 s, main bus back at
    // 15 s, pumps at about 18, 20, 22, 24 and 26 s, emergency board back on the main supply at 45
    // s, emergency generator stopped at 225 s. Each part is measured from the event before it, so
    // a shift early on does not spoil the later checks.
    Plant p(Mode::Sea);
    p.s.inject("dgtrip", std::nullopt);
    p.s.step();
    EXPECT_FALSE(p.el().bus);
    EXPECT_FALSE(p.el().esbLive());
    double t0 = p.s.t();
    double esb = p.until([&] { return p.el().esbLive(); }, 60);
    EXPECT_NEAR(esb - t0, 8, 0.3);
    EXPECT_NEAR(*p.el().edg.lastOn, 8, 0.3);
    EXPECT_EQ(p.said(EventKind::Alarm, "EDG-RUN").size(), 1u);
    // the stand-by generator closes onto the dead bus after its 15 s start
    double power = p.until([&] { return p.el().bus; }, 60);
    EXPECT_NEAR(power - t0, 15, 0.3);
    EXPECT_TRUE(p.el().dg[1].on);
    // the pumps come back one by one, 2 s apart, from 3 s after power
    std::vector<double> starts;
    // These flags hold the last seen state of each pump. They start as false because the blackout
    // has stopped the pumps, so each first sight of a running pump counts as a start.
    bool lo = false, fo = false, jw = false, sw = false, lt = false;
    p.until(
        [&] {
            // Records a time only on the change from stopped to running, so a pump that keeps
            // running is counted once. The times do not say which pump started; the test checks
            // their number and spacing.
            auto note = [&](bool now, bool& was) {
                if (now && !was) starts.push_back(p.s.t() - power);
                was = now;
            };
            note(p.a().lo.any(), lo);
            note(p.a().fo.any(), fo);
            note(p.a().jwp, jw);
            note(p.a().swp, sw);
            note(p.a().ltp, lt);
            return starts.size() == 5;
        },
        30);
    // The size is asserted before the loop, since reading five entries from a shorter vector would
    // be out of bounds.
    ASSERT_EQ(starts.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(starts[i], 3 + 2 * i, 0.15) << i;
    // the ESB goes back to the main switchboard after 30 s; the EDG stops after its cool-down
    double back = p.until([&] { return p.el().edg.tie && !p.el().edg.on; }, 60);
    EXPECT_NEAR(back - power, 30, 0.3);
    double stop = p.until([&] { return !p.el().edg.run; }, 300);
    EXPECT_NEAR(stop - back, 180, 0.3);
    EXPECT_TRUE(p.el().esbLive());
}

TEST(SimElec, EmergencyGeneratorStartFailureAndHydraulicStarter) {
    Plant p(Mode::Sea);
    // Stand-by is switched off so that DG2 cannot bring the main bus back. The emergency generator
    // is then the sole source left, and the board stays dead while its starts fail.
    p.act("dgstby");
    p.s.inject("edgfail", std::nullopt);
    p.s.inject("dgtrip", std::nullopt);
    p.run(60);
    EXPECT_TRUE(p.el().edg.fail);
    EXPECT_EQ(p.el().edg.att, 3);
    EXPECT_TRUE(p.logged("EDG start attempt 1 failed"));
    EXPECT_TRUE(p.logged("EDG start attempt 2 failed"));
    auto fail = p.said(EventKind::Alarm, "EDG-FAIL");
    ASSERT_EQ(fail.size(), 1u);
    EXPECT_EQ(fail[0].value, "3 auto attempts");
    EXPECT_FALSE(p.el().esbLive());
    EXPECT_EQ(p.act("edgstart").message,
              "Starter does not crank — starting battery voltage low. Use the hydraulic (2nd) "
              "starter.");
    // The hydraulic starter works although the three automatic attempts are used up and the
    // electric start is refused. Cranking takes about 6 s, so after 6.5 s the set runs and feeds
    // the board, and the starter flag has been cleared again.
    EXPECT_TRUE(p.act("edghyd").ok);
    p.run(6.5);
    EXPECT_TRUE(p.el().edg.run);
    EXPECT_TRUE(p.el().esbLive());
    EXPECT_FALSE(p.el().edg.hyd);
}

namespace {
// Starts DG2 with the power management in MANUAL and trims it to a slip and voltage by hand.
void incoming(Plant& p, double slip) {
    // The first action takes the power management out of AUTO, as hand trimming is refused while
    // it is there. The start takes 10 s, hence the run of 10.5 s. The ASSERT below leaves this
    // helper but not the calling test.
    p.act("pms");
    p.act("dg", 2);
    p.run(10.5);
    ASSERT_TRUE(p.el().dg[1].run);
    for (int i = 0; i < 200; ++i) {
        const Generator& g = p.el().dg[1];
        // The slip is worked out from the governor setting, not from the measured frequency, which
        // lags behind. Waiting for the measured value here would lead to too many taps. The
        // voltage loop below does the same with the AVR setting.
        double s = (60 + g.gov) - p.el().hz;
        if (std::abs(s - slip) <= 0.021) break;
        p.act(s < slip ? "govup" : "govdn", 2.0);
    }
    for (int i = 0; i < 60; ++i) {
        double dv = 440 + p.el().dg[1].avr - p.el().busV;
        if (std::abs(dv) < 0.5) break;
        p.act(dv < 0 ? "avrup" : "avrdn", 2.0);
    }
    p.run(8);  // frequency and voltage settle on their lags
}
}  // namespace

TEST(SimElec, SynchronisingAtSeveralPhaseAngles) {
    struct Case {
        double phase;
        const char* starts;
        bool closed, blackout;
        const char* alarm;
    } cases[] = {
        {-6, "DG2 synchronised and closed — phase -", true, false, nullptr},
        {20, "Rough synchronising (phase ", true, false, "SYNC-SURGE"},
        {35, "Bad synchronising (phase ", false, false, "DG-OC"},
        {60, "Out-of-phase closing at ", false, true, "SYNC-FAIL"},
    };
    // The cases go from good to bad: at -6° the breaker closes cleanly, at 20° it closes with a
    // surge alarm, at 35° it does not stay closed but the bus survives, and at 60° the ship blacks
    // out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phase);
        Plant p(Mode::Sea);
        incoming(p, 0.1);
        // Alarms raised while DG2 was started and trimmed must not count towards the one expected
        // from the closing.
        p.markNow();
        // A slip of 0.1 Hz turns the phase by 36° a second, or 3.6° in a step. The window of ±2°
        // is 4° wide, so a pass does not slip between two steps, and 30 s give about three turns.
        double at = p.until([&] { return std::abs(p.el().dg[1].ph - c.phase) < 2; }, 30);
        ASSERT_GT(at, 0);
        Reply r = p.act("acbc", 2.0);
        // The message goes on with measured values, so just its beginning is compared; rfind with
        // position 0 tests for a prefix.
        EXPECT_EQ(r.message.rfind(c.starts, 0), 0u) << r.message;
        EXPECT_EQ(p.el().dg[1].on, c.closed);
        EXPECT_NEAR(p.el().lastSync.e, c.phase, 2);
        if (c.alarm) EXPECT_EQ(p.said(EventKind::Alarm, c.alarm).size(), 1u);
        // The bus is read after one more step, when the plant has worked out what the closing did
        // to it.
        p.s.step();
        EXPECT_EQ(!p.el().bus, c.blackout);
    }
}

TEST(SimElec, PmsAutoSynchronisesAndSharesTheLoad) {
    Plant p(Mode::Sea);
    // In MANUAL the second generator runs up but its breaker stays open, as the check after 11 s
    // shows. Switching back to AUTO is what lets the synchroniser act.
    p.act("pms");
    p.act("dg", 2);
    p.run(11);
    EXPECT_FALSE(p.el().dg[1].on);
    p.act("pms");
    double closed = p.until([&] { return p.el().dg[1].on; }, 120);
    ASSERT_GT(closed, 0);
    // The automatic closing lies on the negative side of zero phase, near the -6° that closes
    // cleanly by hand and far from the 20° that counts as rough.
    EXPECT_GT(p.el().lastSync.e, -9);
    EXPECT_LT(p.el().lastSync.e, -1);
    EXPECT_NEAR(p.el().lastSync.s, 0.1, 0.1);
    p.run(120);
    EXPECT_NEAR(p.el().dg[0].kw, p.el().dg[1].kw, 15);
    EXPECT_NEAR(p.el().hz, 60, 0.05);
    // unloading one: its breaker opens below 30 kW; the other cannot be unloaded meanwhile
    EXPECT_TRUE(p.act("unl", 1.0).ok);
    // Both generators share the load here, and taking it off both at once would leave none to
    // carry it. The second request is refused and the first carries on until its breaker opens.
    Reply both = p.act("unl", 2.0);
    EXPECT_FALSE(both.ok);
    EXPECT_EQ(both.message,
              "Cannot unload DG2 while DG1 is being unloaded — no generator would remain on load.");
    double open = p.until([&] { return !p.el().dg[0].on; }, 120);
    ASSERT_GT(open, 0);
    EXPECT_TRUE(p.el().bus);
    EXPECT_TRUE(p.logged("DG1 unloaded — ACB opened"));
}

TEST(SimElec, ReversePowerAndPreferentialTrip) {
    Plant p(Mode::Ready);
    p.act("pms");
    // Two generators run in parallel, so lowering the governor of one mostly moves its load to the
    // other, until it is driven as a motor and its power turns negative. The limit of 200 taps
    // keeps the loop from running for ever.
    for (int i = 0; i < 200 && p.el().dg[1].kw > -100; ++i) p.act("govdn", 2.0);
    double rp = p.until([&] { return !p.el().dg[1].on; }, 60);
    ASSERT_GT(rp, 0);
    auto trip = p.said(EventKind::Alarm, "DG-RP");
    ASSERT_EQ(trip.size(), 1u);
    EXPECT_EQ(trip[0].text, "DG2 reverse power trip — ACB opened");
    EXPECT_TRUE(p.el().bus);

    // the one generator on the bus driven down in frequency sheds the non-essential load
    Plant q(Mode::Sea);
    q.act("pms");
    for (int i = 0; i < 100; ++i) q.act("govdn", 1.0);
    double shed = q.until([&] { return !q.el().ne; }, 60);
    ASSERT_GT(shed, 0);
    EXPECT_LT(q.el().hz, 57.5);
    auto pref = q.said(EventKind::Alarm, "PREF-TRIP");
    ASSERT_EQ(pref.size(), 1u);
    EXPECT_EQ(pref[0].text, "Preferential trip — under-frequency, non-essential load shed");
    EXPECT_EQ(q.act("ne").ok, true);
}

TEST(SimElec, GeneratorOperationsRefused) {
    Plant p(Mode::Sea);
    // At sea DG1 feeds the bus alone and DG2 is stopped, which is what makes these requests wrong.
    // Entries with 0 are actions that concern no particular generator. After the whole list DG1
    // must still be on the bus.
    struct Case {
        const char* action;
        double g;
        const char* message;
    } cases[] = {
        {"dg", 1, "Stopping DG1 would black out the ship — start the other DG first."},
        {"acbo", 1, "Opening the only generator breaker would black out the ship."},
        {"unl", 1, "Cannot unload the only generator on the bus."},
        {"unl", 2, "DG2 breaker is open."},
        {"acbc", 2, "DG2 is not running."},
        {"govup", 1, "PMS is in AUTO — switch to MANUAL to adjust governor / AVR by hand."},
        {"ne", 0, "Non-essential load is connected."},
        {"esbtr", 0, "ESB is already fed from the main switchboard."},
        {"edgstop", 0, "EDG is not running."},
    };
    for (const auto& c : cases) {
        Reply r = p.act(c.action, c.g);
        EXPECT_FALSE(r.ok) << c.action;
        EXPECT_EQ(r.message, c.message);
    }
    EXPECT_TRUE(p.el().bus);
    EXPECT_TRUE(p.el().dg[0].on);
}

// ---------------------------------------------------------------------------------------------
// Auxiliary plant

TEST(SimAux, StandbyPumpAfterAManualStopAtRest) {
    for (const char* pump : {"lo", "fo"}) {
        SCOPED_TRACE(pump);
        Plant p(Mode::Ready);
        EXPECT_TRUE(p.act(pump, 1).ok);
        // Compared as string views, because comparing the plain pointers would compare addresses
        // and not the words.
        bool fo = std::string_view(pump) == "fo";
        // A reference into the simulator, so the checks after until() see the current pump state.
        // A copy would stay as it was before the stand-by start.
        const Pumps& ps = fo ? p.a().fo : p.a().lo;
        EXPECT_FALSE(ps.any());
        double at = p.until([&] { return ps.run[1]; }, 5);
        EXPECT_NEAR(at, 1.1, 0.05);
        EXPECT_FALSE(ps.run[0]);
        auto ev = p.said(EventKind::Alarm, fo ? "FO-STBY" : "LO-STBY");
        ASSERT_EQ(ev.size(), 1u);
        EXPECT_EQ(ev[0].value, "Pump 2");
    }
    // a cold ship's pumps have never run: no stand-by start
    Plant c(Mode::Cold);
    c.run(10);
    EXPECT_FALSE(c.a().lo.any());
}

TEST(SimAux, StoppingAPumpWhileTurningNeedsASecondTap) {
    Plant p(Mode::Sea);
    // The first request changes nothing and comes back with confirm set, asking the caller to
    // repeat it. The repeat carries confirm = true as the fourth argument, and that one stops the
    // pump.
    Reply r = p.act("lo", 1);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.confirm);
    EXPECT_EQ(r.message,
              "Engine turning — tap Stop again within 4 s to confirm stopping LO pump 1.");
    EXPECT_TRUE(p.a().lo.run[0]);
    EXPECT_TRUE(p.act("lo", 1, {}, true).ok);
    EXPECT_FALSE(p.a().lo.run[0]);
    // the stand-by pump takes over while the engine turns
    p.run(2);
    EXPECT_TRUE(p.a().lo.run[1]);
}

TEST(SimAux, LoFilterClogging) {
    Plant p(Mode::Sea);
    p.s.inject("lofilt", std::nullopt);
    double low = p.until([&] { return p.a().loP < 3; }, 1200);
    ASSERT_GT(low, 0);
    EXPECT_GT(p.a().loDp, 1.2);
    // The stand-by pump waits for the pressure to stay low for about 5 s, so a short dip does not
    // start it. Both times are absolute and the delay is their difference.
    double stby = p.until([&] { return p.a().lo.run[1]; }, 30);
    EXPECT_GT(stby - low, 4.9);
    EXPECT_LT(stby - low, 6);
    p.act("lofilt");
    EXPECT_FALSE(p.s.faults().active(Fault::lofilt));
    // Pump 2 is stopped again, with confirmation because the engine turns, so that the pressure
    // below is that of a single pump on a clean filter. Cleaning then sets the clogging of the
    // first filter back to zero.
    p.act("lo", 2, {}, true);
    p.run(30);
    EXPECT_NEAR(p.a().loP, 4.13, 0.05);  // the clean filter's pressure again
    EXPECT_TRUE(p.act("loclean").ok);
    EXPECT_EQ(p.a().clog[0], 0);
}

TEST(SimAux, ChangeoverProgrammeToMgoKeepsTheRamp) {
    Plant p(Mode::Sea);
    Reply r = p.actText("coprog", "MGO");
    EXPECT_EQ(r.message,
              "Automatic changeover to MGO started — temperature ramp limited to 2 °C/min.");
    double worst = 0, minVisc = 1e9;
    double done = p.until(
        [&] {
            // The condition also serves as a probe: it runs before each step and after the last,
            // so the steepest temperature ramp and the thinnest fuel are caught even if they last
            // one step.
            worst = std::max(worst, std::abs(p.a().fTr));
            minVisc = std::min(minVisc, p.a().visc);
            return !p.a().coProg.active;
        },
        4 * 3600);
    ASSERT_GT(done, 0);
    EXPECT_LE(worst, 2.0);
    EXPECT_GE(minVisc, 2.0);
    EXPECT_GT(p.a().mgo, 0.97);
    // Gas oil is thin, so it has to be run cool to keep enough viscosity: at 40 °C it has about
    // 3.5, while heavy fuel needs about 130 °C to come down to 13.
    EXPECT_LT(p.a().foT, 44);
    EXPECT_NEAR(p.a().sulphur, 0.08, 0.02);
    EXPECT_EQ(p.a().vcMode, CtlMode::Man);
    auto fin = p.said(EventKind::Alarm, "FO-CO-DONE");
    ASSERT_EQ(fin.size(), 1u);
    EXPECT_EQ(fin[0].text, "Fuel changeover to MGO completed");
    EXPECT_EQ(p.e().phase, Phase::Run);
    EXPECT_NEAR(p.e().n, 100, 0.5);
    EXPECT_EQ(p.actText("coprog", "MGO").message, "Already on MGO.");

    // and back to heavy fuel: pre-heated on gas oil, then heavy fuel admitted
    Reply back = p.actText("coprog", "HFO");
    EXPECT_TRUE(back.ok);
    // On the way back the gas oil is warmed first, while the valve still stands on MGO. Letting
    // hot heavy fuel in at once would break the ramp of 2 °C/min that is checked here too.
    EXPECT_TRUE(p.a().coProg.pre);
    double worstBack = 0;
    double home = p.until(
        [&] {
            worstBack = std::max(worstBack, std::abs(p.a().fTr));
            return !p.a().coProg.active;
        },
        6 * 3600);
    ASSERT_GT(home, 0);
    EXPECT_LE(worstBack, 2.0);
    EXPECT_TRUE(p.logged("MGO pre-heated — changeover valve to HFO (programme)"));
    EXPECT_LT(p.a().mgo, 0.03);
    EXPECT_NEAR(p.a().visc, 13, 2);
    EXPECT_EQ(p.a().vcMode, CtlMode::Auto);
}

TEST(SimAux, ManualChangeoverWithoutTemperatureControlSticksAFuelPump) {
    Plant p(Mode::Sea);
    Reply r = p.actText("fsel", "MGO");
    EXPECT_EQ(r.message,
              "Changeover valve to MGO. Control the temperature yourself: ≤ 2 °C/min, MGO cooler "
              "ON below 55 °C.");
    // Just the valve is moved and nobody holds back the temperature change, so a fuel pump sticks.
    // It must take more than 90 s, so the fault follows from the change in the fuel and not from
    // the action itself.
    double stick = p.until([&] { return p.s.faults().active(Fault::fpstick); }, 1800);
    ASSERT_GT(stick, 90);
    auto ev = p.said(EventKind::Alarm, "FP-STICK");
    ASSERT_EQ(ev.size(), 1u);
    EXPECT_EQ(p.actText("fsel", "MGO").message, "Changeover valve already on MGO.");
}

TEST(SimAux, ViscosityControllerFailureAndManualControl) {
    Plant p(Mode::Sea);
    p.s.inject("visc", std::nullopt);
    p.run(600);
    // The failed controller lets the steam valve close, the fuel cools, and its viscosity climbs
    // above 20.
    EXPECT_LT(p.a().stm, 0.01);
    EXPECT_GT(p.a().visc, 20);
    EXPECT_EQ(p.act("vcm", 5.0).message, "Switch the controller to MANUAL first.");
    p.act("vcmode");
    // The hand setting is refused while the controller is in AUTO, so the mode is changed first.
    // Ten taps of 5 open the steam valve again, and 900 s give the slow fuel heating time to
    // settle.
    for (int i = 0; i < 10; ++i) p.act("vcm", 5.0);
    p.run(900);
    EXPECT_GE(p.a().visc, 10);
    EXPECT_LE(p.a().visc, 20);
}

TEST(SimAux, ViscosityOfHeavyFuelAndGasOil) {
    Simulator s;
    // The second argument is the share of gas oil, from 0 for pure heavy fuel to 1 for pure gas
    // oil. The temperature search must undo the viscosity formula to within 1e-4, and a
    // half-and-half blend must lie between the two pure fuels.
    EXPECT_NEAR(s.viscosity(129.6, 0), 13.15, 0.05);
    EXPECT_NEAR(s.viscosity(40, 1), 3.49, 0.05);
    EXPECT_NEAR(s.viscosity(s.tempForViscosity(13, 0), 0), 13, 1e-4);
    double half = s.viscosity(60, 0.5);
    EXPECT_GT(half, s.viscosity(60, 1));
    EXPECT_LT(half, s.viscosity(60, 0));
}

TEST(SimAux, JacketWaterValveStuck) {
    Plant p(Mode::Sea);
    p.s.inject("tcv", std::nullopt);
    double hot = p.until([&] { return p.a().jcw > 90; }, 1800);
    ASSERT_GT(hot, 0);
    p.act("tcvmode");
    // Five taps by hand open the cooling that the stuck automatic control no longer gives. The
    // lower limit of 75 shows that this does not overcool the engine.
    for (int i = 0; i < 5; ++i) p.act("tcvm", 5.0);
    p.run(1200);
    EXPECT_LT(p.a().jcw, 90);
    EXPECT_GT(p.a().jcw, 75);
}

TEST(SimAux, BoilerFlameFailureAndLowLevel) {
    Plant p(Mode::Sea);
    p.act("blrauto");  // manual: the burner fires continuously while on
    double lit = p.until([&] { return p.a().blr.flame; }, 60);
    // The flame can come no sooner than the 30 s pre-purge and the 6 s ignition have passed, so a
    // time above 36 s shows that neither was skipped.
    ASSERT_GT(lit, 36);
    p.s.inject("blrflame", std::nullopt);
    p.run(4);
    EXPECT_EQ(p.a().blr.burn, Burner::Lock);
    ASSERT_EQ(p.said(EventKind::Alarm, "BLR-FF").size(), 1u);
    // The cause is removed before the reset, and a second reset finds nothing to do. On the second
    // plant the cause remains, the water level is still low, and the reset is refused.
    p.s.clearFault("blrflame");
    EXPECT_EQ(p.act("blrreset").message, "Lockout reset. Next start includes a full pre-purge.");
    EXPECT_EQ(p.act("blrreset").message, "Burner is not locked out.");

    Plant q(Mode::Sea);
    q.s.inject("blrfwp", std::nullopt);
    double dry = q.until([&] { return q.a().blr.burn == Burner::Lock; }, 4 * 3600);
    ASSERT_GT(dry, 0);
    EXPECT_LT(q.a().blr.lvl, -150);
    EXPECT_EQ(q.said(EventKind::Alarm, "BLR-LVL-LL").size(), 1u);
    EXPECT_EQ(q.act("blrreset").message, "Water level too low — restore the level before reset.");
}

TEST(SimAux, CompressorsChargeTheReceivers) {
    Plant p(Mode::Ready);
    p.s.inject("airleak", std::nullopt);
    double c1 = p.until([&] { return p.a().comp[0]; }, 3600);
    // The first compressor must start in the step where the pressure falls below 25, which is why
    // at least 24.9 is expected. The second stays off until below 22, so in normal use the two do
    // not start together.
    ASSERT_GT(c1, 0);
    EXPECT_LT(p.a().r[0], 25);
    EXPECT_GE(p.a().r[0], 24.9);
    EXPECT_FALSE(p.a().comp[1]);
    p.s.clearFault("airleak");
    double off = p.until([&] { return !p.a().comp[0]; }, 7200);
    ASSERT_GT(off, 0);
    EXPECT_NEAR(p.a().r[0], 30, 0.01);
    // compressor 1 failure: compressor 2 cuts in lower down
    p.s.inject("comp", std::nullopt);
    p.s.inject("airleak", std::nullopt);
    double c2 = p.until([&] { return p.a().comp[1]; }, 7200);
    ASSERT_GT(c2, 0);
    EXPECT_LT(p.a().r[0], 22);
    EXPECT_TRUE(p.a().cTrip[0]);
    // The same action that would start the compressor first clears its trip, and with it the fault
    // that caused it.
    EXPECT_EQ(p.act("comp", 1.0).message, "Trip reset — the pump is available (stand-by).");
    EXPECT_FALSE(p.s.faults().active(Fault::comp));
}

TEST(SimAux, PurifierBowl) {
    Plant p(Mode::Sea);
    EXPECT_EQ(p.act("purmot").message, "Close the feed before stopping the purifier.");
    // The feed has to be closed before the motor may stop. After 60 s of running down the bowl is
    // too slow to seal, so the motor is started again and given 200 s to reach 9600.
    p.act("purfeed");
    EXPECT_EQ(p.act("purmot").message, "Purifier stopped.");
    p.run(60);
    Reply low = p.act("purseal");
    EXPECT_EQ(low.message, "Bowl speed too low — the bowl cannot close. Wait for full speed.");
    EXPECT_EQ(p.said(EventKind::Alarm, "PUR-BOWL").size(), 1u);
    p.act("purmot");
    p.run(200);
    EXPECT_EQ(p.a().pur.rpm, 9600);
    Reply open = p.act("purfeed");
    EXPECT_EQ(open.message, "Feed opened with the bowl open — oil goes to the sludge tank!");
    p.run(30);
    EXPECT_EQ(p.a().pur.wout, 0.9);
    EXPECT_EQ(p.a().pur.cfo, 45);
    EXPECT_GT(p.a().pur.loss, 0);
    // The right order is feed closed, bowl sealed, feed opened. Once that is done the water
    // content falls from the 0.9 of the open bowl to below 0.2.
    p.act("purfeed");
    EXPECT_EQ(p.act("purseal").message, "Bowl closed and sealed.");
    EXPECT_EQ(p.act("purfeed").message.rfind("Feed opened", 0), 0u);
    p.run(30);
    EXPECT_LT(p.a().pur.wout, 0.2);
}

TEST(SimAux, EmptyTanksStarveTheEngine) {
    // purifier feed closed: the service tank runs down at sea and the engine starves
    Plant p(Mode::Sea);
    p.act("purfeed");
    double stopped = p.until([&] { return p.e().phase != Phase::Run; }, 30 * 3600);
    // 24 m³ at 1.5 m³/h would last about 16 h. The bound of 12 h leaves room for a different burn
    // rate but still catches a tank that empties far too fast.
    ASSERT_GT(stopped, 12 * 3600);  // 24 m³ at about 1.5 m³/h
    EXPECT_LT(p.a().fq.lvl, 0.2);
    EXPECT_GE(p.a().fq.lvl, 0);
    EXPECT_EQ(p.e().kgh, 0);

    // on gas oil the MGO tank runs dry, never below zero
    Plant m(Mode::Sea);
    m.actText("fsel", "MGO");
    double dry = m.until([&] { return m.e().phase != Phase::Run; }, 60 * 3600);
    // At a similar rate 60 m³ last about 40 h, hence the longer time limit and a lower bound of 30
    // h.
    ASSERT_GT(dry, 30 * 3600);  // 60 m³
    EXPECT_LT(m.a().fq.mgoT, 0.2);
    EXPECT_GE(m.a().fq.mgoT, 0);
    EXPECT_GT(m.a().fq.lvl, 20);  // the heavy fuel was not burnt
}

TEST(SimAux, OperationsWithoutPower) {
    Plant p(Mode::Sea);
    // Without this, DG2 would restore the main bus and the refusals could not be seen.
    p.act("dgstby");
    p.s.inject("dgtrip", std::nullopt);
    p.run(1);
    ASSERT_FALSE(p.el().bus);
    EXPECT_FALSE(p.a().lo.any());
    EXPECT_FALSE(p.a().jwp);
    struct Case {
        const char* action;
        const char* message;
    } cases[] = {
        {"lo", "No power on the main switchboard."},
        {"jwp", "No power on the main switchboard."},
        {"coolr", "No power for the MGO cooler."},
    };
    for (const auto& c : cases) EXPECT_EQ(p.act(c.action, 1.0).message, c.message);
    // By now more than 8 s have passed and the emergency generator has had time to take its board.
    // The main bus is still dead, so the blackout must stay first in the list of blockers.
    p.run(10);
    EXPECT_EQ(p.s.blockers().front(),
              "Blackout — no power on the main switchboard. Restore power first (ELC).");
}

TEST(SimStart, ScavengeFireAndFixedExtinguishing) {
    Plant p(Mode::Sea);
    p.s.inject("scav", std::nullopt);
    p.run(120);
    // Units are counted from 0 in the arrays and from 1 on the panel.
    const int u = 3;  // unit 4
    EXPECT_GT(p.e().fire, 0.06);
    EXPECT_GT(p.e().tsb[u], 80);
    EXPECT_EQ(p.act("scavext").message,
              "Never use the fixed extinguishing system with the engine running — stop the engine "
              "first.");
    p.act("tel", 0);
    double rest = p.until([&] { return p.s.atRest(); }, 900);
    ASSERT_GT(rest, 0);
    // The fire may have gone out by itself while the engine was coming to rest, in which case
    // there is nothing to release on. Either way the log entry below must appear.
    if (p.s.faults().active(Fault::scav)) {
        Reply r = p.act("scavext");
        EXPECT_EQ(r.message, "Extinguishing medium released into the scavenge space.");
        EXPECT_EQ(p.said(EventKind::Tell, "ext").size(), 1u);
    }
    double out = p.until([&] { return !p.s.faults().active(Fault::scav); }, 600);
    ASSERT_GT(out, 0);
    EXPECT_TRUE(p.logged("Scavenge fire extinguished"));
    EXPECT_FALSE(p.e().ext);
    EXPECT_EQ(p.act("scavext").message, "No scavenge fire detected.");
}

TEST(SimStart, HeavyWeatherLoadsThePropellerAndRaces) {
    Plant p(Mode::Sea);
    p.s.inject("hull", std::nullopt);
    // Four minutes let the heavier running build up. The next 60 s are then sampled at each step,
    // because the load swings with the waves and a single reading could fall anywhere in the
    // swing.
    p.run(240);
    double hi = 0, lo = 1e9, nHi = 0;
    bool limiter = false;
    for (int i = 0; i < 600; ++i) {
        p.s.step();
        hi = std::max(hi, p.e().h);
        lo = std::min(lo, p.e().h);
        nHi = std::max(nHi, p.e().n);
        limiter = limiter || p.e().lim == Limiter::Torque;
    }
    EXPECT_GT(hi, 1.15);  // heavier propeller, waves
    EXPECT_LT(lo, 0.6);   // the propeller emerges
    EXPECT_TRUE(limiter);
    EXPECT_GT(nHi, 100);  // racing when it comes out of the water
}

TEST(SimAux, CrossingTheEcaBoundary) {
    struct Case {
        bool onMgo;
        const char* engineLog;
        bool alarm;
    } cases[] = {
        {false, "ECA boundary crossed — fuel S 0.50 % (NON-COMPLIANT)", true},
        {true, "ECA boundary crossed — fuel S 0.09 % (compliant)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engineLog);
        Plant p(Mode::Sea);
        if (c.onMgo) {
            p.actText("coprog", "MGO");
            p.until([&] { return !p.a().coProg.active; }, 4 * 3600);
        }
        // At about 14.8 kn the 2 nm take roughly 490 s, well inside the limit of 1200 s.
        EXPECT_EQ(p.act("ecaset", 2.0).message, "ECA boundary 2.0 nm ahead.");
        double in = p.until([&] { return p.a().eca.inside; }, 1200);
        ASSERT_GT(in, 0);
        bool found = false;
        for (const auto& e : p.said(EventKind::EngineLog)) found = found || e.text == c.engineLog;
        EXPECT_TRUE(found);
        EXPECT_EQ(p.said(EventKind::Alarm, "ECA-NONCOMP").size(), c.alarm ? 1u : 0u);
    }
}

TEST(SimElec, EmergencySwitchboardOperations) {
    Plant p(Mode::Sea);
    EXPECT_EQ(p.act("edgacb").message, "EDG is not running.");
    EXPECT_EQ(p.act("edgstart").message, "EDG cranking — running in about 6 s.");
    p.run(6.5);
    // The main bus still feeds the emergency board, so the running generator must not be put on it
    // as well. It is stopped again and left in MANUAL for the blackout that follows.
    EXPECT_TRUE(p.el().edg.run);
    EXPECT_EQ(p.act("edgacb").message,
              "Interlock: ESB is fed from the MSB — the EDG must not run in parallel.");
    EXPECT_EQ(p.act("edgmode").message,
              "Emergency generator mode: MANUAL — no auto start. Leave it in AUTO at sea!");
    EXPECT_EQ(p.act("edgstop").message, "EDG stopped — set it back to AUTO!");
    EXPECT_EQ(p.act("edgefp").message, "Emergency fire pump started (55 kW).");
    // a blackout in MANUAL: no automatic start, the ESB stays dead until the EDG is started and
    // put on by hand
    p.act("dgstby");
    p.s.inject("dgtrip", std::nullopt);
    // In AUTO the board would be live after 8 s. That it is still dead after 20 s shows that
    // MANUAL really holds back the start. The fire pump, fed from this board, has dropped out too.
    p.run(20);
    EXPECT_FALSE(p.el().esbLive());
    EXPECT_FALSE(p.el().edg.efp);
    p.act("edgstart");
    p.run(6.5);
    EXPECT_EQ(p.act("edgacb").message, "EDG ACB closed — ESB live.");
    EXPECT_TRUE(p.el().esbLive());
    EXPECT_EQ(p.act("esbtr").message,
              "Main switchboard is dead — the ESB must stay on the emergency generator.");
}

TEST(SimElec, UnloadingStopsWhenTheOtherGeneratorLeavesTheBus) {
    Plant p(Mode::Ready);
    // Both generators are on the bus at this point, so unloading DG2 is allowed. When DG1 then
    // trips, carrying on would open the last breaker and black out the ship, so the unloading has
    // to be given up and DG2 has to keep the load.
    EXPECT_TRUE(p.act("unl", 2.0).ok);
    p.run(1);
    p.s.inject("dgtrip", std::nullopt);  // trips DG1, the one on load
    p.run(30);
    EXPECT_TRUE(p.el().bus);
    EXPECT_TRUE(p.el().dg[1].on);
    EXPECT_FALSE(p.el().dg[1].unl);
    EXPECT_TRUE(p.logged("DG2 unloading stopped — it is the only generator on the bus"));
}

TEST(SimElec, PlantViewTexts) {
    Plant p(Mode::Sea);
    EXPECT_EQ(p.s.generatorText(0), "620 kW");
    EXPECT_EQ(p.s.generatorText(1), "STOPPED · AUTO");
    // The percentage is 620 / 900 = 68.9, rounded to 69.
    EXPECT_EQ(p.s.busText(), "MSB 440 V 60.0 Hz · 620 / 900 kW (69 %)");
    EXPECT_EQ(p.s.nonEssentialText(), "NON-ESSENTIAL 110 kW · ON");
    EXPECT_EQ(p.s.esbText(), "ESB live · fed from MSB");
    EXPECT_EQ(p.s.esbNote(), "Auto start on ESB undervoltage · limit 45 s");
    EXPECT_EQ(p.s.synchroscopeText(), "DG2 not running — start it on the Plant view");
    p.act("pms");
    p.act("dg", 2.0);
    EXPECT_EQ(p.s.generatorText(1), "STARTING 10 s");
    p.run(1);
    EXPECT_EQ(p.s.generatorText(1), "STARTING 9 s");
    p.run(9.5);
    EXPECT_EQ(p.s.generatorText(1), "RUN · ACB OPEN");
    p.run(3);
    EXPECT_TRUE(
        std::regex_match(p.s.synchroscopeText(),
                         std::regex(R"(Slip [+-]\d\.\d\d Hz \((fast|slow)\) · ΔV [+-]\d+ V)")))
        << p.s.synchroscopeText();
    EXPECT_TRUE(
        std::regex_match(p.s.generatorReading(0), std::regex(R"(\d+ kW · \d+ A · PF 0\.\d\d)")))
        << p.s.generatorReading(0);

    // a blackout and its note line through to the cool-down
    Plant b(Mode::Sea);
    b.act("dgstby");
    b.s.inject("dgtrip", std::nullopt);
    b.run(5);
    EXPECT_EQ(b.s.busText(), "BLACKOUT — no power");
    EXPECT_EQ(b.s.nonEssentialText(), "NON-ESSENTIAL · NO POWER");
    EXPECT_EQ(b.s.esbText(), "ESB DEAD — emergency lighting on battery");
    EXPECT_EQ(b.s.esbNote(), "Blackout 4 s ago — limit 45 s");
    b.run(5);
    EXPECT_EQ(b.s.esbText(), "ESB live · EDG 65 / 250 kW");
    b.act("dg", 1.0);  // reset the trip (refused within 30 s), then start DG1
    // The first request came at about 10 s, too soon after the trip. At 35 s the wait of 30 s is
    // over, so the next tap resets the trip and the one after it starts DG1.
    b.run(25);
    b.act("dg", 1.0);
    b.act("dg", 1.0);
    b.run(10.5);
    ASSERT_TRUE(b.el().bus);
    EXPECT_EQ(b.s.esbNote().rfind("MSB live — auto transfer in ", 0), 0u);
    // The transfer back comes 30 s after the main bus returns and the cool-down lasts 180 s. The
    // runs of 31 and 180 s therefore stop first within the cool-down and then just past its end.
    b.run(31);
    EXPECT_EQ(b.s.esbNote().rfind("Cool-down — EDG stops in ", 0), 0u);
    b.run(180);
    EXPECT_EQ(b.s.esbNote(), "Last blackout: EDG on load after 8 s (limit 45 s)");
}

TEST(SimAux, BurnerSequenceTexts) {
    // The panel texts follow the burner through its fixed course: 30 s of pre-purge counted down,
    // 6 s of ignition, then low fire. Stopping it does not lead straight back to OFF but to a
    // post-purge of 15 s.
    Plant p(Mode::Sea);
    EXPECT_EQ(p.s.burnerText(), "OFF");
    p.act("blrauto");
    p.s.step();
    EXPECT_EQ(p.s.burnerText(), "PRE-PURGE 30 s");
    p.run(10);
    EXPECT_EQ(p.s.burnerText(), "PRE-PURGE 20 s");
    p.run(20);
    EXPECT_EQ(p.s.burnerText(), "IGNITION");
    p.run(6);
    EXPECT_EQ(p.s.burnerText(), "LOW FIRE");
    p.act("blrrun");
    EXPECT_EQ(p.s.burnerText(), "POST-PURGE 15 s");
}

// ---------------------------------------------------------------------------------------------
// The boundary

TEST(SimCommands, ScriptedFromTheCommandLine) {
    const auto& reg = zf::Registry::instance();
    // Sends one JSON line through the command registry and parses the answer. The calls work on
    // the same plant, so each starts from the state the one before left behind.
    auto call = [&](const std::string& line) { return zf::Json::parse(reg.callLine(line)); };
    auto r = call(R"({"cmd":"simReset","args":{"state":"ready"}})");
    EXPECT_EQ(r["ok"], true);
    EXPECT_EQ(r["phase"], "stop");
    EXPECT_EQ(call(R"({"cmd":"simAct","args":{"action":"tel","arg":2}})")["ok"], true);
    call(R"({"cmd":"simStep","args":{"seconds":120}})");
    auto s = call(R"({"cmd":"simState","args":{}})");
    EXPECT_EQ(s["phase"], "run");
    EXPECT_NEAR(s["n"].get<double>(), 45, 0.3);
    EXPECT_EQ(s["status"], "RUNNING AHEAD");

    call(R"({"cmd":"simReset","args":{"state":"sea"}})");
    call(R"({"cmd":"simAct","args":{"action":"inject","arg":"dgtrip"}})");
    // The step answer carries the events that occurred on the way. Their times count from the
    // reset, so the emergency board must report itself live no later than 8.5 s.
    auto st = call(R"({"cmd":"simStep","args":{"seconds":9}})");
    bool esb = false;
    for (const auto& e : st["events"])
        if (e["tag"] == "esbon") esb = e["t"].get<double>() <= 8.5;
    EXPECT_TRUE(esb);

    // Wrong input must come back as ok = false with a readable message rather than as an
    // exception. The cases cover an unknown state, missing arguments, an unknown action, a text
    // where a number belongs, and a negative seed; the largest seed is 2³² − 1.
    struct Bad {
        const char* line;
        const char* message;
    } bad[] = {
        {R"({"cmd":"simReset","args":{"state":"warm"}})", "Reset state is cold, ready or sea."},
        {R"({"cmd":"simAct","args":{"action":"tel"}})",
         "Telegraph position must be a whole number from −4 (FULL ASTERN) to 5 (NAV FULL)."},
        {R"({"cmd":"simAct","args":{"action":"fly"}})", "Unknown action"},
        {R"({"cmd":"simAct","args":{}})", "action: the name of the action, for example \"tel\"."},
        {R"({"cmd":"simStep","args":{"seconds":"ten"}})",
         "seconds: a number of seconds from 0 to 36000."},
        {R"({"cmd":"simReset","args":{"state":"sea","seed":-1}})",
         "seed: a whole number from 0 to 4294967295."},
    };
    for (const auto& b : bad) {
        auto a = call(b.line);
        EXPECT_EQ(a["ok"], false) << b.line;
        EXPECT_EQ(a["message"], b.message) << b.line;
    }
}

TEST(SimCommands, FixedViewMatchesTheState) {
    const auto& names = Simulator::viewLayout().names;
    EXPECT_GT(names.size(), 250u);
    Simulator s;
    // The buffer must have one place per name, because fillView writes through a bare pointer and
    // cannot check its length. Value i belongs to name i.
    std::vector<double> v(names.size());
    s.fillView(v.data());
    // An unknown name reports a failure and returns NaN, which equals nothing, so the comparison
    // that asked for it fails too.
    auto at = [&](const std::string& n) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == n) return v[i];
        ADD_FAILURE() << n;
        return std::nan("");
    };
    EXPECT_EQ(at("n"), s.engine().n);
    EXPECT_EQ(at("tex3"), s.engine().tex[3]);
    EXPECT_EQ(at("dg0.kw"), s.elec().dg[0].kw);
    EXPECT_EQ(at("visc"), s.aux().visc);
    EXPECT_EQ(at("phase"), static_cast<double>(Phase::Run));
    EXPECT_EQ(at("order"), 5);
}

// ---------------------------------------------------------------------------------------------
// Golden traces: 20 key fields every 10 s, checked on every change (ZF_SIM_WRITE_GOLDEN=1
// writes them anew after a deliberate change of the model).

namespace {
// The order here is the order of the columns after the time, so adding, removing or moving a name
// makes the stored traces useless until they are written anew. With fewer than 20 names the rest
// of the array would be null pointers.
const char* const kTraceFields[20] = {"n",   "P",   "fi",     "ps",   "tc",  "texm", "tin",
                                      "jcw", "loP", "loT",    "foP",  "foT", "visc", "mgo",
                                      "pa",  "hz",  "elLoad", "blrP", "v",   "omd"};

std::string trace(Plant& p, double seconds, const std::function<void(Plant&, double)>& script) {
    const auto& names = Simulator::viewLayout().names;
    // The names are looked up once and just their positions are used in the loop. Each field has
    // to exist in the view layout, since the header is written from the names but the values from
    // the positions found.
    std::vector<int> idx;
    for (const char* f : kTraceFields)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == f) idx.push_back(static_cast<int>(i));
    std::vector<double> v(names.size());
    std::ostringstream out;
    // Ten significant digits keep the rounding in the file far below the tolerance of one in a
    // million used for comparing.
    out.precision(10);
    out << "t";
    for (const char* f : kTraceFields) out << "," << f;
    out << "\n";
    // The script acts before the row is written, so a row already shows the direct effect of an
    // action at that time. A trace of 900 s has 91 rows, from 0 to 900, and the plant is not run
    // on after the last. Multiples of ten are exact as doubles, so scripts may test t with ==.
    for (double t = 0; t <= seconds; t += 10) {
        script(p, t);
        p.s.fillView(v.data());
        out << p.s.t();
        for (int i : idx) out << "," << v[i];
        out << "\n";
        if (t < seconds) p.run(10);
    }
    return out.str();
}

void checkGolden(const std::string& name, const std::string& got) {
    std::string path = std::string(ZF_SOURCE_DIR) + "/app/sim/tests/golden/" + name + ".csv";
    // It is enough that the variable exists: a value of 0 also writes. In that case nothing is
    // compared, and the test says nothing about the model.
    if (std::getenv("ZF_SIM_WRITE_GOLDEN")) {
        std::ofstream(path) << got;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream want;
    want << in.rdbuf();
    std::istringstream a(want.str()), b(got);
    std::string la, lb;
    int line = 0;
    while (std::getline(a, la)) {
        ASSERT_TRUE(std::getline(b, lb)) << name << ": trace ends early at line " << line;
        ++line;
        // The header must match letter for letter, since a changed set of columns would make the
        // number checks meaningless.
        if (line == 1) {
            EXPECT_EQ(la, lb);
            continue;
        }
        std::istringstream ca(la), cb(lb);
        std::string xa, xb;
        int col = 0;
        while (std::getline(ca, xa, ',') && std::getline(cb, xb, ',')) {
            double va = std::stod(xa), vb = std::stod(xb);
            // The tolerance is relative for large values and fixed for small ones: about 0.0086
            // for a power of 8604 kW, but 1e-6 for a fraction below 1. Near zero a purely relative
            // limit would allow nothing at all.
            EXPECT_NEAR(vb, va, 1e-6 * std::max(1.0, std::abs(va)))
                << name << " line " << line << " column "
                << (col == 0 ? "t" : kTraceFields[col - 1]);
            ++col;
        }
    }
}
}  // namespace

TEST(SimGolden, Traces) {
    {
        // Each block has a plant of its own, so one trace cannot carry over into the next. This
        // one starts from rest, settles at 45 rpm and is ordered to 68 rpm at 300 s.
        Plant p(Mode::Ready);
        checkGolden("ready-slow-half", trace(p, 900, [](Plant& q, double t) {
                        if (t == 0) q.act("tel", 2);
                        if (t == 300) q.act("tel", 3);
                    }));
    }
    {
        Plant p(Mode::Sea);
        checkGolden("sea-blackout", trace(p, 400, [](Plant& q, double t) {
                        // The first 20 s record the steady state before the trip. The 400 s in
                        // total reach past the return of power, the transfer at about 45 s and the
                        // end of the cool-down.
                        if (t == 20) q.s.inject("dgtrip", std::nullopt);
                    }));
    }
    {
        Plant p(Mode::Sea, "ms4");
        checkGolden("ms4-changeover-mgo", trace(p, 3600, [](Plant& q, double t) {
                        if (t == 0) q.actText("coprog", "MGO");
                    }));
    }
}
