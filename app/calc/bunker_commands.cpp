// The bunker planner's commands: the plan, the receipt check with the letter of protest, the
// changeover, the bunkering report, and the rows taken from the tank page. Each decodes the
// card's typed fields, calls the plain functions of bunker.hpp and writes the texts the page shows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "calc/bunker.hpp"
#include "calc/calc_common.hpp"
#include "calc/field_guards.hpp"
#include "calc/vcf.hpp"
#include "core/args.hpp"
#include "core/read.hpp"
#include "core/text.hpp"
#include "core/view.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"

namespace zf::bunker {
namespace {

using calc::asTyped;
using read::Kind;
using view::check;
using view::checksHtml;
using view::joinLines;
using view::kvHtml;
using view::Level;
using view::tableHtml;
using view::tile;
using view::tilesHtml;

std::string f(double x, int d) { return fmt::fixedGrouped(x, d); }
// "+" for positive, "−" for negative; no sign when the figure shows as zero.
std::string signedText(double x, int d) {
    std::string t = f(std::fabs(x), d);
    bool zero = t.find_first_of("123456789") == std::string::npos;
    if (zero || !std::isfinite(x)) return t;
    return (x > 0 ? "+" : "−") + t;
}
std::string h(const std::string& s) { return escapeHtml(s); }

// A member as text: a string as it stands, a number as the page would write it, else "".
std::string text(const Json& o, const char* k) {
    if (!o.is_object() || !o.contains(k)) return "";
    const Json& v = o[k];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number()) return fmt::jsString(v.get<double>());
    return "";
}
std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}
// A number stored by another module (a saved sounding, the register): a number, or a text the
// one reader reads; nullopt otherwise.
std::optional<double> stored(const Json& o, const char* k) {
    if (!o.is_object() || !o.contains(k)) return std::nullopt;
    const Json& v = o[k];
    if (v.is_number()) return args::num(o, k);
    if (v.is_string()) return read::number(v.get_ref<const std::string&>(), Kind::Either).get();
    return std::nullopt;
}
const Json& list(const Json& a, const char* k) {
    static const Json empty = Json::array();
    return (a.is_object() && a.contains(k) && a[k].is_array()) ? a[k] : empty;
}
bool used(const Json& t) {
    return !(t.is_object() && t.contains("use") && t["use"].is_boolean() && !t["use"].get<bool>());
}

// "held back by 2 rows (P, S)".
std::string heldText(const std::vector<std::string>& labels) {
    std::string names;
    for (size_t i = 0; i < labels.size(); ++i) names += (i ? ", " : "") + labels[i];
    return std::to_string(labels.size()) + (labels.size() == 1 ? " row" : " rows") + " (" + names +
           ")";
}

// ---- Plan
Json cmdPlan(const Json& a) {
    PlanInput in{args::typed(a, "bpDens", Kind::Decimal, "Density at 15 °C (kg/m³)", "975.0"),
                 args::typed(a, "bpTemp", Kind::Decimal, "Expected bunker temperature (°C)", "40"),
                 args::typed(a, "bpFill", Kind::Decimal, "Maximum fill (%)", "90"),
                 args::typed(a, "bpNom", Kind::Grouped, "Nominated quantity (MT)", "990"),
                 args::typed(a, "bpRate", Kind::Either, "Pumping rate (m³/h, optional)", "250"),
                 {}};
    for (const auto& t : list(a, "tanks"))
        in.tanks.push_back({trimmed(text(t, "n")), text(t, "cap"), text(t, "cur"), used(t)});
    Plan p = makePlan(in);
    if (!p.rowErrors.empty()) {
        Json checks = Json::array();
        for (const auto& e : p.rowErrors) checks.push_back(check(Level::Error, e));
        checks.push_back(check(Level::Error, "No plan while the tank table is held back by " +
                                                 heldText(p.heldBy) +
                                                 ": correct the figures marked above."));
        return Json{{"errorsOnly", true}, {"checks", checks}, {"html", checksHtml(checks, "bk")}};
    }
    args::finite(p.space, "The space in the tanks");
    args::finite(p.loaded, "The load of the tanks");
    const std::string fill = asTyped(p.fill), temp = asTyped(p.temp);
    std::string grade = trimmed(text(a, "bpGrade"));

    Json checks = Json::array();
    if (p.nom) {
        if (p.fits)
            checks.push_back(check(Level::Ok, "Nomination fits: " + f(*p.nom, 3) + " MT into " +
                                                  std::to_string(p.tanksLoaded) +
                                                  (p.tanksLoaded == 1 ? " tank" : " tanks") +
                                                  ", spare space " + f(p.space - *p.nom, 3) +
                                                  " MT at " + fill + "%."));
        else
            checks.push_back(
                check(Level::Error, "Nomination " + f(*p.nom, 3) + " MT does NOT fit. Space at " +
                                        fill + "% is " + f(p.space, 3) + " MT — short by " +
                                        f(*p.nom - p.space, 3) +
                                        " MT. Reduce the nomination or free up tanks."));
    }
    for (const auto& w : p.aboveFill) checks.push_back(check(Level::Warning, w));
    checks.push_back(
        check(Level::Note,
              "Load new bunkers into empty or segregated tanks where possible. Do not mix with a "
              "different fuel until the lab results confirm compatibility."));
    checks.push_back(
        check(Level::Note,
              "Reduce the pumping rate when topping off each tank, and agree the stop signal with "
              "the barge before starting."));

    Json tiles = Json::array();
    tiles.push_back(tile("Space at " + fill + "% fill", f(p.space, 3) + " MT",
                         f(p.space / p.perM3, 3) + " m³ at " + temp + " °C"));
    if (p.nom)
        tiles.push_back(tile(p.fits ? "Spare after nomination" : "Short by",
                             f(std::fabs(p.space - *p.nom), 3) + " MT",
                             "Nomination " + f(*p.nom, 3) + " MT" + (p.fits ? " fits" : ""),
                             p.fits ? "good" : "bad"));
    const bool pumping = p.hours && std::isfinite(*p.hours);
    const bool hasRate = p.rate && *p.rate > 0;
    tiles.push_back(
        tile("Pumping time", pumping ? duration(*p.hours) : "—",
             pumping ? f(*p.nomM3, 3) + " m³ at " + f(*p.rate, 0) + " m³/h, plus topping off"
                     : (hasRate ? "" : "Enter the pumping rate")));
    tiles.push_back(tile("VCF at " + temp + " °C", f(p.vcf, 4),
                         "ρ15 " + f(p.dens, 1) + " · WCF " + f(p.wcf, 4)));

    Json rows = Json::array();
    std::vector<std::string> copy = {
        "BUNKER PLAN — " + (grade.empty() ? std::string("fuel") : grade),
        "Density 15°C: " + f(p.dens, 1) + " kg/m3 · bunker temp " + temp + " °C · max fill " +
            fill + "%"};
    if (p.nom)
        copy.push_back("Nomination: " + f(*p.nom, 3) + " MT — " +
                       (p.fits ? "FITS" : "DOES NOT FIT"));
    for (const auto& r : p.rows) {
        rows.push_back(
            Json{{"cells",
                  {r.name, f(r.nowPct, 0) + "%", f(r.spaceMt, 3),
                   r.used ? f(r.load, 3) : "not used", r.used ? f(r.finalPct, 1) + "%" : "—"}},
                 {"dim", !r.used},
                 {"mark", r.used ? "" : "dim"}});
        if (r.used && r.load > 0)
            copy.push_back("- " + r.name + ": load " + f(r.load, 3) + " MT → " + f(r.finalPct, 1) +
                           "%");
    }
    Json total = {"Total", "", f(p.space, 3), f(p.loaded, 3), ""};
    copy.push_back("Space available at " + fill + "%: " + f(p.space, 3) + " MT");
    if (pumping)
        copy.push_back("Est. pumping time: " + f(*p.hours, 1) + " h at " + asTyped(*p.rate) +
                       " m3/h");

    std::string history =
        (p.nom ? f(*p.nom, 3) + " MT " + (p.fits ? "fits" : "does not fit") + " · " : "") +
        f(p.space, 3) + " MT space at " + fill + "%";
    std::string section =
        "<h2>Bunker plan</h2>" +
        kvHtml({{"Nomination", p.nom ? f(*p.nom, 3) + " MT" : "—"},
                {"Space at " + fill + "%", f(p.space, 3) + " MT"},
                {"Bunker temp / VCF", temp + " °C / " + f(p.vcf, 4)}}) +
        tableHtml({"Tank", "Now %", "Space MT", "Load MT", "Final %"}, rows, total);
    return Json{
        {"errorsOnly", false},
        {"tiles", tiles},
        {"checks", checks},
        {"rows", rows},
        {"total", total},
        {"html", tilesHtml(tiles, "bk") + checksHtml(checks, "bk") +
                     tableHtml({"Tank", "Now", "Space MT", "Load MT", "Final"}, rows, total, "bk")},
        {"copy", joinLines(copy)},
        {"history", {{"name", "Bunker plan"}, {"value", history}}},
        {"figures",
         {{"vcf", p.vcf},
          {"wcf", p.wcf},
          {"space", p.space},
          {"fits", p.fits},
          {"hours", pumping ? Json(*p.hours) : Json(nullptr)}}},
        {"report", {{"grade", grade}, {"html", section}}}};
}

// ---- Receipt
std::string verdictLine(const Receipt& rc, const std::string& tol) {
    switch (rc.verdict) {
        case Verdict::NoBdn:
            return "Enter the BDN quantity to compare the ship's figure.";
        case Verdict::Short:
            return "SHORT DELIVERY: ship received " + f(std::fabs(rc.diff), 3) + " MT (" +
                   f(std::fabs(rc.pct), 2) + "%) less than the BDN — above your " + tol +
                   "% limit. Do not sign the BDN without remarks; issue a Letter of Protest and "
                   "inform the company.";
        case Verdict::Over:
            return "Ship figure is " + f(rc.diff, 3) + " MT (" + f(rc.pct, 2) +
                   "%) MORE than the BDN — re-check soundings, temperatures and trim/list "
                   "corrections.";
        case Verdict::Within:
            break;
    }
    return "Within " + tol + "%: difference " + signedText(rc.diff, 3) + " MT (" +
           signedText(rc.pct, 2) + "%).";
}
Level verdictLevel(Verdict v) {
    return v == Verdict::Short    ? Level::Error
           : v == Verdict::Over   ? Level::Warning
           : v == Verdict::Within ? Level::Ok
                                  : Level::Note;
}

std::string protestLetter(const Receipt& rc, const std::string& grade, const std::string& port,
                          const std::string& barge, const std::string& today) {
    std::string u(22, '_');
    return joinLines(
        {"LETTER OF PROTEST", "",
         "To: " + (barge.empty() ? std::string("[Bunker supplier / barge]") : barge),
         "Port: " + (port.empty() ? std::string("[port]") : port) + "    Date: " + today,
         "Vessel: [ship name]", "", "Grade: " + grade,
         "BDN quantity: " + f(rc.bdn, 3) + " MT (density at 15 °C " + f(rc.dens, 1) + " kg/m³)",
         "Ship's figure (by tank soundings, ASTM Table 54B): " + f(rc.figure, 3) + " MT",
         "Difference: " + f(rc.diff, 3) + " MT (" + f(rc.pct, 2) + "%)", "",
         "We hereby protest the above shortage in the quantity delivered and reserve the right to "
         "claim for "
         "the difference and any consequential costs. The BDN has been signed for receipt of "
         "documents only, "
         "not as agreement to the quantity stated.",
         "", "Chief Engineer: " + u, "Master: " + u, "Received by supplier: " + u});
}

Json cmdReceipt(const Json& a) {
    std::vector<ReceiptRowInput> inputs;
    for (const auto& r : list(a, "rows"))
        inputs.push_back({trimmed(text(r, "n")), text(r, "bv"), text(r, "bt"), text(r, "bd"),
                          text(r, "av"), text(r, "at")});
    Receipt rc = checkReceipt(
        args::typed(a, "brBdn", Kind::Grouped, "BDN quantity (MT)", "990.000"),
        args::typed(a, "brDens", Kind::Decimal, "BDN density at 15 °C (kg/m³)", "975.0"),
        args::typed(a, "brTol", Kind::Decimal, "Allowed difference (%)", "0.5"), inputs);
    if (!rc.heldBy.empty()) {
        Json checks = Json::array();
        for (const auto& r : rc.rows)
            if (!r.error.empty()) checks.push_back(check(Level::Error, r.error));
        checks.push_back(
            check(Level::Error, "No ship's figure and no verdict while the check is held back by " +
                                    heldText(rc.heldBy) + ": correct them and check again."));
        return Json{{"errorsOnly", true},
                    {"checks", checks},
                    {"html", checksHtml(checks, "bk")},
                    {"short", false}};
    }
    args::finite(rc.figure, "The ship's figure");
    args::finite(rc.v15Received, "The volume received at 15 °C");
    std::string grade = trimmed(text(a, "brGrade")), port = trimmed(text(a, "brPort")),
                barge = trimmed(text(a, "brBarge"));
    const std::string tol = asTyped(rc.tol);

    Json checks = Json::array();
    checks.push_back(check(verdictLevel(rc.verdict), verdictLine(rc, tol)));
    for (const auto& r : rc.rows)
        if (!r.warning.empty()) checks.push_back(check(Level::Warning, r.warning));
    if (rc.anyBlend)
        checks.push_back(check(
            Level::Note,
            "Tanks with old fuel of a different density are calculated as a blend (density of the "
            "mixture after bunkering)."));
    checks.push_back(check(
        Level::Note,
        "Take the MARPOL sample and the commercial samples at the ship's manifold, sealed and "
        "signed by both sides. Keep the BDN on board for 3 years."));

    const std::string bdnText = rc.hasBdn() ? f(rc.bdn, 3) + " MT" : "—";
    Json tiles = Json::array();
    tiles.push_back(tile("Ship's figure received", f(rc.figure, 3) + " MT",
                         f(rc.v15Received, 3) + " m³ at 15 °C"));
    tiles.push_back(tile("BDN quantity", bdnText, "ρ15 " + f(rc.dens, 1) + " kg/m³"));
    if (rc.hasBdn())
        tiles.push_back(tile("Difference", signedText(rc.diff, 3) + " MT",
                             signedText(rc.pct, 2) + "% of BDN",
                             rc.isShort()  ? "bad"
                             : rc.isOver() ? "warn"
                                           : "good"));

    Json rows = Json::array();
    std::vector<std::string> summary = {
        "BUNKER RECEIPT — " + (grade.empty() ? std::string("fuel") : grade) +
            (port.empty() ? "" : " · " + port) + (barge.empty() ? "" : " · " + barge),
        "BDN: " + (rc.hasBdn() ? f(rc.bdn, 3) + " MT" : std::string("-")) + " · ρ15 " +
            f(rc.dens, 1),
        "Ship's figure: " + f(rc.figure, 3) + " MT (" + f(rc.v15Received, 3) + " m3 @15°C)"};
    if (rc.hasBdn())
        summary.push_back("Difference: " + signedText(rc.diff, 3) + " MT (" +
                          signedText(rc.pct, 2) + "%)");
    for (const auto& r : rc.rows) {
        const std::string name = r.name.empty() ? std::string("Tank") : r.name;
        rows.push_back(
            Json{{"cells", {name, f(r.mtBefore, 3), f(r.mtAfter, 3), f(r.received, 3)}}});
        summary.push_back("- " + name + ": " + f(r.mtBefore, 3) + " → " + f(r.mtAfter, 3) +
                          " MT, received " + f(r.received, 3) + " MT");
    }
    Json total = {"Total", f(rc.sumBefore, 3), f(rc.sumAfter, 3), f(rc.figure, 3)};
    std::string history = f(rc.figure, 3) + " MT vs BDN " +
                          (rc.hasBdn() ? f(rc.bdn, 3) + " (" + signedText(rc.pct, 2) + "%)" : "-");

    std::string line = "Ship's figure " + h(f(rc.figure, 3)) + " MT · BDN " +
                       h(rc.hasBdn() ? f(rc.bdn, 3) : "—") + " MT · Difference ";
    std::string diff =
        rc.hasBdn() ? signedText(rc.diff, 3) + " MT (" + signedText(rc.pct, 2) + "%)" : "—";
    line += rc.isShort() ? "<span class=\"bad\">" + h(diff) + "</span>" : h(diff);
    std::string section = "<h2>Receipt check — ship's figure vs BDN</h2>" +
                          tableHtml({"Tank", "Before MT", "After MT", "Received MT"}, rows, total) +
                          "<p class=\"big\">" + line + "</p>";
    if (rc.isShort())
        section += "<p class=\"bad\">" +
                   h("Shortage exceeds the agreed limit of " + tol +
                     "% — Letter of Protest to be issued to the supplier.") +
                   "</p>";
    else if (rc.verdict == Verdict::Within)
        section += "<p class=\"ok\">" + h("Within the agreed limit of " + tol + "%.") + "</p>";

    Json out = {{"errorsOnly", false},
                {"checks", checks},
                {"tiles", tiles},
                {"rows", rows},
                {"total", total},
                {"html", tilesHtml(tiles, "bk") + checksHtml(checks, "bk") +
                             tableHtml({"Tank", "Before MT", "After MT", "Received MT"}, rows,
                                       total, "bk")},
                {"copy", joinLines(summary)},
                {"short", rc.isShort()},
                {"over", rc.isOver()},
                {"history", {{"name", "Bunker receipt check"}, {"value", history}}},
                {"figures",
                 {{"figure", rc.figure},
                  {"v15", rc.v15Received},
                  {"diff", rc.hasBdn() ? Json(rc.diff) : Json(nullptr)},
                  {"pct", rc.hasBdn() ? Json(rc.pct) : Json(nullptr)}}},
                {"report",
                 {{"grade", grade},
                  {"port", port},
                  {"barge", barge},
                  {"bdn", bdnText},
                  {"dens", f(rc.dens, 1) + " kg/m³"},
                  {"html", section}}}};
    if (rc.isShort()) out["protest"] = protestLetter(rc, grade, port, barge, text(a, "today"));
    return out;
}

// ---- Changeover
Json cmdChangeover(const Json& a) {
    ChangeoverInput in{
        args::typed(a, "chVol", Kind::Either, "Mixing volume (m³)", "4.5"),
        args::typed(a, "chCons", Kind::Either, "Consumption from this system (MT/day)", "32"),
        args::typed(a, "chDens", Kind::Decimal, "Fuel density (kg/m³)", "900"),
        args::typed(a, "chS0", Kind::Decimal, "Sulphur of fuel in use (%)", "0.48"),
        args::typed(a, "chS1", Kind::Decimal, "Sulphur of ECA fuel (%)", "0.05"),
        args::typed(a, "chTgt", Kind::Decimal, "Target sulphur (%)", "0.10"),
        args::typed(a, "chMargin", Kind::Either, "Safety margin (hours)", "1"),
        args::typed(a, "chT0", Kind::Decimal, "Fuel temp. now at engine (°C, optional)", "135"),
        args::typed(a, "chT1", Kind::Decimal, "Fuel temp. after changeover (°C, optional)", "40"),
        args::typed(a, "chRate", Kind::Decimal, "Max temperature change (°C/min)", "2")};
    Changeover c = changeover(in);
    args::finite(c.total, "The changeover time");
    const std::string s0 = asTyped(c.s0), s1 = asTyped(c.s1), tgt = asTyped(c.tgt),
                      margin = asTyped(c.margin);
    const std::string toTarget = duration(c.hoursToTarget), total = duration(c.total);
    std::string start =
        startTime(trimmed(text(a, "chEca")), static_cast<long>(calc::jsRound(c.total * 60)));

    Json tiles = Json::array();
    tiles.push_back(tile("Time to reach " + tgt + "% S", toTarget,
                         "Fuel flow " + f(c.flow, 2) + " m³/h through " + f(c.vol, 1) + " m³"));
    if (c.hasTemp)
        tiles.push_back(
            tile("Temperature change", duration(c.tempHours),
                 f(std::fabs(c.t0 - c.t1), 0) + " °C at max " + asTyped(c.rate) + " °C/min"));
    tiles.push_back(tile("Start changeover", start.empty() ? total + " before ECA" : start,
                         start.empty() ? "incl. " + margin + " h safety margin"
                                       : "ship's time · incl. " + margin + " h margin"));

    Json checks = Json::array();
    if (c.alreadyBelow)
        checks.push_back(
            check(Level::Ok, "Fuel in use is already at or below the target sulphur."));
    if (c.tempDecides)
        checks.push_back(check(Level::Warning,
                               "The temperature change takes longer than the sulphur change — the "
                               "cooling rate decides the start time."));
    checks.push_back(
        check(Level::Note,
              "Estimate assumes full mixing in the volume you entered. Use the ship's approved "
              "changeover "
              "procedure and calculation if available; confirm by sampling if in doubt."));
    checks.push_back(check(
        Level::Note,
        "Check MGO viscosity at the engine (usually at least 2–3 cSt — see maker). Use the fuel "
        "cooler/chiller if needed and switch off fuel heating and tracing."));
    checks.push_back(check(
        Level::Note,
        "Record in the log book: date, time and position when changeover started and completed, "
        "and the ROB of each compliant fuel (MARPOL Annex VI Reg. 14)."));

    Json rows = Json::array();
    for (double t : c.times) {
        double s = sulphurAt(c, t);
        bool reached = s <= c.tgt + 1e-9;
        rows.push_back(Json{{"cells", {duration(t), f(s, 3) + " %" + (reached ? " ✓" : "")}},
                            {"reached", reached},
                            {"mark", reached ? "hit" : ""}});
    }
    std::string copy = joinLines(
        {"FUEL CHANGEOVER PLAN", "From " + s0 + "% S to " + s1 + "% S, target ≤ " + tgt + "% S",
         "Mixing volume " + asTyped(c.vol) + " m3, consumption " + asTyped(c.cons) + " MT/day",
         "Time to target: " + toTarget +
             (c.hasTemp ? "; temperature change " + duration(c.tempHours) : ""),
         "Start changeover: " +
             (start.empty() ? total + " before ECA entry" : start + " (ship's time)") + " incl. " +
             margin + " h margin",
         "Log: time/position start & completion, ROB of compliant fuel."});
    std::string section =
        "<h2>ECA fuel changeover</h2>" +
        kvHtml({{"Sulphur", s0 + "% → " + s1 + "% (target " + tgt + "%)"},
                {"Time to target", toTarget},
                {"Start", start.empty() ? total + " before ECA" : start + " (ship's time)"}});
    return Json{
        {"tiles", tiles},
        {"checks", checks},
        {"rows", rows},
        {"html", tilesHtml(tiles, "bk") + checksHtml(checks, "bk") +
                     tableHtml({"After", "Sulphur at engine"}, rows, nullptr, "bk")},
        {"copy", copy},
        {"history",
         {{"name", "ECA changeover"}, {"value", total + " before ECA (" + s0 + "→" + s1 + "% S)"}}},
        {"figures",
         {{"flow", c.flow},
          {"hours", c.hoursToTarget},
          {"tempHours", c.tempHours},
          {"total", c.total}}},
        {"report", {{"html", section}}}};
}

// ---- Report
Json cmdReport(const Json& a) {
    auto part = [&](const char* k) -> const Json* {
        return (a.is_object() && a.contains(k) && a[k].is_object()) ? &a[k] : nullptr;
    };
    const Json *plan = part("plan"), *rec = part("receipt"), *ch = part("changeover");
    if (!plan && !rec && !ch)
        throw UserError("Make the bunker plan or the receipt check first, then print the report.");
    std::string vessel = trimmed(text(a, "vessel"));
    std::string grade = rec ? text(*rec, "grade") : "",
                port = rec ? text(*rec, "port") : trimmed(text(a, "port")),
                barge = rec ? text(*rec, "barge") : trimmed(text(a, "barge"));
    if (grade.empty()) grade = plan ? text(*plan, "grade") : "";
    if (grade.empty()) grade = trimmed(text(a, "grade"));

    std::vector<std::pair<std::string, std::string>> details = {
        {"Vessel", vessel}, {"Port", port}, {"Supplier / barge", barge}, {"Grade", grade}};
    if (rec) {
        details.push_back({"BDN quantity", text(*rec, "bdn")});
        details.push_back({"BDN density 15 °C", text(*rec, "dens")});
    }
    std::string html = "<h2>Bunkering details</h2>" + kvHtml(details);
    if (rec) html += text(*rec, "html");
    auto sounding = [&](const char* k, const char* title) {
        const Json* s = part(k);
        if (s) html += std::string("<h2>") + title + "</h2>" + text(*s, "cond") + text(*s, "table");
    };
    sounding("before", "Soundings before bunkering");
    sounding("after", "Soundings after bunkering");
    if (plan) html += text(*plan, "html");
    if (ch) html += text(*ch, "html");

    std::string sub = vessel.empty() ? "[Vessel]" : vessel;
    if (!port.empty()) sub += " · " + port;
    if (!grade.empty()) sub += " · " + grade;
    return Json{{"title", "Bunkering Report"},
                {"sub", sub},
                {"html", html},
                {"sign", {"Chief Engineer", "Master", "Supplier representative"}},
                {"file", "Bunker-report-" + text(a, "today")}};
}

// ---- Rows taken from the tank page and the plan
std::string snapDate(const Json& s) {
    std::string d = text(s, "dt");
    std::replace(d.begin(), d.end(), 'T', ' ');
    return d;
}
const Json* snapRow(const Json& snap, const std::string& name) {
    for (const auto& r : list(snap, "rows"))
        if (text(r, "name") == name) return &r;
    return nullptr;
}
const Json* objectAt(const Json& a, const char* k) {
    return (a.is_object() && a.contains(k) && a[k].is_object()) ? &a[k] : nullptr;
}

// "Load from Tank Sounding": the register's fuel tanks into the plan, present volumes from the
// newest saved sounding. The plan's cells are texts, as the user would type them.
Json cmdLoadTanks(const Json& a) {
    const Json& lib = list(a, "lib");
    const Json* snap = objectAt(a, "snap");
    if (lib.empty() && !snap)
        throw UserError(
            "No tank soundings saved yet. Go to Tank Sounding, enter the soundings and Save.");
    Json tanks = Json::array();
    for (const auto& t : list(a, "tanks"))
        if (t.is_object())
            tanks.push_back({{"n", text(t, "n")},
                             {"cap", text(t, "cap")},
                             {"cur", text(t, "cur")},
                             {"use", used(t)}});
    bool anyVolume = false;
    for (const auto& reg : lib) {
        std::string type = text(reg, "type");
        if (type != "FO" && type != "DO") continue;
        std::string name = text(reg, "name");
        Json* row = nullptr;
        for (auto& t : tanks)
            if (text(t, "n") == name) {
                row = &t;
                break;
            }
        if (!row) {
            tanks.push_back(Json{{"n", name}, {"cap", ""}, {"cur", ""}, {"use", true}});
            row = &tanks.back();
        }
        (*row)["use"] = true;
        auto cap = stored(reg, "cap");
        if (cap && *cap > 0) (*row)["cap"] = fmt::jsString(*cap);
        if (snap) {
            const Json* r = snapRow(*snap, name);
            auto vol = r ? stored(*r, "vol") : std::nullopt;
            if (vol) {
                (*row)["cur"] = fmt::jsString(std::round(*vol * 1000) / 1000);
                anyVolume = true;
            }
        }
    }
    return Json{
        {"tanks", tanks},
        {"toast", anyVolume ? "Present volumes loaded from the sounding of " + snapDate(*snap) + "."
                            : "Tanks loaded from your tank tables. Enter the present volumes."}};
}

// "Load before/after soundings": one receipt row per tank of the newest before and after soundings.
Json cmdLoadSoundings(const Json& a) {
    const Json* before = objectAt(a, "before");
    const Json* after = objectAt(a, "after");
    if (!before && !after)
        throw UserError(
            "No “Before bunkering” or “After bunkering” sounding saved yet. Save them in Tank "
            "Sounding first.");
    // The BDN density field as typed; a text that cannot be read counts as empty here.
    auto bdn = read::number(text(a, "brDens"), Kind::Decimal).get();
    std::vector<std::string> names;
    for (const Json* s : {before, after})
        if (s)
            for (const auto& r : list(*s, "rows")) {
                std::string n = text(r, "name");
                if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
            }
    auto vol3 = [](const Json* r) {
        auto v = r ? stored(*r, "vol") : std::nullopt;
        return v ? fmt::toFixed(*v, 3) : std::string();
    };
    Json rows = Json::array();
    for (const auto& n : names) {
        const Json* b = before ? snapRow(*before, n) : nullptr;
        const Json* f2 = after ? snapRow(*after, n) : nullptr;
        std::string bd;
        auto d = b ? stored(*b, "d") : std::nullopt;
        if (d && (!bdn || keepsOwnDensity(*d, *bdn))) bd = fmt::jsString(*d);
        rows.push_back(Json{{"n", n},
                            {"bv", b ? vol3(b) : "0"},
                            {"bt", b ? text(*b, "t") : ""},
                            {"bd", bd},
                            {"av", vol3(f2)},
                            {"at", f2 ? text(*f2, "t") : ""}});
    }
    Json out = {{"rows", rows},
                {"toast", "Loaded " + std::to_string(rows.size()) + " tanks: before " +
                              (before ? snapDate(*before) : "—") + ", after " +
                              (after ? snapDate(*after) : "—") + "."}};
    if (!after)
        out["alert"] =
            "No “After bunkering” sounding saved yet — fill the after volumes or save the after "
            "sounding in Tank Sounding.";
    return out;
}

// "Use my tank list": the plan's used tanks as receipt rows, the present volume as before volume.
Json cmdUseTanks(const Json& a) {
    Json rows = Json::array();
    for (const auto& r : list(a, "rows"))
        if (r.is_object()) rows.push_back(r);
    int named = 0, added = 0;
    for (const auto& t : list(a, "tanks")) {
        std::string n = trimmed(text(t, "n"));
        if (n.empty() || !used(t)) continue;
        ++named;
        bool listed = false;
        for (const auto& r : rows) listed = listed || trimmed(text(r, "n")) == n;
        if (listed) continue;
        rows.push_back(
            Json{{"n", n}, {"bv", text(t, "cur")}, {"bt", ""}, {"bd", ""}, {"av", ""}, {"at", ""}});
        ++added;
    }
    std::string toast = added ? "Added " + std::to_string(added) +
                                    " tank(s) from your list. Check the “before” volumes."
                        : named ? "All tanks from the plan are already listed."
                                : "No tanks saved yet — add them in the Bunker plan first.";
    return Json{{"rows", rows}, {"added", added}, {"toast", toast}};
}

ZF_COMMAND("bunkerPlan", cmdPlan);
ZF_COMMAND("bunkerReceipt", cmdReceipt);
ZF_COMMAND("bunkerChangeover", cmdChangeover);
ZF_COMMAND("bunkerReport", cmdReport);
ZF_COMMAND("bunkerLoadTanks", cmdLoadTanks);
ZF_COMMAND("bunkerLoadSoundings", cmdLoadSoundings);
ZF_COMMAND("bunkerUseTanks", cmdUseTanks);

}  // namespace
}  // namespace zf::bunker

// What the bunker planner keeps and guards.
namespace zf::calc {
using guards::range;
ZF_STORE_KEY("zefra_engine_bunker_v1", "bunker planner", Object, nullptr);
// The sample's tanks and receipt replace the stored planner; the user's own lists are asked for.
ZF_SAMPLE_PAGE({"fuel", "zefra_engine_bunker_v1", "", "", "", "tanks,rec",
                "Load the sample bunker figures?",
                "Your tank list and bunker entries are set aside while you look at the sample. "
                "Tap Clear to get them back exactly as they are now.",
                "Load sample"});
ZF_SAMPLE_CLEAR_ASK({"fuel", "Clear this page?",
                     "Bunker plan, receipt check, changeover and calculator inputs are cleared. "
                     "Your saved tank list is kept.",
                     "Clear", false, "Cleared."});
ZF_GUARD_RULES(
    vcf::temperatureGuard({"bpTemp", "chT0", "chT1"}),
    vcf::densityGuard({"bpDens", "brDens", "chDens"}),
    range({"bpFill"}, 50, 98,
          "Maximum fill is normally 85–98 % (SOLAS / company rule: never above 98 %)."),
    sulphurGuard({"chS0", "chS1", "chTgt"}),
    range({"chCons"}, 0.5, 500,
          "Consumption from this system looks impossible — enter MT per day (0.5–500)."));
}  // namespace zf::calc
