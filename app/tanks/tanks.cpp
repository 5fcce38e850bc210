#include "tanks/tanks.hpp"

#include <algorithm>
#include <cmath>

#include "calc/vcf.hpp"
#include "core/format.hpp"

namespace zf::tanks {

namespace {

Cell cellOf(const Json& v) {
    if (v.is_number()) {
        double d = v.get<double>();
        if (std::isfinite(d)) return d;
    }
    return std::nullopt;
}

Json cellJson(const Cell& c) { return c ? Json(*c) : Json(nullptr); }

std::string js(double x) { return fmt::jsString(x); }

const char* MINUS = "\xE2\x88\x92";  // U+2212

}  // namespace

std::string dec(double x, int digits) {
    if (!std::isfinite(x)) return "—";
    return fmt::fixedGrouped(x, digits);
}
std::string dec(const Cell& x, int digits) { return x ? dec(*x, digits) : "—"; }

std::string signedDec(double x, int digits) {
    if (!std::isfinite(x)) return "—";
    std::string body = fmt::fixedGrouped(std::fabs(x), digits);
    // The sign follows the value as shown: a value that rounds to zero has none.
    bool zero = body.find_first_not_of("0.,") == std::string::npos;
    if (zero) return body;
    return (x > 0 ? "+" : MINUS) + body;
}

CorrTable corrFromJson(const Json& j) {
    CorrTable c;
    if (!j.is_object()) return c;
    if (j.contains("rows") && j["rows"].is_array())
        for (const auto& v : j["rows"]) c.rows.push_back(cellOf(v).value_or(NAN));
    if (j.contains("cols") && j["cols"].is_array())
        for (const auto& v : j["cols"]) c.cols.push_back(cellOf(v).value_or(NAN));
    c.vals.assign(c.rows.size(), std::vector<Cell>(c.cols.size()));
    if (j.contains("vals") && j["vals"].is_array()) {
        const auto& rows = j["vals"];
        for (size_t r = 0; r < c.rows.size() && r < rows.size(); ++r) {
            if (!rows[r].is_array()) continue;
            for (size_t k = 0; k < c.cols.size() && k < rows[r].size(); ++k)
                c.vals[r][k] = cellOf(rows[r][k]);
        }
    }
    if (j.contains("su") && j["su"].is_string()) c.su = j["su"].get<std::string>();
    if (j.contains("cu") && j["cu"].is_string()) c.cu = j["cu"].get<std::string>();
    if (j.contains("lay") && j["lay"].is_string()) c.lay = j["lay"].get<std::string>();
    return c;
}

Json corrToJson(const CorrTable& c) {
    Json vals = Json::array();
    for (const auto& row : c.vals) {
        Json r = Json::array();
        for (const auto& v : row) r.push_back(cellJson(v));
        vals.push_back(r);
    }
    return Json{{"rows", c.rows}, {"cols", c.cols}, {"vals", vals}, {"su", c.su}, {"cu", c.cu}, {"lay", c.lay}};
}

Tank tankFromJson(const Json& j) {
    Tank t;
    if (!j.is_object()) return t;
    auto str = [&](const char* k) {
        return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
    };
    t.id = str("id");
    t.name = str("name");
    t.type = str("type");
    if (t.type.empty()) t.type = "FO";
    t.dens = j.contains("dens") && j["dens"].is_number() ? fmt::jsString(j["dens"].get<double>()) : str("dens");
    if (j.contains("cap")) t.cap = cellOf(j["cap"]);
    if (j.contains("ref")) t.ref = cellOf(j["ref"]);
    if (j.contains("trims") && j["trims"].is_array())
        for (const auto& v : j["trims"]) t.trims.push_back(cellOf(v));
    if (j.contains("rows") && j["rows"].is_array()) {
        for (const auto& row : j["rows"]) {
            if (!row.is_array()) continue;
            std::vector<Cell> r;
            for (const auto& v : row) r.push_back(cellOf(v));
            t.rows.push_back(std::move(r));
        }
    }
    // Older records kept one unit for both axes of their correction tables in `heelUnit`.
    std::string oldUnit = str("heelUnit");
    if (oldUnit.empty()) oldUnit = "m";
    auto table = [&](const char* key, const char* lay) -> std::optional<CorrTable> {
        if (!j.contains(key) || !j[key].is_object()) return std::nullopt;
        CorrTable c = corrFromJson(j[key]);
        if (!j[key].contains("su")) {
            c.su = oldUnit;
            c.cu = oldUnit;
            if (!j[key].contains("lay")) c.lay = lay;
        }
        return c;
    };
    t.heel = table("heel", "A");
    t.trimC = table("trimC", "B");
    return t;
}

Json tankToJson(const Tank& t) {
    Json trims = Json::array();
    for (const auto& v : t.trims) trims.push_back(cellJson(v));
    Json rows = Json::array();
    for (const auto& row : t.rows) {
        Json r = Json::array();
        for (const auto& v : row) r.push_back(cellJson(v));
        rows.push_back(r);
    }
    return Json{{"id", t.id},   {"name", t.name},  {"type", t.type},
                {"cap", cellJson(t.cap)}, {"dens", t.dens}, {"trims", trims},
                {"rows", rows}, {"ref", cellJson(t.ref)},
                {"heel", t.heel ? corrToJson(*t.heel) : Json(nullptr)},
                {"trimC", t.trimC ? corrToJson(*t.trimC) : Json(nullptr)}};
}

Bracket bracket(const std::vector<double>& axis, double x) {
    Bracket b;
    if (axis.empty()) {
        b.outside = true;
        return b;
    }
    for (size_t i = 0; i < axis.size(); ++i)
        if (std::fabs(axis[i] - x) <= 1e-9) return Bracket{i, i, false};
    size_t last = axis.size() - 1;
    if (x <= axis.front()) return Bracket{0, 0, x < axis.front()};
    if (x >= axis.back()) return Bracket{last, last, x > axis.back()};
    for (size_t i = 0; i + 1 < axis.size(); ++i)
        if (axis[i] < x && x < axis[i + 1]) return Bracket{i, i + 1, false};
    return Bracket{last, last, true};  // an axis that is not ascending
}

double lerp(double x0, double x1, double y0, double y1, double x) {
    if (x0 == x1) return y0;
    return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
}

CorrLookup lookupCorrection(const std::optional<CorrTable>& table, double angle, double soundingCm,
                            const std::string& word, bool explain) {
    CorrLookup out;
    if (!table || table->empty()) return out;
    const CorrTable& t = *table;
    out.none = false;
    bool inM = t.su == "m";
    double s = inM ? soundingCm / 100 : soundingCm;
    out.tableSounding = s;
    Bracket ba = bracket(t.rows, angle), bs = bracket(t.cols, s);
    out.angleOutside = ba.outside;
    out.soundingOutside = bs.outside;
    double ac = std::clamp(angle, t.rows.front(), t.rows.back());
    double sc = std::clamp(s, t.cols.front(), t.cols.back());
    auto at = [&](size_t r, size_t c) { return t.vals[r][c].value_or(0.0); };
    double c11 = at(ba.lo, bs.lo), c12 = at(ba.lo, bs.hi), c21 = at(ba.hi, bs.lo), c22 = at(ba.hi, bs.hi);
    double v1 = lerp(t.cols[bs.lo], t.cols[bs.hi], c11, c12, sc);
    double v2 = lerp(t.cols[bs.lo], t.cols[bs.hi], c21, c22, sc);
    double v = lerp(t.rows[ba.lo], t.rows[ba.hi], v1, v2, ac);
    out.cm = t.cu == "m" ? v * 100 : v;
    if (!explain) return out;
    const std::string& su = t.su;
    const std::string& cu = t.cu;
    auto sd = [](double x) { return signedDec(x, 3); };
    if (ba.lo == ba.hi && bs.lo == bs.hi) {
        out.explain = "Table value at " + word + " " + js(t.rows[ba.lo]) + ", sounding " + js(t.cols[bs.lo]) + " " +
                      su + ": " + sd(v) + " " + cu;
    } else if (ba.lo == ba.hi) {
        out.explain = "At " + word + " " + js(t.rows[ba.lo]) + ": sounding " + js(t.cols[bs.lo]) + " → " + sd(c11) +
                      ", " + js(t.cols[bs.hi]) + " → " + sd(c12) + " " + cu + " (interpolated)";
    } else if (bs.lo == bs.hi) {
        out.explain = "At sounding " + js(t.cols[bs.lo]) + " " + su + ": " + word + " " + js(t.rows[ba.lo]) + " → " +
                      sd(c11) + ", " + js(t.rows[ba.hi]) + " → " + sd(c21) + " " + cu + " (interpolated)";
    } else {
        out.explain = word + " " + js(t.rows[ba.lo]) + "/" + js(t.rows[ba.hi]) + " × sounding " + js(t.cols[bs.lo]) +
                      "/" + js(t.cols[bs.hi]) + " " + su + " = " + sd(c11) + ", " + sd(c12) + ", " + sd(c21) + ", " +
                      sd(c22) + " " + cu + " (interpolated both ways)";
    }
    return out;
}

namespace {

struct RowVolume {
    bool ok = false;
    double vol = 0;
    bool clamped = false;
    std::string work;
};

RowVolume rowVolume(const Tank& tank, const std::vector<Cell>& row, double trim, bool working) {
    RowVolume out;
    std::vector<std::pair<double, double>> pairs;
    for (size_t k = 0; k < tank.trims.size() && k + 1 < row.size(); ++k)
        if (tank.trims[k] && row[k + 1]) pairs.emplace_back(*tank.trims[k], *row[k + 1]);
    if (pairs.empty()) return out;
    std::sort(pairs.begin(), pairs.end());
    std::vector<double> axis;
    for (const auto& p : pairs) axis.push_back(p.first);
    Bracket b = bracket(axis, trim);
    double tc = std::clamp(trim, axis.front(), axis.back());
    out.ok = true;
    out.clamped = b.outside;
    out.vol = lerp(pairs[b.lo].first, pairs[b.hi].first, pairs[b.lo].second, pairs[b.hi].second, tc);
    if (!working) {
    } else if (tank.trims.size() == 1) {
        out.work = "even keel table";
    } else if (b.lo == b.hi) {
        out.work = "trim column " + signedDec(pairs[b.lo].first, 1) + (b.outside ? " (nearest)" : "");
    } else {
        out.work = "trim " + signedDec(pairs[b.lo].first, 1) + " → " + dec(pairs[b.lo].second, 2) + ", trim " +
                   signedDec(pairs[b.hi].first, 1) + " → " + dec(pairs[b.hi].second, 2) + " ⇒ at " +
                   signedDec(trim, 2) + " m";
    }
    return out;
}

// The median step of the whole table: the middle element of the sorted steps.
double medianStep(const std::vector<double>& soundings) {
    std::vector<double> steps;
    for (size_t i = 1; i < soundings.size(); ++i) steps.push_back(soundings[i] - soundings[i - 1]);
    if (steps.empty()) return 0;
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 2];
}

}  // namespace

VolumeAt volumeAt(const Tank& tank, double snd, double trim, bool working) {
    VolumeAt out;
    std::vector<const std::vector<Cell>*> rows;
    for (const auto& r : tank.rows)
        if (!r.empty() && r[0]) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return *(*a)[0] < *(*b)[0]; });
    if (rows.empty()) {
        out.error = "No sounding table for this tank.";
        return out;
    }
    std::vector<double> axis;
    for (auto* r : rows) axis.push_back(*(*r)[0]);
    if (snd < axis.front() - 1e-9) {
        out.error = "Sounding " + dec(snd, 1) + " cm is below the table (starts at " + js(axis.front()) +
                    " cm). Add the rows you need.";
        return out;
    }
    if (snd > axis.back() + 1e-9) {
        out.error = "Sounding " + dec(snd, 1) + " cm is above the table (ends at " + js(axis.back()) +
                    " cm). Add the rows you need.";
        return out;
    }
    Bracket b = bracket(axis, snd);
    if (b.lo != b.hi) {
        double gap = axis[b.hi] - axis[b.lo];
        double limit = std::max(10.0, 3 * medianStep(axis));
        if (gap > limit) {
            out.error = "The table jumps from " + js(axis[b.lo]) + " to " + js(axis[b.hi]) + " cm. Add the rows around " +
                        dec(snd, 0) + " cm.";
            return out;
        }
    }
    RowVolume lo = rowVolume(tank, *rows[b.lo], trim, working);
    RowVolume hi = b.hi == b.lo ? lo : rowVolume(tank, *rows[b.hi], trim, working);
    for (auto [rv, idx] : {std::pair{&lo, b.lo}, std::pair{&hi, b.hi}}) {
        if (!rv->ok) {
            out.error = "The table row at " + js(axis[idx]) + " cm has no volumes. Fill it in My tank tables.";
            return out;
        }
    }
    out.trimClamped = lo.clamped || hi.clamped;
    out.vol = lerp(axis[b.lo], axis[b.hi], lo.vol, hi.vol, snd);
    if (!working) return out;
    out.steps.push_back({"Volume at row " + js(axis[b.lo]) + " cm", lo.work, dec(lo.vol, 3) + " m³"});
    if (b.hi != b.lo)
        out.steps.push_back({"Volume at row " + js(axis[b.hi]) + " cm", hi.work, dec(hi.vol, 3) + " m³"});
    out.steps.push_back({"Volume at " + dec(snd, 2) + " cm",
                         b.hi != b.lo ? "between rows " + js(axis[b.lo]) + " and " + js(axis[b.hi]) + " cm" : "exact row",
                         dec(out.vol, 3) + " m³"});
    return out;
}

Conditions conditionsFrom(double trim, const std::string& trimDir, double list, const std::string& listDir,
                          const std::string& mode, const std::string& trimSign, const std::string& heelSign) {
    Conditions c;
    c.trim = std::isfinite(trim) ? trim : 0;
    c.list = std::isfinite(list) ? list : 0;
    c.trimDir = trimDir == "head" ? "head" : "stern";
    c.listDir = listDir == "P" ? "P" : "S";
    c.mode = mode == "ull" ? "ull" : "snd";
    double sternSign = trimSign == "pos" ? 1 : -1;
    c.trimTab = (c.trimDir == "stern" ? sternSign : -sternSign) * c.trim;
    std::string hs = heelSign == "P" ? "P" : "S";
    c.heelTab = c.listDir == hs ? c.list : -c.list;
    return c;
}

namespace {
std::optional<double> numberFromText(const std::string& text) {
    size_t a = text.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::nullopt;
    size_t b = text.find_last_not_of(" \t\r\n");
    std::string s = text.substr(a, b - a + 1);
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

TankResult computeTank(const Tank& tank, const Reading& reading, const Conditions& c, bool working) {
    TankResult r;
    if (!reading.r) return r;
    r.has = true;
    r.obs = *reading.r;
    r.t = reading.t;
    r.d = reading.d;
    if (!r.d) r.d = numberFromText(tank.dens);
    bool ullage = c.mode == "ull";
    std::string sideText = c.listDir == "P" ? "port" : "stbd";
    if (r.obs < 0) {
        r.error = std::string(ullage ? "Ullage" : "Sounding") + " cannot be negative — check the reading.";
        return r;
    }
    double snd = r.obs;
    if (ullage) {
        if (!tank.ref || *tank.ref <= 0) {
            r.error = "Ullage needs the reference height of this tank (My tank tables › edit tank).";
            return r;
        }
        if (r.obs > *tank.ref + 1e-9) {
            r.error = "Ullage " + dec(r.obs, 1) + " cm is larger than the reference height " + dec(*tank.ref, 1) +
                      " cm — check the reading.";
            return r;
        }
        snd = *tank.ref - r.obs;
        if (working) r.steps.push_back({"Sounding from ullage", dec(*tank.ref, 1) + " − " + dec(r.obs, 1), dec(snd, 2) + " cm"});
    } else {
        if (working) r.steps.push_back({"Observed sounding", "", dec(snd, 2) + " cm"});
    }
    r.snd0 = snd;
    std::vector<std::string> warnings;
    bool hasHeel = tank.heel && !tank.heel->empty();
    bool hasTrimC = tank.trimC && !tank.trimC->empty();
    if (!hasHeel) {
        if (c.list > 0) if (working) r.steps.push_back({"List correction", "No heel table saved for this tank", "not applied"});
    } else {
        CorrLookup l = lookupCorrection(tank.heel, c.heelTab, snd, "heel", working);
        r.hc = l.cm;
        bool inM = tank.heel->su == "m";
        if (working) {
        std::string work = "List " + dec(c.list, 1) + "° " + sideText + " = " + signedDec(c.heelTab, 1) + "° in table" +
                           (l.angleOutside ? " (outside → nearest)" : "") + "; sounding " +
                           dec(l.tableSounding, inM ? 3 : 1) + " " + tank.heel->su +
                           (l.soundingOutside ? " (outside columns → nearest)" : "") + ". " + l.explain;
        r.steps.push_back({"List correction", work, signedDec(l.cm, 2) + " cm"});
        }
        if (l.angleOutside) warnings.push_back("List is outside the heel table — nearest value used.");
        snd += l.cm;
    }
    if (hasTrimC) {
        CorrLookup l = lookupCorrection(tank.trimC, c.trimTab, snd, "trim", working);
        r.tc = l.cm;
        if (working) {
        std::string work = "Trim " + signedDec(c.trimTab, 2) + " m in table" +
                           (l.angleOutside ? " (outside the table → nearest trim used)" : "") + ". " + l.explain;
        r.steps.push_back({"Trim correction", work, signedDec(l.cm, 2) + " cm"});
        }
        if (l.angleOutside) warnings.push_back("Trim is outside the trim correction table — nearest value used.");
        snd += l.cm;
    }
    r.snd = snd;
    if (hasHeel || hasTrimC) if (working) r.steps.push_back({"Corrected sounding", "", dec(snd, 2) + " cm"});
    double trimUsed = hasTrimC ? 0 : c.trimTab;
    VolumeAt v = volumeAt(tank, std::max(0.0, snd), trimUsed, working);
    if (!v.error.empty()) {
        r.error = v.error;
        return r;
    }
    for (auto& s : v.steps) if (working) r.steps.push_back(std::move(s));
    if (v.trimClamped) warnings.push_back("Trim is outside the table columns — nearest column used.");
    r.vol = std::max(0.0, v.vol);
    if (tank.cap && *tank.cap > 0) {
        r.cap = *tank.cap;
        r.pct = r.vol / *tank.cap * 100;
    }
    if (r.t && r.d) {
        auto tv = vcf::tankVcf(tank.type, *r.d, *r.t);
        if (tv) {
            r.vcf = tv->vcf;
            r.v15 = r.vol * tv->vcf;
            r.mt = *r.v15 * (*r.d - 1.1) / 1000;
            if (working) r.steps.push_back({"VCF (ASTM Table " + tv->table + ")",
                               "ρ15 " + dec(*r.d, 1) + ", " + dec(*r.t, 1) + " °C, α " + fmt::toExponential(tv->alpha, 4) +
                                   ", Δt " + dec(tv->dt, 1),
                               dec(tv->vcf, 4)});
            if (working) r.steps.push_back({"Volume at 15 °C", "V × VCF", dec(*r.v15, 3) + " m³"});
            if (working) r.steps.push_back({"Metric tonnes in air", "V15 × (ρ15 − 1.1) ÷ 1000", dec(*r.mt, 3) + " MT"});
        }
    }
    for (size_t i = 0; i < warnings.size(); ++i) r.warn += (i ? " " : "") + warnings[i];
    return r;
}

}  // namespace zf::tanks
