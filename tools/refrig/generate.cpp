// Writes the saturation table of the refrigeration page (app/calc/refrig_table.cpp) from the
// published coefficient files of the reference equations of state in tools/refrig/data:
//
//   build/native/zf-refrig-table tools/refrig/data > app/calc/refrig_table.cpp
//
// - R22 and R134a: the phase equilibrium of the full Helmholtz equation of state (equal pressure
//   and equal fugacity of liquid and vapour).
// - R404A, R407C, R410A, R507A: bubble and dew pressures from the pseudo-pure fluids' ancillary
//   equations (their equations of state have no glide).
// - R422D (R125 / R134a / isobutane): bubble and dew points from the phase equilibrium of the
//   three pure-fluid equations of state joined by the multi-fluid mixing rules (reducing functions
//   with the binary parameters, and the departure function of the pairs that have one).
//
// Pressures in bar absolute, −50 … +65 °C in steps of 1 K.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

using Json = nlohmann::json;

namespace {

constexpr double kT0 = 273.15;
// The last row is kT0 + kFirst + 115, which is +65 °C, so changing the range means changing both
// numbers together. The generated arrays are also declared with a kPoints that the emitted text
// takes from its own include, and the two counts must agree.
constexpr int kFirst = -50, kPoints = 116;

// A missing file and malformed JSON both end in an exception derived from std::exception, which
// main turns into a message and exit code 1.
Json readJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    return Json::parse(in);
}

// An absent key gives an empty vector rather than an error. addTerms relies on this for the
// optional exponents l and m.
std::vector<double> numbers(const Json& j, const char* key) {
    std::vector<double> v;
    if (!j.contains(key)) return v;
    for (const auto& x : j[key]) v.push_back(x.get<double>());
    return v;
}

// ---- Residual Helmholtz energy terms

// One term of alpha^r(delta, tau):
//   power/exponential: n δ^d τ^t exp(−δ^l)            (no exponential when l = 0)
//   with m > 0 (Lemmon 2005 form) also × exp(−τ^m)
//   Gaussian:          n δ^d τ^t exp(−η(δ−ε)² − β(τ−γ)²)
struct Term {
    // Selects which fields count: eta, beta, gamma and eps are read when it is set, l and m when
    // it is not.
    bool gauss = false;
    double n = 0, d = 0, t = 0, l = 0, m = 0;
    double eta = 0, beta = 0, gamma = 0, eps = 0;
};

// alpha^r and its reduced density derivatives δ·α_δ and δ²·α_δδ.
struct Alpha {
    double a = 0, da = 0, dda = 0;
    Alpha& operator+=(const Alpha& o) {
        a += o.a;
        da += o.da;
        dda += o.dda;
        return *this;
    }
    Alpha scaled(double k) const { return {a * k, da * k, dda * k}; }
};

// Sums the terms through their logarithmic derivative. With g = δ·d(ln a)/dδ, the first derivative
// is δ·a_δ = a·g. Applying δ·d/dδ once more gives a·(g² + dg), which equals δ·a_δ + δ²·a_δδ, hence
// the "− g" in the last member. Check with a = δ²: g = 2 and dg = 0, so δ²·a_δδ = a·(4 − 2) = 2δ².
Alpha evaluate(const std::vector<Term>& terms, double delta, double tau) {
    Alpha s;
    for (const Term& tm : terms) {
        double a = tm.n * std::pow(delta, tm.d) * std::pow(tau, tm.t);
        double g, dg;  // g = δ·d(ln a)/dδ, dg = δ·dg/dδ
        if (tm.gauss) {
            a *= std::exp(-tm.eta * (delta - tm.eps) * (delta - tm.eps) -
                          tm.beta * (tau - tm.gamma) * (tau - tm.gamma));
            g = tm.d - 2 * tm.eta * delta * (delta - tm.eps);
            dg = -2 * tm.eta * delta * (2 * delta - tm.eps);
        } else {
            // The test on l matters because pow(δ, 0) is 1, which would multiply a pure power term
            // by exp(−1). The test on m below guards τ in the same way.
            double dl = tm.l > 0 ? std::pow(delta, tm.l) : 0;
            a *= std::exp(-dl - (tm.m > 0 ? std::pow(tau, tm.m) : 0));
            g = tm.d - tm.l * dl;
            // From g = d − l·δ^l, the derivative δ·dg/dδ is −l²·δ^l.
            dg = -tm.l * tm.l * dl;
        }
        s += Alpha{a, a * g, a * (g * g + dg - g)};
    }
    return s;
}

// Appends to out, so several blocks accumulate into one list. The arrays of a block are parallel
// and n sets the number of terms. It serves both the alphar blocks of a pure fluid and the
// departure functions of a pair.
void addTerms(std::vector<Term>& out, const Json& block) {
    const std::string type = block.at("type").get<std::string>();
    auto n = numbers(block, "n"), d = numbers(block, "d"), t = numbers(block, "t");
    auto l = numbers(block, "l"), m = numbers(block, "m");
    if (type == "ResidualHelmholtzGaussian") {
        auto eta = numbers(block, "eta"), beta = numbers(block, "beta");
        auto gamma = numbers(block, "gamma"), eps = numbers(block, "epsilon");
        for (size_t i = 0; i < n.size(); ++i) {
            Term tm;
            tm.gauss = true;
            tm.n = n[i], tm.d = d[i], tm.t = t[i];
            tm.eta = eta[i], tm.beta = beta[i], tm.gamma = gamma[i], tm.eps = eps[i];
            out.push_back(tm);
        }
    } else if (type == "ResidualHelmholtzPower" || type == "ResidualHelmholtzLemmon2005" ||
               type == "Exponential") {
        for (size_t i = 0; i < n.size(); ++i) {
            Term tm;
            tm.n = n[i], tm.d = d[i], tm.t = t[i];
            // A block without l or m yields plain power terms, because evaluate takes 0 as "no
            // exponential".
            tm.l = l.empty() ? 0 : l[i];
            tm.m = m.empty() ? 0 : m[i];
            out.push_back(tm);
        }
    } else {
        // Stopping here keeps an unknown term type from being dropped silently, which would shift
        // every pressure computed from the sum.
        throw std::runtime_error("term type not handled: " + type);
    }
}

// ---- Pure fluids

struct Ancillary {
    double tr = 0, pr = 0;
    bool tauR = false;
    std::vector<double> n, t;
    // Pa
    double operator()(double T) const {
        double theta = 1 - T / tr, s = 0;
        for (size_t i = 0; i < n.size(); ++i) s += n[i] * std::pow(theta, t[i]);
        if (tauR) s *= tr / T;
        return pr * std::exp(s);
    }
};

Ancillary ancillary(const Json& a) {
    Ancillary out;
    out.tr = a.at("T_r").get<double>();
    out.pr = a.at("reducing_value").get<double>();
    out.tauR = a.value("using_tau_r", false);
    out.n = numbers(a, "n");
    out.t = numbers(a, "t");
    return out;
}

struct Fluid {
    std::string cas;
    double tc = 0, rhoc = 0, R = 0;  // reducing temperature K, density mol/m³, J/(mol·K)
    std::vector<Term> terms;
    // Kept as raw JSON because the choice of curve is left to the caller; equilibriumColumn picks
    // "pS" from it.
    Json anc;
};

Fluid fluid(const std::string& dir, const std::string& name) {
    Json j = readJson(dir + "/" + name + ".json");
    Fluid f;
    f.cas = j.at("INFO").at("CAS").get<std::string>();
    // Only the first equation of state listed for the fluid is used. Its reducing state and gas
    // constant must come from the same entry as its terms, since the coefficients are fitted to
    // them.
    const Json& eos = j.at("EOS").at(0);
    f.tc = eos.at("STATES").at("reducing").at("T").get<double>();
    f.rhoc = eos.at("STATES").at("reducing").at("rhomolar").get<double>();
    f.R = eos.at("gas_constant").get<double>();
    for (const auto& block : eos.at("alphar")) addTerms(f.terms, block);
    f.anc = j.at("ANCILLARIES");
    return f;
}

// ---- Mixtures (one component is a pure fluid)

struct Mixture {
    std::vector<Fluid> c;
    // Binary parameters by ordered pair (i, j); beta(j, i) = 1 / beta(i, j).
    std::vector<std::vector<double>> betaT, gammaT, betaV, gammaV, F;
    std::vector<std::vector<std::vector<Term>>> dep;

    size_t size() const { return c.size(); }

    // Quadratic mixing rule in the mole fractions. For a single fluid with x = {1} it returns that
    // fluid's tc, so pure fluids and mixtures go through the same code.
    double reducingT(const std::vector<double>& x) const {
        double s = 0;
        for (size_t i = 0; i < size(); ++i) {
            s += x[i] * x[i] * c[i].tc;
            for (size_t j = i + 1; j < size(); ++j) {
                double b = betaT[i][j];
                // With both fractions zero the quotient below would be 0/0, and the NaN would
                // spread through the whole sum.
                if (x[i] + x[j] == 0) continue;
                s += 2 * x[i] * x[j] * b * gammaT[i][j] * (x[i] + x[j]) / (b * b * x[i] + x[j]) *
                     std::sqrt(c[i].tc * c[j].tc);
            }
        }
        return s;
    }
    // The rule mixes molar volumes, not densities, so the sum is built from 1/rhoc and inverted at
    // the end.
    double reducingRho(const std::vector<double>& x) const {
        double v = 0;
        for (size_t i = 0; i < size(); ++i) {
            v += x[i] * x[i] / c[i].rhoc;
            for (size_t j = i + 1; j < size(); ++j) {
                double b = betaV[i][j];
                if (x[i] + x[j] == 0) continue;
                // The pair volume is the cube of the mean of the two cube roots; the division by 8
                // is the ½ of that mean, cubed. Two equal volumes v give (2·∛v)³/8 = v.
                double vij = std::pow(std::cbrt(1 / c[i].rhoc) + std::cbrt(1 / c[j].rhoc), 3) / 8;
                v += 2 * x[i] * x[j] * b * gammaV[i][j] * (x[i] + x[j]) / (b * b * x[i] + x[j]) *
                     vij;
            }
        }
        return 1 / v;
    }
    double gasConstant(const std::vector<double>& x) const {
        double r = 0;
        for (size_t i = 0; i < size(); ++i) r += x[i] * c[i].R;
        return r;
    }
    // Every fluid is evaluated at the mixture's δ and τ, not at its own reduced state, and
    // weighted by its mole fraction. The departure terms come on top, weighted by x_i·x_j·F. A
    // pair with F = 0 contributes through the reducing functions alone.
    Alpha alphar(const std::vector<double>& x, double delta, double tau) const {
        Alpha s;
        for (size_t i = 0; i < size(); ++i) s += evaluate(c[i].terms, delta, tau).scaled(x[i]);
        for (size_t i = 0; i < size(); ++i)
            for (size_t j = i + 1; j < size(); ++j)
                if (F[i][j] != 0 && !dep[i][j].empty())
                    s += evaluate(dep[i][j], delta, tau).scaled(x[i] * x[j] * F[i][j]);
        return s;
    }

    // Pressure (Pa) and dp/dρ at a temperature, molar density and composition.
    std::pair<double, double> pressure(double T, double rho, const std::vector<double>& x) const {
        double R = gasConstant(x), delta = rho / reducingRho(x), tau = reducingT(x) / T;
        Alpha a = alphar(x, delta, tau);
        // p = ρRT(1 + δ·α_δ). Differentiating by ρ at constant T gives RT(1 + 2δ·α_δ + δ²·α_δδ).
        // The ideal-gas part enters only as the 1.
        return {rho * R * T * (1 + a.da), R * T * (1 + 2 * a.da + a.dda)};
    }

    // The liquid or the vapour root of p(ρ) = p.
    double density(double T, double p, const std::vector<double>& x, bool liquid) const {
        double rhor = reducingRho(x);
        // Newton's method finds the root near its start, so the phase is chosen here: the liquid
        // begins well above the reducing density, the vapour at the ideal-gas density.
        double rho = liquid ? 3.2 * rhor : p / (gasConstant(x) * T);
        for (int it = 0; it < 200; ++it) {
            auto [pc, dp] = pressure(T, rho, x);
            double step = (pc - p) / dp;
            // Written as !(dp > 0) so that NaN is caught as well as a negative slope. The
            // replacement step moves away from the unstable region: the liquid becomes 2 % denser,
            // the vapour is halved.
            if (!(dp > 0)) step = liquid ? -0.02 * rho : 0.5 * rho;  // out of the stable branch
            // The limits that follow keep the iteration on its own side of the reducing density. A
            // liquid step that goes too low is pulled back towards rho by repeated halving, and a
            // vapour step that goes too high lands midway between rho and rhor. Without them one
            // phase could settle on the other's root.
            double next = rho - step;
            while (next <= 0 || (liquid && next < 1.0 * rhor)) next = 0.5 * (next + rho) + 1e-9;
            if (!liquid && next > 1.0 * rhor) next = 0.5 * (rho + rhor);
            if (std::fabs(next - rho) < 1e-13 * rho) return next;
            rho = next;
        }
        // Reached when round-off keeps the step above the 1e-13 limit for all 200 passes. The last
        // density is still accepted if it reproduces p to 1e-8 and lies on a stable branch.
        auto [pc, dp] = pressure(T, rho, x);
        if (std::fabs(pc - p) > 1e-8 * p || !(dp > 0))
            throw std::runtime_error("no density root at T=" + std::to_string(T));
        return rho;
    }

    // ln φ_i from n·α^r as a function of the mole numbers at constant T and V.
    std::vector<double> lnPhi(double T, double rho, const std::vector<double>& x) const {
        // V stays fixed while the mole numbers vary, so adding h moles changes the density N/V,
        // the composition and, through it, the reducing values. All three effects belong in the
        // derivative.
        const double V = 1 / rho;  // for one mole
        auto nAlpha = [&](const std::vector<double>& nv) {
            double N = 0;
            for (double v : nv) N += v;
            std::vector<double> xs(nv.size());
            for (size_t i = 0; i < nv.size(); ++i) xs[i] = nv[i] / N;
            return N * alphar(xs, (N / V) / reducingRho(xs), reducingT(xs) / T).a;
        };
        auto [p, dp] = pressure(T, rho, x);
        (void)dp;
        double Z = p / (rho * gasConstant(x) * T);
        std::vector<double> out(size());
        // Central difference: the error of the formula falls with h², while a much smaller h would
        // lose digits in the subtraction.
        const double h = 1e-5;
        for (size_t i = 0; i < size(); ++i) {
            std::vector<double> up = x, dn = x;
            up[i] += h;
            dn[i] -= h;
            out[i] = (nAlpha(up) - nAlpha(dn)) / (2 * h) - std::log(Z);
        }
        return out;
    }
};

struct Equilibrium {
    double p = 0;               // Pa
    std::vector<double> other;  // the composition of the incipient phase
};

// Bubble point (the liquid has the composition z) or dew point (the vapour has it) at T, by
// successive substitution of the equilibrium ratios from a first guess.
Equilibrium saturation(const Mixture& m, double T, const std::vector<double>& z, bool bubble,
                       Equilibrium guess) {
    // The guess must be close enough for density() to find both a liquid and a vapour root at this
    // pressure; otherwise its exception ends the run.
    double p = guess.p;
    std::vector<double> w = guess.other;
    for (int it = 0; it < 2000; ++it) {
        const std::vector<double>& x = bubble ? z : w;
        const std::vector<double>& y = bubble ? w : z;
        auto fl = m.lnPhi(T, m.density(T, p, x, true), x);
        auto fv = m.lnPhi(T, m.density(T, p, y, false), y);
        double s = 0;
        std::vector<double> next(m.size());
        for (size_t i = 0; i < m.size(); ++i) {
            // K = φ_liquid/φ_vapour is the ratio y/x at equal fugacity, so z·K gives the vapour
            // over a liquid z, and z/K the liquid under a vapour z.
            double K = std::exp(fl[i] - fv[i]);
            next[i] = bubble ? z[i] * K : z[i] / K;
            s += next[i];
        }
        for (double& v : next) v /= s;
        // At equilibrium the unnormalised fractions sum to 1. K falls roughly as 1/p, so scaling
        // the pressure by the sum corrects it: a bubble sum of 1.05 at 2 bar gives 2.1 bar, while
        // for a dew point the same sum divides. For a pure fluid w stays {1} and the pressure
        // alone converges, to equal fugacities.
        double pn = bubble ? p * s : p / s;
        double change = std::fabs(pn / p - 1);
        // Pressure and composition must both settle, since either may still move while the other
        // appears steady.
        for (size_t i = 0; i < m.size(); ++i) change = std::max(change, std::fabs(next[i] - w[i]));
        p = pn;
        w = next;
        if (change < 1e-9) return {p, w};
    }
    throw std::runtime_error("no phase equilibrium at T=" + std::to_string(T));
}

// The order of files fixes the component index everywhere, so a composition passed to the mixture
// must be in the same order.
Mixture mixture(const std::string& dir, const std::vector<std::string>& files) {
    Mixture m;
    for (const auto& f : files) m.c.push_back(fluid(dir, f));
    size_t n = m.size();
    auto square = [n](double v) { return std::vector<std::vector<double>>(n, std::vector(n, v)); };
    m.betaT = square(1), m.gammaT = square(1), m.betaV = square(1), m.gammaV = square(1);
    m.F = square(0);
    m.dep.assign(n, std::vector<std::vector<Term>>(n));
    // A pure fluid needs no pair data, so the two mixture files are not even opened for it.
    if (n == 1) return m;
    Json pairs = readJson(dir + "/mixture_binary_pairs.json");
    Json functions = readJson(dir + "/mixture_departure_functions.json");
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            // Points into pairs, which outlives the loop. The search loop must keep iterating by
            // reference, as a copy would leave this pointer dangling.
            const Json* found = nullptr;
            bool swapped = false;
            for (const auto& pr : pairs) {
                if (pr["CAS1"] == m.c[i].cas && pr["CAS2"] == m.c[j].cas) found = &pr;
                if (pr["CAS1"] == m.c[j].cas && pr["CAS2"] == m.c[i].cas) {
                    // The file may list the pair in the opposite order. The γ parameters are
                    // symmetric, but β has to be inverted, which the swapped flag records.
                    found = &pr;
                    swapped = true;
                }
                if (found) break;
            }
            if (!found)
                throw std::runtime_error("no binary parameters for " + files[i] + "/" + files[j]);
            const Json& pr = *found;
            if (pr.contains("xi")) {
                // Linear mixing of the critical parameters with the excess terms ξ (K) and ζ
                // (m³/mol), written as the equivalent reducing parameters with β = 1.
                double xi = pr["xi"].get<double>(), zeta = pr["zeta"].get<double>();
                // With β = 1 the pair term becomes x_i·x_j·(ti + tj + ξ), so the total is the
                // linear mean plus x_i·x_j·ξ. For ti = 300, tj = 400, ξ = 10 and equal fractions:
                // 75 + 100 + 0.25·710 = 352.5, which is 350 + 2.5. The volumes work the same way
                // with ζ. The swapped flag is not needed, as both formulas are symmetric.
                double ti = m.c[i].tc, tj = m.c[j].tc;
                double vi = 1 / m.c[i].rhoc, vj = 1 / m.c[j].rhoc;
                m.gammaT[i][j] = (ti + tj + xi) / (2 * std::sqrt(ti * tj));
                m.gammaV[i][j] =
                    (vi + vj + zeta) / (0.25 * std::pow(std::cbrt(vi) + std::cbrt(vj), 3));
            } else {
                double bt = pr["betaT"].get<double>(), bv = pr["betaV"].get<double>();
                m.betaT[i][j] = swapped ? 1 / bt : bt;
                m.betaV[i][j] = swapped ? 1 / bv : bv;
                m.gammaT[i][j] = pr["gammaT"].get<double>();
                m.gammaV[i][j] = pr["gammaV"].get<double>();
            }
            // A pair without F gets 0, and then no departure function is looked up.
            m.F[i][j] = pr.value("F", 0.0);
            if (m.F[i][j] != 0) {
                std::string fn = pr.at("function").get<std::string>();
                for (const auto& f : functions)
                    if (f["Name"] == fn) addTerms(m.dep[i][j], f);
                // A non-zero F with no terms would otherwise be skipped silently by alphar.
                if (m.dep[i][j].empty()) throw std::runtime_error("no departure function " + fn);
            }
        }
    return m;
}

double temperature(int k) { return kT0 + kFirst + k; }

// Saturation pressures (bar) of a fluid or mixture along the table, bubble or dew.
std::vector<double> equilibriumColumn(const std::string& dir, const std::vector<std::string>& files,
                                      const std::vector<double>& z, bool bubble) {
    Mixture m = mixture(dir, files);
    std::vector<Ancillary> pS;
    for (const auto& f : m.c) pS.push_back(ancillary(f.anc.at("pS")));
    std::vector<double> out;
    // Carried from row to row: each solution starts the next temperature 1 K higher, where it is
    // already close. Rows therefore have to be computed in order.
    Equilibrium guess;
    for (int k = 0; k < kPoints; ++k) {
        double T = temperature(k);
        if (k == 0) {
            // Raoult's law from the pure fluids' ancillaries.
            double s = 0;
            std::vector<double> w(m.size());
            for (size_t i = 0; i < m.size(); ++i) {
                // Bubble pressure is Σ z·p_i, dew pressure 1/Σ(z/p_i). For equal fractions of
                // fluids at 2 and 1 bar that gives 1.5 and 1.333 bar, with the incipient phase
                // holding 0.667 or 0.333 of the first fluid. The ancillaries supply just this
                // starting point; saturation() then refines it.
                double pi = pS[i](T);
                w[i] = bubble ? z[i] * pi : z[i] / pi;
                s += w[i];
            }
            for (double& v : w) v /= s;
            guess = {bubble ? s : 1 / s, w};
        }
        guess = saturation(m, T, z, bubble, guess);
        out.push_back(guess.p / 1e5);
    }
    return out;
}

// Here which is "pL" for the bubble line or "pV" for the dew line, and the curve is evaluated
// directly without any iteration.
std::vector<double> ancillaryColumn(const std::string& dir, const std::string& name,
                                    const char* which) {
    Ancillary a = ancillary(readJson(dir + "/" + name + ".json").at("ANCILLARIES").at(which));
    std::vector<double> out;
    for (int k = 0; k < kPoints; ++k) out.push_back(a(temperature(k)) / 1e5);
    return out;
}

void writeColumn(const char* name, const std::vector<double>& v) {
    // Prints six values to a line: the sixth is followed by a bare comma, and the last value also
    // writes the closing brace. An empty vector would leave the initialiser open, so main skips
    // empty dew columns.
    std::printf("constexpr std::array<double, kPoints> %s = {", name);
    for (size_t i = 0; i < v.size(); ++i)
        std::printf("%s%.9g%s", i % 6 == 0 ? "\n    " : "", v[i],
                    i + 1 < v.size() ? (i % 6 == 5 ? "," : ", ") : ",\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR > app/calc/refrig_table.cpp\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    try {
        Json mixes = readJson(dir + "/predefined_mixtures.json");
        std::vector<double> z422;
        for (const auto& mx : mixes)
            if (mx["name"] == "R422D") z422 = numbers(mx, "mole_fractions");
        // Catches a missing entry as well as one whose number of fractions does not match the
        // three components below.
        if (z422.size() != 3) throw std::runtime_error("R422D not in predefined_mixtures.json");
        // Must follow the order of the mole fractions in the file, as z422[i] is applied to
        // c422[i].
        const std::vector<std::string> c422 = {"R125", "R134a", "IsoButane"};

        struct Column {
            const char* id;
            // Bubble and dew pressures. An empty d means the fluid has no glide, so the one column
            // serves both.
            std::vector<double> b, d;
        };
        // The order of the entries becomes the order of the rows in ZF_REFRIG_PT. All columns are
        // computed before the first printf, so a failed calculation leaves no half-written table
        // on standard output.
        std::vector<Column> cols;
        cols.push_back(
            {"R404A", ancillaryColumn(dir, "R404A", "pL"), ancillaryColumn(dir, "R404A", "pV")});
        cols.push_back({"R134a", equilibriumColumn(dir, {"R134a"}, {1.0}, true), {}});
        cols.push_back(
            {"R407C", ancillaryColumn(dir, "R407C", "pL"), ancillaryColumn(dir, "R407C", "pV")});
        cols.push_back(
            {"R410A", ancillaryColumn(dir, "R410A", "pL"), ancillaryColumn(dir, "R410A", "pV")});
        cols.push_back(
            {"R507A", ancillaryColumn(dir, "R507A", "pL"), ancillaryColumn(dir, "R507A", "pV")});
        cols.push_back({"R22", equilibriumColumn(dir, {"R22"}, {1.0}, true), {}});
        cols.push_back({"R422D", equilibriumColumn(dir, c422, z422, true),
                        equilibriumColumn(dir, c422, z422, false)});

        std::printf(
            "// Saturation pressures of the refrigeration page, bar absolute, from %d to %d °C in\n"
            "// steps of 1 K. Written by tools/refrig/generate.cpp from the coefficient files in\n"
            "// tools/refrig/data; not edited by hand:\n"
            "//   build/native/zf-refrig-table tools/refrig/data > app/calc/refrig_table.cpp\n"
            "// clang-format off\n"
            "#include \"calc/refrig.hpp\"\n\nnamespace zf::refrig {\nnamespace {\n",
            kFirst, kFirst + kPoints - 1);
        for (const auto& c : cols) {
            // The id becomes part of a C++ identifier, such as kR404Ab and kR404Ad, so it may hold
            // only letters, digits and underscores. The table rows printed further down must build
            // the same names.
            writeColumn((std::string("k") + c.id + "b").c_str(), c.b);
            if (!c.d.empty()) writeColumn((std::string("k") + c.id + "d").c_str(), c.d);
        }
        std::printf(
            "}  // namespace\n\nconst std::array<SaturationColumns, kRefrigerants> ZF_REFRIG_PT = "
            "{{\n");
        for (const auto& c : cols)
            std::printf("    {\"%s\", &k%sb, %s},\n", c.id, c.id,
                        c.d.empty() ? "nullptr" : ("&k" + std::string(c.id) + "d").c_str());
        std::printf("}};\n}  // namespace zf::refrig\n// clang-format on\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zf-refrig-table: %s\n", e.what());
        return 1;
    }
    return 0;
}
