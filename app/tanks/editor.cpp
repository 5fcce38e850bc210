// The tank table editor's rules: the checks of a tank record (errors that block saving and
// warnings to confirm), empty rows and blank correction grids, and merging pasted tables.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "tanks/tanks.hpp"

namespace zf::tanks {
namespace {

std::string js(double x) { return fmt::jsString(x); }
std::string plural(size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

struct Marks {
    Json red = Json::array(), amber = Json::array();
};

void checkCorr(const std::optional<CorrTable>& t, const std::string& name, const std::string& word,
               const std::string& key, std::vector<std::string>& errors, std::vector<std::string>& warnings, Marks& m) {
    if (!t) return;
    if (t->rows.empty() && t->cols.empty()) return;
    if (t->rows.empty() || t->cols.empty()) {
        errors.push_back(name + ": needs at least one row and one column.");
        return;
    }
    size_t empty = 0;
    for (size_t r = 0; r < t->rows.size(); ++r)
        for (size_t c = 0; c < t->cols.size(); ++c)
            if (!t->vals[r][c]) {
                ++empty;
                m.red.push_back(key + ":" + std::to_string(r) + ":" + std::to_string(c));
            }
    if (empty) errors.push_back(name + ": " + plural(empty, " empty cell", " empty cells") + " (marked red).");
    for (size_t r = 0; r < t->rows.size(); ++r) {
        if (t->rows[r] != 0) continue;
        bool nonZero = false;
        for (size_t c = 0; c < t->cols.size(); ++c)
            if (t->vals[r][c] && *t->vals[r][c] != 0) {
                nonZero = true;
                m.amber.push_back(key + ":" + std::to_string(r) + ":" + std::to_string(c));
            }
        if (nonZero) warnings.push_back(name + ": the 0 row should be all zero.");
    }
    std::vector<std::string> same;
    for (size_t r = 0; r < t->rows.size(); ++r) {
        double a = t->rows[r];
        if (a <= 0) continue;
        auto it = std::find_if(t->rows.begin(), t->rows.end(), [&](double x) { return std::fabs(x + a) <= 1e-9; });
        if (it == t->rows.end()) continue;
        size_t nr = static_cast<size_t>(it - t->rows.begin());
        for (size_t c = 0; c < t->cols.size(); ++c) {
            const Cell &p = t->vals[r][c], &n = t->vals[nr][c];
            if (p && n && *p != 0 && *n != 0 && ((*p > 0) == (*n > 0))) {
                same.push_back("±" + js(a));
                break;
            }
        }
    }
    if (!same.empty()) {
        std::string list;
        for (size_t i = 0; i < same.size() && i < 3; ++i) list += (i ? ", " : "") + same[i];
        warnings.push_back(name + ": + and − " + word + " have the same sign at " + list + " — check the signs.");
    }
    size_t big = 0;
    double toCm = t->cu == "m" ? 100 : 1;
    for (const auto& row : t->vals)
        for (const auto& v : row)
            if (v && std::fabs(*v * toCm) > 50) ++big;
    if (big)
        warnings.push_back(name + ": " + std::to_string(big) + (big == 1 ? " correction is" : " corrections are") +
                           " larger than 50 cm — check the unit (" + t->cu + ").");
}

Json cmdCheck(const Json& a) {
    Json tj = a.value("tank", Json::object());
    Tank t = tankFromJson(tj);
    std::vector<std::string> errors, warnings;
    Marks m;
    std::string name = t.name;
    name.erase(0, name.find_first_not_of(" \t"));
    if (name.find_last_not_of(" \t") != std::string::npos) name.erase(name.find_last_not_of(" \t") + 1);
    if (name.empty()) errors.push_back("Enter the tank name.");
    if (t.trims.empty()) {
        errors.push_back("Sounding table: add the trim columns.");
    } else {
        if (std::any_of(t.trims.begin(), t.trims.end(), [](const Cell& c) { return !c; }))
            errors.push_back("Sounding table: a trim column has no value.");
        std::set<double> seen, twice;
        for (const auto& c : t.trims)
            if (c && !seen.insert(*c).second) twice.insert(*c);
        for (double d : twice) errors.push_back("Sounding table: trim column " + js(d) + " appears twice.");
    }
    if (t.rows.size() < 2) errors.push_back("Sounding table: at least 2 rows are needed.");
    size_t empty = 0, negative = 0;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        if (row.empty() || !row[0]) {
            ++empty;
            m.red.push_back("s:" + std::to_string(r) + ":k");
        }
        for (size_t c = 0; c < t.trims.size(); ++c) {
            Cell v = c + 1 < row.size() ? row[c + 1] : std::nullopt;
            if (!v) {
                ++empty;
                m.red.push_back("s:" + std::to_string(r) + ":" + std::to_string(c));
            } else if (*v < 0) {
                ++negative;
                m.red.push_back("s:" + std::to_string(r) + ":" + std::to_string(c));
            }
        }
    }
    if (empty) errors.push_back("Sounding table: " + plural(empty, " empty cell", " empty cells") + " (marked red).");
    std::vector<std::string> dups;
    for (size_t r = 1; r < t.rows.size(); ++r)
        if (!t.rows[r].empty() && !t.rows[r - 1].empty() && t.rows[r][0] && t.rows[r - 1][0] &&
            std::fabs(*t.rows[r][0] - *t.rows[r - 1][0]) <= 1e-9)
            dups.push_back(js(*t.rows[r][0]));
    if (!dups.empty()) {
        std::string list;
        for (size_t i = 0; i < dups.size() && i < 3; ++i) list += (i ? ", " : "") + dups[i];
        errors.push_back("Sounding table: duplicate sounding " + list + ".");
    }
    if (negative) errors.push_back("Sounding table: negative volume in " + plural(negative, " cell", " cells") + ".");
    checkCorr(t.heel, "List table", "heel", "h", errors, warnings, m);
    checkCorr(t.trimC, "Trim table", "trim", "t", errors, warnings, m);

    // Warnings of the sounding table.
    std::vector<std::string> down;
    for (size_t r = 1; r < t.rows.size(); ++r)
        for (size_t c = 0; c < t.trims.size(); ++c) {
            Cell a1 = c + 1 < t.rows[r - 1].size() ? t.rows[r - 1][c + 1] : std::nullopt;
            Cell a2 = c + 1 < t.rows[r].size() ? t.rows[r][c + 1] : std::nullopt;
            if (a1 && a2 && *a2 < *a1 - 1e-9 && t.rows[r][0]) {
                down.push_back(js(*t.rows[r][0]) + " cm / trim " + (t.trims[c] ? js(*t.trims[c]) : std::string("—")));
                m.amber.push_back("s:" + std::to_string(r) + ":" + std::to_string(c));
            }
        }
    if (!down.empty()) {
        std::string list;
        for (size_t i = 0; i < down.size() && i < 3; ++i) list += (i ? "; " : "") + down[i];
        if (down.size() > 3) list += " (+" + std::to_string(down.size() - 3) + " more)";
        warnings.push_back("Volume goes DOWN as sounding goes up at " + list + " — typing error? (marked amber).");
    }
    double largest = -INFINITY;
    for (const auto& row : t.rows)
        for (size_t c = 1; c < row.size(); ++c)
            if (row[c]) largest = std::max(largest, *row[c]);
    if (t.cap && *t.cap > 0) {
        if (std::isfinite(largest) && largest > *t.cap * 1.005)
            warnings.push_back("A volume in the table (" + dec(largest, 2) + " m³) is above the 100% capacity (" +
                               dec(*t.cap, 2) + " m³).");
    } else {
        warnings.push_back("100% capacity not entered — % full will not be shown.");
    }
    std::vector<double> axis;
    for (const auto& row : t.rows)
        if (!row.empty() && row[0]) axis.push_back(*row[0]);
    std::sort(axis.begin(), axis.end());
    if (axis.size() > 2) {
        std::vector<double> steps;
        for (size_t i = 1; i < axis.size(); ++i) steps.push_back(axis[i] - axis[i - 1]);
        std::vector<double> sorted = steps;
        std::sort(sorted.begin(), sorted.end());
        double limit = std::max(10.0, 3 * sorted[sorted.size() / 2]);
        size_t gaps = static_cast<size_t>(std::count_if(steps.begin(), steps.end(), [&](double s) { return s > limit; }));
        if (gaps)
            warnings.push_back("Sounding table has " + plural(gaps, " gap", " gaps") +
                               " — readings inside a gap will be refused until rows are added.");
    }
    // Import marks the user has not cleared yet.
    size_t unsure = 0;
    std::vector<std::string> at;
    auto countFlags = [&](const Json& flags, bool soundingKeys) {
        if (!flags.is_object()) return;
        for (auto it = flags.begin(); it != flags.end(); ++it) {
            if (it.value().is_boolean() && !it.value().get<bool>()) continue;
            ++unsure;
            if (soundingKeys) {
                std::string s = it.key().substr(0, it.key().find('|'));
                if (std::find(at.begin(), at.end(), s) == at.end()) at.push_back(s);
            }
        }
    };
    countFlags(tj.value("_flags", Json::object()), true);
    for (const char* k : {"heel", "trimC"})
        if (tj.contains(k) && tj[k].is_object()) countFlags(tj[k].value("flags", Json::object()), false);
    if (unsure) {
        std::string eg;
        for (size_t i = 0; i < at.size() && i < 4; ++i) eg += (i ? ", " : "") + at[i];
        warnings.push_back("Imported: " + plural(unsure, " value", " values") + " the reader is not sure about" +
                           (eg.empty() ? "" : " (e.g. at " + eg + " cm)") +
                           " — marked amber. Compare with the booklet; typing a value clears its mark.");
    }
    return Json{{"errors", errors}, {"warnings", warnings}, {"red", m.red}, {"amber", m.amber}};
}

double round3(double x) { return std::floor(x * 1000 + 0.5) / 1000; }

// Empty rows from, from + step, ... to (inclusive within 1e-9) that are not already soundings.
Json cmdMakeRows(const Json& a) {
    auto from = args::num(a, "from"), to = args::num(a, "to"), step = args::num(a, "step");
    size_t trims = static_cast<size_t>(args::num(a, "trims").value_or(0));
    if (trims == 0) throw UserError("Add the trim columns first.");
    if (!from || !to || !step || *to <= *from || *step <= 0)
        throw UserError("Enter From, To (larger) and Step in cm.");
    double count = std::floor((*to - *from) / *step + 1e-9);
    if (count > 2000) throw UserError("That is more than 2,000 rows — use a bigger step or a smaller range.");
    std::vector<double> existing;
    if (a.contains("existing") && a["existing"].is_array())
        for (const auto& v : a["existing"]) if (v.is_number()) existing.push_back(v.get<double>());
    Json rows = Json::array();
    for (long i = 0; i <= static_cast<long>(count); ++i) {
        double s = round3(*from + i * *step);
        if (s > *to + 1e-9) break;
        if (std::any_of(existing.begin(), existing.end(), [&](double e) { return std::fabs(e - s) <= 1e-9; })) continue;
        Json row = Json::array({s});
        for (size_t k = 0; k < trims; ++k) row.push_back(nullptr);
        rows.push_back(row);
    }
    return Json{{"rows", rows}, {"toast", "Rows created. Fill the volumes from the booklet."}};
}

// A blank correction grid on the given axes keeping the values of the old table that still fit.
Json cmdMakeBlank(const Json& a) {
    const char* keys[] = {"aFrom", "aTo", "aStep", "sFrom", "sTo", "sStep"};
    double v[6];
    for (int i = 0; i < 6; ++i) {
        auto x = args::num(a, keys[i]);
        if (!x) throw UserError("Check the ranges: “to” must be larger than “from” and steps above 0.");
        v[i] = *x;
    }
    if (v[2] <= 0 || v[5] <= 0 || v[1] <= v[0] || v[4] <= v[3])
        throw UserError("Check the ranges: “to” must be larger than “from” and steps above 0.");
    if ((v[1] - v[0]) / v[2] > 80 + 1e-9 || (v[4] - v[3]) / v[5] > 80 + 1e-9)
        throw UserError("Too many rows/columns — use bigger steps.");
    auto axis = [](double from, double to, double step) {
        std::vector<double> out;
        for (long i = 0;; ++i) {
            double x = round3(from + i * step);
            if (x > to + 1e-9) break;
            out.push_back(x);
        }
        return out;
    };
    CorrTable old = corrFromJson(a.value("table", Json::object()));
    CorrTable t;
    t.su = old.su;
    t.cu = old.cu;
    t.lay = old.lay;
    t.rows = axis(v[0], v[1], v[2]);
    t.cols = axis(v[3], v[4], v[5]);
    t.vals.assign(t.rows.size(), std::vector<Cell>(t.cols.size()));
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (size_t c = 0; c < t.cols.size(); ++c) {
            if (t.rows[r] == 0) t.vals[r][c] = 0.0;
            for (size_t orr = 0; orr < old.rows.size(); ++orr)
                for (size_t oc = 0; oc < old.cols.size(); ++oc)
                    if (std::fabs(old.rows[orr] - t.rows[r]) <= 1e-9 && std::fabs(old.cols[oc] - t.cols[c]) <= 1e-9 &&
                        old.vals[orr][oc])
                        t.vals[r][c] = old.vals[orr][oc];
        }
    Json out = corrToJson(t);
    out["toast"] = "Blank table ready — type the values from the booklet.";
    return out;
}

// Two correction tables merged: the union of both axes, the pasted values replacing old ones.
Json cmdMergeCorr(const Json& a) {
    CorrTable base = corrFromJson(a.value("table", Json::object()));
    CorrTable add = corrFromJson(a.value("add", Json::object()));
    std::map<std::pair<double, double>, Cell> cells;
    std::set<double> rows(base.rows.begin(), base.rows.end()), cols(base.cols.begin(), base.cols.end());
    for (size_t r = 0; r < base.rows.size(); ++r)
        for (size_t c = 0; c < base.cols.size(); ++c) cells[{base.rows[r], base.cols[c]}] = base.vals[r][c];
    for (size_t r = 0; r < add.rows.size(); ++r)
        for (size_t c = 0; c < add.cols.size(); ++c)
            if (add.vals[r][c]) cells[{add.rows[r], add.cols[c]}] = add.vals[r][c];
    rows.insert(add.rows.begin(), add.rows.end());
    cols.insert(add.cols.begin(), add.cols.end());
    CorrTable t;
    t.su = base.su;
    t.cu = base.cu;
    t.lay = base.lay;
    t.rows.assign(rows.begin(), rows.end());
    t.cols.assign(cols.begin(), cols.end());
    t.vals.assign(t.rows.size(), std::vector<Cell>(t.cols.size()));
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (size_t c = 0; c < t.cols.size(); ++c) {
            auto it = cells.find({t.rows[r], t.cols[c]});
            if (it != cells.end()) t.vals[r][c] = it->second;
        }
    return corrToJson(t);
}

// Number entry of the editor: empty is no value, a leading "+" is ignored, the first comma is the
// decimal point, anything else that is not a finite number is no number.
Json cmdNumber(const Json& a) {
    std::string s = args::str(a, "text");
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    if (b == std::string::npos) return Json{{"value", nullptr}, {"empty", true}};
    s = s.substr(b, e - b + 1);
    if (s[0] == '+') s.erase(0, 1);
    auto comma = s.find(',');
    if (comma != std::string::npos) s[comma] = '.';
    // U+2212 typed or pasted as a minus sign.
    if (s.rfind("\xE2\x88\x92", 0) == 0) s = "-" + s.substr(3);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    bool ok = !s.empty() && end == s.c_str() + s.size() && std::isfinite(v) && s.find_first_of("xXpP") == std::string::npos;
    return Json{{"value", ok ? Json(v) : Json(nullptr)}, {"empty", false}};
}

ZF_COMMAND("tankNumber", cmdNumber);
ZF_COMMAND("tankEditorCheck", cmdCheck);
ZF_COMMAND("tankMakeRows", cmdMakeRows);
ZF_COMMAND("tankMakeBlank", cmdMakeBlank);
ZF_COMMAND("tankMergeCorr", cmdMergeCorr);

}  // namespace
}  // namespace zf::tanks
