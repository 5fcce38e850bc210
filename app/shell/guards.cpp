#include "shell/guards.hpp"

#include <cmath>
#include <cstdlib>
#include <regex>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"

namespace zf::guards {

namespace {
Rule range(std::vector<std::string> ids, double lo, double hi, std::string message, std::vector<std::string> tankF = {}) {
    Rule r;
    r.ids = std::move(ids);
    r.tankF = std::move(tankF);
    r.lo = lo;
    r.hi = hi;
    r.message = std::move(message);
    return r;
}
}  // namespace

const std::vector<Rule>& rules() {
    static const std::vector<Rule> table = [] {
        std::vector<Rule> t;
        t.push_back(range({"fmTemp", "bqTemp", "bpTemp", "chT0", "chT1"}, -10, 150,
                          "Fuel temperature must be between −10 and 150 °C (range of the ASTM 54B / 54D tables).", {"t"}));
        t.push_back(range({"vhT1", "vhT2"}, 0, 200, "Reference temperature for viscosity must be 0–200 °C."));
        t.push_back(range({"vhV1", "vhV2", "vhTarget"}, 0.5, 100000, "Viscosity must be a positive number in cSt (mm²/s)."));
        Rule density = range({"fmDens", "bqDens", "bpDens", "brDens", "chDens", "teDens"}, 0, 0, "", {"d"});
        density.kind = Kind::Density;
        t.push_back(density);
        t.push_back(range({"psPitch", "nrPitch"}, 0.5, 15, "Propeller pitch is in metres (e.g. 5.40, not 5400)."));
        t.push_back(range({"pumpEff"}, 10, 100, "Efficiency is in % (e.g. 75, not 0.75)."));
        t.push_back(range({"epEff"}, 10, 100, "Efficiency is in % (e.g. 95, not 0.95)."));
        t.push_back(range({"epPf"}, 0.1, 1, "Power factor must be between 0.1 and 1.0."));
        t.push_back(range({"bpFill"}, 50, 98, "Maximum fill is normally 85–98 % (SOLAS / company rule: never above 98 %)."));
        t.push_back(range({"chS0", "chS1", "chTgt", "coSul"}, 0, 4.5, "Sulphur must be between 0 and 4.5 % m/m."));
        t.push_back(range({"chCons"}, 0.5, 500, "Consumption from this system looks impossible — enter MT per day (0.5–500)."));
        t.push_back(range({"fmHours", "coHours"}, 0, 744, "Period must be 0–744 hours (one month)."));
        t.push_back(range({"coDens"}, 0.8, 1.1, "Cylinder oil density is in kg/L (about 0.90–0.95)."));
        Rule stop = range({"nrStop"}, 0, 0, "Stoppage cannot be longer than the time since the last report.");
        stop.kind = Kind::Stoppage;
        t.push_back(stop);
        t.push_back(range({"nrLatD"}, 0, 90, "Latitude degrees must be 0–90."));
        t.push_back(range({"nrLonD"}, 0, 180, "Longitude degrees must be 0–180."));
        // The message says 59.9 although 59.99 is allowed: minutes are typed with one decimal.
        t.push_back(range({"nrLatM", "nrLonM"}, 0, 59.99, "Minutes must be 0–59.9."));
        t.push_back(range({"nrRpm"}, 0, 300, "RPM looks impossible for a main engine — check the value."));
        Rule noon = range({}, 0, 10000000, "Cannot be negative — enter consumption and ROB as positive numbers.");
        noon.noonInputs = true;
        t.push_back(noon);
        t.push_back(range({"rfSt"}, -80, 80, "Pipe temperature must be −80…+80 °C."));
        t.push_back(range({"rfLt"}, -50, 80, "Pipe temperature must be −50…+80 °C."));
        t.push_back(range({"rfSw", "rfAt"}, -5, 45, "Sea water temperature must be −5…+45 °C."));
        t.push_back(range({"tsTrim"}, 0, 15,
                          "Trim above 15 m is not possible — enter the size of the trim and pick \"by stern\" / \"by head\"."));
        t.push_back(range({"tsList"}, 0, 30,
                          "Enter the size of the list (0–30°) and pick \"to port\" / \"to stbd\" — no minus sign."));
        t.push_back(range({"vpAllow", "vpMargin"}, 0, 100, "Percentage must be 0–100 %."));
        t.push_back(range({"vpEcoSpd", "vpFullSpd"}, 0, 40, "Speed must be 0–40 knots."));
        return t;
    }();
    return table;
}

std::optional<double> readNumber(const std::string& text) {
    size_t a = text.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string::npos) return std::nullopt;
    size_t b = text.find_last_not_of(" \t\r\n\f\v");
    std::string t = text.substr(a, b - a + 1);
    size_t comma = t.find(',');
    if (comma != std::string::npos) t[comma] = '.';
    // A plain decimal number, as Number() reads it: sign, digits with one optional point, exponent.
    static const std::regex number(R"([+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)");
    if (!std::regex_match(t, number)) return std::nullopt;
    double v = std::strtod(t.c_str(), nullptr);
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

double stoppageBound(const std::string& nrHrs, const std::string& hint) {
    auto hrs = readNumber(nrHrs);
    if (hrs && *hrs > 0) return *hrs;
    // "Time since last report: 1,025.5 h": the first number followed by optional blanks and "h".
    static const std::regex hours(R"((\d[\d,]*(?:\.\d+)?)\s*h)");
    std::smatch m;
    if (std::regex_search(hint, m, hours)) {
        std::string digits;
        for (char c : m[1].str())
            if (c != ',') digits += c;
        double v = std::strtod(digits.c_str(), nullptr);
        if (std::isfinite(v)) return v;
    }
    return 48;
}

std::string densityMessage(double v, const std::string& typed) {
    if (v > 0.6 && v < 1.1) {
        size_t a = typed.find_first_not_of(" \t\r\n"), b = typed.find_last_not_of(" \t\r\n");
        std::string shown = a == std::string::npos ? typed : typed.substr(a, b - a + 1);
        return "Enter density in kg/m³ — e.g. " + fmt::toFixed(v * 1000, 1) + ", not " + shown + ".";
    }
    if (v < 600 || v > 1100) return "Not a possible fuel density. Use kg/m³ at 15 °C (e.g. 991.0).";
    if (v < 653 || v > 1075)
        return "Outside the ASTM Table 54B range (653–1075 kg/m³) — result is an extrapolation.";
    return "";
}

namespace {
bool matches(const Rule& r, const Input& in) {
    if (!in.id.empty())
        for (const auto& id : r.ids)
            if (id == in.id) return true;
    if (!in.tankF.empty())
        for (const auto& f : r.tankF)
            if (f == in.tankF) return true;
    return r.noonInputs && in.noonInput;
}
}  // namespace

Verdict check(const Input& in) {
    Verdict out;
    auto v = readNumber(in.value);
    if (!v) return out;
    const Rule* rule = nullptr;
    for (const auto& r : rules())
        if (matches(r, in)) {
            rule = &r;
            break;
        }
    if (!rule) {
        if (in.minZero && *v < 0) out.message = "This value cannot be negative.";
    } else if (rule->kind == Kind::Density) {
        out.message = densityMessage(*v, in.value);
    } else {
        double hi = rule->kind == Kind::Stoppage ? stoppageBound(in.nrHrs, in.nrHrsHint) : rule->hi;
        if (*v < rule->lo || *v > hi) out.message = rule->message;
    }
    out.blocking = !out.message.empty() && out.message.find("extrapolation") == std::string::npos;
    return out;
}

namespace {
Json cmdGuardCheck(const Json& a) {
    Input in;
    in.id = args::str(a, "id");
    in.tankF = args::str(a, "f");
    in.noonInput = args::flag(a, "noonInput");
    in.minZero = args::flag(a, "minZero");
    in.value = args::str(a, "value");
    in.nrHrs = args::str(a, "nrHrs");
    in.nrHrsHint = args::str(a, "nrHrsHint");
    Verdict v = check(in);
    return Json{{"message", v.message}, {"blocking", v.blocking}};
}
ZF_COMMAND("zfGuardCheck", cmdGuardCheck);
}  // namespace

}  // namespace zf::guards
