#include "lab/scan.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "core/format.hpp"

namespace zf::lab {
namespace {

using doc::Line;
using doc::Token;

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

struct Entry;
const std::regex& patternOf(const Entry& e);

struct Entry {
    const char* key;
    const char* pattern;  // what the line must contain
    bool caseSensitive;
    double lo, hi;
    int temp;  // test temperature of a viscosity entry, 0 otherwise
};

// Symbols as the first word of a line, not followed by "/" (V/Na is a ratio, not vanadium).
#define ZF_SYMBOL(sym) "^\\s*" sym "\\b(?!\\s*/)"

const Entry kFuel[] = {
    {"dens", "dens[a-z.]*.*?\\b15\\b|\\bdensity\\b", false, 700, 1100, 0},
    {"kv50", "visc.*?\\b50\\b|\\bkv ?50\\b", false, 1, 1000, 50},
    {"kv40", "visc.*?\\b40\\b|\\bkv ?40\\b", false, 1, 50, 40},
    {"kv100", "visc.*?\\b100\\b|\\bkv ?100\\b", false, 1, 200, 100},
    {"ccai", "\\bccai\\b", false, 700, 1000, 0},
    {"ci", "cetane", false, 20, 80, 0},
    {"s", "sulphur|sulfur", false, 0, 5, 0},
    {"flash", "flash", false, -10, 300, 0},
    {"h2s", "\\bh\\s*2\\s*s\\b|hydrogen sul", false, 0, 50, 0},
    {"an", "acid number|acid no\\b\\.?|acid value|\\btan\\b|total acid", false, 0, 10, 0},
    {"tsp", "sediment.*?(?:aged|potential|tsp|accel)|\\btsp\\b|\\btsa\\b", false, 0, 2, 0},
    {"tsh", "sediment.*?(?:hot|existent|tse|tsh)|\\btsh\\b|\\btse\\b", false, 0, 2, 0},
    {"ccr", "carbon residue|micro carbon|\\bmcr\\b|\\bccr\\b", false, 0, 30, 0},
    {"pp", "pour", false, -60, 60, 0},
    {"cloud", "cloud", false, -60, 40, 0},
    {"water", "\\bwater\\b(?!.*separ)", false, 0, 10, 0},
    {"ash", "\\bash\\b", false, 0, 1, 0},
    {"alsi", "\\bal\\s*\\+\\s*si\\b|alumini?um\\s*\\+\\s*silicon|cat\\.? fines", false, 0, 500, 0},
    {"al", "alumini?um|\\(al\\)|" ZF_SYMBOL("al"), false, 0, 500, 0},
    {"si", "silicon|\\(si\\)|" ZF_SYMBOL("si"), false, 0, 500, 0},
    {"v", "[Vv]anadium|\\(V\\)|" ZF_SYMBOL("V"), true, 0, 1000, 0},
    {"na", "[Ss]odium|\\(Na\\)|" ZF_SYMBOL("Na"), true, 0, 1000, 0},
    {"ca", "[Cc]alcium|\\(Ca\\)|" ZF_SYMBOL("Ca"), true, 0, 1000, 0},
    {"zn", "[Zz]inc|\\(Zn\\)|" ZF_SYMBOL("Zn"), true, 0, 1000, 0},
    {"p", "[Pp]hosph|\\(P\\)|" ZF_SYMBOL("P"), true, 0, 1000, 0},
    {"fame", "\\bfame\\b|fatty acid methyl", false, 0, 100, 0},
    {"ox", "oxidation", false, 0, 100, 0},
    {"lub", "lubricity|\\bwsd\\b", false, 100, 1000, 0},
};

const Entry kLube[] = {
    {"v40", "visc.*?\\b40\\b|\\bkv ?40\\b", false, 5, 1000, 40},
    {"v100", "visc.*?\\b100\\b|\\bkv ?100\\b", false, 2, 100, 100},
    {"bn", "base number|base no\\b\\.?|\\btbn\\b|\\bbn\\b", false, 0, 150, 0},
    {"san", "strong acid", false, 0, 10, 0},
    {"water", "\\bwater\\b", false, 0, 20, 0},
    {"flash", "flash", false, 50, 350, 0},
    {"ins", "insolub", false, 0, 20, 0},
    {"fe", "\\b[Ii]ron\\b|\\(Fe\\)|" ZF_SYMBOL("Fe"), true, 0, 5000, 0},
    {"cu", "[Cc]opper|\\(Cu\\)|" ZF_SYMBOL("Cu"), true, 0, 5000, 0},
    {"pb", "\\b[Ll]ead\\b|\\(Pb\\)|" ZF_SYMBOL("Pb"), true, 0, 5000, 0},
    {"sn", "\\b[Tt]in\\b|\\(Sn\\)|" ZF_SYMBOL("Sn"), true, 0, 5000, 0},
    {"al", "[Aa]lumini?um|\\(Al\\)|" ZF_SYMBOL("Al"), true, 0, 5000, 0},
    {"cr", "[Cc]hrom|\\(Cr\\)|" ZF_SYMBOL("Cr"), true, 0, 5000, 0},
    {"si", "[Ss]ilicon|\\(Si\\)|" ZF_SYMBOL("Si"), true, 0, 5000, 0},
    {"na", "[Ss]odium|\\(Na\\)|" ZF_SYMBOL("Na"), true, 0, 5000, 0},
    {"v", "[Vv]anadium|\\(V\\)|" ZF_SYMBOL("V"), true, 0, 5000, 0},
    {"ni", "[Nn]ickel|\\(Ni\\)|" ZF_SYMBOL("Ni"), true, 0, 5000, 0},
    {"ca", "[Cc]alcium|\\(Ca\\)|" ZF_SYMBOL("Ca"), true, 0, 50000, 0},
    {"zn", "[Zz]inc|\\(Zn\\)|" ZF_SYMBOL("Zn"), true, 0, 5000, 0},
    {"p", "[Pp]hosph|\\(P\\)|" ZF_SYMBOL("P"), true, 0, 5000, 0},
};

#undef ZF_SYMBOL

// Each entry's pattern, compiled once.
const std::regex& patternOf(const Entry& e) {
    static std::map<const Entry*, std::regex> cache;
    auto it = cache.find(&e);
    if (it == cache.end())
        it = cache
                 .emplace(&e, std::regex(e.pattern, e.caseSensitive ? std::regex::ECMAScript
                                                                    : std::regex::ECMAScript |
                                                                          std::regex::icase))
                 .first;
    return it->second;
}

enum class Role { None, Result, Previous, Limit, Method, Unit, Test };

Role roleOf(const std::string& word) {
    static const std::pair<Role, std::set<std::string>> table[] = {
        {Role::Result,
         {"result", "results", "value", "values", "current", "this", "actual", "found",
          "obtained"}},
        {Role::Previous, {"previous", "prev", "prev.", "last", "earlier", "before"}},
        {Role::Limit,
         {"limit", "limits", "spec", "spec.", "specification", "max", "max.", "min", "min.",
          "maximum", "minimum", "requirement", "typical"}},
        {Role::Method, {"method", "methods", "standard", "procedure"}},
        {Role::Unit, {"unit", "units", "uom"}},
        {Role::Test,
         {"test", "tests", "parameter", "parameters", "property", "properties", "characteristic",
          "analysis", "item", "determination"}}};
    std::string w = lower(word);
    for (const auto& [role, words] : table)
        if (words.count(w)) return role;
    return Role::None;
}

double rightEdge(const Token& t) {
    return t.e ? *t.e : t.x + 6.0 * static_cast<double>(t.s.size());
}
double middle(const Token& t) { return (t.x + rightEdge(t)) / 2; }

struct HeaderRole {
    Role role;
    double at;
};

std::vector<HeaderRole> rolesOf(const Line& l) {
    std::vector<HeaderRole> out;
    for (size_t i = 0; i < l.toks.size(); ++i) {
        Role r = roleOf(l.toks[i].s);
        std::string w = lower(l.toks[i].s);
        // "Previous result" is one heading; "Previous" and "Result" over two columns are two.
        if (r == Role::Result && i > 0) {
            const Token& p = l.toks[i - 1];
            std::string before = lower(p.s);
            double charWidth = (rightEdge(p) - p.x) / std::max<size_t>(1, p.s.size());
            bool oneHeading = l.toks[i].x - rightEdge(p) <= 2 * charWidth;
            if ((before == "previous" || before == "last") && oneHeading) r = Role::Previous;
        }
        if (r != Role::None) out.push_back({r, middle(l.toks[i])});
    }
    for (size_t i = 0; i + 1 < l.toks.size(); ++i) {
        std::string a = lower(l.toks[i].s), b = lower(l.toks[i + 1].s);
        if (b != "sample") continue;
        Role r = a == "previous" || a == "last" || a == "prev." ? Role::Previous
                 : a == "this" || a == "current"                ? Role::Result
                                                                : Role::None;
        if (r == Role::None) continue;
        double first = middle(l.toks[i]);
        bool near = std::any_of(out.begin(), out.end(),
                                [&](const HeaderRole& h) { return std::fabs(h.at - first) <= 2; });
        if (!near) out.push_back({r, (l.toks[i].x + rightEdge(l.toks[i + 1])) / 2});
    }
    return out;
}

// The line's text with each token's start in it.
struct Text {
    std::string s;
    std::vector<size_t> at;
};
Text textOf(const Line& l) {
    Text t;
    for (const auto& tok : l.toks) {
        if (!t.s.empty()) t.s += ' ';
        t.at.push_back(t.s.size());
        t.s += tok.s;
    }
    return t;
}

bool isMethodPrefix(const std::string& w) {
    static const std::set<std::string> p = {"iso", "astm", "ip",  "en", "d",
                                            "cen", "iec",  "din", "gb", "astm-d"};
    return p.count(lower(w)) > 0;
}

bool isQualifier(const std::string& s) {
    return s == "<" || s == ">" || s == "\xE2\x89\xA4" || s == "\xE2\x89\xA5" || s == "<=" ||
           s == ">=";
}

std::optional<int> testTemperature(const std::string& text) {
    static const std::regex visc(
        "visc[a-z]*\\.?[^0-9]{0,30}?(?:@|\\bat\\b)?\\s*(\\d{2,3})\\s*(?:\xC2\xB0|\xC2\xBA|deg)?\\s*"
        "C\\b",
        std::regex::icase);
    static const std::regex kv("\\bkv ?(\\d{2,3})", std::regex::icase);
    std::smatch m;
    if (std::regex_search(text, m, visc) || std::regex_search(text, m, kv))
        return std::stoi(m[1].str());
    return std::nullopt;
}

std::string sourceOf(const std::string& text) {
    std::string s = text;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t a = 0;
    while (a < s.size() && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    s = s.substr(a);
    // At most 90 characters, not cutting a character in two.
    size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == 90) break;
            ++chars;
        }
    }
    return s.substr(0, i);
}

}  // namespace

ReportNumber readReportNumber(const std::string& token) {
    ReportNumber out;
    std::string s = token;
    for (const char* d :
         {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x88\x92"})
        replaceAll(s, d, "-");
    if (!s.empty() && (s[0] == '(' || s[0] == '[')) s.erase(0, 1);
    if (!s.empty() && std::string(")],;:").find(s.back()) != std::string::npos) s.pop_back();
    for (const char* q : {"<=", ">=", "\xE2\x89\xA4", "\xE2\x89\xA5", "<", ">"}) {
        std::string qs = q;
        if (s.compare(0, qs.size(), qs) == 0) {
            out.qualifier = qs;
            s.erase(0, qs.size());
            break;
        }
    }
    static const std::regex grouped("^-?\\d{1,3}(?:,\\d{3})+(?:\\.\\d+)?$");
    static const std::regex plain("^-?\\d+(?:[.,]\\d+)?$");
    static const std::regex part("^-?[.,]\\d+$");
    std::string n = s;
    if (std::regex_match(s, grouped)) {
        n.erase(std::remove(n.begin(), n.end(), ','), n.end());
    } else if (std::regex_match(s, plain) || std::regex_match(s, part)) {
        std::replace(n.begin(), n.end(), ',', '.');
        if (n[0] == '.') n.insert(0, "0");
        if (n.compare(0, 2, "-.") == 0) n.insert(1, "0");
    } else {
        return out;
    }
    out.ok = true;
    out.text = n;
    out.value = std::strtod(n.c_str(), nullptr);
    return out;
}

std::string scanDisplayName(const std::string& key, ReportKind kind) {
    static const std::pair<const char*, const char*> names[] = {
        {"dens", "Density at 15 °C"},
        {"kv50", "Viscosity at 50 °C"},
        {"kv40", "Viscosity at 40 °C"},
        {"kv100", "Viscosity at 100 °C"},
        {"ccai", "CCAI"},
        {"ci", "Cetane index"},
        {"s", "Sulphur"},
        {"flash", "Flash point"},
        {"h2s", "H₂S"},
        {"an", "Acid number"},
        {"tsp", "Total sediment aged"},
        {"tsh", "Total sediment hot filtr."},
        {"ccr", "Carbon residue"},
        {"pp", "Pour point"},
        {"cloud", "Cloud point"},
        {"water", "Water"},
        {"ash", "Ash"},
        {"alsi", "Al + Si"},
        {"al", "Aluminium"},
        {"si", "Silicon"},
        {"v", "Vanadium"},
        {"na", "Sodium"},
        {"ca", "Calcium"},
        {"zn", "Zinc"},
        {"p", "Phosphorus"},
        {"fame", "FAME"},
        {"ox", "Oxidation stability"},
        {"lub", "Lubricity"},
        {"v40", "Viscosity at 40 °C"},
        {"v100", "Viscosity at 100 °C"},
        {"bn", "Base number"},
        {"san", "Strong acid number"},
        {"ins", "Insolubles"},
        {"fe", "Iron"},
        {"cu", "Copper"},
        {"pb", "Lead"},
        {"sn", "Tin"},
        {"ni", "Nickel"}};
    if (key == "cr") return kind == ReportKind::Lube ? "Chromium" : "Carbon residue";
    for (const auto& [k, n] : names)
        if (key == k) return n;
    return key;
}

ReportScan scanReport(const std::vector<doc::Line>& lines, ReportKind kind) {
    ReportScan scan;
    // The header: the line with the most distinct roles, at least two, one of them a result,
    // limit or previous column.
    std::optional<size_t> header;
    std::vector<HeaderRole> columns;
    size_t best = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto roles = rolesOf(lines[i]);
        std::set<Role> distinct;
        for (const auto& r : roles) distinct.insert(r.role);
        bool key = distinct.count(Role::Result) || distinct.count(Role::Limit) ||
                   distinct.count(Role::Previous);
        if (distinct.size() >= 2 && key && distinct.size() > best) {
            best = distinct.size();
            header = i;
            columns = roles;
        }
    }
    scan.columns = header.has_value();
    bool hasResult = std::any_of(columns.begin(), columns.end(),
                                 [](const HeaderRole& h) { return h.role == Role::Result; });

    const Entry* table = kind == ReportKind::Lube ? kLube : kFuel;
    size_t count = kind == ReportKind::Lube ? std::size(kLube) : std::size(kFuel);
    std::vector<FoundValue> found;
    auto known = [&](const std::string& k) -> FoundValue* {
        for (auto& f : found)
            if (f.key == k) return &f;
        return nullptr;
    };
    for (size_t li = header ? *header + 1 : 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        if (line.toks.empty()) continue;
        Text text = textOf(line);
        if (!std::any_of(text.s.begin(), text.s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        std::string low = lower(text.s);
        for (size_t ei = 0; ei < count; ++ei) {
            const Entry& e = table[ei];
            const std::regex& re = patternOf(e);
            std::smatch m;
            if (!std::regex_search(text.s, m, re)) continue;
            std::string k = e.key;
            if (k == "water" &&
                (low.find("separ") != std::string::npos || low.find("steam") != std::string::npos))
                continue;
            if (k == "an" && low.find("strong") != std::string::npos) continue;
            if ((k == "al" || k == "si") && low.find('+') != std::string::npos) continue;
            if (e.temp) {
                auto t = testTemperature(text.s);
                if (!t || *t != e.temp) continue;
            }
            size_t end = static_cast<size_t>(m.position(0) + m.length(0));
            struct Cand {
                ReportNumber n;
                double conf, at;
            };
            std::vector<Cand> cands;
            for (size_t ti = 0; ti < line.toks.size(); ++ti) {
                if (text.at[ti] < end) continue;
                ReportNumber n = readReportNumber(line.toks[ti].s);
                if (!n.ok) continue;
                if (ti > 0 && isMethodPrefix(line.toks[ti - 1].s)) continue;
                if (ti > 0 && ti + 1 < line.toks.size()) {
                    std::string before = lower(line.toks[ti - 1].s),
                                after = lower(line.toks[ti + 1].s);
                    if ((before == "@" || before == "at") &&
                        (after == "\xC2\xB0"
                                  "c" ||
                         after == "c" || after == "mm2/s" || after == "cst"))
                        continue;
                }
                if (n.qualifier.empty() && ti > 0 && isQualifier(line.toks[ti - 1].s))
                    n.qualifier = line.toks[ti - 1].s;
                cands.push_back({n, std::min(100.0, line.toks[ti].conf), middle(line.toks[ti])});
            }
            if (cands.empty()) continue;
            FoundValue f;
            f.key = k;
            if (header) {
                std::vector<Cand> result;
                for (const auto& c : cands) {
                    Role r = Role::None;
                    double d = 1e300;
                    for (const auto& col : columns)
                        if (std::fabs(col.at - c.at) < d)
                            d = std::fabs(col.at - c.at), r = col.role;
                    bool take = hasResult ? r == Role::Result
                                          : !(r == Role::Limit || r == Role::Previous ||
                                              r == Role::Method || r == Role::Unit);
                    if (take) result.push_back(c);
                }
                if (result.empty()) continue;
                const Cand& c = result.back();
                f.value = c.n.value, f.text = c.n.text, f.qualifier = c.n.qualifier;
                if (result.size() == 1) {
                    f.conf = c.conf;
                } else {
                    f.conf = 50;
                    f.reason = "several numbers in the result column";
                }
            } else {
                const Cand& c = cands.back();
                f.value = c.n.value, f.text = c.n.text, f.qualifier = c.n.qualifier;
                f.conf = 60;
                f.reason = "report layout not recognised";
            }
            if (f.value < e.lo || f.value > e.hi) {
                f.inRange = false;
                f.conf = std::min(f.conf, 30.0);
                f.reason = "value outside the usual range";
            }
            f.source = sourceOf(line.text.empty() ? text.s : line.text);
            if (FoundValue* before = known(k)) {
                ++before->lines;
                continue;
            }
            found.push_back(f);
            break;
        }
    }
    for (auto& f : found)
        if (f.lines > 1) {
            f.conf = std::min(f.conf, 50.0);
            f.reason = "found on more than one line";
        }
    if (kind == ReportKind::Fuel) {
        FoundValue *al = known("al"), *si = known("si");
        if (!known("alsi") && al && si) {
            FoundValue sum;
            sum.key = "alsi";
            sum.value = std::floor((al->value + si->value) * 1000 + 0.5) / 1000;
            sum.text = fmt::jsString(sum.value);
            sum.conf = std::min(al->conf, si->conf);
            sum.reason = al->conf <= si->conf ? al->reason : si->reason;
            sum.source = "Al " + al->text + " + Si " + si->text;
            sum.inRange = true;
            sum.calculated = true;
            found.push_back(sum);
        }
        if (FoundValue* ccr = known("ccr")) {
            FoundValue cr = *ccr;
            cr.key = "cr";
            found.push_back(cr);
        }
    }
    // In the order of the parameter table (derived values after their sources).
    auto rank = [&](const std::string& k) {
        for (size_t i = 0; i < count; ++i)
            if (k == table[i].key) return i;
        return count;
    };
    std::stable_sort(found.begin(), found.end(), [&](const FoundValue& a, const FoundValue& b) {
        return rank(a.key) < rank(b.key);
    });
    scan.values = found;
    return scan;
}

}  // namespace zf::lab
