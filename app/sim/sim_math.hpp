// Small pieces of the plant equations: the first-order lag, squares, angles; and the one list of
// every numeric field of the plant state, walked by the non-finite guard, the console's fixed
// view and the state answer alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "sim/sim.hpp"

namespace zf::sim {

// x moved toward target by dt/tau (jumps when tau <= 0 or x is not finite; stays when the
// target is not finite).
inline double lag(double x, double target, double tau) {
    if (!std::isfinite(target)) return x;
    // A value that has become non-finite recovers here in one step instead of spreading through
    // later sums.
    if (!std::isfinite(x) || tau <= 0) return target;
    // Capping the fraction at 1 prevents overshoot when tau is shorter than a step. With kDt / tau
    // = 0.1, a value of 20 heading for 80 moves to 26.
    return x + (target - x) * std::min(1.0, kDt / tau);
}
inline double sq(double x) { return x * x; }
// An angle brought into [-180, 180).
inline double wrap(double a) {
    // Shifting by 180 puts the wanted range at 0 to 360 before the remainder is taken. For 190 the
    // remainder of 370 is 10, which gives -170; for 180 it is 0, which gives -180.
    double r = std::fmod(a + 180.0, 360.0);
    // fmod keeps the sign of its input, so negative remainders need one more turn: -190 leaves
    // -10, becomes 350 and ends as 170.
    if (r < 0) r += 360.0;
    return r - 180.0;
}

// The numeric fields of each subsystem, by their state names. V is called as v(name, field)
// with field a double, bool, int, Ticks or std::array of them (const or not as the record is).
template <class E, class V>
void fields(E& e, V&& v) {  // Engine
    // Bools, counters and whole arrays are handed over as they are, and each visitor picks the
    // types it wants. A field added to the engine record is seen by the walkers only once it is
    // listed here.
    v("cmd", e.cmd);
    v("n", e.n);
    v("v", e.v);
    v("dir", e.dir);
    v("pt", e.pt);
    v("sreq", e.sreq);
    v("ncmd", e.ncmd);
    v("gi", e.gi);
    v("fi", e.fi);
    v("loadUp", e.loadUp);
    v("coldLU", e.coldLU);
    v("warmT", e.warmT);
    v("luFrom", e.luFrom);
    v("airq", e.airq);
    v("L", e.L);
    v("P", e.P);
    v("tq", e.tq);
    v("h", e.h);
    v("waveT", e.waveT);
    v("emT", e.emT);
    v("nextEm", e.nextEm);
    v("kgh", e.kgh);
    v("sfoc", e.sfoc);
    v("ftot", e.ftot);
    v("cyl", e.cyl);
    v("cylRate", e.cylRate);
    v("cyloil", e.cyloil);
    v("dist", e.dist);
    v("tc", e.tc);
    v("ptc", e.ptc);
    v("ps", e.ps);
    v("tsc", e.tsc);
    v("acdp", e.acdp);
    v("blw", e.blw);
    v("smoke", e.smoke);
    v("tex", e.tex);
    v("pmx", e.pmx);
    v("pcp", e.pcp);
    v("tsb", e.tsb);
    v("nz", e.nz);
    v("cu", e.cu);
    v("texm", e.texm);
    v("tin", e.tin);
    v("tout", e.tout);
    v("egbSt", e.egbSt);
    v("egbOut", e.egbOut);
    v("pcRef", e.pcRef);
    v("pmRef", e.pmRef);
    v("tb", e.tb);
    v("mb", e.mb);
    v("pco", e.pco);
    v("omd", e.omd);
    v("cut", e.cut);
    v("tg", e.tg);
    v("cocks", e.cocks);
    v("blown", e.blown);
    v("stopT", e.stopT);
    v("omdStopT", e.omdStopT);
    v("fire", e.fire);
    v("ext", e.ext);
    v("barT", e.barT);
    v("mmT", e.mmT);
    v("lowT", e.lowT);
    v("nofT", e.nofT);
    v("wayRed", e.wayRed);
    v("D", e.D);
    v("fp", e.fp);
}

// The unnamed int only selects this overload. The templates accept any record type, so callers
// pass 0 for this list and 0L for the electrical one.
template <class A, class V>
void fields(A& a, V&& v, int /*aux*/) {  // Aux
    // Nested records are flattened into prefixed names, because several of them share member names
    // such as run, trip and duty.
    v("lo", a.lo.run);
    v("loTrip", a.lo.trip);
    v("loStby", a.lo.stby);
    v("loDuty", a.lo.duty);
    v("loTm", a.lo.tm);
    v("loP", a.loP);
    v("loT", a.loT);
    v("loDp", a.loDp);
    v("loF", a.loF);
    v("clog", a.clog);
    v("cEff", a.cEff);
    v("fo", a.fo.run);
    v("foTrip", a.fo.trip);
    v("foStby", a.fo.stby);
    v("foDuty", a.fo.duty);
    v("foTm", a.fo.tm);
    v("foRunT", a.foRunT);
    v("foP", a.foP);
    v("foT", a.foT);
    v("visc", a.visc);
    v("fTr", a.fTr);
    v("vcMan", a.vcMan);
    v("vcI", a.vcI);
    v("stm", a.stm);
    v("mgo", a.mgo);
    v("coolr", a.coolr);
    v("coolE", a.coolE);
    v("coolDem", a.coProg.coolDem);
    v("coTs", a.coProg.ts);
    v("ecaDist", a.eca.dist);
    v("ecaInside", a.eca.inside);
    v("fqW", a.fq.w);
    v("fqCf", a.fq.cf);
    v("fqLvl", a.fq.lvl);
    v("mgoT", a.fq.mgoT);
    v("jwp", a.jwp);
    v("jwP", a.jwP);
    v("jcw", a.jcw);
    v("jcwIn", a.jcwIn);
    v("pre", a.pre);
    v("tcvMan", a.tcvMan);
    v("tcvI", a.tcvI);
    v("tcvStuck", a.tcvStuck);
    v("tcvPos", a.tcvPos);
    v("swp", a.swp);
    v("ltp", a.ltp);
    v("r", a.r);
    v("rin", a.rin);
    v("msv", a.msv);
    v("comp", a.comp);
    v("cTrip", a.cTrip);
    v("cRunT", a.cRunT);
    v("pa", a.pa);
    v("purMot", a.pur.mot);
    v("purRpm", a.pur.rpm);
    v("purHeat", a.pur.heat);
    v("purT", a.pur.T);
    v("purSeal", a.pur.seal);
    v("purFeed", a.pur.feed);
    v("purDis", a.pur.dis);
    v("purSinceD", a.pur.sinceD);
    v("purAuto", a.pur.autoDis);
    v("purSludge", a.pur.sludge);
    v("purBp", a.pur.bp);
    v("purQ", a.pur.q);
    v("purWout", a.pur.wout);
    v("purCfo", a.pur.cfo);
    v("purLoss", a.pur.loss);
    v("blrP", a.blr.p);
    v("blrLvl", a.blr.lvl);
    v("blrBt", a.blr.bt);
    v("blrAuto", a.blr.autoP);
    v("blrFeed", a.blr.feed);
    v("blrFlame", a.blr.flame);
    v("blrRun", a.blr.run);
    v("blrGen", a.blr.gen);
    v("blrCons", a.blr.cons);
    v("blrDump", a.blr.dump);
    v("blrEgb", a.blr.egb);
    v("stAvail", a.stAvail);
    v("hpsEl", a.hps.el);
    v("hpsP", a.hps.p);
    v("sulphur", a.sulphur);
}

// Lists one generator under names that are the same for each set, so a visitor that needs to know
// which generator it has must track that itself.
template <class G, class V>
void genFields(G& g, V&& v) {
    v("run", g.run);
    v("on", g.on);
    v("trip", g.trip);
    v("st", g.st);
    v("f", g.f);
    v("v", g.v);
    v("gov", g.gov);
    v("avr", g.avr);
    v("ph", g.ph);
    v("kw", g.kw);
    v("rpT", g.rpT);
    v("unl", g.unl);
    v("off", g.off);
    v("autoSt", g.autoSt);
    v("kvar", g.kvar);
    v("amps", g.amps);
    v("pf", g.pf);
}

// The long tag keeps this overload apart from the int one. The diesel generators in dg are not
// listed here; a caller walks them separately with genFields.
template <class El, class V>
void fields(El& el, V&& v, long /*elec*/) {  // Elec
    v("bus", el.bus);
    v("hz", el.hz);
    v("busV", el.busV);
    v("elLoad", el.elLoad);
    v("dgStby", el.dgStby);
    v("ne", el.ne);
    v("hiT", el.hiT);
    v("ptT", el.ptT);
    v("ufT", el.ufT);
    v("ovlT", el.ovlT);
    v("rstT", el.rstT);
    v("edgRun", el.edg.run);
    v("edgSt", el.edg.st);
    v("edgOn", el.edg.on);
    v("edgTie", el.edg.tie);
    v("edgAtt", el.edg.att);
    v("edgFail", el.edg.fail);
    v("edgHyd", el.edg.hyd);
    v("edgKw", el.edg.kw);
    v("edgRt", el.edg.rt);
    v("edgTrT", el.edg.trT);
    v("edgCool", el.edg.cool);
    v("edgEfp", el.edg.efp);
    v("edgEac", el.edg.eac);
}

// Walks the doubles of a record (with arrays) and hands each to fix.
template <class T, class Fix>
void visitNumbers(T& rec, Fix&& fix) {
    // The name is ignored. Taking the field by reference lets fix change the record in place.
    auto v = [&](const char*, auto& x) {
        using X = std::remove_reference_t<decltype(x)>;
        // The compile-time test drops bools, ints and tick counts, so fix only has to accept a
        // double.
        if constexpr (std::is_same_v<X, double>) {
            fix(x);
        } else if constexpr (std::is_same_v<X, std::array<double, 6>> ||
                             std::is_same_v<X, std::array<double, 2>>) {
            // Only arrays of six or two doubles are walked. One of another length would be passed
            // over silently, so a new size must be added to the test above.
            for (auto& d : x) fix(d);
        }
    };
    // The type must match exactly, so the record has to be passed non-const; whatever is neither
    // Engine nor Aux is treated as Elec.
    if constexpr (std::is_same_v<T, Engine>) {
        fields(rec, v);
    } else if constexpr (std::is_same_v<T, Aux>) {
        fields(rec, v, 0);
        fix(rec.coProg.ts);
        // steam is not in the named list, so it is handed over directly.
        fix(rec.coProg.steam);
    } else {
        fields(rec, v, 0L);
        // Completes the electrical record, since its own list leaves the generators out.
        for (auto& g : rec.dg) genFields(g, v);
    }
}

}  // namespace zf::sim
