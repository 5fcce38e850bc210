// Bunker planner: the plan by tank in loading order, the receipt check of the ship's figure
// against the bunker delivery note, and the fuel changeover time before an emission control area.
//
// Plain C++ on numbers (NaN for a field left empty); the commands in bunker.cpp turn the results
// into the texts of the cards, the copies, the letter of protest and the report.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zf::bunker {

struct Check {
    std::string level;  // "error", "warning", "note" or "ok"
    std::string text;
};

// ---- Bunker plan
struct PlanTank {
    std::string name;
    double cap = 0;  // 100 % capacity, m³ (NaN when not given)
    double cur = 0;  // present volume, m³ (NaN when not given)
    bool use = true;
};
struct PlanInput {
    double dens, temp, fill, nom, rate;  // NaN when empty
    std::vector<PlanTank> tanks;
};
struct PlanRow {
    std::string name;
    bool used = true;
    double now = 0, nowPct = 0, spaceMt = 0, load = 0, finalPct = 0;
};
struct Plan {
    double vcf = 0, wcf = 0, perM3 = 0;  // tonnes in air per observed m³ = VCF × WCF
    double space = 0;                    // total space of the used tanks, MT
    double loaded = 0;                   // sum of the loads, MT
    bool hasNom = false, fits = true;
    int tanksLoaded = 0;
    double nomM3 = 0, hours = 0;  // hours NaN without a rate or a nomination
    std::vector<PlanRow> rows;
    std::vector<std::string> aboveFill;  // warnings, in tank order
};
// Throws zf::UserError with the card's message when a field is missing.
Plan makePlan(const PlanInput& in);

// ---- Receipt check
struct ReceiptRowInput {
    std::string name;
    std::optional<double> bv, bt, av, at;
    std::optional<double> bd;  // old fuel density as typed
    bool bdTyped = false;      // something was typed as old density (a number or not)
};
struct ReceiptRow {
    std::string name;
    std::string error;  // row left out of the totals when set
    std::string warning;
    double oldDens = 0, v15Before = 0, mtBefore = 0, v15After = 0, mtAfter = 0, densAfter = 0;
    double v15Received = 0, received = 0;
    bool blend = false;
};
struct Receipt {
    std::vector<ReceiptRow> rows;  // rows with a name or an after volume, in input order
    int usable = 0;
    double sumBefore = 0, sumAfter = 0, figure = 0, v15Received = 0;
    bool hasBdn = false, isShort = false, isOver = false, anyBlend = false;
    double bdn = 0, dens = 0, tol = 0.5, diff = 0, pct = 0;
};
// bdn and tol NaN when empty; throws zf::UserError for a BDN density outside 610–1100 kg/m³.
Receipt checkReceipt(double bdn, double dens, double tol, const std::vector<ReceiptRowInput>& rows);

// One tank before and after bunkering; the density of the blend after it, by six steps.
ReceiptRow receiptRow(const ReceiptRowInput& in, double bdnDens);

// ---- ECA changeover
struct ChangeoverInput {
    double vol, cons, dens, s0, s1, tgt, margin, t0, t1, rate;  // NaN when empty
};
struct Changeover {
    double dens = 900, flow = 0, tau = 0, hoursToTarget = 0, tempHours = 0, margin = 0, total = 0;
    bool hasTemp = false, alreadyBelow = false, tempDecides = false;
    double step = 0.25;
    std::vector<double> times;  // table rows, hours after the start
};
Changeover changeover(const ChangeoverInput& in);
// Sulphur at the engine t hours after the start, with full mixing in the volume.
double sulphurAt(const ChangeoverInput& in, const Changeover& c, double t);

// "H h MM min" after rounding to whole minutes.
std::string duration(double hours);
// The local date-time "YYYY-MM-DDTHH:MM" less a number of whole minutes, as "DD-MON-YYYY HHMM";
// empty when the text is not such a date-time.
std::string startTime(const std::string& entry, long minutesBefore);

}  // namespace zf::bunker
