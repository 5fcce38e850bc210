// Engine simulator: the commands the page and the command line call (reset, steps, actions, the
// state), the direct exports the console's frame loop uses, and what the module keeps.
#include "sim/sim_commands.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "shell/store.hpp"
#include "sim/sim.hpp"
#include "sim/sim_math.hpp"

namespace zf::sim {
ZF_STORE_KEY("zefra_engine_sim_v1", "simulator: settings and scores", None, nullptr);
ZF_STORE_KEY("zefra_engine_sim_log", "simulator: training log", None, nullptr);

Simulator& plant() {
    static Simulator s;
    return s;
}

namespace {

const char* burnerName(Burner b) {
    static const char* const names[] = {"off", "purge", "ign", "low", "high", "post", "lock"};
    return names[static_cast<int>(b)];
}
const char* kindName(EventKind k) {
    switch (k) {
        case EventKind::Alarm:
            return "alarm";
        case EventKind::Log:
            return "log";
        case EventKind::EngineLog:
            return "enginelog";
        case EventKind::Tell:
            return "tell";
    }
    return "log";
}

// The numeric fields of a record as JSON members (timers in seconds).
template <class Rec, class... Tag>
void putFields(Json& out, Rec& rec, Tag... tag) {
    auto v = [&](const char* name, const auto& x) {
        using X = std::remove_cv_t<std::remove_reference_t<decltype(x)>>;
        if constexpr (std::is_same_v<X, Ticks>) {
            out[name] = secs(x);
        } else if constexpr (std::is_arithmetic_v<X>) {
            out[name] = x;
        } else {
            Json arr = Json::array();
            for (const auto& y : x) arr.push_back(y);
            out[name] = arr;
        }
    };
    fields(rec, v, tag...);
}

Json eventsSince(const Simulator& s, std::uint64_t since) {
    Json list = Json::array();
    std::uint64_t rev = s.eventRevision();
    std::uint64_t n = rev > since ? rev - since : 0;
    const auto& ev = s.events();
    std::size_t first = n >= ev.size() ? 0 : ev.size() - static_cast<std::size_t>(n);
    for (std::size_t i = first; i < ev.size(); ++i) {
        const Event& e = ev[i];
        list.push_back({{"t", secs(e.t)},
                        {"kind", kindName(e.kind)},
                        {"tag", e.tag},
                        {"text", e.text},
                        {"value", e.value}});
    }
    return list;
}

Json stateJson(const Simulator& s) {
    Json o = Json::object();
    const Engine& e = s.engine();
    const Aux& a = s.aux();
    const Elec& el = s.elec();
    o["t"] = s.t();
    o["mode"] = modeName(s.mode());
    o["prof"] = s.prof().key;
    o["ctrl"] = ctrlName(e.ctrl);
    o["order"] = e.order ? Json(*e.order) : Json(nullptr);
    o["phase"] = phaseName(e.phase);
    o["block"] = e.block;
    o["lim"] = e.lim == Limiter::Torque ? "torque" : e.lim == Limiter::Scav ? "scav" : "";
    o["tqlim"] = e.lim == Limiter::Torque;
    o["blwSw"] = e.blwAuto ? "AUTO" : "OFF";
    o["blowKind"] = e.blowKind == AirTurn::Slow   ? "slow"
                    : e.blowKind == AirTurn::Blow ? "blow"
                                                  : "";
    o["ovT"] = e.ovT50 / 50.0;
    putFields(o, e);
    o["cnt"] = {{"ovr", e.cnt.ovr},   {"blk", e.cnt.blk},       {"sfail", e.cnt.sfail},
                {"sld", e.cnt.sld},   {"shd", e.cnt.shd},       {"start", e.cnt.start},
                {"blow", e.cnt.blow}, {"sldCan", e.cnt.sldCan}, {"cocks", e.cnt.cocks},
                {"cold", e.cnt.cold}, {"early", e.cnt.early}};
    putFields(o, a, 0);
    o["vcMode"] = a.vcMode == CtlMode::Auto ? "AUTO" : "MAN";
    o["tcvMode"] = a.tcvMode == CtlMode::Auto ? "AUTO" : "MAN";
    o["fsel"] = a.fsel == Fuel::Mgo ? "MGO" : "HFO";
    o["shock"] = a.shock50 / 50.0;
    o["coProg"] = a.coProg.active
                      ? Json{{"dir", a.coProg.dir == Fuel::Mgo ? "MGO" : "HFO"},
                             {"ts", a.coProg.ts},
                             {"t0", secs(a.coProg.t0)},
                             {"pre", a.coProg.pre},
                             {"mix", a.coProg.mix ? Json(*a.coProg.mix) : Json(nullptr)}}
                      : Json(nullptr);
    o["blrBurn"] = burnerName(a.blr.burn);
    o["blrFwp"] = a.blr.fwp == FeedMode::Auto ? "AUTO" : a.blr.fwp == FeedMode::On ? "ON" : "OFF";
    putFields(o, el, 0L);
    o["pms"] = el.pms == CtlMode::Auto ? "AUTO" : "MAN";
    o["syncG"] = el.syncG ? Json(*el.syncG) : Json(nullptr);
    o["esbLive"] = el.esbLive();
    o["edgMode"] = el.edg.mode == CtlMode::Auto ? "AUTO" : "MAN";
    o["edgLastOn"] = el.edg.lastOn ? Json(*el.edg.lastOn) : Json(nullptr);
    o["rstWaiting"] = el.rst.size();
    Json dg = Json::array();
    for (const auto& g : el.dg) {
        Json j = Json::object();
        auto v = [&](const char* name, const auto& x) {
            using X = std::remove_cv_t<std::remove_reference_t<decltype(x)>>;
            if constexpr (std::is_same_v<X, Ticks>)
                j[name] = secs(x);
            else
                j[name] = x;
        };
        genFields(g, v);
        dg.push_back(j);
    }
    o["dg"] = dg;
    Json faults = Json::array();
    for (const auto& d : faultDefs())
        if (s.faults().active(d.id))
            faults.push_back({{"id", d.key},
                              {"sev", s.faults().sev(d.id)},
                              {"unit", d.unit > 0 ? Json(s.faults().unit[static_cast<int>(d.id)])
                                                  : Json(nullptr)}});
    o["faults"] = faults;
    o["rpm"] = std::abs(e.n);
    o["engRpm"] = s.engineRpm();
    o["tcRpm"] = e.tc * s.prof().tcFactor;
    o["load"] = e.L * 100;
    o["kn"] = e.v * 15.5;
    o["status"] = s.statusText();
    Json il = Json::array();
    for (const auto& i : s.interlocks())
        il.push_back({{"id", i.id},
                      {"kind", i.kind},
                      {"label", i.label},
                      {"ok", i.ok},
                      {"reason", i.reason}});
    o["interlocks"] = il;
    o["blockers"] = s.blockers();
    o["revision"] = s.listRevision();
    o["eventRevision"] = s.eventRevision();
    return o;
}

std::optional<Mode> modeArg(const std::string& m) {
    if (m == "cold") return Mode::Cold;
    if (m == "ready") return Mode::Ready;
    if (m == "sea") return Mode::Sea;
    return std::nullopt;
}

Json simReset(const Json& args) {
    Simulator& s = plant();
    std::string st = args::str(args, "state", "sea");
    auto m = modeArg(st);
    if (!m) throw UserError("Reset state is cold, ready or sea.");
    if (args.contains("profile")) {
        const Profile* p = profileByKey(args::str(args, "profile"));
        if (!p) throw UserError("Unknown engine profile.");
        if (p != &s.prof()) s.setProfile(p->key);
    }
    ResetOptions o;
    if (args.contains("telegraph")) {
        auto t = args::num(args, "telegraph");
        if (!t) throw UserError("telegraph: a whole number from −4 to 5.");
        o.telegraph = static_cast<int>(std::floor(*t + 0.5));
    }
    if (args.contains("control")) {
        std::string c = args::str(args, "control");
        if (c == "BRIDGE")
            o.ctrl = Ctrl::Bridge;
        else if (c == "ECR")
            o.ctrl = Ctrl::Ecr;
        else if (c == "LOCAL")
            o.ctrl = Ctrl::Local;
        else
            throw UserError("control: BRIDGE, ECR or LOCAL.");
    }
    if (args.contains("seed")) {
        auto sd = args::num(args, "seed");
        if (!sd || *sd < 0 || *sd > 4294967295.0 || *sd != std::floor(*sd))
            throw UserError("seed: a whole number from 0 to 4294967295.");
        o.seed = static_cast<std::uint32_t>(*sd);
    }
    s.reset(*m, o);
    Json out = stateJson(s);
    out["ok"] = true;
    out["message"] = std::string("Reset: ") + (*m == Mode::Cold    ? "Cold ship"
                                               : *m == Mode::Ready ? "Ready to start"
                                                                   : "Sea passage");
    return out;
}

// Runs steps (or seconds of plant time) and answers the time and what the plant said meanwhile.
Json simStep(const Json& args) {
    Simulator& s = plant();
    Ticks n = 1;
    if (args.contains("seconds")) {
        auto sec = args::num(args, "seconds");
        if (!sec) throw UserError("seconds: a number of seconds from 0 to 36000.");
        n = ticks(std::clamp(*sec, 0.0, 36000.0));
    } else if (args.contains("steps")) {
        auto st = args::num(args, "steps");
        if (!st) throw UserError("steps: a whole number of 0.1 s steps from 0 to 360000.");
        n = static_cast<Ticks>(std::clamp(std::floor(*st + 0.5), 0.0, 360000.0));
    }
    std::uint64_t rev = s.eventRevision();
    auto t0 = std::chrono::steady_clock::now();
    s.run(n);
    double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    Json out = {{"ok", true}, {"t", s.t()}, {"steps", n}, {"microseconds", us}};
    out["events"] = eventsSince(s, rev);
    return out;
}

Json simAct(const Json& args) {
    Simulator& s = plant();
    std::string name = args::str(args, "action");
    if (name.empty()) throw UserError("action: the name of the action, for example \"tel\".");
    ActArg a;
    if (args.contains("arg")) {
        const Json& v = args["arg"];
        if (v.is_number()) {
            double d = v.get<double>();
            if (!std::isfinite(d)) throw UserError("arg: the value is not a finite number.");
            a.num = d;
        } else if (v.is_string()) {
            a.text = v.get<std::string>();
        } else if (!v.is_null()) {
            throw UserError("arg: a number or a text.");
        }
    }
    if (args.contains("unit")) {
        auto u = args::num(args, "unit");
        if (!u) throw UserError("unit: a cylinder number from 1 to 6.");
        a.num = u;
    }
    a.confirm = args::flag(args, "confirm");
    std::uint64_t rev = s.eventRevision();
    Reply r = s.act(name, a);
    Json out = {{"ok", r.ok}, {"message", r.message}, {"confirm", r.confirm}, {"t", s.t()}};
    out["events"] = eventsSince(s, rev);
    return out;
}

Json simState(const Json& args) {
    Simulator& s = plant();
    Json out = stateJson(s);
    if (args.contains("since")) {
        auto since = args::num(args, "since");
        out["events"] =
            eventsSince(s, since ? static_cast<std::uint64_t>(std::max(0.0, *since)) : 0);
    }
    out["ok"] = true;
    return out;
}

Json simView(const Json&) {
    const auto& names = Simulator::viewLayout().names;
    std::vector<double> values(names.size());
    plant().fillView(values.data());
    Json vals = Json::array();
    for (double v : values) vals.push_back(std::isfinite(v) ? Json(v) : Json(nullptr));
    return {{"ok", true}, {"names", names}, {"values", vals}};
}

Json simProfiles(const Json&) {
    Json list = Json::array();
    for (const auto& p : profiles())
        list.push_back({{"id", p.key},
                        {"name", p.name},
                        {"description", p.description},
                        {"mcrKw", p.mcrKw},
                        {"mcrRpm", std::floor(105 * p.ratio + 0.5)},
                        {"shaftRpm", 105}});
    Json faults = Json::array();
    for (const auto& f : faultDefs())
        faults.push_back({{"id", f.key}, {"name", f.name}, {"unit", f.unit}, {"ramp", f.ramp}});
    return {{"ok", true}, {"profiles", list}, {"faults", faults}};
}

// The texts of the simulator page's panel: state chip, bus lines, the handle and the order, the
// buttons that are on, and what the plant said since the page last asked.
std::string clockText(double t) {
    long s = static_cast<long>(std::floor(t + 1e-9));
    long h = s / 3600, m = (s / 60) % 60, x = s % 60;
    char buf[32];
    if (h > 0)
        std::snprintf(buf, sizeof buf, "%ld:%02ld:%02ld", h, m, x);
    else
        std::snprintf(buf, sizeof buf, "%ld:%02ld", m, x);
    return buf;
}

Json simPanel(const Json& args) {
    const Simulator& s = plant();
    const Engine& e = s.engine();
    const Aux& a = s.aux();
    const Elec& el = s.elec();
    Json out = {{"ok", true}};
    std::string st = s.statusText();
    out["status"] = st;
    out["statusKind"] = s.safety().shd || s.safety().esd ? "safety"
                        : e.phase == Phase::Run          ? "run"
                        : e.phase == Phase::Stop         ? "stop"
                                                         : "trans";
    out["dir"] = s.turning() ? (e.n * e.dir >= 0 ? (e.dir > 0 ? "rpm AHEAD" : "rpm ASTERN")
                                                 : (e.n > 0 ? "rpm AHEAD" : "rpm ASTERN"))
                             : "rpm";
    out["rpmDigits"] = s.prof().id == ProfileId::Ms4 ? 0 : 1;
    out["clock"] = clockText(s.t());
    out["profile"] = s.prof().description;
    out["tel"] = e.cmd;
    out["ctrl"] = ctrlName(e.ctrl);
    out["telLine"] = "Handle " + telegraphLabel(e.cmd) + " · Bridge order " +
                     (e.order ? telegraphLabel(*e.order) : std::string("—"));
    out["block"] = e.block;
    out["msb"] = s.busText();
    out["esb"] = s.esbText();
    out["esbNote"] = s.esbNote();
    out["ne"] = s.nonEssentialText();
    out["burner"] = s.burnerText();
    out["sync"] = s.synchroscopeText();
    out["dg"] = {{{"text", s.generatorText(0)}, {"reading", s.generatorReading(0)}},
                 {{"text", s.generatorText(1)}, {"reading", s.generatorReading(1)}}};
    out["on"] = {{"tg", e.tg},
                 {"cocks", e.cocks},
                 {"blow", e.phase == Phase::Blow},
                 {"jwp", a.jwp},
                 {"lo", a.lo.run[0]},
                 {"fo", a.fo.run[0]},
                 {"cyl", e.cyl},
                 {"airvalves", a.msv && (a.rin[0] || a.rin[1])},
                 {"blw", e.blwAuto},
                 {"dg", el.dg[1].run}};
    auto since = args::num(args, "since");
    out["events"] = eventsSince(s, since ? static_cast<std::uint64_t>(std::max(0.0, *since)) : 0);
    out["eventRevision"] = s.eventRevision();
    out["logRevision"] = s.engineLogRevision();
    return out;
}

ZF_COMMAND("simReset", simReset);
ZF_COMMAND("simStep", simStep);
ZF_COMMAND("simAct", simAct);
ZF_COMMAND("simState", simState);
ZF_COMMAND("simView", simView);
ZF_COMMAND("simProfiles", simProfiles);
ZF_COMMAND("simPanel", simPanel);

}  // namespace
}  // namespace zf::sim

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

// The console's frame loop: steps and the fixed view without JSON. zf_sim_view fills the block
// of zf_sim_view_size() numbers (names from the simView command) and returns its address.
extern "C" {
EMSCRIPTEN_KEEPALIVE double zf_sim_step(int steps) {
    auto& s = zf::sim::plant();
    s.run(std::max(0, steps));
    return s.t();
}
EMSCRIPTEN_KEEPALIVE int zf_sim_view_size() {
    return static_cast<int>(zf::sim::Simulator::viewLayout().names.size());
}
EMSCRIPTEN_KEEPALIVE double* zf_sim_view() {
    static std::vector<double> block(zf::sim::Simulator::viewLayout().names.size());
    zf::sim::plant().fillView(block.data());
    return block.data();
}
EMSCRIPTEN_KEEPALIVE int zf_sim_telegraph(double position) {
    return zf::sim::plant().setTelegraph(position).ok ? 1 : 0;
}
}
#endif
