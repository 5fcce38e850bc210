// The simulator's step cost natively, in the states the plant spends its time in, and the sea
// reset with its settle. The allocation counter shows that a steady step takes nothing from the
// heap.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "sim/sim.hpp"

namespace {
std::atomic<long> gAllocs{0};
}  // namespace

void* operator new(std::size_t n) {
    gAllocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace zf::sim;

namespace {
void act(Simulator& s, const char* name, std::optional<double> num = {}, const char* text = "") {
    ActArg a;
    a.num = num;
    a.text = text;
    a.confirm = true;
    s.act(name, a);
}

// A plant in a state, run for `window` steps per lap, set up again after each lap.
template <class Setup>
void stepsIn(benchmark::State& state, Setup setup, Ticks window) {
    Simulator s;
    setup(s);
    Ticks done = 0;
    long allocs = 0, counted = 0;
    for (auto _ : state) {
        if (done == window) {
            state.PauseTiming();
            setup(s);
            done = 0;
            state.ResumeTiming();
        }
        long before = gAllocs.load(std::memory_order_relaxed);
        s.step();
        allocs += gAllocs.load(std::memory_order_relaxed) - before;
        ++counted;
        ++done;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["allocs/step"] = counted ? double(allocs) / counted : 0;
}
}  // namespace

static void BM_SimStepSeaNavFull(benchmark::State& state) {
    stepsIn(
        state, [](Simulator& s) { s.reset(Mode::Sea); }, ticks(3600));
}
BENCHMARK(BM_SimStepSeaNavFull);

static void BM_SimStepColdPreparation(benchmark::State& state) {
    stepsIn(
        state,
        [](Simulator& s) {
            s.reset(Mode::Cold);
            act(s, "jwp");
            act(s, "pre");
            act(s, "lo", 1);
            act(s, "fo", 1);
            act(s, "airvalves");
        },
        ticks(1800));
}
BENCHMARK(BM_SimStepColdPreparation);

static void BM_SimStepBlackoutAndRestart(benchmark::State& state) {
    stepsIn(
        state,
        [](Simulator& s) {
            s.reset(Mode::Sea);
            s.inject("dgtrip", std::nullopt);
        },
        ticks(300));
}
BENCHMARK(BM_SimStepBlackoutAndRestart);

static void BM_SimStepChangeoverToHfo(benchmark::State& state) {
    // the programme back to heavy fuel: the admitted fraction and the 13 cSt temperature are
    // searched every step (the worst case)
    auto setup = [](Simulator& s) {
        s.reset(Mode::Sea);
        act(s, "fsel", std::nullopt, "MGO");
        s.run(ticks(3 * 3600));
        act(s, "coprog", std::nullopt, "HFO");
        s.run(ticks(60));
    };
    stepsIn(state, setup, ticks(1800));
}
BENCHMARK(BM_SimStepChangeoverToHfo);

// Twenty faults at once, from two minutes after the injection, when about twenty alarms are
// active and the scan refreshes their values every second.
static void injectStorm(Simulator& s) {
    for (const char* f : {"fv",      "exv",     "blowby",   "tcfoul", "acfoul",  "tcv",  "lofilt",
                          "lopump",  "omd",     "fobst",    "visc",   "airleak", "comp", "fpstick",
                          "purbowl", "purheat", "blrflame", "blrfwp", "edgfail", "hull"})
        s.inject(f, std::nullopt);
}
static void BM_SimStepAlarmStorm(benchmark::State& state) {
    stepsIn(
        state,
        [](Simulator& s) {
            s.reset(Mode::Sea);
            injectStorm(s);
            s.run(ticks(130));
        },
        ticks(30));
    Simulator s;
    injectStorm(s);
    s.run(ticks(145));
    int n = 0;
    for (const auto& r : s.alarmList()) n += r.act;
    state.counters["active alarms"] = n;
}
BENCHMARK(BM_SimStepAlarmStorm);

// The crankcase inspection's jump of 28,800 s of plant time, done at once.
static void BM_SimTimeJump8h(benchmark::State& state) {
    Simulator base(Mode::Ready);
    act(base, "tg");
    act(base, "msv");
    base.inject("omd", std::nullopt);
    base.safetyMut().omdLatch = true;
    base.run(ticks(1200));
    for (auto _ : state) {
        state.PauseTiming();
        Simulator s = base;
        state.ResumeTiming();
        Reply r = s.startJob("minsp", std::nullopt);
        benchmark::DoNotOptimize(r);
        if (!r.ok) state.SkipWithError(r.message.c_str());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimTimeJump8h)->Unit(benchmark::kMicrosecond);

static void BM_SimResetSea(benchmark::State& state) {
    Simulator s;
    for (auto _ : state) s.reset(Mode::Sea);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SimResetSea)->Unit(benchmark::kMillisecond);
