/*
 * Checks, searches, charts and exports machinery readings from a list the caller owns. The form
 * check stands apart and works before a record exists. The table search yields indexes into the
 * list, newest first, and the CSV takes such indexes together with the same list. For the trend,
 * the filters first settle which equipment and parameter are still listed, and the chart then
 * turns the readings of that pair into canvas coordinates. Dates are ordered as plain text, which
 * works because the stored form runs from year down to minute.
 */
#include "records/readings.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/format.hpp"
#include "core/text.hpp"

namespace zf::readings {

const std::vector<std::string>& categories() {
    static const std::vector<std::string> c{"Main Engine",
                                            "Auxiliary Engine / Generator",
                                            "Boiler",
                                            "Purifier",
                                            "Air Compressor",
                                            "Pump",
                                            "Cooling System",
                                            "Refrigeration / HVAC",
                                            "Freshwater Generator",
                                            "Steering Gear",
                                            "Electrical",
                                            "Other"};
    return c;
}

std::string check(const Form& f) {
    // The value is an optional, so this asks whether a number was entered: a reading of 0 passes.
    // A missing category passes too.
    if (f.date.empty() || f.equipment.empty() || f.parameter.empty() || f.unit.empty() || !f.value)
        return "Complete the date, equipment, parameter, numeric value and unit.";
    // Tested when both limits are present; equal limits, such as 300 and 300, pass.
    if (f.min && f.max && *f.min > *f.max)
        return "Reference minimum cannot be greater than reference maximum.";
    return "";
}

namespace {
// Changes the ASCII letters A to Z and leaves other bytes alone. UTF-8 text stays intact, but É
// and é do not match each other in a search.
std::string lower(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
std::string num(double x) { return fmt::jsString(x); }
}  // namespace

std::vector<std::size_t> table(const std::vector<Reading>& list, const std::string& search) {
    const std::string q = lower(search);
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Reading& r = list[i];
        // The fields are joined with single spaces, so a search can run across two of them: "pump
        // cooling" finds equipment "Bilge Pump" in category "Cooling System". An empty search
        // keeps every row.
        if (!q.empty() &&
            lower(r.equipment + " " + r.category + " " + r.parameter + " " + r.notes + " " + r.unit)
                    .find(q) == std::string::npos)
            continue;
        rows.push_back(i);
    }
    // Readings with the same date keep their order in the list.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return list[a].date > list[b].date; });
    return rows;
}

Filters filters(const std::vector<Reading>& list, const std::string& equipment,
                const std::string& parameter) {
    Filters f;
    std::set<std::string> eq;
    for (const auto& r : list) eq.insert(r.equipment);
    f.equipment.assign(eq.begin(), eq.end());
    // The equipment is settled before the parameters are gathered, because the loop below narrows
    // by it. If it is no longer listed it becomes "", and the parameters of all equipment are
    // offered.
    f.chosenEquipment = eq.count(equipment) ? equipment : "";
    std::set<std::string> par;
    for (const auto& r : list)
        if (f.chosenEquipment.empty() || r.equipment == f.chosenEquipment) par.insert(r.parameter);
    f.parameters.assign(par.begin(), par.end());
    f.chosenParameter = par.count(parameter) ? parameter : "";
    return f;
}

std::string dateText(const std::string& stored) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto d = parseDate(stored);
    // The length is tested before the fixed positions 10 and 13 are read below. A date without a
    // time comes out as "20 Dec 2026".
    if (!d || stored.size() < 10) return stored;
    std::string out = std::to_string(d->d) + " " + months[d->m - 1] + " " + std::to_string(d->y);
    if (stored.size() >= 16 && stored[10] == 'T' && stored[13] == ':')
        out += " " + stored.substr(11, 5);
    return out;
}

std::string referenceText(const std::optional<double>& min, const std::optional<double>& max) {
    if (!min && !max) return "—";
    return (min ? num(*min) : "—") + " to " + (max ? num(*max) : "—");
}

Chart chart(const std::vector<Reading>& list, const std::string& equipment,
            const std::string& parameter) {
    Chart c;
    if (equipment.empty() || parameter.empty()) {
        c.count = c.latest = c.range = "—";
        c.message = "Select equipment and parameter";
        c.caption =
            "Choose one equipment and one parameter to avoid mixing different measurement types "
            "or units.";
        return c;
    }
    std::vector<const Reading*> pts;
    std::set<std::string> units;
    for (const auto& r : list)
        if (r.equipment == equipment && r.parameter == parameter) {
            pts.push_back(&r);
            units.insert(r.unit);
        }
    // Oldest first, so the last element is the latest reading; for equal dates that is the one
    // later in the list.
    std::stable_sort(pts.begin(), pts.end(),
                     [](const Reading* a, const Reading* b) { return a->date < b->date; });
    c.count = std::to_string(pts.size());
    // Units are compared as exact text, so "°C" and "C" count as two. Returning here leaves points
    // and grid empty.
    if (units.size() > 1) {
        c.latest = "Mixed units";
        c.range = "—";
        c.message = "Different units recorded";
        c.caption =
            "This parameter has been recorded in different units. Standardize the unit before "
            "comparing readings.";
        return c;
    }
    if (pts.empty()) {
        c.latest = c.range = "—";
        c.message = "No trend data for this selection";
        c.caption =
            "Select an equipment/parameter combination with saved readings to display its trend.";
        return c;
    }
    double lo = pts[0]->value, hi = pts[0]->value;
    for (const auto* p : pts) {
        lo = std::min(lo, p->value);
        hi = std::max(hi, p->value);
    }
    c.latest = num(pts.back()->value) + " " + pts.back()->unit;
    c.range = num(lo) + "–" + num(hi);
    // With equal values hi - lo is 0 and the division for y below would fail, so a span is made
    // up: for 415 throughout it is 41.5, for 0 it is 1. Readings from 388 to 415 have a span of
    // 27, and 12 % of it on either side gives an axis from 384.76 to 418.24.
    const double span = hi > lo ? hi - lo : std::max(0.1 * std::fabs(hi), 1.0);
    c.axisMin = lo - 0.12 * span;
    c.axisMax = hi + 0.12 * span;
    const double w = kWidth - kLeft - kRight, h = kHeight - kTop - kBottom;
    for (int k = 0; k <= 4; ++k) {
        const double v = c.axisMax - (c.axisMax - c.axisMin) * k / 4;
        // The label is rounded to four significant digits while the line keeps its exact place. On
        // that axis the top line, at y 25, is 418.24 and reads 418.2.
        c.grid.push_back({kTop + h * k / 4, num(std::stod(fmt::toPrecision(v, 4)))});
    }
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Points are spaced by position, not by time: six stand 159.2 apart, from x 76 to 872. A
        // single point goes to the middle, x 474, as n - 1 would divide by 0.
        const double x = n == 1 ? kLeft + w / 2 : kLeft + w * static_cast<double>(i) / (n - 1);
        // Canvas y grows downwards, so the distance is measured from axisMax: 415 on the axis
        // above lands near y 52.
        const double y = kTop + (c.axisMax - pts[i]->value) / (c.axisMax - c.axisMin) * h;
        c.points.push_back({x, y});
    }
    // Drops the time from the shown date: "20 Dec 2026 14:05" becomes "20 Dec 2026". The last word
    // is cut when it holds a colon, so a date without a time stays whole.
    auto day = [](const std::string& d) {
        std::string t = dateText(d);
        auto sp = t.rfind(' ');
        return t.size() > 11 && sp != std::string::npos && t.find(':', sp) != std::string::npos
                   ? t.substr(0, sp)
                   : t;
    };
    c.firstDate = day(pts.front()->date);
    if (n > 1) c.lastDate = day(pts.back()->date);
    c.caption = equipment + " · " + parameter + " · " + std::to_string(n) +
                " points. Readings with different units should be reviewed separately; the chart "
                "is descriptive only.";
    return c;
}

std::string csv(const std::vector<Reading>& list, const std::vector<std::size_t>& rows) {
    // The byte-order mark is a literal of its own because a hex escape takes in every hex digit
    // after it; joined up, the "da" of "date" would become part of the last escape.
    std::string out =
        "\xEF\xBB\xBF"
        "date,category,equipment,parameter,value,unit,min,max,notes";
    for (std::size_t i : rows) {
        const Reading& r = list[i];
        // The cells follow the header's order, and the loop's 9 is their number; a new column has
        // to change all three.
        const std::string cells[] = {r.date,
                                     r.category,
                                     r.equipment,
                                     r.parameter,
                                     num(r.value),
                                     r.unit,
                                     r.min ? num(*r.min) : "",
                                     r.max ? num(*r.max) : "",
                                     r.notes};
        // The line break goes before each row, so the text ends without one.
        out += "\r\n";
        for (std::size_t k = 0; k < 9; ++k) out += (k ? "," : "") + csvField(cells[k]);
    }
    return out;
}

}  // namespace zf::readings
