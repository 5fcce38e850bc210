#include "tanks/recognise.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <regex>

#include "core/format.hpp"

namespace zf::tanks {
namespace {

using doc::Line;
using doc::Page;
using doc::Token;

std::string upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A pattern compiled once: building a regular expression costs far more than using it.
const std::regex& rx(const std::string& pattern, bool icase = false) {
    static std::map<std::pair<std::string, bool>, std::regex> cache;
    auto key = std::make_pair(pattern, icase);
    auto it = cache.find(key);
    if (it == cache.end())
        it =
            cache
                .emplace(key, std::regex(pattern, icase ? std::regex::ECMAScript | std::regex::icase
                                                        : std::regex::ECMAScript))
                .first;
    return it->second;
}

bool has(const std::string& text, const char* pattern) {
    return std::regex_search(text, rx(pattern, true));
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double round3(double v) { return std::floor(v * 1000 + 0.5) / 1000; }
double roundTo(double v, int d) {
    double f = std::pow(10.0, d);
    return std::floor(v * f + 0.5) / f;
}

// A number token of a line.
struct Num {
    double v = 0;
    int dec = 0;
    bool point = false, m = false;
    double x = 0, conf = 100;
    bool mark = false;
};

std::optional<Num> numberOf(const Token& t) {
    if (!doc::isNumberToken(t.s)) return std::nullopt;
    std::string s = t.s;
    for (const char* d : {"\xE2\x88\x92", "\xE2\x80\x93"})
        if (s.compare(0, 3, d) == 0) s = "-" + s.substr(3);
    Num n;
    if (!s.empty() && (s.back() == 'M' || s.back() == 'm')) {
        n.m = true;
        s.pop_back();
    }
    auto p = s.find('.');
    n.point = p != std::string::npos;
    n.dec = n.point ? static_cast<int>(s.size() - p - 1) : 0;
    std::string body = s;
    if (!body.empty() && body[0] == '+') body.erase(0, 1);
    if (body.size() && body.back() == '.') body.pop_back();
    if (body.empty() || body == "-") return std::nullopt;
    if (body[0] == '.' || (body[0] == '-' && body.size() > 1 && body[1] == '.'))
        body.insert(body[0] == '-' ? 1 : 0, "0");
    n.v = std::strtod(body.c_str(), nullptr);
    n.x = t.x;
    n.conf = t.conf;
    return n;
}

std::vector<Num> numbers(const Line& l) {
    std::vector<Num> out;
    for (const auto& t : l.toks)
        if (auto n = numberOf(t)) out.push_back(*n);
    return out;
}

size_t numericPrefix(const Line& l) {
    size_t k = 0;
    while (k < l.toks.size() && numberOf(l.toks[k])) ++k;
    return k;
}

bool beginsWithNumber(const Line& l) { return !l.toks.empty() && numberOf(l.toks[0]); }

int mostCommon(const std::vector<int>& v, int fallback = 0) {
    std::map<int, int> count;
    for (int d : v) ++count[d];
    int best = fallback, n = 0;
    for (auto [d, c] : count)
        if (c > n) best = d, n = c;
    return best;
}

// ---- Sequence repair: values that should step evenly (trim headings, sounding columns, row
// titles of correction tables).
void repairSequence(std::vector<Num>& v, bool forcePositive) {
    if (v.empty()) return;
    int withPoint = 0;
    std::vector<int> decs;
    for (const auto& n : v)
        if (n.point) ++withPoint, decs.push_back(n.dec);
    int d = mostCommon(decs);
    if (withPoint >= 0.6 * v.size() && d > 0) {
        double f = std::pow(10.0, d);
        for (auto& n : v)
            if (!n.point && std::fabs(n.v) >= f) n.v /= f, n.dec = d, n.point = true, n.mark = true;
    }
    if (forcePositive)
        for (auto& n : v)
            if (n.v < 0) n.v = -n.v, n.mark = true;
    if (v.size() < 3) return;
    std::vector<double> steps, abs;
    int rising = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        steps.push_back(v[i].v - v[i - 1].v);
        abs.push_back(std::fabs(steps.back()));
        if (steps.back() > 0) ++rising;
    }
    double c = median(abs);
    if (c == 0) return;
    double dir = rising * 2 >= static_cast<int>(steps.size()) ? 1 : -1;
    double h = 0.26 * c;
    int regular = 0;
    for (double s : steps)
        if (std::fabs(s - dir * c) <= h) ++regular;
    if (regular < 0.6 * steps.size()) return;
    auto fits = [&](const std::vector<Num>& seq, size_t i, double val) {
        bool left = i > 0 && std::fabs(val - seq[i - 1].v - dir * c) <= h;
        bool right = i + 1 < seq.size() && std::fabs(seq[i + 1].v - val - dir * c) <= h;
        bool mid = false;
        if (i > 0 && i + 1 < seq.size()) {
            double gap = seq[i + 1].v - seq[i - 1].v;
            bool twoSteps = std::fabs(gap - 2 * dir * c) <= 2 * h;
            if (!twoSteps) mid = std::fabs(val - (seq[i + 1].v + seq[i - 1].v) / 2) <= h;
        }
        return left || right || mid;
    };
    // A value in order with its neighbours is no misread point or digit too many: left as read.
    auto inOrder = [&](const std::vector<Num>& seq, size_t i) {
        return (i == 0 || (seq[i].v - seq[i - 1].v) * dir > 0) &&
               (i + 1 == seq.size() || (seq[i + 1].v - seq[i].v) * dir > 0);
    };
    std::vector<Num> orig = v;
    for (size_t i = 0; i < v.size(); ++i) {
        if (fits(orig, i, orig[i].v)) continue;
        bool fixed = false;
        if (!inOrder(orig, i))
            for (double cand :
                 {orig[i].v / 10, orig[i].v / 100, -orig[i].v, -orig[i].v / 10, 10 * orig[i].v}) {
                if (fits(orig, i, cand)) {
                    v[i].v = cand;
                    v[i].mark = true;
                    fixed = true;
                    break;
                }
            }
        if (!fixed) v[i].mark = true, v[i].conf = std::min(v[i].conf, 50.0);
    }
}

// ---- Tank names
std::string collapseBlanks(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    while (!out.empty() && out[0] == ' ') out.erase(0, 1);
    return out;
}

std::string cleanName(std::string s) {
    auto wide = s.find("   ");
    if (wide != std::string::npos) s = s.substr(0, wide);
    for (auto& c : s) {
        if (c == '[' || c == '{') c = '(';
        if (c == ']' || c == '}') c = ')';
    }
    s = std::regex_replace(s, rx("O0|0O"), "O");
    s = std::regex_replace(s, rx("\\((?:8S|S8|5S|S5|8|5|\\$)\\)"), "(S)");
    s = std::regex_replace(s, rx("\\((?:F|R)\\)"), "(P)");
    s = std::regex_replace(s, rx("([A-Za-z.() ])0(?=[A-Za-z.() ])"), "$1O");
    s = collapseBlanks(s);
    std::smatch m;
    static const std::regex cut1("\\b(?:REF|REFERENCE|TRIM|UNIT|CAPACITY|HEIGHT|VOLUME)\\b",
                                 std::regex::icase);
    if (std::regex_search(s, m, cut1)) s = s.substr(0, m.position(0));
    static const std::regex cut2(
        "(?:\\bSG\\b|\\bS\\.G\\.|\\bPAGE\\b|\\bUNIT\\b|\\bFRAME\\b|\\bFR\\.)", std::regex::icase);
    if (std::regex_search(s, m, cut2)) s = s.substr(0, m.position(0));
    static const std::regex cut3("\\(?\\s*\\b(?:correction|unit|even keel)", std::regex::icase);
    if (std::regex_search(s, m, cut3)) s = s.substr(0, m.position(0));
    while (!s.empty() && std::string("*:;- ").find(s.back()) != std::string::npos) s.pop_back();
    while (!s.empty() && s[0] == ' ') s.erase(0, 1);
    return s;
}

bool acceptableName(const std::string& s) {
    return s.size() >= 2 && s.size() <= 40 &&
           std::any_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c); });
}

std::string pageName(const Page& p) {
    static const std::regex forms[] = {
        std::regex("\\bCOMP(?:ARTMENT)?\\s+NAME\\s*[:\\-]?\\s*(.*)", std::regex::icase),
        std::regex("\\bTANK\\s+NAME\\s*[:\\-]?\\s*(.*)", std::regex::icase),
        std::regex(
            "\\b(?:TRIM|HEEL|LIST)\\s+CORRECTION\\s+TABLE\\s*[:\\-]?\\s*(?:(?:FOR|OF)\\b\\s*[:"
            "\\-]?)?\\s*(.*)",
            std::regex::icase),
        std::regex(
            "\\b(?:SOUNDING|ULLAGE|CAPACITY|CALIBRATION|GAUGING)\\s+TABLES?\\s*[:\\-]?\\s*(?:"
            "(?:FOR|OF)\\b\\s*[:\\-]?)?\\s*(.*)",
            std::regex::icase),
        std::regex("^\\s*TANK\\s*[:\\-]\\s*(.*)", std::regex::icase)};
    size_t n = std::min<size_t>(14, p.lines.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string& t = p.lines[i].text;
        for (const auto& re : forms) {
            std::smatch m;
            if (!std::regex_search(t, m, re)) continue;
            std::string name = cleanName(m[1].str());
            if (acceptableName(name)) return name;
            // "No.3 U.S.F.O.T. (P)   SOUNDING TABLE   VOLUME IN M3": the name stands before the
            // heading when nothing but the unit follows it.
            name = cleanName(m.prefix().str());
            if (acceptableName(name)) return name;
        }
    }
    return "";
}

size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    std::iota(prev.begin(), prev.end(), 0);
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

// ---- Cells and pages
struct RCell {
    bool present = false;
    double v = 0, conf = 100;
    int dec = 0;
    bool point = false, mark = false;
};
RCell cellOf(const Num& n) { return RCell{true, n.v, n.conf, n.dec, n.point, n.mark}; }

// Scanned values printed with one count of decimals: a value whose point was lost gets it back
// when most values have one, and every value out of the pattern is marked.
void repairPoints(const std::vector<RCell*>& cells) {
    if (cells.empty()) return;
    std::vector<int> decs;
    int withPoint = 0;
    for (auto* cell : cells)
        if (cell->point) ++withPoint, decs.push_back(cell->dec);
    int d = mostCommon(decs);
    if (withPoint * 2 >= static_cast<int>(cells.size()) && d > 0) {
        double f = std::pow(10.0, d);
        for (auto* cell : cells)
            if (!cell->point && std::fabs(cell->v) >= f)
                cell->v /= f, cell->point = true, cell->dec = d, cell->mark = true;
    }
    int without = static_cast<int>(cells.size()) - withPoint;
    if (withPoint >= 3 && withPoint >= 3 * without)
        for (auto* cell : cells)
            if ((!cell->point && cell->v != 0) || (cell->point && cell->dec != d))
                cell->mark = true;
}

struct RRow {
    RCell snd;
    std::vector<RCell> vols;
};

struct SoundingPage {
    std::vector<Num> trims;
    std::vector<RRow> rows;
    std::vector<double> ullageSums;
    int skipped = 0;
    bool metres = false;
    std::optional<double> ref;
    bool ullageNoRef = false;
    std::optional<size_t> headerLine;
    bool evenKeel = false;
};

enum class Kind { Ignored, Sounding, List, Trim };

bool mentionsWord(const std::string& text, const char* alternatives) {
    return has(text, (std::string("(^|[^A-Z])(") + alternatives + ")($|[^A-Z])").c_str());
}

struct Header {
    size_t line = 0;
    std::vector<Num> vals;
    bool dbl = false;
};

bool shortNumber(const Token& t) {
    static const std::regex re("^[+\\-]?\\d{1,3}(?:\\.\\d{0,2})?[Mm]?$");
    std::string s = t.s;
    for (const char* d : {"\xE2\x88\x92", "\xE2\x80\x93"})
        if (s.compare(0, 3, d) == 0) s = "-" + s.substr(3);
    return std::regex_match(s, re);
}

int fitsShare(const std::vector<Line>& lines, size_t after, size_t n, bool dbl, double& share) {
    int seen = 0, good = 0;
    for (size_t i = after + 1; i < lines.size() && seen < 30; ++i) {
        if (numericPrefix(lines[i]) < 2) continue;
        ++seen;
        size_t k = numbers(lines[i]).size();
        if (k == n + 1 || k == n + 2 || (dbl && (k == 2 * n + 2 || k == 2 * n + 4))) ++good;
    }
    share = seen ? static_cast<double>(good) / seen : 0;
    return seen;
}

std::optional<Header> trimHeader(const Page& p) {
    std::optional<Header> best;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const Line& l = p.lines[i];
        if (l.toks.empty() || numberOf(l.toks[0])) continue;
        std::vector<Num> vals;
        int withM = 0;
        for (const auto& t : l.toks)
            if (shortNumber(t))
                if (auto n = numberOf(t)) vals.push_back(*n), withM += n->m;
        if (vals.size() < 2) continue;
        std::string near;
        for (size_t k = i >= 3 ? i - 3 : 0; k <= i; ++k) near += " " + p.lines[k].text;
        if (withM < 2 && !mentionsWord(near, "TRIM|KEEL|HEAD|STERN|BOW|AFT")) continue;
        if (has(l.text, "FRAME|\\bFR\\.|UNIT|PAGE|HULL")) continue;
        if (p.ocr) {
            // A heading that lost its point reads ten times too large: 1.0M as 10M.
            std::vector<int> decs;
            for (const auto& n : vals)
                if (n.point) decs.push_back(n.dec);
            int d = mostCommon(decs);
            double f = std::pow(10.0, d);
            if (d > 0)
                for (auto& n : vals)
                    if (!n.point && std::fabs(n.v) > 8 && std::fabs(n.v) / f <= 8)
                        n.v /= f, n.point = true, n.dec = d, n.mark = true;
            repairSequence(vals, false);
        }
        size_t inRange = std::count_if(vals.begin(), vals.end(),
                                       [](const Num& n) { return std::fabs(n.v) <= 10; });
        bool allNear = std::all_of(vals.begin(), vals.end(),
                                   [](const Num& n) { return std::fabs(n.v) <= 100; });
        if (p.ocr ? (inRange * 2 < vals.size() || !allNear) : inRange < vals.size()) continue;
        bool dbl = false;
        if (vals.size() >= 4 && vals.size() % 2 == 0) {
            dbl = true;
            size_t h = vals.size() / 2;
            for (size_t k = 0; k < h; ++k)
                if (vals[k].v != vals[k + h].v) dbl = false;
        }
        size_t n = dbl ? vals.size() / 2 : vals.size();
        double share = 0;
        fitsShare(p.lines, i, n, dbl, share);
        if (share < 0.6) continue;
        if (!best || vals.size() > best->vals.size()) best = Header{i, vals, dbl};
    }
    return best;
}

std::optional<Header> fallbackHeader(const Page& p) {
    for (size_t i = 1; i < p.lines.size(); ++i) {
        if (numericPrefix(p.lines[i]) < 2) continue;
        for (size_t back = 1; back <= 4 && back <= i; ++back) {
            const Line& l = p.lines[i - back];
            if (l.toks.empty() || beginsWithNumber(l)) continue;
            auto vals = numbers(l);
            if (vals.empty()) continue;
            if (!std::all_of(vals.begin(), vals.end(),
                             [](const Num& n) { return std::fabs(n.v) <= 10; }))
                continue;
            double share = 0;
            fitsShare(p.lines, i - back, vals.size(), false, share);
            if (share >= 0.8) return Header{i - back, vals, false};
            break;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool metreSoundings(const std::string& text, const std::vector<RRow>& rows) {
    if (has(text, "\\(CM\\)|\\bCM\\b")) return false;
    if (has(text, "\\(M\\)|SOUNDING \\(M\\)|UNIT\\s*[:=]?\\s*M\\b|m/m3")) return true;
    double top = 0;
    bool fraction = false;
    for (const auto& r : rows) {
        top = std::max(top, r.snd.v);
        if (r.snd.v != std::floor(r.snd.v)) fraction = true;
    }
    return !rows.empty() && top < 40 && fraction;
}

SoundingPage readSoundingPage(const Page& p, const std::string& text, int pageNo,
                              std::vector<std::string>& notes) {
    SoundingPage sp;
    auto header = trimHeader(p);
    if (!header) header = fallbackHeader(p);
    size_t from = header ? header->line + 1 : 0;
    std::vector<std::vector<Num>> data;
    for (size_t i = from; i < p.lines.size(); ++i) {
        if (numericPrefix(p.lines[i]) < 2) continue;
        data.push_back(numbers(p.lines[i]));
    }
    size_t n = 0;
    if (header) {
        sp.headerLine = header->line;
        sp.trims = header->vals;
        if (header->dbl) {
            sp.trims.resize(sp.trims.size() / 2);
            n = sp.trims.size();
            std::vector<std::vector<Num>> split;
            for (auto& d : data) {
                if (d.size() == 2 * n + 2 || d.size() == 2 * n + 4) {
                    size_t h = d.size() / 2;
                    split.emplace_back(d.begin(), d.begin() + h);
                    split.emplace_back(d.begin() + h, d.end());
                } else {
                    split.push_back(d);
                }
            }
            data = split;
        }
        n = sp.trims.size();
        size_t ullageLines = std::count_if(data.begin(), data.end(),
                                           [&](const auto& d) { return d.size() == n + 2; });
        bool ullage = ullageLines * 2 > data.size();
        std::vector<double> sums;
        for (const auto& d : data)
            if (d.size() == n + 2) sums.push_back(d[0].v + d.back().v);
        double refSum = median(sums);
        const RRow* prevFull = nullptr;
        for (const auto& d : data) {
            RRow row;
            if (d.size() == n + 2 || d.size() == n + 1) {
                bool missing =
                    d.size() == n + 1 && ullage && std::fabs(d[0].v + d.back().v - refSum) <= 2;
                if (!missing) {
                    row.snd = cellOf(d[0]);
                    for (size_t k = 1; k <= n; ++k) row.vols.push_back(cellOf(d[k]));
                    if (d.size() == n + 2) sp.ullageSums.push_back(d[0].v + d.back().v);
                    sp.rows.push_back(row);
                    prevFull = &sp.rows.back();
                    continue;
                }
            }
            if (p.ocr && d.size() + 1 >= n && d.size() <= n + 1 && d.size() >= 2) {
                std::vector<Num> vals(d.begin() + 1, d.end());
                if (ullage && !vals.empty() && std::fabs(d[0].v + vals.back().v - refSum) <= 2)
                    vals.pop_back();
                if (vals.size() + 1 == n || vals.size() + 2 == n) {
                    row.snd = cellOf(d[0]);
                    row.vols.assign(n, RCell{});
                    if (prevFull && vals.size() >= 1) {
                        // Every placement of the values, in order, into the n columns.
                        double bestCost = 1e300;
                        std::vector<size_t> bestAt, at;
                        std::function<void(size_t, size_t, double)> place =
                            [&](size_t k, size_t col, double cost) {
                                if (k == vals.size()) {
                                    if (cost < bestCost) bestCost = cost, bestAt = at;
                                    return;
                                }
                                for (size_t c = col; c + (vals.size() - k) <= n; ++c) {
                                    at.push_back(c);
                                    place(k + 1, c + 1,
                                          cost + std::fabs(vals[k].v - prevFull->vols[c].v));
                                    at.pop_back();
                                }
                            };
                        place(0, 0, 0);
                        for (size_t k = 0; k < bestAt.size(); ++k) {
                            row.vols[bestAt[k]] = cellOf(vals[k]);
                            row.vols[bestAt[k]].mark = true;
                        }
                    }
                    sp.rows.push_back(row);
                    continue;
                }
            }
            ++sp.skipped;
        }
    } else {
        size_t even = std::count_if(data.begin(), data.end(),
                                    [](const auto& d) { return d.size() % 2 == 0; });
        if (!data.empty() && even >= 0.7 * data.size()) {
            sp.evenKeel = true;
            Num zero;
            zero.v = 0;
            sp.trims = {zero};
            n = 1;
            for (const auto& d : data) {
                if (d.size() % 2) {
                    ++sp.skipped;
                    continue;
                }
                for (size_t k = 0; k + 1 < d.size(); k += 2) {
                    RRow row;
                    row.snd = cellOf(d[k]);
                    row.vols.push_back(cellOf(d[k + 1]));
                    sp.rows.push_back(row);
                }
            }
        } else {
            sp.skipped = static_cast<int>(data.size());
        }
    }
    if (sp.rows.empty()) return sp;

    // OCR repairs: lost points in a volume column, and values out of the column's pattern.
    if (p.ocr) {
        for (size_t c = 0; c < n; ++c) {
            std::vector<RCell*> col;
            for (auto& r : sp.rows)
                if (c < r.vols.size() && r.vols[c].present) col.push_back(&r.vols[c]);
            repairPoints(col);
        }
        std::vector<Num> snd;
        for (const auto& r : sp.rows) {
            Num k;
            k.v = r.snd.v, k.dec = r.snd.dec, k.point = r.snd.point, k.conf = r.snd.conf;
            snd.push_back(k);
        }
        repairSequence(snd, true);
        for (size_t i = 0; i < snd.size(); ++i)
            if (snd[i].mark)
                sp.rows[i].snd.v = snd[i].v, sp.rows[i].snd.mark = true,
                sp.rows[i].snd.conf = std::min(sp.rows[i].snd.conf, snd[i].conf);
    }
    sp.metres = metreSoundings(text, sp.rows);

    // An ullage table: the first column is the ullage from the reference height.
    size_t upTo = header ? header->line + 1 : std::min<size_t>(8, p.lines.size());
    static const std::regex word("^(SOUNDING|ULLAGE|ULL|ULL\\.|SND|SND\\.|DEPTH|INNAGE)$",
                                 std::regex::icase);
    double leftX = 1e300;
    bool ullageWord = false;
    for (size_t i = 0; i < upTo && i < p.lines.size(); ++i)
        for (const auto& t : p.lines[i].toks)
            if (std::regex_match(t.s, word) && t.x < leftX)
                leftX = t.x, ullageWord = upper(t.s).rfind("ULL", 0) == 0;
    if (ullageWord) {
        static const std::regex refRe(
            "(?:\\b(?:REF|REFERENCE)\\.?\\s*(?:HEIGHT|HT|POINT)|GAUGE\\s+HEIGHT|DATUM\\s+HEIGHT)"
            "\\s*[:=]?\\s*([+\\-]?\\d+(?:\\.\\d+)?)\\s*(MM|CM|M)?\\b",
            std::regex::icase);
        std::smatch m;
        if (!std::regex_search(text, m, refRe)) {
            sp.ullageNoRef = true;
            notes.push_back("Page " + std::to_string(pageNo) +
                            ": this is an ULLAGE table but the reference height was not found on "
                            "the page, so it cannot be turned into soundings. Enter the tank by "
                            "hand, or use a file that shows the reference height.");
            sp.rows.clear();
            return sp;
        }
        double v = std::strtod(m[1].str().c_str(), nullptr);
        std::string unit = upper(m[2].str());
        double refCm = unit == "MM"                              ? v / 10
                       : unit == "CM"                            ? v
                       : unit == "M" || (unit.empty() && v < 40) ? v * 100
                                                                 : v;
        sp.ref = refCm;
        double f = sp.metres ? 100 : 1;
        for (auto& r : sp.rows) r.snd.v = roundTo((refCm - r.snd.v * f) / f, 5);
        sp.ullageSums.clear();
    }
    return sp;
}

struct CorrPage {
    bool ok = false;
    std::vector<double> rows, cols;  // angles, soundings
    std::vector<std::vector<RCell>> vals;
    bool soundCm = false, corrCm = false;
    bool volume = false;
};

CorrPage readCorrectionPage(const Page& p, const std::string& text, bool list) {
    CorrPage cp;
    std::optional<size_t> hl;
    size_t most = 0;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const Line& l = p.lines[i];
        if (l.toks.empty() || beginsWithNumber(l)) continue;
        if (has(l.text, "UNIT|PAGE|FRAME")) continue;
        size_t k = numbers(l).size();
        if (k >= 2 && k > most) most = k, hl = i;
    }
    if (!hl) return cp;
    std::vector<Num> head = numbers(p.lines[*hl]);
    std::vector<Num> titles;
    std::vector<std::vector<Num>> rows;
    for (size_t i = *hl + 1; i < p.lines.size(); ++i) {
        const Line& l = p.lines[i];
        if (!beginsWithNumber(l)) continue;
        auto ns = numbers(l);
        if (ns.size() != head.size() + 1) continue;
        titles.push_back(ns[0]);
        rows.emplace_back(ns.begin() + 1, ns.end());
    }
    if (rows.size() < 2) return cp;
    if (p.ocr) {
        repairSequence(head, false);
        repairSequence(titles, false);
    }
    auto anyNeg = [](const std::vector<Num>& v) {
        return std::any_of(v.begin(), v.end(), [](const Num& n) { return n.v < 0; });
    };
    bool headerAngles;
    if (anyNeg(titles) && !anyNeg(head)) {
        headerAngles = false;
    } else if (anyNeg(head) && !anyNeg(titles)) {
        headerAngles = true;
    } else {
        std::string first = upper(p.lines[*hl].toks[0].s);
        headerAngles = list ? (first.rfind("HEEL", 0) == 0 || first.rfind("LIST", 0) == 0 ||
                               first.rfind("DEG", 0) == 0)
                            : first.rfind("TRIM", 0) == 0;
    }
    // Angles as rows, soundings as columns.
    std::vector<Num> angles = headerAngles ? head : titles, sounds = headerAngles ? titles : head;
    std::vector<std::vector<RCell>> vals(angles.size(), std::vector<RCell>(sounds.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < head.size(); ++c) {
            RCell cell = cellOf(rows[r][c]);
            if (headerAngles)
                vals[c][r] = cell;
            else
                vals[r][c] = cell;
        }
    for (size_t a = 0; a < angles.size(); ++a)
        if (angles[a].mark)
            for (auto& c : vals[a]) c.mark = true;
    for (size_t s = 0; s < sounds.size(); ++s)
        if (sounds[s].mark)
            for (auto& row : vals) row[s].mark = true;
    if (p.ocr) {
        std::vector<RCell*> cells;
        for (auto& row : vals)
            for (auto& c : row)
                if (c.present) cells.push_back(&c);
        repairPoints(cells);
    }
    // Scanned tables: one sign per angle.
    if (p.ocr)
        for (auto& row : vals) {
            int pos = 0, neg = 0;
            for (const auto& c : row)
                if (c.present && c.v != 0) (c.v > 0 ? pos : neg)++;
            int nz = pos + neg, minority = std::min(pos, neg);
            if (nz >= 3 && minority * 2 < nz && minority > 0)
                for (auto& c : row)
                    if (c.present && c.v != 0 && ((c.v > 0) == (pos < neg)))
                        c.v = -c.v, c.mark = true;
        }
    // Sign glitches along the angle axis.
    for (size_t s = 0; s < sounds.size(); ++s) {
        std::vector<RCell*> col;
        for (auto& row : vals) col.push_back(&row[s]);
        for (size_t a = 0; a < col.size(); ++a) {
            RCell& c = *col[a];
            if (!c.present || c.v == 0) continue;
            auto at = [&](long i) -> const RCell* {
                return i >= 0 && i < static_cast<long>(col.size()) && col[i]->present ? col[i]
                                                                                      : nullptr;
            };
            long i = static_cast<long>(a);
            const RCell *l = at(i - 1), *r = at(i + 1);
            double xl = i - 1, xr = i + 1;
            if (!l && r && at(i + 2)) l = r, xl = i + 1, r = at(i + 2), xr = i + 2;
            if (!r && l && at(i - 2)) r = l, xr = i - 1, l = at(i - 2), xl = i - 2;
            if (!l || !r) continue;
            double ya = angles[static_cast<size_t>(xl)].v, yb = angles[static_cast<size_t>(xr)].v;
            double x = angles[a].v;
            double expected =
                yb == ya ? (l->v + r->v) / 2 : l->v + (r->v - l->v) * (x - ya) / (yb - ya);
            if (std::fabs(-c.v - expected) < 0.3 * std::fabs(c.v - expected))
                c.v = -c.v, c.mark = true;
        }
    }
    cp.ok = true;
    for (auto& a : angles) cp.rows.push_back(a.v);
    for (auto& s : sounds) cp.cols.push_back(s.v);
    cp.vals = vals;
    double top = 0;
    for (double s : cp.cols) top = std::max(top, s);
    cp.soundCm = has(text, "\\(CM\\)|DEPTH \\(CM\\)") || top > 40;
    std::string trimmed = text;
    while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back())))
        trimmed.pop_back();
    cp.corrCm = has(text, "UNIT\\s*[:=]?\\s*CM\\b") ||
                (trimmed.size() >= 4 && upper(trimmed.substr(trimmed.size() - 4)) == "(CM)") ||
                has(text, "\\bcorrection\\b[^\\n]*\\bcm\\b");
    std::string lower = text;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    bool volumeWords = lower.find("m3") != std::string::npos ||
                       lower.find("m\xC2\xB3") != std::string::npos ||
                       lower.find("volume") != std::string::npos;
    std::string withoutTable = std::regex_replace(lower, rx("sounding table"), "");
    cp.volume = volumeWords && withoutTable.find("sounding") == std::string::npos;
    return cp;
}

// ---- A tank while the pages are read
struct CorrCand {
    std::vector<double> rows, cols;
    std::map<std::pair<double, double>, RCell> cells;
    bool soundCm = false, corrCm = false;
    bool axisBroken = false;
};

struct Candidate {
    std::string key;
    std::vector<std::pair<std::string, int>> aliases;
    std::vector<int> pages;
    std::vector<SoundingPage> snd;
    std::optional<CorrCand> heel, trimC;
    bool ocr = false;
    int skipped = 0;
    std::string conv;
    std::vector<std::string> notes;
    double lastSounding() const {
        for (auto it = snd.rbegin(); it != snd.rend(); ++it)
            if (!it->rows.empty()) return it->rows.back().snd.v;
        return 0;
    }
    double lastStep() const {
        for (auto it = snd.rbegin(); it != snd.rend(); ++it)
            if (it->rows.size() >= 2)
                return std::fabs(it->rows.back().snd.v - it->rows[it->rows.size() - 2].snd.v);
        return 0;
    }
    void alias(const std::string& n) {
        for (auto& a : aliases)
            if (a.first == n) {
                ++a.second;
                return;
            }
        aliases.emplace_back(n, 1);
    }
    std::string name() const {
        std::string best;
        int n = 0;
        for (const auto& a : aliases)
            if (a.second > n) best = a.first, n = a.second;
        return best;
    }
};

void mergeCorr(std::optional<CorrCand>& into, const CorrPage& cp) {
    if (!into) into = CorrCand{};
    bool monotone = true;
    auto strict = [](const std::vector<double>& v) {
        bool up = true, down = true;
        for (size_t i = 1; i < v.size(); ++i) {
            if (!(v[i] > v[i - 1])) up = false;
            if (!(v[i] < v[i - 1])) down = false;
        }
        return up || down;
    };
    monotone = strict(cp.rows) && strict(cp.cols);
    if (!monotone) into->axisBroken = true;
    into->soundCm = cp.soundCm;
    into->corrCm = cp.corrCm;
    for (size_t r = 0; r < cp.rows.size(); ++r)
        for (size_t c = 0; c < cp.cols.size(); ++c) {
            if (std::find(into->rows.begin(), into->rows.end(), cp.rows[r]) == into->rows.end() ||
                !monotone)
                if (std::find(into->rows.begin(), into->rows.end(), cp.rows[r]) == into->rows.end())
                    into->rows.push_back(cp.rows[r]);
            if (std::find(into->cols.begin(), into->cols.end(), cp.cols[c]) == into->cols.end())
                into->cols.push_back(cp.cols[c]);
            if (cp.vals[r][c].present) into->cells[{cp.rows[r], cp.cols[c]}] = cp.vals[r][c];
        }
    if (!monotone) {
        // Repeated titles stay visible: the raw order, every cell marked.
        into->rows = cp.rows;
        into->cols = cp.cols;
    }
}

std::string trimConvention(const Page& p, const std::string& text,
                           const std::optional<size_t>& headerLine, const std::vector<Num>& trims) {
    std::string t = upper(collapseBlanks(std::regex_replace(text, rx("\\s+"), " ")));
    for (const auto& [sign, result] : {std::pair<std::string, const char*>{"\\+", "pos"},
                                       {"(?:-|\xE2\x88\x92|\xE2\x80\x93)", "neg"}}) {
        std::string a = sign + " ?[):=]? ?(?:BY THE STERN|BY STERN|STERN|AFT)\\b";
        std::string b = "\\b(?:STERN|AFT) ?[:=(]? ?" + sign;
        std::string c = "BY STERN ?\\(? ?" + sign;
        for (const auto& re : {a, b, c})
            if (std::regex_search(t, rx(re))) return result;
    }
    if (!headerLine) return "";
    bool pos = false, neg = false;
    for (const auto& n : trims) (n.v > 0 ? pos : n.v < 0 ? neg : pos) |= n.v != 0;
    if (!pos || !neg) return "";
    std::optional<double> headX, sternX;
    for (size_t k = *headerLine >= 3 ? *headerLine - 3 : 0; k <= *headerLine; ++k)
        for (const auto& tok : p.lines[k].toks) {
            std::string u = upper(tok.s);
            u.erase(std::remove_if(u.begin(), u.end(), [](char ch) { return !std::isalpha(ch); }),
                    u.end());
            if (!headX && (u == "HEAD" || u == "BOW" || u == "FWD")) headX = tok.x;
            if (!sternX && (u == "STERN" || u == "AFT")) sternX = tok.x;
        }
    if (!headX || !sternX) return "";
    double px = 0, nx = 0;
    int pc = 0, nc = 0;
    for (const auto& n : trims) {
        if (n.v > 0) px += n.x, ++pc;
        if (n.v < 0) nx += n.x, ++nc;
    }
    bool posLeft = px / pc < nx / nc, headLeft = *headX < *sternX;
    return posLeft == headLeft ? "neg" : "pos";
}

bool sameLayout(const std::vector<Num>& a, const std::vector<Num>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        double x = a[i].v, y = b[i].v;
        if (!(x == y || std::fabs(x * 10 - y) < 1e-9 || std::fabs(x - y * 10) < 1e-9)) return false;
    }
    return true;
}

double stepSpread(const std::vector<Num>& v) {
    if (v.size() < 3) return 0;
    std::vector<double> s;
    for (size_t i = 1; i < v.size(); ++i) s.push_back(v[i].v - v[i - 1].v);
    double mean = std::accumulate(s.begin(), s.end(), 0.0) / s.size(), var = 0;
    for (double x : s) var += (x - mean) * (x - mean);
    return var;
}

std::string js(double v) { return fmt::jsString(v); }

std::string joinNums(const std::vector<double>& v, const std::string& sep, size_t most = 100) {
    std::string out;
    for (size_t i = 0; i < v.size() && i < most; ++i) out += (i ? sep : "") + js(v[i]);
    return out;
}

// The volume checks: each marks a cell the neighbours do not support.
void volumeChecks(const std::vector<double>& snd, const std::vector<double>& trims,
                  std::vector<std::vector<RCell>>& vols) {
    size_t nr = vols.size(), nc = trims.size();
    auto v = [&](size_t r, size_t c) -> const RCell& { return vols[r][c]; };
    std::vector<std::vector<bool>> mark(nr, std::vector<bool>(nc, false));
    for (size_t c = 0; c < nc; ++c)
        for (size_t r = 1; r + 1 < nr; ++r) {
            if (!v(r, c).present || !v(r - 1, c).present || !v(r + 1, c).present) continue;
            double a = v(r - 1, c).v, b = v(r + 1, c).v, x = v(r, c).v;
            double s0 = snd[r - 1], s1 = snd[r + 1];
            double expected = s1 == s0 ? (a + b) / 2 : a + (b - a) * (snd[r] - s0) / (s1 - s0);
            if (std::fabs(x - expected) >
                std::max(0.6 * (std::fabs(b - a) + 0.02), 0.004 * std::fabs(x) + 0.05))
                mark[r][c] = true;
        }
    if (nc >= 3)
        for (size_t r = 0; r < nr; ++r) {
            for (size_t c = 1; c + 1 < nc; ++c) {
                if (!v(r, c).present || !v(r, c - 1).present || !v(r, c + 1).present) continue;
                double l = v(r, c - 1).v, rr = v(r, c + 1).v, x = v(r, c).v;
                double t0 = trims[c - 1], t1 = trims[c + 1];
                double expected =
                    t1 == t0 ? (l + rr) / 2 : l + (rr - l) * (trims[c] - t0) / (t1 - t0);
                if (std::fabs(x - expected) >
                    std::max(0.35 * std::fabs(rr - l) + 0.05, 0.004 * std::fabs(x) + 0.05))
                    mark[r][c] = true;
            }
            for (int side = 0; side < 2; ++side) {
                size_t e = side ? nc - 1 : 0, n1 = side ? nc - 2 : 1, n2 = side ? nc - 3 : 2;
                if (!v(r, e).present || !v(r, n1).present || !v(r, n2).present) continue;
                double a = v(r, n1).v, b = v(r, n2).v, x = v(r, e).v;
                if (!(a > 0 && b > 0 && x > 0)) continue;
                if (std::fabs(a - b) > 0.25 * std::max(a, b)) continue;
                double t = trims[e], ta = trims[n1], tb = trims[n2];
                double expected = ta == tb ? a : a + (a - b) * (t - ta) / (ta - tb);
                if (std::fabs(x - expected) >
                    std::max(0.8 * std::fabs(a - b) + 0.1, 0.006 * std::fabs(x) + 0.1))
                    mark[r][e] = true;
            }
        }
    for (size_t c = 0; c < nc; ++c) {
        std::vector<size_t> idx;
        std::vector<int> decs;
        for (size_t r = 0; r < nr; ++r)
            if (v(r, c).present) {
                idx.push_back(r);
                if (v(r, c).v != 0) decs.push_back(v(r, c).dec);
            }
        if (idx.size() < 6) continue;
        int rd = std::min(4, mostCommon(decs));
        double u = std::pow(10.0, -rd);
        auto val = [&](size_t k) { return v(idx[k], c).v; };
        std::vector<double> resid(idx.size(), 0);
        for (size_t k = 0; k < idx.size(); ++k) {
            size_t r = idx[k];
            if (k > 0 && k + 1 < idx.size()) {
                double a = val(k - 1), b = val(k + 1);
                double expected = (a + b) / 2;
                if (std::fabs(val(k) - expected) >
                    0.03 * std::fabs(expected) + 0.25 * std::fabs(b - a) + 5 * u)
                    mark[r][c] = true;
            }
            if (k > 0 && val(k) < val(k - 1) - 0.51 * u) mark[r][c] = mark[idx[k - 1]][c] = true;
            if (v(r, c).dec > rd) mark[r][c] = true;
            double expected;
            if (k >= 2 && k + 2 < idx.size())
                expected = (-val(k - 2) + 4 * val(k - 1) + 4 * val(k + 1) - val(k + 2)) / 6;
            else if (k + 3 < idx.size())
                expected = 3 * val(k + 1) - 3 * val(k + 2) + val(k + 3);
            else
                expected = 3 * val(k - 1) - 3 * val(k - 2) + val(k - 3);
            resid[k] = std::fabs(val(k) - expected);
        }
        for (size_t k = 0; k < idx.size(); ++k) {
            bool edge = k < 2 || k + 2 >= idx.size();
            if (resid[k] <= 1.6 * u * (edge ? 2.2 : 1)) continue;
            bool largest = true;
            for (size_t j = k >= 2 ? k - 2 : 0; j <= k + 2 && j < idx.size(); ++j)
                if (j != k && resid[j] > resid[k]) largest = false;
            if (largest) mark[idx[k]][c] = true;
        }
    }
    for (size_t r = 0; r < nr; ++r)
        for (size_t c = 0; c < nc; ++c)
            if (mark[r][c]) vols[r][c].mark = true;
}

const char* plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

ImportedTank assemble(Candidate& cand) {
    ImportedTank t;
    t.name = cand.name();
    t.type = contentsFromName(t.name);
    t.ocr = cand.ocr;
    t.conv = cand.conv;
    t.pages = cand.pages;
    t.skipped = cand.skipped;
    t.notes = cand.notes;

    // The trim layout: the first sounding page's, or a later one that differs only by lost
    // points and steps more evenly.
    const SoundingPage* layout = nullptr;
    std::vector<bool> trimMarked;  // trim headings the reader repaired
    for (const auto& sp : cand.snd) {
        if (sp.rows.empty()) continue;
        if (!layout)
            layout = &sp;
        else if (sameLayout(layout->trims, sp.trims) &&
                 stepSpread(sp.trims) < stepSpread(layout->trims))
            layout = &sp;
    }
    std::map<double, RRow> merged;
    bool metres = false;
    std::optional<double> printedRef;
    std::vector<double> sums;
    if (layout) {
        bool leftOut = false;
        for (const auto& sp : cand.snd) {
            if (sp.rows.empty()) continue;
            if (!sameLayout(layout->trims, sp.trims)) {
                leftOut = true;
                continue;
            }
            metres = metres || sp.metres;
            if (sp.ref && !printedRef) printedRef = sp.ref;
            for (double s : sp.ullageSums) sums.push_back(sp.metres ? s * 100 : s);
            for (const auto& r : sp.rows) {
                RRow row = r;
                row.snd.v = round3(sp.metres ? r.snd.v * 100 : r.snd.v);
                merged[row.snd.v] = row;
            }
        }
        if (leftOut)
            t.notes.push_back(
                "Some pages have different trim columns — only the first layout was imported.");
        for (const auto& n : layout->trims) t.trims.push_back(n.v), trimMarked.push_back(n.mark);
    }
    trimMarked.resize(t.trims.size());
    std::vector<double> snd;
    std::vector<std::vector<RCell>> vols;
    std::vector<bool> added;
    for (auto& [s, r] : merged) {
        snd.push_back(s);
        vols.push_back(r.vols);
        added.push_back(false);
    }
    std::vector<RCell> sndCells;
    for (auto& [s, r] : merged) sndCells.push_back(r.snd);
    size_t nc = t.trims.size();
    for (auto& v : vols) v.resize(nc);

    // Missing rows between regular steps.
    if (snd.size() > 3) {
        std::vector<double> steps;
        for (size_t i = 1; i < snd.size(); ++i) steps.push_back(snd[i] - snd[i - 1]);
        double p = median(steps);
        std::vector<double> missing;
        if (p > 0)
            for (size_t i = 1; i < snd.size(); ++i) {
                double g = snd[i] - snd[i - 1];
                long k = std::lround(g / p) - 1;
                if (k >= 1 && k <= 3 && std::fabs(g - (k + 1) * p) < 0.2 * p) {
                    for (long j = 1; j <= k; ++j) {
                        double at = round3(snd[i - 1] + j * p);
                        snd.insert(snd.begin() + i, at);
                        vols.insert(vols.begin() + i, std::vector<RCell>(nc));
                        added.insert(added.begin() + i, true);
                        sndCells.insert(sndCells.begin() + i, RCell{true, at});
                        missing.push_back(at);
                        ++i;
                    }
                }
            }
        if (!missing.empty())
            t.notes.push_back(std::string(plural(missing.size(), "Row", "Rows")) + " at " +
                              joinNums(missing, ", ", 5) +
                              " cm could not be read — added empty (red); type the values from "
                              "the booklet.");
    }
    size_t empty = 0;
    for (size_t r = 0; r < vols.size(); ++r)
        if (!added[r])
            for (const auto& c : vols[r]) empty += !c.present;
    if (empty)
        t.notes.push_back(std::to_string(empty) + plural(empty, " value", " values") +
                          " could not be read — left empty (red); type them from the booklet.");

    // The sounding check: steps that do not match the volume steps.
    std::vector<bool> sndMark(snd.size(), false);
    if (snd.size() >= 6) {
        std::vector<double> slopes(snd.size(), NAN);
        std::vector<double> valid, rowSteps;
        for (size_t i = 1; i < snd.size(); ++i) {
            rowSteps.push_back(snd[i] - snd[i - 1]);
            for (size_t c = 0; c < nc; ++c)
                if (vols[i][c].present && vols[i - 1][c].present && snd[i] != snd[i - 1]) {
                    slopes[i] = (vols[i][c].v - vols[i - 1][c].v) / (snd[i] - snd[i - 1]);
                    valid.push_back(slopes[i]);
                    break;
                }
        }
        double typical = median(valid), rowStep = rowSteps.empty() ? 1 : median(rowSteps);
        std::vector<bool> brk(snd.size(), false);
        int breaks = 0;
        if (typical > 0)
            for (size_t i = 1; i < snd.size(); ++i) {
                size_t c = nc;
                for (size_t k = 0; k < nc; ++k)
                    if (vols[i][k].present && vols[i - 1][k].present) {
                        c = k;
                        break;
                    }
                if (c == nc) continue;
                double expected = (vols[i][c].v - vols[i - 1][c].v) / typical;
                double d = snd[i] - snd[i - 1];
                if (std::fabs(d - expected) > std::max(3 * rowStep, 0.6 * std::fabs(expected) + 2))
                    brk[i] = true, ++breaks;
            }
        if (breaks) {
            size_t bestFrom = 0, bestLen = 0, from = 0;
            for (size_t i = 1; i <= snd.size(); ++i)
                if (i == snd.size() || brk[i]) {
                    if (i - from > bestLen) bestLen = i - from, bestFrom = from;
                    from = i;
                }
            size_t count = 0;
            for (size_t i = 0; i < snd.size(); ++i)
                if (i < bestFrom || i >= bestFrom + bestLen) sndMark[i] = true, ++count;
            t.notes.push_back(std::to_string(count) +
                              plural(count, " sounding number", " sounding numbers") +
                              " do not match the volume steps — check the sounding (cm) column.");
        }
    }
    volumeChecks(snd, t.trims.empty() ? std::vector<double>{} : [&] {
        std::vector<double> tr;
        for (const auto& x : t.trims) tr.push_back(x.value_or(0));
        return tr;
    }(), vols);

    std::set<std::string> flags;
    for (size_t r = 0; r < snd.size(); ++r) {
        std::vector<Cell> row{snd[r]};
        if (!added[r] && (sndCells[r].conf < 80 || sndCells[r].mark || sndMark[r]))
            flags.insert(js(snd[r]) + "|k");
        for (size_t c = 0; c < nc; ++c) {
            const RCell& cell = vols[r][c];
            row.push_back(cell.present ? Cell(cell.v) : Cell());
            if (cell.present && (cell.mark || trimMarked[c] || (cell.conf >= 0 && cell.conf < 80)))
                flags.insert(js(snd[r]) + "|" + std::to_string(c));
        }
        t.rows.push_back(row);
    }

    if (t.ocr && nc == 1 && !cand.heel && !cand.trimC) {
        t.notes.push_back("Only one trim column (" + fmt::toFixed(t.trims[0].value_or(0), 1) +
                          " m) was read. If the booklet page has more trim columns, the photo was "
                          "not clear enough — check against the booklet or import a clearer copy.");
        for (size_t r = 0; r < std::min<size_t>(3, snd.size()); ++r)
            flags.insert(js(snd[r]) + "|0");
    }
    if (nc >= 2) {
        std::vector<double> tr;
        for (const auto& x : t.trims) tr.push_back(*x);
        bool distinct = true, range = true, up = true, down = true;
        for (size_t i = 0; i < tr.size(); ++i) {
            if (std::fabs(tr[i]) > 8) range = false;
            for (size_t j = i + 1; j < tr.size(); ++j)
                if (tr[i] == tr[j]) distinct = false;
            if (i && !(tr[i] > tr[i - 1])) up = false;
            if (i && !(tr[i] < tr[i - 1])) down = false;
        }
        bool ok = distinct && range && (up || down);
        if (ok && t.ocr) {
            bool zero = std::find(tr.begin(), tr.end(), 0.0) != tr.end();
            std::vector<double> st;
            for (size_t i = 1; i < tr.size(); ++i) st.push_back(std::fabs(tr[i] - tr[i - 1]));
            double m = median(st);
            bool even = std::all_of(st.begin(), st.end(),
                                    [&](double s) { return std::fabs(s - m) <= 0.26 * m + 1e-9; });
            ok = zero && even;
        }
        if (!ok) {
            t.badTrims = true;
            std::vector<std::string> shown;
            std::string list;
            for (size_t i = 0; i < tr.size(); ++i) list += (i ? ", " : "") + js(tr[i]);
            t.notes.push_back("The trim headings were read as " + list +
                              " — they look wrong (repeated, out of order or too large). Check "
                              "every trim heading against the booklet before saving.");
            for (size_t r = 0; r < std::min<size_t>(3, snd.size()); ++r)
                for (size_t c = 0; c < nc; ++c) flags.insert(js(snd[r]) + "|" + std::to_string(c));
        }
    }

    // The ullage reference height.
    if (!snd.empty() && (printedRef || !sums.empty())) {
        double ref = roundTo(printedRef ? *printedRef : median(sums), 1);
        bool ok = ref > 0.9 * snd.back() && ref < 6000;
        if (ok && t.ocr && !printedRef) {
            size_t near = std::count_if(sums.begin(), sums.end(),
                                        [&](double s) { return std::fabs(s - ref) <= 2; });
            ok = near >= 0.6 * sums.size();
        }
        if (ok)
            t.ref = ref;
        else
            t.notes.push_back(
                "The ullage reference height could not be read reliably — it was left out. Enter "
                "it from the booklet if you use ullage.");
    }

    // Correction tables.
    auto finish = [&](std::optional<CorrCand>& cc, const char* word,
                      std::set<std::string>& marks) -> std::optional<CorrTable> {
        if (!cc) return std::nullopt;
        CorrTable tab;
        std::vector<double> rows = cc->rows, cols = cc->cols;
        if (!cc->axisBroken) {
            std::sort(rows.begin(), rows.end());
            std::sort(cols.begin(), cols.end());
        }
        tab.rows = rows;
        tab.cols = cols;
        tab.su = cc->soundCm ? Unit::Centimetre : Unit::Metre;
        tab.cu = cc->corrCm ? Unit::Centimetre : Unit::Metre;
        tab.lay = Layout::AngleRows;
        std::vector<int> decs;
        for (double r : rows) {
            std::vector<Cell> line;
            for (double c : cols) {
                auto it = cc->cells.find({r, c});
                if (it == cc->cells.end()) {
                    line.push_back(std::nullopt);
                    continue;
                }
                line.push_back(it->second.v);
                decs.push_back(it->second.dec);
                if (it->second.mark || it->second.conf < 80 || cc->axisBroken)
                    marks.insert(js(r) + "|" + js(c));
            }
            tab.vals.push_back(line);
        }
        tab.dp = mostCommon(decs);
        if (cc->axisBroken) {
            auto strict = [](const std::vector<double>& v) {
                bool up = true, down = true;
                for (size_t i = 1; i < v.size(); ++i) {
                    if (!(v[i] > v[i - 1])) up = false;
                    if (!(v[i] < v[i - 1])) down = false;
                }
                return up || down;
            };
            std::string axis =
                !strict(rows) ? std::string(word) == "trim" ? "trim" : "heel" : "sounding";
            if (!strict(rows) && !strict(cols)) axis += ", sounding";
            t.notes.push_back(std::string("The ") +
                              (std::string(word) == "trim" ? "trim" : "list (heel)") +
                              " correction table headings are out of order (" + axis +
                              ") — a decimal point was probably misread. Check that table against "
                              "the booklet.");
        }
        return tab;
    };
    t.heel = finish(cand.heel, "heel", t.heelFlags);
    t.trimC = finish(cand.trimC, "trim", t.trimFlags);

    t.flags.assign(flags.begin(), flags.end());
    t.nflag = static_cast<int>(flags.size() + t.heelFlags.size() + t.trimFlags.size()) +
              (t.badTrims ? 1 : 0);
    return t;
}

std::string baseName(const std::string& file) {
    std::string s = file;
    auto slash = s.find_last_of("/\\");
    if (slash != std::string::npos) s = s.substr(slash + 1);
    auto dot = s.rfind('.');
    if (dot != std::string::npos && dot > 0) s = s.substr(0, dot);
    for (auto& c : s)
        if (c == '_') c = ' ';
    if (s.size() > 40) s = s.substr(0, 40);
    return s;
}

}  // namespace

std::string nameKey(const std::string& name) {
    std::string s = upper(name);
    for (auto& c : s) {
        if (c == '0') c = 'O';
        if (c == '[' || c == '{') c = '(';
        if (c == ']' || c == '}') c = ')';
    }
    s = std::regex_replace(s, rx("O+"), "O");
    s = std::regex_replace(s, rx("\\((?:8S|S8|5S|S5|8|5|\\$)\\)"), "(S)");
    for (auto& c : s)
        if (c == 'I' || c == 'L' || c == '|') c = '1';
    std::string out;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '(' || c == ')') out += c;
    return out;
}

Contents contentsFromName(const std::string& name) {
    std::string u = upper(name);
    // Whole words as well as the dotted forms: "No.1 FO TK" is a fuel oil tank.
    auto word = [&](const char* w) {
        return std::regex_search(u, rx(std::string("(^|[^A-Z])") + w + "($|[^A-Z])"));
    };
    if (u.find("D.O.") != std::string::npos || u.find("DIESEL") != std::string::npos ||
        u.find("GAS OIL") != std::string::npos || u.find("MGO") != std::string::npos ||
        u.find("MDO") != std::string::npos || word("DO") || word("DOT"))
        return Contents::DieselOil;
    if (u.find("L.O.") != std::string::npos || u.find("LUB") != std::string::npos || word("LO") ||
        word("LOT"))
        return Contents::LubeOil;
    if (u.find("F.O.") != std::string::npos || u.find("FUEL") != std::string::npos ||
        u.find("HFO") != std::string::npos || u.find("VLSFO") != std::string::npos || word("FO") ||
        word("FOT"))
        return Contents::FuelOil;
    return Contents::Other;
}

Recognition recognise(const std::vector<doc::Page>& input, const std::string& fileName) {
    Recognition out;
    std::vector<Candidate> cands;
    std::string current;  // name key of the current tank
    std::string fallback = baseName(fileName);
    if (fallback.empty()) fallback = "Tank 1";
    int pageNo = 0;
    for (const Page& raw : input) {
        ++pageNo;
        Page p = raw;
        if (p.ocr)
            for (auto& l : p.lines) {
                for (auto& t : l.toks) t.s = doc::normaliseOcrWord(t.s);
                l.text = doc::joinTokens(l.toks);
            }
        std::string text;
        for (const auto& l : p.lines) text += l.text + "\n";
        std::string u = upper(text);
        Kind kind = Kind::Ignored;
        if (u.find("CORRECTION") != std::string::npos &&
            (u.find("HEEL") != std::string::npos || u.find("LIST") != std::string::npos))
            kind = Kind::List;
        else if (u.find("CORRECTION") != std::string::npos && u.find("TRIM") != std::string::npos &&
                 u.find("CAPACIT") == std::string::npos)
            kind = Kind::Trim;
        else if (std::any_of(p.lines.begin(), p.lines.end(), beginsWithNumber))
            kind = Kind::Sounding;
        if (kind == Kind::Ignored) continue;

        std::vector<std::string> notes;
        SoundingPage sp;
        CorrPage cp;
        if (kind == Kind::Sounding)
            sp = readSoundingPage(p, text, pageNo, notes);
        else
            cp = readCorrectionPage(p, text, kind == Kind::List);

        std::string name = pageName(p);
        if (name.empty() && current.empty()) name = fallback;
        Candidate* tank = nullptr;
        if (!name.empty()) {
            std::string key = nameKey(name);
            auto known = std::find_if(cands.begin(), cands.end(),
                                      [&](const Candidate& c) { return c.key == key; });
            if (known == cands.end() && p.ocr && !current.empty() && key != current) {
                auto cur = std::find_if(cands.begin(), cands.end(),
                                        [&](const Candidate& c) { return c.key == current; });
                size_t longer = std::max(key.size(), current.size());
                double similar =
                    longer ? 1.0 - static_cast<double>(editDistance(key, current)) / longer : 0;
                if (cur != cands.end() && similar >= 0.6) {
                    bool joins = false;
                    if (kind == Kind::List) joins = !cur->heel;
                    if (kind == Kind::Trim) joins = !cur->trimC;
                    if (kind == Kind::Sounding) {
                        double last = cur->lastSounding(), step = cur->lastStep();
                        for (const auto& l : p.lines)
                            if (numericPrefix(l) >= 3) {
                                double first = numbers(l)[0].v;
                                joins = first > last && first - last <= 4 * step;
                                break;
                            }
                    }
                    if (joins) {
                        tank = &*cur;
                        tank->alias(name);
                    }
                }
            }
            if (!tank) {
                if (known == cands.end()) {
                    cands.push_back(Candidate{});
                    cands.back().key = key;
                    known = cands.end() - 1;
                }
                tank = &*known;
                tank->alias(name);
                current = key;
            }
        } else {
            tank = &*std::find_if(cands.begin(), cands.end(),
                                  [&](const Candidate& c) { return c.key == current; });
        }
        tank->pages.push_back(pageNo);
        tank->ocr = tank->ocr || p.ocr;
        for (auto& n : notes) tank->notes.push_back(n);
        if (kind == Kind::Sounding) {
            if (tank->conv.empty()) tank->conv = trimConvention(p, text, sp.headerLine, sp.trims);
            if (sp.rows.empty() && !sp.ullageNoRef)
                tank->notes.push_back("Page " + std::to_string(pageNo) +
                                      ": no sounding rows could be read.");
            tank->skipped += sp.skipped;
            tank->snd.push_back(std::move(sp));
        } else {
            const char* word = kind == Kind::List ? "list" : "trim";
            if (tank->conv.empty()) tank->conv = trimConvention(p, text, std::nullopt, {});
            if (!cp.ok) {
                tank->notes.push_back("Page " + std::to_string(pageNo) + ": the " + word +
                                      " correction table could not be read.");
            } else if (cp.volume) {
                tank->notes.push_back("Page " + std::to_string(pageNo) + ": this " + word +
                                      " correction is in m³ (volume), not a sounding correction — "
                                      "not imported. Use the trim columns of the sounding table "
                                      "instead.");
            } else {
                mergeCorr(kind == Kind::List ? tank->heel : tank->trimC, cp);
            }
        }
    }
    for (auto& c : cands) {
        ImportedTank t = assemble(c);
        if (t.rows.empty() && !t.heel && !t.trimC) {
            for (auto& n : c.notes) out.notes.push_back(n);
            continue;
        }
        out.tanks.push_back(std::move(t));
    }
    return out;
}

double tableQuality(const doc::Page& page) {
    Recognition r = recognise({page}, "");
    if (!r.tanks.empty()) {
        double q = 0;
        for (const auto& t : r.tanks) {
            double cells = 0;
            for (const auto& row : t.rows)
                for (size_t c = 1; c < row.size(); ++c) cells += row[c].has_value();
            for (const auto* tab : {&t.heel, &t.trimC})
                if (*tab)
                    for (const auto& row : (*tab)->vals)
                        for (const auto& c : row) cells += c.has_value();
            q += cells - 0.3 * t.nflag;
        }
        return q;
    }
    double q = 0;
    for (const auto& l : page.lines) {
        if (mentionsWord(l.text, "NAME|SOUNDING|ULLAGE|TRIM|HEEL|CAPACITY|VOLUME|TANK|TK")) q += 8;
        for (const auto& t : l.toks)
            if (std::regex_match(doc::normaliseOcrWord(t.s), rx("^[+\\-]?\\d*\\.\\d+$")))
                q += t.conf >= 80 ? 1 : 0.5;
    }
    return q / 100;
}

}  // namespace zf::tanks
