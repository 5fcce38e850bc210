#include "tanks/tanks.hpp"

#include <algorithm>
#include <cmath>

#include "calc/vcf.hpp"
#include "core/format.hpp"
#include "core/read.hpp"

namespace zf::tanks {

namespace {

std::string js(double x) { return fmt::jsString(x); }

const char* MINUS = "\xE2\x88\x92";  // U+2212

}  // namespace

std::string dec(double x, int digits) {
    if (!std::isfinite(x)) return "—";
    return fmt::fixedGrouped(x, digits);
}
std::string dec(const Cell& x, int digits) { return x ? dec(*x, digits) : "—"; }

std::string count(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

Contents contentsFromCode(std::string_view code) {
    if (code == "FO") return Contents::FuelOil;
    if (code == "DO") return Contents::DieselOil;
    if (code == "LO") return Contents::LubeOil;
    return Contents::Other;
}
const char* contentsCode(Contents c) {
    switch (c) {
        case Contents::FuelOil:
            return "FO";
        case Contents::DieselOil:
            return "DO";
        case Contents::LubeOil:
            return "LO";
        default:
            return "OT";
    }
}
const char* contentsName(Contents c) {
    switch (c) {
        case Contents::FuelOil:
            return "Fuel oil";
        case Contents::DieselOil:
            return "Diesel / gas oil";
        case Contents::LubeOil:
            return "Lube oil";
        default:
            return "Other";
    }
}

std::string signedDec(double x, int digits) {
    if (!std::isfinite(x)) return "—";
    std::string body = fmt::fixedGrouped(std::fabs(x), digits);
    // The sign follows the value as shown: a value that rounds to zero has none.
    bool zero = body.find_first_not_of("0.,") == std::string::npos;
    if (zero) return body;
    return (x > 0 ? "+" : MINUS) + body;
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
    bool inM = t.su == Unit::Metre;
    double s = inM ? soundingCm / 100 : soundingCm;
    out.tableSounding = s;
    Bracket ba = bracket(t.rows, angle), bs = bracket(t.cols, s);
    out.angleOutside = ba.outside;
    out.soundingOutside = bs.outside;
    double ac = std::clamp(angle, t.rows.front(), t.rows.back());
    double sc = std::clamp(s, t.cols.front(), t.cols.back());
    auto at = [&](size_t r, size_t c) { return t.vals[r][c].value_or(0.0); };
    double c11 = at(ba.lo, bs.lo), c12 = at(ba.lo, bs.hi), c21 = at(ba.hi, bs.lo),
           c22 = at(ba.hi, bs.hi);
    double v1 = lerp(t.cols[bs.lo], t.cols[bs.hi], c11, c12, sc);
    double v2 = lerp(t.cols[bs.lo], t.cols[bs.hi], c21, c22, sc);
    double v = lerp(t.rows[ba.lo], t.rows[ba.hi], v1, v2, ac);
    out.cm = t.cu == Unit::Metre ? v * 100 : v;
    if (!explain) return out;
    const std::string su = t.su == Unit::Metre ? "m" : "cm";
    const std::string cu = t.cu == Unit::Metre ? "m" : "cm";
    auto sd = [](double x) { return signedDec(x, 3); };
    if (ba.lo == ba.hi && bs.lo == bs.hi) {
        out.explain = "Table value at " + word + " " + js(t.rows[ba.lo]) + ", sounding " +
                      js(t.cols[bs.lo]) + " " + su + ": " + sd(v) + " " + cu;
    } else if (ba.lo == ba.hi) {
        out.explain = "At " + word + " " + js(t.rows[ba.lo]) + ": sounding " + js(t.cols[bs.lo]) +
                      " → " + sd(c11) + ", " + js(t.cols[bs.hi]) + " → " + sd(c12) + " " + cu +
                      " (interpolated)";
    } else if (bs.lo == bs.hi) {
        out.explain = "At sounding " + js(t.cols[bs.lo]) + " " + su + ": " + word + " " +
                      js(t.rows[ba.lo]) + " → " + sd(c11) + ", " + js(t.rows[ba.hi]) + " → " +
                      sd(c21) + " " + cu + " (interpolated)";
    } else {
        out.explain = word + " " + js(t.rows[ba.lo]) + "/" + js(t.rows[ba.hi]) + " × sounding " +
                      js(t.cols[bs.lo]) + "/" + js(t.cols[bs.hi]) + " " + su + " = " + sd(c11) +
                      ", " + sd(c12) + ", " + sd(c21) + ", " + sd(c22) + " " + cu +
                      " (interpolated both ways)";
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
    out.vol =
        lerp(pairs[b.lo].first, pairs[b.hi].first, pairs[b.lo].second, pairs[b.hi].second, tc);
    if (!working) {
    } else if (tank.trims.size() == 1) {
        out.work = "even keel table";
    } else if (b.lo == b.hi) {
        out.work =
            "trim column " + signedDec(pairs[b.lo].first, 1) + (b.outside ? " (nearest)" : "");
    } else {
        out.work = "trim " + signedDec(pairs[b.lo].first, 1) + " → " + dec(pairs[b.lo].second, 2) +
                   ", trim " + signedDec(pairs[b.hi].first, 1) + " → " +
                   dec(pairs[b.hi].second, 2) + " ⇒ at " + signedDec(trim, 2) + " m";
    }
    return out;
}

}  // namespace

double tableGapLimit(const std::vector<double>& soundings) {
    std::vector<double> steps;
    for (size_t i = 1; i < soundings.size(); ++i) steps.push_back(soundings[i] - soundings[i - 1]);
    std::sort(steps.begin(), steps.end());
    double median = steps.empty() ? 0 : steps[steps.size() / 2];
    return std::max(10.0, 3 * median);
}

VolumeAt volumeAt(const Tank& tank, double snd, double trim, bool working) {
    VolumeAt out;
    std::vector<const std::vector<Cell>*> rows;
    for (const auto& r : tank.rows)
        if (!r.empty() && r[0]) rows.push_back(&r);
    std::stable_sort(rows.begin(), rows.end(),
                     [](auto* a, auto* b) { return *(*a)[0] < *(*b)[0]; });
    if (rows.empty()) {
        out.error = "No sounding table for this tank.";
        return out;
    }
    std::vector<double> axis;
    for (auto* r : rows) axis.push_back(*(*r)[0]);
    if (snd < axis.front() - 1e-9) {
        out.error = "Sounding " + dec(snd, 1) + " cm is below the table (starts at " +
                    js(axis.front()) + " cm). Add the rows you need.";
        return out;
    }
    if (snd > axis.back() + 1e-9) {
        out.error = "Sounding " + dec(snd, 1) + " cm is above the table (ends at " +
                    js(axis.back()) + " cm). Add the rows you need.";
        return out;
    }
    Bracket b = bracket(axis, snd);
    if (b.lo != b.hi) {
        double gap = axis[b.hi] - axis[b.lo];
        if (gap > tableGapLimit(axis)) {
            out.error = "The table jumps from " + js(axis[b.lo]) + " to " + js(axis[b.hi]) +
                        " cm. Add the rows around " + dec(snd, 0) + " cm.";
            return out;
        }
    }
    RowVolume lo = rowVolume(tank, *rows[b.lo], trim, working);
    RowVolume hi = b.hi == b.lo ? lo : rowVolume(tank, *rows[b.hi], trim, working);
    for (auto [rv, idx] : {std::pair{&lo, b.lo}, std::pair{&hi, b.hi}}) {
        if (!rv->ok) {
            out.error = "The table row at " + js(axis[idx]) +
                        " cm has no volumes. Fill it in My tank tables.";
            return out;
        }
    }
    out.trimClamped = lo.clamped || hi.clamped;
    out.vol = lerp(axis[b.lo], axis[b.hi], lo.vol, hi.vol, snd);
    if (!working) return out;
    out.steps.push_back(
        {"Volume at row " + js(axis[b.lo]) + " cm", lo.work, dec(lo.vol, 3) + " m³"});
    if (b.hi != b.lo)
        out.steps.push_back(
            {"Volume at row " + js(axis[b.hi]) + " cm", hi.work, dec(hi.vol, 3) + " m³"});
    out.steps.push_back({"Volume at " + dec(snd, 2) + " cm",
                         b.hi != b.lo
                             ? "between rows " + js(axis[b.lo]) + " and " + js(axis[b.hi]) + " cm"
                             : "exact row",
                         dec(out.vol, 3) + " m³"});
    return out;
}

Conditions conditionsFrom(double trim, TrimDir trimDir, double list, Side listDir, ReadingMode mode,
                          TrimSign trimSign, Side heelSign) {
    Conditions c;
    c.trim = std::isfinite(trim) ? trim : 0;
    c.list = std::isfinite(list) ? list : 0;
    c.trimDir = trimDir;
    c.listDir = listDir;
    c.mode = mode;
    double sternSign = trimSign == TrimSign::PositiveByStern ? 1 : -1;
    c.trimTab = (c.trimDir == TrimDir::Stern ? sternSign : -sternSign) * c.trim;
    c.heelTab = c.listDir == heelSign ? c.list : -c.list;
    return c;
}

namespace {

// The density a reading uses: the typed one, else the tank's usual density. A usual density that
// cannot be read is an error of the row, never a reading without tonnes.
bool densityFor(const Tank& tank, TankResult& r) {
    if (r.d || tank.type == Contents::Other) return true;
    read::Reading usual = read::number(tank.dens, read::Kind::Decimal);
    if (usual.ok()) r.d = usual.value;
    if (usual.ok() || usual.empty()) return true;
    r.state = RowState::Error;
    r.error = "The usual density of this tank (\"" + tank.dens +
              "\") is not a number — correct it in My tank tables.";
    return false;
}

}  // namespace

TankResult computeTank(const Tank& tank, const Reading& reading, const Conditions& c,
                       bool working) {
    TankResult r;
    if (!reading.r) return r;
    r.state = RowState::Error;
    r.obs = *reading.r;
    r.t = reading.t;
    r.d = reading.d;
    if (!densityFor(tank, r)) return r;
    bool ullage = c.mode == ReadingMode::Ullage;
    std::string sideText = c.listDir == Side::Port ? "port" : "stbd";
    if (r.obs < 0) {
        r.error = std::string(ullage ? "Ullage" : "Sounding") +
                  " cannot be negative — check the reading.";
        return r;
    }
    double snd = r.obs;
    if (ullage) {
        if (!tank.ref || *tank.ref <= 0) {
            r.error =
                "Ullage needs the reference height of this tank (My tank tables › edit tank).";
            return r;
        }
        if (r.obs > *tank.ref + 1e-9) {
            r.error = "Ullage " + dec(r.obs, 1) + " cm is larger than the reference height " +
                      dec(*tank.ref, 1) + " cm — check the reading.";
            return r;
        }
        snd = *tank.ref - r.obs;
        if (working)
            r.steps.push_back({"Sounding from ullage", dec(*tank.ref, 1) + " − " + dec(r.obs, 1),
                               dec(snd, 2) + " cm"});
    } else if (working) {
        r.steps.push_back({"Observed sounding", "", dec(snd, 2) + " cm"});
    }
    r.snd0 = snd;
    std::vector<std::string> warnings;
    bool hasHeel = tank.heel && !tank.heel->empty();
    bool hasTrimC = tank.trimC && !tank.trimC->empty();
    if (!hasHeel) {
        if (c.list > 0 && working)
            r.steps.push_back(
                {"List correction", "No heel table saved for this tank", "not applied"});
    } else {
        CorrLookup l = lookupCorrection(tank.heel, c.heelTab, snd, "heel", working);
        r.hc = l.cm;
        bool inM = tank.heel->su == Unit::Metre;
        if (working) {
            std::string work =
                "List " + dec(c.list, 1) + "° " + sideText + " = " + signedDec(c.heelTab, 1) +
                "° in table" + (l.angleOutside ? " (outside → nearest)" : "") + "; sounding " +
                dec(l.tableSounding, inM ? 3 : 1) + " " + (inM ? "m" : "cm") +
                (l.soundingOutside ? " (outside columns → nearest)" : "") + ". " + l.explain;
            r.steps.push_back({"List correction", work, signedDec(l.cm, 2) + " cm"});
        }
        if (l.angleOutside)
            warnings.push_back("List is outside the heel table — nearest value used.");
        snd += l.cm;
    }
    if (hasTrimC) {
        CorrLookup l = lookupCorrection(tank.trimC, c.trimTab, snd, "trim", working);
        r.tc = l.cm;
        if (working) {
            std::string work = "Trim " + signedDec(c.trimTab, 2) + " m in table" +
                               (l.angleOutside ? " (outside the table → nearest trim used)" : "") +
                               ". " + l.explain;
            r.steps.push_back({"Trim correction", work, signedDec(l.cm, 2) + " cm"});
        }
        if (l.angleOutside)
            warnings.push_back("Trim is outside the trim correction table — nearest value used.");
        snd += l.cm;
    }
    r.snd = snd;
    if ((hasHeel || hasTrimC) && working)
        r.steps.push_back({"Corrected sounding", "", dec(snd, 2) + " cm"});
    double trimUsed = hasTrimC ? 0 : c.trimTab;
    VolumeAt v = volumeAt(tank, std::max(0.0, snd), trimUsed, working);
    if (!v.error.empty()) {
        r.error = v.error;
        return r;
    }
    for (auto& s : v.steps) r.steps.push_back(std::move(s));
    if (v.trimClamped)
        warnings.push_back("Trim is outside the table columns — nearest column used.");
    r.state = RowState::Volume;
    r.vol = std::max(0.0, v.vol);
    if (tank.cap && *tank.cap > 0) {
        r.cap = *tank.cap;
        r.pct = r.vol / *tank.cap * 100;
    }
    if (r.t && r.d) {
        auto tv = vcf::tankVcf(contentsCode(tank.type), *r.d, *r.t);
        if (tv) {
            r.vcf = tv->vcf;
            r.v15 = r.vol * tv->vcf;
            r.mt = *r.v15 * (*r.d - 1.1) / 1000;
            if (working) {
                r.steps.push_back({"VCF (ASTM Table " + tv->table + ")",
                                   "ρ15 " + dec(*r.d, 1) + ", " + dec(*r.t, 1) + " °C, α " +
                                       fmt::toExponential(tv->alpha, 4) + ", Δt " + dec(tv->dt, 1),
                                   dec(tv->vcf, 4)});
                r.steps.push_back({"Volume at 15 °C", "V × VCF", dec(*r.v15, 3) + " m³"});
                r.steps.push_back(
                    {"Metric tonnes in air", "V15 × (ρ15 − 1.1) ÷ 1000", dec(*r.mt, 3) + " MT"});
            }
        }
    }
    for (size_t i = 0; i < warnings.size(); ++i) r.warn += (i ? " " : "") + warnings[i];
    return r;
}

namespace {

std::string rowDetail(const Tank& t, const TankResult& r) {
    std::string detail;
    if (r.hc) detail += "List " + signedDec(*r.hc, 1) + " cm · ";
    if (r.tc) detail += "Trim corr. " + signedDec(*r.tc, 1) + " cm · ";
    detail += "Corr. " + dec(r.snd, 1) + " cm";
    if (r.pct) detail += " · " + dec(*r.pct, 1) + "% full";
    if (r.vcf)
        detail += " · VCF " + dec(*r.vcf, 4);
    else if (t.type != Contents::Other)
        detail += " · add temp & density for MT";
    return detail;
}

void finishTotal(ContentsTotal& tot) {
    tot.label = std::string(contentsName(tot.type)) + " · " + count(tot.tanks, "tank", "tanks");
    tot.value = tot.withMt > 0 ? dec(tot.mt, 3) + " MT" : dec(tot.vol, 3) + " m³";
    tot.sub = dec(tot.vol, 3) + " m³";
    if (tot.withMt > 0 && tot.withMt < tot.tanks)
        tot.sub += " · MT for " + std::to_string(tot.withMt) + " of " + std::to_string(tot.tanks);
}

}  // namespace

Sheet computeSheet(const std::vector<Tank>& tanks, const std::vector<SheetReading>& readings,
                   const Conditions& c, const std::string& conditionsError,
                   const std::vector<bool>& working) {
    Sheet sheet;
    bool anyHeel = false;
    for (size_t i = 0; i < tanks.size(); ++i) {
        const Tank& t = tanks[i];
        const SheetReading& in = i < readings.size() ? readings[i] : SheetReading{};
        if (t.heel && !t.heel->empty()) anyHeel = true;
        SheetRow row;
        row.tank = &t;
        bool typed = in.reading.r || !in.refused.empty();
        if (!in.refused.empty() || (typed && !conditionsError.empty())) {
            row.result.state = RowState::Error;
            row.result.error = !in.refused.empty() ? in.refused : conditionsError;
        } else {
            row.result = computeTank(t, in.reading, c, i < working.size() && working[i]);
        }
        TankResult& r = row.result;
        if (r.state == RowState::Error) {
            ++sheet.errors;
            row.detail = "✕ " + r.error;
            sheet.problems.push_back("• " + t.name + ": " + r.error);
        } else if (r.state == RowState::Volume) {
            ++sheet.withVolume;
            row.detail = rowDetail(t, r);
            auto it = std::find_if(sheet.totals.begin(), sheet.totals.end(),
                                   [&](const ContentsTotal& x) { return x.type == t.type; });
            if (it == sheet.totals.end()) {
                ContentsTotal fresh;
                fresh.type = t.type;
                sheet.totals.push_back(fresh);
                it = sheet.totals.end() - 1;
            }
            ++it->tanks;
            it->vol += r.vol;
            if (r.mt) {
                ++it->withMt;
                it->mt += *r.mt;
            }
            if (r.pct && *r.pct > 95)
                sheet.checks.push_back(
                    {CheckLevel::Warning, t.name + " is " + dec(*r.pct, 1) + "% full."});
            if (!r.cap)
                sheet.checks.push_back(
                    {CheckLevel::Note,
                     t.name + ": add the 100% capacity in My tank tables to see % full."});
        }
        sheet.rows.push_back(std::move(row));
    }
    for (auto& tot : sheet.totals) finishTotal(tot);
    if (c.list > 0 && !anyHeel && !tanks.empty())
        sheet.checks.push_back(
            {CheckLevel::Note,
             "The ship has a list but no heel correction table is saved — add it "
             "in My tank tables for exact figures."});
    return sheet;
}

SavedRow savedRow(const Tank& t, const TankResult& r, ReadingMode mode) {
    SavedRow s;
    s.name = t.name;
    s.type = contentsCode(t.type);
    s.mode = mode == ReadingMode::Ullage ? "ull" : "snd";
    s.obs = r.obs;
    s.snd0 = r.snd0;
    s.hc = r.hc;
    s.tc = r.tc;
    s.snd = r.snd;
    s.vol = r.vol;
    s.pct = r.pct;
    s.t = r.t;
    s.d = r.d;
    s.vcf = r.vcf;
    s.mt = r.mt;
    s.cap = r.cap;
    return s;
}

SavedTotals savedTotals(const std::vector<SavedRow>& rows) {
    SavedTotals t;
    t.tanks = rows.size();
    for (const auto& r : rows) {
        t.vol += r.vol;
        if (r.mt) t.mt += *r.mt;
    }
    return t;
}

}  // namespace zf::tanks
