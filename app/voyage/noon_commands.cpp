// Noon report: the commands (the typed form and the log in, every figure and text out), what the
// module keeps and what it guards.
#include <cmath>

#include "calc/field_guards.hpp"
#include "core/args.hpp"
#include "core/format.hpp"
#include "core/read.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/view.hpp"
#include "shell/guards.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"
#include "voyage/noon.hpp"

namespace zf::voyage::noon {
namespace {

using read::Kind;

// A member as text: a string as it stands, a number as the page would write it, else "".
std::string textOf(const Json& obj, const std::string& key) {
    // Absent, null, boolean and nested members all come back as "", the same as a blank field, so
    // callers cannot tell a missing member from an empty one.
    if (!obj.is_object()) return "";
    auto it = obj.find(key);
    if (it == obj.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    // A stored number is turned back into text so that it passes through the same Reader as typed
    // text; a setup with pitch 5.4 as a number reads like one with "5.4". A number that is not
    // finite falls through to "".
    if (it->is_number() && std::isfinite(it->get<double>()))
        return fmt::jsString(it->get<double>());
    return "";
}
// The counterpart of textOf for saved records: it accepts JSON numbers and nothing else, so a
// numeric string such as "24" gives none. Infinity becomes none too, which means callers need to
// test has() and nothing more.
double numOf(const Json& obj, const char* key) {
    if (!obj.is_object()) return none;
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_number()) return none;
    double v = it->get<double>();
    return std::isfinite(v) ? v : none;
}
// JSON has no NaN or infinity, so an unknown figure is written as null. numOf reads that null back
// as none, which keeps "unknown" intact through a save and a load.
Json numJson(double v) { return std::isfinite(v) ? Json(v) : Json(); }

// Typed texts read by the one reader; a text that cannot be read is listed with its field id
// and the refusal that names the field, and counts as no value.
struct Reader {
    // Filled in reading order while the setup and form are decoded; the commands then turn the
    // list into error rows or the "refused" array. One Reader must therefore serve a whole
    // command, or part of the refusals would be lost.
    std::vector<std::pair<std::string, std::string>> refused;  // field id or cell key, message
    double read(const std::string& id, const std::string& text, Kind kind, const std::string& label,
                const std::string& example) {
        // Three outcomes: a readable text gives its value, a blank gives none silently, and an
        // unreadable text gives none plus an entry in refused. The calculation goes on in each
        // case, so one bad field does not stop the other figures.
        read::Reading r = read::number(text, kind);
        if (r.ok()) return r.value;
        if (!r.empty()) refused.push_back({id, read::refusal(r, text, label, example)});
        return none;
    }
};

// The form fields that hold numbers: id, kind, label with unit, example.
struct NumField {
    // The id is both the key looked up in the snapshot's "v" object and the id reported with a
    // refusal, so it must match the field's id on the page.
    const char* id;
    Kind kind;
    const char* label;
    const char* example;
};
// The order of these rows is tied to the slots array in decodeForm, which pairs them by position
// alone. A row added, removed or moved here needs the same change there, otherwise a value lands
// in the wrong member or the write runs past the array.
const NumField kFields[] = {
    {"nrLatD", Kind::Decimal, "Latitude (degrees)", "10"},
    {"nrLatM", Kind::Decimal, "Latitude (minutes)", "15.4"},
    {"nrLonD", Kind::Decimal, "Longitude (degrees)", "115"},
    {"nrLonM", Kind::Decimal, "Longitude (minutes)", "55.0"},
    {"nrHrs", Kind::Decimal, "Steaming hours (h)", "24.0"},
    {"nrStop", Kind::Decimal, "Stoppage (h)", "1.5"},
    {"nrDist", Kind::Either, "Distance observed (NM)", "300.7"},
    {"nrDtg", Kind::Grouped, "Distance to go (NM)", "980"},
    {"nrRpm", Kind::Decimal, "ME average RPM", "78.5"},
    {"nrRev", Kind::Grouped, "ME revolution counter", "5125380"},
    {"nrKw", Kind::Grouped, "ME average power (kW)", "6650"},
    {"nrCur", Kind::Decimal, "Current (kn, + favourable)", "0.3"},
};

// Builds the setup from stored or typed members, starting from the defaults of Setup, so a value
// that is not an object yields the default setup. Texts that cannot be read go to the Reader and
// leave their figure as none, except the time zone, which falls back to 0.
Setup decodeSetup(const Json& s, Reader& rd) {
    Setup out;
    if (!s.is_object()) return out;
    out.ship = textOf(s, "ship");
    out.imo = textOf(s, "imo");
    out.master = textOf(s, "master");
    out.ce = textOf(s, "ce");
    out.mail = textOf(s, "mail");
    out.pitch = rd.read("nrPitch", textOf(s, "pitch"), Kind::Decimal, "Propeller pitch (m)", "5.4");
    out.mcr = rd.read("nrMcr", textOf(s, "mcr"), Kind::Grouped, "ME MCR (kW)", "9960");
    // A missing or blank zone keeps the default of UTC+8. A zone that is typed but unreadable is
    // refused and counted as UTC+0, because the offset must be a number for the time conversions.
    if (s.contains("utc") && !textOf(s, "utc").empty()) {
        double u =
            rd.read("nrUtc", textOf(s, "utc"), Kind::Decimal, "Ship's time zone (h from UTC)", "8");
        out.utc = has(u) ? u : 0;
    }
    if (s.contains("grades") && s["grades"].is_array()) {
        std::vector<std::string> g;
        // The outer loop runs over allGrades(), so the result takes that order whatever the order
        // in the setup, and unknown names drop out. With ["LSMGO","VLSFO"] stored and VLSFO listed
        // first, VLSFO comes first.
        for (const auto& name : allGrades())
            for (const auto& x : s["grades"])
                if (x.is_string() && x.get<std::string>() == name) g.push_back(name);
        // An empty or wholly unknown selection keeps the default grades, so the fuel table has
        // rows to work with.
        if (!g.empty()) out.grades = g;
    }
    out.density = rd.read("nrDD", textOf(s, "dD"), Kind::Decimal, "Diesel density (kg/m³)", "850");
    // Litres take effect only with a density from 600 to 1100 kg/m³, both ends included. With "L"
    // chosen and a density of 85 the setup stays in tonnes, since factor() needs a believable
    // density. cmdSetupCheck applies the same limits and must be changed together with this line.
    out.litres =
        textOf(s, "dU") == "L" && has(out.density) && out.density >= 600 && out.density <= 1100;
    out.dec = textOf(s, "dec") == "2" ? 2 : 3;
    out.cpSpd =
        rd.read("nrCpSpd", textOf(s, "cpSpd"), Kind::Decimal, "Warranted speed (kn)", "12.5");
    out.cpCons = rd.read("nrCpCons", textOf(s, "cpCons"), Kind::Either,
                         "Warranted ME consumption (MT/day)", "27");
    // The select offers a few Beaufort limits; a value other than 3 or 5, a blank included, means
    // 4.
    std::string bf = textOf(s, "cpBf");
    out.cpBf = bf == "3" ? 3 : bf == "5" ? 5 : 4;
    // A missing member keeps the default tolerance of 5 %, while a member that is present but
    // blank gives none. The two cases differ on purpose of the contains test, so removing it would
    // turn older setups without the member into "no tolerance".
    if (s.contains("cpTol"))
        out.cpTol =
            rd.read("nrCpTol", textOf(s, "cpTol"), Kind::Decimal, "CP tolerance (± %)", "5");
    return out;
}

// Turns one stored record into the form the calculation reads. It never throws for missing
// members: each has a fallback, either none for "unknown" or 0 where a sum is expected.
Saved decodeSaved(const Json& s) {
    Saved r;
    r.id = textOf(s, "id");
    r.type = textOf(s, "type");
    if (r.type.empty()) r.type = "noon";
    r.voy = textOf(s, "voy");
    r.pos = textOf(s, "pos");
    r.text = textOf(s, "text");
    r.utc = numOf(s, "utc");
    r.off = has(numOf(s, "off")) ? numOf(s, "off") : 0;
    r.lat = numOf(s, "lat");
    r.lon = numOf(s, "lon");
    // Latitude and longitude are used as a pair. If either is missing, both are dropped and the
    // position text is parsed instead, so a record holding just a text such as "13-40.0N
    // 119-40.0E" still has coordinates. Without a readable text both stay none.
    if (!has(r.lat) || !has(r.lon)) {
        r.lat = r.lon = none;
        if (auto p = parsePosition(r.pos)) {
            r.lat = p->lat;
            r.lon = p->lon;
        }
    }
    // Distance, hours and fuel are plain amounts that can be added up, so unknown becomes 0; a NaN
    // among them would make a whole sum NaN. The counter, speed, slip and daily figures below stay
    // none, because 0 would be taken for a real reading.
    auto z = [](double v) { return has(v) ? v : 0.0; };
    r.dist = z(numOf(s, "dist"));
    r.hrs = z(numOf(s, "hrs"));
    r.fuel = z(numOf(s, "fuel"));
    r.rev = numOf(s, "rev");
    r.spd = numOf(s, "spd");
    r.slip = numOf(s, "slip");
    r.meDay = numOf(s, "meDay");
    // ROB entries that are not finite numbers are left out of the map instead of being stored as
    // 0, so an unknown grade does not look like an empty tank.
    if (s.is_object() && s.contains("rob") && s["rob"].is_object())
        for (auto it = s["rob"].begin(); it != s["rob"].end(); ++it)
            if (it->is_number() && std::isfinite(it->get<double>()))
                r.rob[it.key()] = it->get<double>();
    if (s.is_object() && s.contains("lo")) {
        r.loCyl = numOf(s["lo"], "cyl");
        r.loMes = numOf(s["lo"], "mes");
        r.loAes = numOf(s["lo"], "aes");
    }
    r.fw = numOf(s, "fw");
    // The order matters from here to the end: isSample needs the stored flag and the text, so both
    // must be set before the call, and the text can be cleared only after it. Clearing also keeps
    // the held log small.
    r.sample = s.is_object() && s.value("sample", false) == true;
    // Whether it is a sample is all the calculation needs of the text: decided once here, so a
    // keystroke does not search every saved text again.
    r.sample = isSample(r);
    r.text.clear();
    return r;
}

// Writes the members that decodeSaved reads, under the same names; a new member must be added to
// both. The id and text are left to the caller, as cmdSample shows by adding "id", "text", "form"
// and "saved" itself.
Json encodeSaved(const Saved& s) {
    Json rob = Json::object();
    for (const auto& [g, v] : s.rob) rob[g] = v;
    return Json{
        {"type", s.type},
        {"voy", s.voy},
        {"utc", numJson(s.utc)},
        {"off", s.off},
        {"pos", s.pos},
        {"lat", numJson(s.lat)},
        {"lon", numJson(s.lon)},
        {"dist", s.dist},
        {"hrs", s.hrs},
        {"spd", numJson(s.spd)},
        {"slip", numJson(s.slip)},
        {"meDay", numJson(s.meDay)},
        {"fuel", s.fuel},
        {"rev", numJson(s.rev)},
        {"rob", rob},
        {"lo", {{"cyl", numJson(s.loCyl)}, {"mes", numJson(s.loMes)}, {"aes", numJson(s.loAes)}}},
        {"fw", numJson(s.fw)},
        {"sample", s.sample}};
}

// The saved log as the core last received it from the page: the recalculation at each keystroke
// then sends only the form. The loader and "noonLog" replace it; a "log" argument overrides it.
std::vector<Saved>& heldLog() {
    // A function-local static is created at first use and lives until the program ends. Callers
    // get a reference to the one list, so assigning through it replaces the log for every later
    // command that brings no "log" of its own.
    static std::vector<Saved> log;
    return log;
}
// Entries that are not objects are dropped without notice, and a value that is not an array gives
// an empty list. Unlike cmdLoad it does not ask for an id or a time.
std::vector<Saved> decodeList(const Json& list) {
    std::vector<Saved> log;
    if (list.is_array())
        for (const auto& s : list)
            if (s.is_object()) log.push_back(decodeSaved(s));
    return log;
}
// The log of a command: its "log" argument when given, else the held one.
const std::vector<Saved>& logOf(const Json& a, std::vector<Saved>& own) {
    // An absent "log" means the held list, but an empty array is a real, empty log and does not
    // fall back. A given log is decoded into the caller's own vector and returned by reference, so
    // that vector must outlive every use of the result; the held list is left untouched.
    if (!a.is_object() || !a.contains("log")) return heldLog();
    if (!a["log"].is_array()) throw UserError("log must be the array of saved reports");
    own = decodeList(a["log"]);
    return own;
}

// Reads the page's snapshot: "v" holds the fields by id, "tb" the table cells by key. The setup
// must be decoded first, since its grades decide which fuel cells are read and its units decide
// the labels in refusals.
Form decodeForm(const Json& snap, const Setup& setup, Reader& rd) {
    Form f;
    const Json none_;
    const Json& v = snap.is_object() && snap.contains("v") ? snap["v"] : none_;
    const Json& tb = snap.is_object() && snap.contains("tb") ? snap["tb"] : none_;
    // An unknown or missing type code leaves the default, Noon.
    if (auto t = typeByCode(textOf(snap, "type"))) f.type = *t;
    f.voy = textOf(v, "nrVoy");
    f.dt = textOf(v, "nrDt");
    f.from = textOf(v, "nrFrom");
    f.to = textOf(v, "nrTo");
    f.latH = textOf(v, "nrLatH") == "S" ? "S" : "N";
    f.lonH = textOf(v, "nrLonH") == "W" ? "W" : "E";
    f.course = textOf(v, "nrCourse");
    f.etaIn = textOf(v, "nrEtaIn");
    f.scav = textOf(v, "nrScav");
    f.exh = textOf(v, "nrExh");
    f.tc = textOf(v, "nrTc");
    f.wd = textOf(v, "nrWd");
    f.swell = textOf(v, "nrSwell");
    f.dg = textOf(v, "nrDg");
    f.blr = textOf(v, "nrBlr");
    f.rem = textOf(v, "nrRem");
    std::string bf = textOf(v, "nrBf"), sea = textOf(v, "nrSea");
    // A blank select keeps the defaults of Beaufort 4 and sea state 3. The test for blank is
    // needed because atoi gives 0 for an empty text, which would read as a calm.
    if (!bf.empty()) f.bf = std::atoi(bf.c_str());
    if (!sea.empty()) f.sea = std::atoi(sea.c_str());
    // Destinations for kFields, matched by position: the first row, nrLatD, goes to latD, and the
    // last, nrCur, to cur. Both lists hold twelve entries and must stay in step.
    double* slots[] = {&f.latD, &f.latM, &f.lonD, &f.lonM, &f.hrs, &f.stop,
                       &f.dist, &f.dtg,  &f.rpm,  &f.rev,  &f.kw,  &f.cur};
    size_t i = 0;
    for (const auto& nf : kFields)
        *slots[i++] = rd.read(nf.id, textOf(v, nf.id), nf.kind, nf.label, nf.example);
    // No stoppage typed means no stoppage, so it becomes 0 and can be subtracted from a time. The
    // other fields keep none, because a blank there means the figure is unknown.
    if (!has(f.stop)) f.stop = 0;
    // The text "1" and the number 1 both mark the hours as typed, since textOf writes the number
    // as text. A JSON true comes back as "" and does not.
    f.hrsTyped = textOf(snap, "hrsT") == "1";
    // Null, 0, false and "" count as not typed, following the page's own idea of a false value.
    // The keys, such as "fuel|VLSFO", say which "Last ROB" inputs hold the user's figure and not
    // the carried one.
    if (snap.is_object() && snap.contains("lastT") && snap["lastT"].is_object())
        for (auto it = snap["lastT"].begin(); it != snap["lastT"].end(); ++it)
            f.lastTyped[it.key()] = !it->is_null() && *it != 0 && *it != false && *it != "";

    // The zero flag separates two meanings of a blank cell. For consumption and receipts a blank
    // is 0, so totals work on a half-filled table; for "Last ROB" and the sounding it stays none,
    // because 0 would mean an empty tank. A refused text is treated as a blank after being listed.
    auto cell = [&](const std::string& key, const std::string& label, bool zero) {
        std::string text = textOf(tb, key);
        double x = rd.read(key, text, Kind::Either, label, "27.85");
        return has(x) ? x : zero ? 0.0 : none;
    };
    static const std::pair<const char*, const char*> rows[] = {{"me", "ME cons"},
                                                               {"ae", "AE cons"},
                                                               {"blr", "Boiler cons"},
                                                               {"oth", "Other cons"},
                                                               {"rcv", "Received"}};
    // Values stay in the unit they were typed in, litres or tonnes, and the label follows that
    // unit so a refusal names it. Cells of a grade that is not in the setup are not read at all.
    for (const auto& g : setup.grades) {
        const std::string unit = inLitres(setup, g) ? " (litres)" : " (MT)";
        GradeIn in;
        in.last = cell("fuel|" + g + "|last", g + " Last ROB" + unit, false);
        // Paired by position with the rows table above: me, ae, blr, oth, rcv. The loop count,
        // both lists and the cell keys on the page have to change together.
        double* vals[] = {&in.me, &in.ae, &in.blr, &in.oth, &in.rcv};
        for (int j = 0; j < 5; ++j)
            *vals[j] =
                cell("fuel|" + g + "|" + rows[j].first, g + " " + rows[j].second + unit, true);
        in.snd = cell("fuel|" + g + "|snd", g + " ROB (sounding)" + unit, false);
        f.fuel[g] = in;
    }
    static const std::pair<const char*, const char*> lo[] = {
        {"cyl", "ME cyl"}, {"mes", "ME sys"}, {"aes", "AE sys"}};
    // Slot 0 is cylinder oil, 1 the main engine system oil and 2 the auxiliary engine system oil,
    // the order in which the Form arrays are laid out.
    for (int j = 0; j < 3; ++j) {
        std::string c = lo[j].first, l = lo[j].second;
        f.loLast[j] = cell("lo|" + c + "|last", l + " Last ROB (litres)", false);
        f.loC[j] = cell("lo|" + c + "|c", l + " Consumed (litres)", true);
        f.loRcv[j] = cell("lo|" + c + "|rcv", l + " Received (litres)", true);
    }
    f.fwLast = cell("fw|fw|last", "Fresh water Last ROB (MT)", false);
    f.fwProd = cell("fw|fw|prod", "Fresh water Produced (MT)", true);
    f.fwC = cell("fw|fw|c", "Fresh water Consumed (MT)", true);
    f.fwRcv = cell("fw|fw|rcv", "Fresh water Received (MT)", true);
    return f;
}

// Info leaves the switch and shares the final return, which also covers a value outside the
// enumeration. With no default label, a compiler can still warn when a new level is not handled.
// cmdCompute compares the result with "error", so that word must not change alone.
const char* levelName(Level l) {
    switch (l) {
        case Level::Err:
            return "error";
        case Level::Warn:
            return "warning";
        case Level::Ok:
            return "ok";
        case Level::Info:
            break;
    }
    return "note";
}

// Figures that are not finite (a typed 1e308 and the like) are refused rather than shown.
void refuseInfinite(const Result& r) {
    // Infinity is tested, not NaN: NaN is the normal sign of a figure that is not known and has to
    // pass. Two typed values of 1e308 added together overflow to infinity and are refused here,
    // before any text is built from them.
    const double figures[] = {r.speed,  r.engDist, r.slip,    r.meTotal, r.allTotal, r.meDay,
                              r.allDay, r.sfoc,    r.cylRate, r.fwRob,   r.gc,       r.eta};
    for (double x : figures)
        if (std::isinf(x))
            throw UserError(
                "The report cannot be computed from these figures (a result is not a finite "
                "number) — check the consumption, hours and power.");
    // The grades are checked apart from the other figures so that the message can name the one at
    // fault.
    for (const auto& g : r.grades)
        if (std::isinf(g.rob) || std::isinf(g.total))
            throw UserError("The ROB of " + g.grade +
                            " cannot be computed from these figures (not a finite number).");
}

// Runs the whole report for the page: the setup and form are decoded through one Reader, compute
// works on them with the log, and the result is turned into JSON. A bad field becomes an error row
// in the answer, while a form that is not an object, a log that is not an array or an infinite
// result ends the command with a UserError.
Json cmdCompute(const Json& a) {
    Reader rd;
    Setup setup = decodeSetup(a.is_object() && a.contains("setup") ? a["setup"] : Json(), rd);
    const Json snap = a.is_object() && a.contains("form") ? a["form"] : Json::object();
    if (!snap.is_object()) throw UserError("form must be the form snapshot object");
    Form form = decodeForm(snap, setup, rd);
    // Declared before the result because it may hold the log handed to compute, and Result carries
    // a pointer to a previous report. Declared in this order, the vector is destroyed after the
    // result.
    std::vector<Saved> own;
    Result r = compute(setup, form, logOf(a, own), args::str(a, "editId"));
    refuseInfinite(r);

    Json checksJ = Json::array();
    // Refused texts come first in the list, so the reason why a figure is missing stands above the
    // checks that follow from its absence.
    for (const auto& [id, msg] : rd.refused)
        checksJ.push_back(view::check(view::Level::Error, msg));
    for (const auto& c : checks(r)) {
        // An all-clear row is left out while a text is refused: the refused value was counted as
        // blank, so the check did not see what the user typed.
        if (c.level == Level::Ok && !rd.refused.empty()) continue;
        checksJ.push_back(Json{{"level", levelName(c.level)}, {"text", c.text}});
    }
    Json tilesJ = Json::array();
    for (const auto& t : tiles(r)) tilesJ.push_back(view::tile(t.cap, t.value, t.sub, t.mark));
    view::Pairs calc;
    for (const auto& [k, v] : calcRows(r)) calc.push_back({k, v});
    Hints h = hints(r);
    Json refused = Json::array();
    for (const auto& [id, msg] : rd.refused) refused.push_back({{"id", id}, {"message", msg}});
    // Scanned after both the refused texts and the checks are in the list, so the flag is taken
    // from the very rows the page shows.
    bool err = false;
    for (const auto& c : checksJ)
        if (c["level"] == "error") err = true;

    Json fill = Json::object();
    // Adding "|last" gives the key of the table cell, the same form decodeForm reads: "fuel|VLSFO"
    // becomes "fuel|VLSFO|last". The page can write the value straight into that input.
    for (const auto& [k, v] : r.carried) fill[k + "|last"] = v;
    const std::string title = typeInfo(form.type).title;
    const std::string ship = setup.ship.empty() ? "SHIP" : setup.ship;
    std::string shipUpper = ship;
    // The cast to unsigned char is required, because toupper is undefined for negative values and
    // the bytes of a non-ASCII ship name may be negative as char.
    for (auto& c : shipUpper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Unknown figures leave as null through numJson, and unknown times as "" or "-". The automatic
    // hours go out as text because the page puts them into an input. The file name takes the first
    // 11 characters of the formatted time, exactly the DD-MMM-YYYY part, so the clock time stays
    // out of it.
    Json out{{"ok", true},
             {"sea", r.sea},
             {"title", title},
             {"utc", numJson(r.utc)},
             {"time", has(r.utc) ? formatTime(r.utc, r.offset) : ""},
             {"elapsed", numJson(r.elapsed)},
             {"hours", numJson(r.hours)},
             {"autoHours", has(r.autoHours) ? Json(fmt::jsString(r.autoHours)) : Json()},
             {"gc", numJson(r.gc)},
             {"gcUse", has(r.gc) ? fmt::toFixed(r.gc, 1) : ""},
             {"distance", numJson(form.dist)},
             {"speed", numJson(r.speed)},
             {"slip", numJson(r.slip)},
             {"revs", numJson(r.revs)},
             {"revSource", r.revSource},
             {"engDist", numJson(r.engDist)},
             {"meDay", numJson(r.meDay)},
             {"allDay", numJson(r.allDay)},
             {"sfoc", numJson(r.sfoc)},
             {"eta", numJson(r.eta)},
             {"pos", r.pos},
             {"hasErr", err},
             {"refused", refused},
             {"fill", fill},
             {"cells", r.carried.empty() ? Json::object() : Json::object()},
             {"neg", negativeCells(r)},
             {"hints", {{"prev", h.prevInfo}, {"hrs", h.hrs}, {"gc", h.gc}, {"rev", h.rev}}},
             {"checks", checksJ},
             {"checksHtml", view::checksHtml(checksJ, "nr")},
             {"tiles", tilesJ},
             {"tilesHtml", view::tilesHtml(tilesJ, "nr")},
             {"calcHtml", view::kvHtml(calc)},
             {"shareTitle", ship + " " + title},
             {"mailSubject", shipUpper + " — " + title + " " +
                                 (has(r.utc) ? formatTime(r.utc, r.offset) : "-") + " LT"},
             {"report",
              {{"title", ship + " — " + title},
               {"sub", (has(r.utc) ? formatTime(r.utc, r.offset) + " LT" : std::string("-")) +
                           (form.voy.empty() ? "" : " · Voy " + form.voy)},
               {"file", "Noon-Report-" + fileSafe(setup.ship) +
                            (has(r.utc) ? "-" + formatTime(r.utc, r.offset).substr(0, 11) : "")}}}};
    Json cellsJ = Json::object();
    for (const auto& [k, v] : cells(r)) cellsJ[k] = v;
    out["cells"] = cellsJ;
    Json vtd{
        {"count", r.vtdCount}, {"dist", r.vtdDist}, {"hours", r.vtdHours}, {"fuel", r.vtdFuel}};
    out["vtd"] = vtd;
    Json grades = Json::array();
    for (const auto& g : r.grades)
        grades.push_back({{"grade", g.grade},
                          {"rob", numJson(g.rob)},
                          {"total", g.total},
                          {"calc", numJson(g.calc)},
                          {"litres", g.litres}});
    out["grades"] = grades;
    // The page's keystroke asks for the one layout it shows ("layout": "full" or "short") and
    // gets the saved record only when it saves ("record": true); callers that name neither get
    // both texts and the record.
    const std::string layout = args::str(a, "layout");
    if (layout != "short") out["full"] = fullText(r);
    if (layout != "full") out["short"] = shortText(r);
    if (layout.empty() || args::flag(a, "record")) out["record"] = encodeSaved(toSaved(r));
    return out;
}

// The lists the page fills its selects, tables and type buttons from.
Json cmdTables(const Json& a) {
    // The Reader is needed for decoding, but its refusals are not returned: the lists must be
    // available even when the setup holds an unreadable figure.
    Reader rd;
    Setup setup = decodeSetup(a.is_object() && a.contains("setup") ? a["setup"] : Json(), rd);
    Json t = Json::array();
    for (const auto& i : types())
        t.push_back({{"code", i.code}, {"button", i.button}, {"title", i.title}});
    // The unit and factor come from the same functions the calculation uses, so the table heads
    // agree with the way the cells are read. The factor "k" is also what cmdConvert compares with
    // after a change of units.
    Json grades = Json::array();
    for (const auto& g : setup.grades)
        grades.push_back({{"grade", g},
                          {"unit", inLitres(setup, g) ? "litres" : "MT"},
                          {"k", factor(setup, g)}});
    return Json{{"types", t},
                {"allGrades", allGrades()},
                {"grades", grades},
                {"wind", windDirections()},
                {"bf", beaufortLabels()},
                {"sea", seaStateLabels()},
                {"summary", setupSummary(setup)}};
}

// Step R's conversion: fuel entries whose grade changed between tonnes and litres since the
// snapshot (`k` then, the setup's factor now) converted; litres whole, tonnes to 3 decimals.
Json cmdConvert(const Json& a) {
    // Works from the factor at the time of the snapshot to the factor of the setup now. Grades
    // outside the current setup and cells that hold no readable number are returned as they came.
    Reader rd;
    Setup setup = decodeSetup(a.is_object() && a.contains("setup") ? a["setup"] : Json(), rd);
    Json tb = a.is_object() && a.contains("tb") && a["tb"].is_object() ? a["tb"] : Json::object();
    const Json k = a.is_object() && a.contains("k") ? a["k"] : Json();
    Json out = tb;
    for (const auto& g : setup.grades) {
        double before = numOf(k, g.c_str()), now = factor(setup, g);
        // A factor of 1 means tonnes. Conversion is needed when exactly one side is 1; if both are
        // litres with different densities, the typed litres stand. A grade with no earlier factor
        // is skipped, as there is nothing to convert from.
        if (!has(before) || (before == 1) == (now == 1)) continue;
        // The loop walks tb and writes to the copy, so it reads original values throughout. The
        // closing "|" in the prefix stops a grade from matching another whose name merely begins
        // with the same letters.
        for (auto it = tb.begin(); it != tb.end(); ++it) {
            if (it.key().rfind("fuel|" + g + "|", 0) != 0) continue;
            read::Reading rdg = read::number(textOf(tb, it.key()), Kind::Either);
            if (!rdg.ok()) continue;
            // The value goes through tonnes: times the old factor, divided by the new one. With a
            // new factor of 0.00085, 8.5 tonnes become 8.5 × 1 / 0.00085 = 10000 litres, and the
            // way back gives 10000 × 0.00085 = 8.5. Adding 0.5 before floor rounds to nearest and
            // also absorbs the small error of the division.
            double x = rdg.value * before / now;
            out[it.key()] = now != 1 ? fmt::jsString(std::floor(x + 0.5))
                                     : fmt::jsString(std::floor(x * 1000 + 0.5) / 1000);
        }
    }
    return Json{{"tb", out}};
}

const char* kSampleShip = "MV SAMPLE STAR";

// Step S: the setup as typed, checked before it is stored.
Json cmdSetupCheck(const Json& a) {
    // Works on a copy of the setup and returns it corrected; storing it is left to the page. An
    // unreadable figure does not stop the save, it is listed in "refused"; a setup with no grade
    // is the case that answers ok false.
    Json s = a.is_object() && a.contains("setup") && a["setup"].is_object() ? a["setup"]
                                                                            : Json::object();
    // Trimming comes first because the comparisons below are exact: an IMO number with a trailing
    // blank would otherwise not match.
    for (auto it = s.begin(); it != s.end(); ++it)
        if (it->is_string()) {
            std::string v = it->get<std::string>();
            // The length is e - b + 1, as both ends are included: "  5.4 " has b = 2 and e = 4,
            // giving three characters, "5.4". A text of blanks alone has no b and becomes "".
            size_t b = v.find_first_not_of(" \t\r\n"), e = v.find_last_not_of(" \t\r\n");
            *it = b == std::string::npos ? "" : v.substr(b, e - b + 1);
        }
    Json out{{"ok", true}};
    // Sample clean-up: the sample ship's figures left under another ship's name.
    std::string ship = textOf(s, "ship");
    // Upper case is used for the search only, so "mv sample star" still counts as the sample ship;
    // the name returned keeps its own spelling.
    std::string up = ship;
    for (auto& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    Json cleared = Json::array();
    // Cleaning needs three things: a ship name, a name without SAMPLE in it, and the sample's IMO
    // number. A blank name is left alone, since it does not show that another ship is meant.
    if (!ship.empty() && up.find("SAMPLE") == std::string::npos && textOf(s, "imo") == "9123456") {
        static const std::pair<const char*, const char*> sample[] = {
            {"imo", "9123456"},      {"master", "Capt. A. Sample"},
            {"ce", "C/E B. Sample"}, {"pitch", "5.4"},
            {"mcr", "9960"},         {"mail", "ops@sample-shipping.example"},
            {"cpSpd", "12.5"},       {"cpCons", "27"}};
        // A member is emptied only while it still equals the sample's value, so a pitch the user
        // has already replaced survives. The values must match the setup in cmdSample, as the
        // comparison is by text.
        for (const auto& [key, value] : sample)
            if (textOf(s, key) == value) {
                s[key] = "";
                cleared.push_back(key);
            }
        if (!cleared.empty())
            out["alert"] =
                "Sample values were removed from the setup (IMO, names, pitch, MCR, C/P figures). "
                "Please enter your own ship's figures and Save setup again.";
    }
    out["cleared"] = cleared;
    // This refusal returns an object of its own, so the page gets neither a corrected setup nor
    // the sample notice with it. The array has to be non-empty; the names in it are not checked
    // here.
    bool anyGrade = s.contains("grades") && s["grades"].is_array() && !s["grades"].empty();
    if (!anyGrade) return Json{{"ok", false}, {"message", "Select at least one fuel grade."}};
    // Litres without a usable density are switched back to MT in the returned setup and ok stays
    // true, so the rest is still saved. It gives the same outcome as decodeSetup, which would
    // ignore the litres anyway; the stored unit and the one calculated with then agree.
    if (textOf(s, "dU") == "L") {
        read::Reading d = read::number(textOf(s, "dD"), Kind::Decimal);
        if (!d.ok() || d.value < 600 || d.value > 1100) {
            s["dU"] = "MT";
            out["status"] =
                "To enter LSMGO / MDO in litres, type the diesel density from the BDN (kg/m³, "
                "e.g. 850). Using MT for now.";
            out["unitAlert"] =
                "To enter LSMGO / MDO in litres, type the diesel density from the BDN (kg/m³, "
                "e.g. 850).";
        }
    }
    // Decoded just to collect the refusals; the Setup itself is dropped. It runs after the
    // clean-up, so emptied members count as blank and are not reported.
    Reader rd;
    decodeSetup(s, rd);
    Json refused = Json::array();
    for (const auto& [id, msg] : rd.refused) refused.push_back({{"id", id}, {"message", msg}});
    out["refused"] = refused;
    out["setup"] = s;
    return out;
}

// The sample ship, its previous report and today's form.
Json cmdSample(const Json& a) {
    // Builds the sample as data and stores nothing: the setup, yesterday's report as a log record
    // and today's form in the snapshot shape that decodeForm reads.
    std::string today = args::str(a, "today");
    auto d = parseDate(today);
    if (!d) throw UserError("today must be a date as year-month-day, for example 2026-12-20.");
    // Going through a day number handles the start of a month or year: the day before 2026-01-01
    // comes out as 2025-12-31.
    CivilDate y = civilFromDays(daysFromCivil(*d) - 1);
    Json setup{{"ship", kSampleShip},
               {"imo", "9123456"},
               {"master", "Capt. A. Sample"},
               {"ce", "C/E B. Sample"},
               {"pitch", "5.4"},
               {"mcr", "9960"},
               {"utc", "8"},
               {"mail", "ops@sample-shipping.example"},
               {"grades", {"VLSFO", "LSMGO"}},
               {"dU", "MT"},
               {"dD", ""},
               {"dec", "3"},
               {"cpSpd", "12.5"},
               {"cpCons", "27"},
               {"cpBf", "4"},
               {"cpTol", "5"}};
    Saved prev;
    prev.id = "nsample";
    prev.type = "noon";
    prev.voy = "SAMPLE-01";
    // Noon at UTC+8, so 04:00 UTC. The offset must agree with "utc" in the setup and with
    // prev.off; then the form's noon of today lies exactly 24 hours later, matching a full
    // steaming day.
    prev.utc = *parseLocal(formatDate(y) + "T12:00", 8);
    prev.off = 8;
    prev.pos = "13-40.0N 119-40.0E";
    auto p = parsePosition(prev.pos);
    prev.lat = p->lat;
    prev.lon = p->lon;
    prev.dist = 290;
    prev.hrs = 24;
    prev.spd = 12.08;
    prev.slip = 9.1;
    prev.meDay = 27.4;
    prev.fuel = 30.1;
    // Chosen to fit the form below: 5125380 - 5012340 = 113040 revolutions, which equals 78.5 RPM
    // × 60 × 24 hours. Changing the counter, the RPM or the time of either report breaks this
    // agreement.
    prev.rev = 5012340;
    prev.rob = {{"VLSFO", 612.5}, {"LSMGO", 84.2}};
    prev.loCyl = 12400;
    prev.loMes = 18500;
    prev.loAes = 6200;
    prev.fw = 182;
    prev.sample = true;
    // The members encodeSaved leaves out are added by hand. A null form makes cmdLoad list the
    // record as one that cannot be opened again.
    Json rec = encodeSaved(prev);
    rec["id"] = prev.id;
    rec["text"] = "[Sample]";
    rec["form"] = nullptr;
    rec["saved"] = 0;
    // Values are texts, as typed, so the sample takes the same path through the Reader as real
    // input. Steaming hours, stoppage and observed distance are absent and therefore read as
    // blank.
    Json v{{"nrVoy", "SAMPLE-01"}, {"nrDt", today + "T12:00"},
           {"nrFrom", "Manila"},   {"nrTo", "Singapore"},
           {"nrLatD", "10"},       {"nrLatM", "15.4"},
           {"nrLatH", "N"},        {"nrLonD", "115"},
           {"nrLonM", "55.0"},     {"nrLonH", "E"},
           {"nrDtg", "980"},       {"nrCourse", "227"},
           {"nrRpm", "78.5"},      {"nrRev", "5125380"},
           {"nrKw", "6650"},       {"nrScav", "1.85"},
           {"nrExh", "342"},       {"nrTc", "11850"},
           {"nrWd", "NE"},         {"nrBf", "4"},
           {"nrSea", "3"},         {"nrSwell", "NE / 1.5"},
           {"nrCur", "0.3"},       {"nrDg", "36"},
           {"nrBlr", "0"},         {"nrRem", "All machinery running normal. [Sample]"}};
    // No "last" cells are given: the opening ROB is meant to come from the sample's previous
    // report through the carried values.
    Json tb{{"fuel|VLSFO|me", "27.85"}, {"fuel|VLSFO|ae", "2.10"}, {"fuel|VLSFO|blr", "0.35"},
            {"fuel|LSMGO|ae", "0.20"},  {"lo|cyl|c", "220"},       {"lo|mes|c", "40"},
            {"lo|aes|c", "25"},         {"fw|fw|prod", "18"},      {"fw|fw|c", "15"}};
    return Json{
        {"setup", setup}, {"prev", rec}, {"form", {{"type", "noon"}, {"v", v}, {"tb", tb}}}};
}

// The CSV file of the log.
Json cmdCsv(const Json& a) {
    // The setup supplies the number of decimals and the ship name for the file. The log is the
    // given one or, without a "log" argument, the held one, and an empty log is refused so that no
    // file with headings alone is made.
    Reader rd;
    Setup setup = decodeSetup(a.is_object() && a.contains("setup") ? a["setup"] : Json(), rd);
    std::vector<Saved> own;
    const std::vector<Saved>& log = logOf(a, own);
    if (log.empty()) throw UserError("No saved reports.");
    return Json{
        {"text", csv(log, setup.dec)}, {"file", csvFileName(setup.ship)}, {"rows", log.size()}};
}

// The saved log as the record list shows it: the reports that fit (an object with a time), newest
// first, and the draft as stored.
Json cmdLoad(const Json& a) {
    // Sorts out the stored log, fills the held log for later calculations and prepares the list
    // rows. Entries that do not fit are counted and reported, not repaired, and nothing is written
    // to the store.
    const Json saved = a.is_object() && a.contains("saved") ? a["saved"] : Json();
    Json records = Json::array(), rows = Json::array();
    int skipped = 0;
    std::vector<std::pair<double, Json>> kept;
    if (saved.is_array()) {
        for (const auto& s : saved) {
            if (s.is_object() && s.contains("id") && s["id"].is_string() && has(numOf(s, "utc")))
                kept.push_back({numOf(s, "utc"), s});
            else
                ++skipped;
        }
    } else if (!saved.is_null()) {
        // Something stored that is not a list counts as one unreadable item, while null simply
        // means that nothing has been saved yet.
        skipped = 1;
    }
    // Oldest first, with reports of equal time kept in their stored order. The rows below walk
    // this list backwards, so the newest comes first and, at equal times, the one stored later.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<Saved> held;
    // The page gets each record as stored, with its text and form, while the held copy is decoded
    // and has its text dropped. Sending the decoded form back would lose the members that Saved
    // does not carry.
    for (const auto& [t, s] : kept) {
        records.push_back(s);
        held.push_back(decodeSaved(s));
    }
    heldLog() = std::move(held);
    // The newest `shown` rows (all without it); the button adds the older ones.
    auto shownArg = args::num(a, "shown");
    // Missing, zero and negative values show the whole list, and a fraction is cut to a whole
    // number. The limit applies to the rows alone; the records and the held log are complete
    // regardless.
    const size_t shown = shownArg && *shownArg > 0 ? static_cast<size_t>(*shownArg) : kept.size();
    for (auto it = kept.rbegin(); it != kept.rend() && rows.size() < shown; ++it) {
        const Json& s = it->second;
        Saved r = decodeSaved(s);
        // A type code that is not known is shown as it was stored instead of hiding the report.
        auto type = typeByCode(r.type);
        std::string title = type ? typeInfo(*type).title : r.type;
        // The badge is the first word of the title. Without a blank in it, find gives npos and
        // substr returns the whole text.
        std::string code = title.substr(0, title.find(' '));
        std::string sub =
            (r.voy.empty() ? "" : "Voy " + r.voy + " · ") + (r.pos.empty() ? "-" : r.pos);
        // A report without steaming hours, such as one made in port, shows no distance or speed.
        if (r.hrs > 0)
            sub += " · " + fmt::toFixed(r.dist, 0) + " NM · " +
                   (has(r.spd) ? fmt::toFixed(r.spd, 1) : "-") + " kn";
        std::vector<std::string> robs;
        // The names come from the map itself, so the lookup with [] finds an entry and does not
        // add a new one.
        for (const auto& g : gradeOrder(r.rob)) robs.push_back(g + " " + fmt::toFixed(r.rob[g], 1));
        if (!robs.empty()) {
            std::string j;
            for (size_t i = 0; i < robs.size(); ++i) j += (i ? " / " : "") + robs[i];
            sub += " · ROB " + j + " MT";
        }
        // Opening a report again needs the form it was made from; records without one are listed
        // but marked as not openable.
        bool openable = s.contains("form") && s["form"].is_object();
        rows.push_back({{"id", r.id},
                        {"cls", openable ? "ok" : "none"},
                        {"title", formatTime(r.utc, r.off) + " LT"},
                        {"sub", sub},
                        {"badge", code},
                        {"open", openable}});
    }
    std::string notice;
    if (skipped)
        notice = std::to_string(skipped) + (skipped == 1 ? " saved report" : " saved reports") +
                 " could not be read and " + (skipped == 1 ? "was" : "were") +
                 " left out. Nothing is written over the log until you save or delete.";
    // The count covers the readable reports, not the rows shown. With 40 kept and 30 shown,
    // "count" says 40 saved and "more" offers the other 10; with nothing hidden "more" is empty.
    Json out{
        {"records", records},
        {"rows", rows},
        {"skipped", skipped},
        {"notice", notice},
        {"count", records.empty() ? "" : std::to_string(records.size()) + " saved"},
        {"more", kept.size() > rows.size()
                     ? "Show older reports (" + std::to_string(kept.size() - rows.size()) + " more)"
                     : std::string()},
        {"empty", "No saved reports yet. Saved reports carry ROB forward to the next report."}};
    // The draft member is present in the answer only when a draft was passed in. A draft without a
    // "v" object cannot fill the form, so it comes back as null.
    if (a.is_object() && a.contains("draft")) {
        const Json& d = a["draft"];
        out["draft"] = d.is_object() && d.contains("v") && d["v"].is_object() ? d : Json();
    }
    return out;
}

// The saved log for the calculations that follow (after a save, a delete or the sample).
Json cmdLog(const Json& a) {
    // Without a "log" argument logOf returns the held list, so the assignment changes nothing and
    // the command just reports the count. With one, the decoded list replaces the held one
    // completely; it is not merged.
    std::vector<Saved> own;
    heldLog() = logOf(a, own);
    return Json{{"count", heldLog().size()}};
}

// The E-mail button: the report text as the body of the mail link, or, for a text longer than a
// mail link carries (1,800 characters, as the page counts them), a body asking to paste it and
// the text to copy.
Json cmdMail(const Json& a) {
    const std::string text = args::str(a, "text");
    size_t units = 0;  // UTF-16 code units, the page's length
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so each character
    // counts once at its first byte. A first byte of 0xF0 or more starts a four-byte character,
    // which takes two UTF-16 units: "·" counts 1 and an emoji 2.
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
    // A text of exactly 1,800 units still goes into the link; from 1,801 on it is copied instead.
    if (units <= 1800) return Json{{"body", text}, {"copy", false}};
    return Json{{"body", "(Report copied to clipboard — please paste here.)"},
                {"copy", true},
                {"status", "Report copied — paste it into the e-mail body."}};
}

Json cmdPosition(const Json& a) {
    // The text returned is formatted anew from the parsed figures, so different ways of typing one
    // position end up in the same spelling. An unreadable text is an error here, not a blank,
    // because the position is all this command is asked for.
    if (auto p = parsePosition(args::str(a, "text")))
        return Json{{"lat", p->lat}, {"lon", p->lon}, {"text", formatPosition(p->lat, p->lon)}};
    throw UserError("Position: \"" + args::str(a, "text") +
                    "\" is not a position. Write it as degrees-minutes and the hemisphere, for "
                    "example 10-15.4N 115-55.0E.");
}

ZF_COMMAND("noonCompute", cmdCompute);
ZF_COMMAND("noonTables", cmdTables);
ZF_COMMAND("noonConvert", cmdConvert);
ZF_COMMAND("noonSetupCheck", cmdSetupCheck);
ZF_COMMAND("noonSample", cmdSample);
ZF_COMMAND("noonCsv", cmdCsv);
ZF_COMMAND("noonLoad", cmdLoad);
ZF_COMMAND("noonPosition", cmdPosition);
ZF_COMMAND("noonLog", cmdLog);
ZF_COMMAND("noonMail", cmdMail);

}  // namespace

using guards::range;
// These keys are repeated as plain text in the sample declarations below. They must be spelled
// alike in each place, since nothing here ties them together.
ZF_STORE_KEY("zefra_engine_noon_setup_v1", "noon report: ship setup", Object, nullptr);
ZF_STORE_KEY("zefra_engine_noon_log_v1", "noon report: saved reports", Array, "");
ZF_STORE_KEY("zefra_engine_noon_draft_v1", "noon report: draft", None, nullptr);
// The sample ship and its day replace the setup and the draft; its report joins the log.
ZF_SAMPLE_PAGE({"noon", "zefra_engine_noon_setup_v1,zefra_engine_noon_draft_v1",
                "zefra_engine_noon_log_v1", "saved noon report", "saved noon reports"});
// Applies to the log key, where sample and real reports can stand side by side in one list; the
// setup and the draft are replaced as a whole.
ZF_SAMPLE_FILTER("zefra_engine_noon_log_v1", ::zf::samples::listWithoutSamples, true);
// Stoppage hours: bounded by the steaming hours field (data-bound) or the hint (data-bound-hint).
// Consumption and ROB cells carry data-guard="noon-qty". The minutes message says 59.9 although
// 59.99 is allowed: minutes are typed with one decimal.
ZF_GUARD_RULES(
    guards::stoppage({"nrStop"}, "Stoppage cannot be longer than the time since the last report."),
    calc::pitchGuard({"nrPitch"}), range({"nrLatD"}, 0, 90, "Latitude degrees must be 0–90."),
    range({"nrLonD"}, 0, 180, "Longitude degrees must be 0–180."),
    range({"nrLatM", "nrLonM"}, 0, 59.99, "Minutes must be 0–59.9."),
    range({"nrRpm"}, 0, 300, "RPM looks impossible for a main engine — check the value."),
    range({"noon-qty"}, 0, 10000000,
          "Cannot be negative — enter consumption and ROB as positive numbers."));
}  // namespace zf::voyage::noon
