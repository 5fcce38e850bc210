// Engine simulator: the commands of the console's alarm, maintenance, logbook and checklist
// panels, and the reading back of what the page keeps on the device (the engine log and the
// settings), where anything that does not fit is dropped or set to its default.
#include <algorithm>
#include <cmath>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "sim/sim.hpp"
#include "sim/sim_commands.hpp"

namespace zf::sim {

// The list lives in a function static, so the returned reference stays valid after the call.
const std::vector<std::string>& scenarioIds() {
    static const std::vector<std::string> none;
    return none;
}

namespace {

// The first n characters of a UTF-8 text (never a broken character).
std::string firstChars(const std::string& s, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        // The byte is made unsigned first, because a plain char may be negative and the shifts on
        // it would then miss. The top bits of the lead byte give the length: 0xC3 >> 5 is 6, so
        // "é" takes two bytes. A byte that fits no pattern counts as one character of one byte, so
        // the loop still moves on.
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 1;
        i += len;
        ++count;
    }
    // i can step past the end when the text stops inside a character, so it is cut back to the
    // size.
    return s.substr(0, std::min(i, s.size()));
}

// Three kinds of bad input end alike for the callers: empty text and nesting deeper than 16 give
// null, and a syntax error gives a discarded value, since exceptions are turned off in the parse.
// Neither is an array or an object, which is what the callers test. The nesting is measured on the
// raw text, before a tree is built from it.
Json parseStored(const Json& args) {
    std::string text = args::str(args, "text");
    if (text.empty() || jsonNesting(text) > 16) return Json();
    return Json::parse(text, nullptr, false);
}

// Whole seconds, rounded up, so a countdown with 2.02 s left shows 3. The small subtraction keeps
// rounding noise from adding a second: 3.0000000001 still shows 3.
std::string secsLeft(Ticks k) {
    return std::to_string(static_cast<long>(std::ceil(secs(k) - 1e-9)));
}

Json simAlarms(const Json& args) {
    const Simulator& s = plant();
    const Safety& sf = s.safety();
    Json list = Json::array();
    // Index i here belongs to tabs[i]; the two arrays must keep the same length and order as the
    // loops over 7 below.
    std::array<bool, 7> unack{};
    static const char* const tabs[] = {"me", "fo", "lo", "cw", "ca", "exh", "elc"};
    for (const auto& r : s.alarmList()) {
        // g is compared through a string_view below, which compares the characters and not the
        // pointers, and which needs a non-null pointer.
        const char* g = alarmGroup(r.tag);
        list.push_back({{"tag", r.tag},
                        {"text", r.txt},
                        {"class", alarmClassName(r.k)},
                        {"t", secs(r.t)},
                        {"time", duration(secs(r.t))},
                        {"value", r.val},
                        {"active", r.act},
                        {"ack", r.ack},
                        {"event", r.ev},
                        {"state", alarmStateText(r)},
                        {"group", g}});
        // Only the acknowledgement counts here: an alarm that has cleared but was not acknowledged
        // still marks its group. An alarm from a group outside the seven tabs appears in the list
        // and marks none.
        for (int i = 0; i < 7; ++i)
            if (!r.ack && std::string_view(g) == tabs[i]) unack[i] = true;
    }
    Json groups = Json::object();
    for (int i = 0; i < 7; ++i) groups[tabs[i]] = unack[i];
    Json log = Json::array();
    for (const auto& l : s.eventLog())
        log.push_back({{"t", secs(l.t)},
                       {"time", duration(secs(l.t))},
                       {"tag", l.tag},
                       {"text", l.txt},
                       {"kind", logKindName(l.ev)}});
    Horn h = s.horn();
    Json out = {{"ok", true},
                {"list", list},
                {"groups", groups},
                {"log", log},
                {"horn", h == Horn::Shutdown ? "shutdown"
                         : h == Horn::Alarm  ? "alarm"
                                             : "off"},
                {"revision", s.alarmRevision()}};
    Json safety = {{"sld", sf.sld},          {"sldReason", sf.sldR}, {"shd", sf.shd},
                   {"shdReason", sf.shdR},   {"esd", sf.esd},        {"ovr", sf.ovr},
                   {"omdLatch", sf.omdLatch}};
    // While no slowdown is counting down, "pending" is present but null, so the key can be read in
    // either case. The number in "left" is rounded in the same way as the banner's text, and the
    // two agree.
    if (sf.sldP)
        safety["pending"] = {{"tag", sf.sldP->tag},
                             {"text", sf.sldP->txt},
                             {"left", std::ceil(secs(sf.sldP->left) - 1e-9)},
                             {"cancellable", sf.sldP->can},
                             {"banner", "SLOWDOWN IN " + secsLeft(sf.sldP->left) + " s"}};
    else
        safety["pending"] = nullptr;
    out["safety"] = safety;
    // the banner over the alarm list
    std::string banner, kind;
    // The first condition that holds wins, from the most severe down. A running countdown comes
    // before a slowdown already in force, so the time left stays visible. With none of them, text
    // and kind are both empty. The comma joins the two assignments into the one statement of each
    // branch.
    if (sf.esd)
        banner = "EMERGENCY STOP — reset with the telegraph at STOP", kind = "shd";
    else if (sf.shd)
        banner = "SHUTDOWN — " + sf.shdR, kind = "shd";
    else if (sf.sldP)
        banner = "SLOWDOWN IN " + secsLeft(sf.sldP->left) + " s — " + sf.sldP->txt +
                 (sf.sldP->can ? "" : " (cannot be cancelled)"),
        kind = "sld";
    else if (sf.sld)
        banner = "SLOWDOWN — " + sf.sldR + " · speed limited to 45 rpm", kind = "sld";
    else if (sf.ovr)
        banner = "EMERGENCY RUN — cancellable slowdowns overridden", kind = "sld";
    out["banner"] = {{"text", banner}, {"kind", kind}};
    out["hornLabels"] = {{"muted", "Horn muted"}, {"on", "Horn on"}, {"tap", "Horn on (tap)"}};
    Json shd = Json::array();
    for (const char* x :
         {"JCW outlet very high (105 °C)", "Overspeed", "Emergency stop",
          "LO inlet pressure low-low", "Thrust bearing temp high-high", "Oil mist high-high"})
        shd.push_back(x);
    if (s.prof().scavBox) shd.push_back("Scavenge fire spreading");
    out["shutdowns"] = {{"title", "Shutdowns (cannot be cancelled)"}, {"items", shd}};
    // The table of alarm definitions is added only when the caller sets the "defs" flag.
    if (args::flag(args, "defs")) {
        Json defs = Json::array();
        for (const auto& d : alarmDefs())
            defs.push_back({{"tag", d.tag}, {"class", alarmClassName(d.k)}});
        out["defs"] = defs;
    }
    return out;
}

// Builds the fault list, the jobs on offer and the state of the running job from the simulator,
// without changing it. The "unit" argument affects only the names in the job list; the running job
// shows the unit it was started with.
Json simMaint(const Json& args) {
    const Simulator& s = plant();
    const bool ms4 = s.prof().id == ProfileId::Ms4;
    // For the ms4 profile each text goes through ms4Wording; the other profiles get it unchanged.
    auto words = [&](std::string t) { return ms4 ? ms4Wording(std::move(t)) : t; };
    Json faults = Json::array();
    int active = 0;
    for (const auto& d : faultDefs()) {
        const FaultText& ft = faultText(d.id);
        bool on = s.faults().active(d.id);
        // A bool adds 0 or 1, which gives the number of active faults for the "Free play"
        // subtitle.
        active += on;
        int u = s.faults().unit[static_cast<int>(d.id)];
        std::string name = words(d.name) + (d.unit > 0 ? " — unit " + std::to_string(u) : "");
        // Unit is null for a fault that does not belong to a unit. Severity is a fraction shown in
        // percent, rounded half up: 0.347 gives 35. An inactive fault reports 0 and an empty text
        // whatever its stored severity is.
        faults.push_back(
            {{"id", d.key},
             {"name", name},
             {"group", words(ft.group)},
             {"description", words(ft.description)},
             {"symptoms", words(ft.symptoms)},
             {"unit", d.unit > 0 ? Json(u) : Json(nullptr)},
             {"active", on},
             {"available", s.faultAvailable(d)},
             {"sev", on ? std::floor(s.faults().sev(d.id) * 100 + 0.5) : 0},
             {"sevText", on ? fmt::toFixed(s.faults().sev(d.id) * 100, 0) + " %" : ""}});
    }
    const bool scenario = s.scenario().running;
    auto unitArg = args::num(args, "unit");
    // Rounded to the nearest unit and held within 1 to 6: 2.6 gives 3, 9 gives 6, and no argument
    // gives 1.
    int unit = unitArg ? std::clamp(static_cast<int>(std::floor(*unitArg + 0.5)), 1, 6) : 1;
    Json jobs = Json::array();
    for (const auto& j : jobDefs()) {
        if (!s.jobOffered(j)) continue;
        std::string line = words(j.description);
        // A job with a time jump and no timed part shows the jump as "Time"; otherwise the timed
        // part is shown as "Job", also for a job that has both.
        line += j.jump > 0 && j.timed == 0 ? " Time: " + duration(j.jump) + "."
                                           : " Job: " + duration(j.timed) + ".";
        // The repaired fault's enum value is used as an index, so faultDefs() must stay in the
        // order of the Fault enum.
        jobs.push_back({{"id", j.id},
                        {"name", words(j.name) + (j.unit ? " — unit " + std::to_string(unit) : "")},
                        {"repairs", faultDefs()[static_cast<int>(j.repairs)].key},
                        {"unit", j.unit},
                        {"line", line}});
    }
    Json out = {{"ok", true}, {"faults", faults}, {"jobs", jobs}};
    out["instructor"] =
        scenario
            ? Json{{"subtitle", "Hidden during a scenario / exam"},
                   {"note",
                    "Fault injection is hidden while a scenario or exam runs — the faults are "
                    "part of the exercise."}}
            : Json{{"subtitle", "Free play — " + std::to_string(active) + " active"}, {"note", ""}};
    out["stopped"] = s.atRest() ? duration(secs(s.engine().stopT)) : "running";
    out["crankcase"] = s.crankcaseText();
    // The job holds an index into jobDefs(), not a pointer. Progress runs from 0 to 1 as the time
    // left falls: 150 left of 600 gives 0.75. The cast makes that a fractional division. With no
    // job the same keys are filled with an idle text and zero.
    if (const auto& job = s.job()) {
        const JobDef& j = jobDefs()[job->def];
        out["job"] = {{"id", j.id},
                      {"line", words(j.name) + (j.unit ? " unit " + std::to_string(job->u) : "") +
                                   " — " + duration(secs(job->left)) + " left"},
                      {"progress", 1 - static_cast<double>(job->left) / job->tot}};
    } else {
        out["job"] = {{"id", nullptr}, {"line", "No job running"}, {"progress", 0}};
    }
    return out;
}

// The keys are the storage format: simLogRestore reads back these same names, so a key renamed
// here must be renamed there, and entries already stored would lose that value.
Json entryJson(const LogEntry& e) {
    return {{"t", e.t},       {"day", e.day},   {"clk", e.clk},   {"type", e.type},
            {"txt", e.txt},   {"rpm", e.rpm},   {"load", e.load}, {"exh", e.exh},
            {"scav", e.scav}, {"tc", e.tc},     {"jcw", e.jcw},   {"lo", e.lo},
            {"fo", e.fo},     {"ftot", e.ftot}, {"fuel", e.fuel}, {"s", e.s}};
}

// The log: the table's rows (newest 100, newest first, as shown), the note, the stored form
// (newest 200), the copied text or the CSV file.
Json simLog(const Json& args) {
    const Simulator& s = plant();
    const auto& log = s.engineLogEntries();
    std::string format = args::str(args, "format");
    Json out = {{"ok", true}, {"revision", s.engineLogRevision()}, {"count", log.size()}};
    if (format == "text") {
        out["text"] = s.logText();
        out["copying"] = "Copying…";
        out["message"] = "Logbook copied (" + std::to_string(log.size()) + " entries).";
        out["failed"] =
            "Could not copy — the browser refused the clipboard. Copy the logbook below by hand.";
        return out;
    }
    if (format == "csv") {
        out["csv"] = s.logCsv();
        out["file"] = "zefra-sim-engine-log.csv";
        out["message"] = "Engine log exported (" + std::to_string(log.size()) + " entries).";
        out["failed"] = "Export failed.";
        return out;
    }
    if (format == "stored") {
        Json arr = Json::array();
        // With 250 entries the first 50 are left out. The stored order stays oldest first, which
        // simLogRestore relies on when it drops entries from the front.
        std::size_t first = log.size() > 200 ? log.size() - 200 : 0;
        for (std::size_t i = first; i < log.size(); ++i) arr.push_back(entryJson(log[i]));
        // Sent as one string rather than a nested array, in the form that simLogRestore takes as
        // its "text" argument.
        out["text"] = arr.dump();
        return out;
    }
    out["columns"] = s.logColumns();
    Json rows = Json::array();
    // Decimals for the eight readings in v below, position by position; a reading moved in one
    // array must be moved in the other.
    const int dec[] = {1, 1, 0, 2, 0, 1, 2, 0};
    for (std::size_t n = 0; n < log.size() && n < 100; ++n) {
        // n counts back from the end, so n = 0 is the newest entry.
        const LogEntry& e = log[log.size() - 1 - n];
        const double v[] = {e.rpm, e.load, e.exh, e.scav, e.tc, e.jcw, e.lo, e.fo};
        // The cells are built in a fixed order: day, clock, type, the eight readings, fuel, s and
        // the text. The headings from logColumns() have to follow the same order.
        Json cells = {std::to_string(e.day), e.clk, e.type};
        for (int i = 0; i < 8; ++i) cells.push_back(fmt::toFixed(v[i], dec[i]));
        cells.push_back(e.fuel);
        cells.push_back(fmt::toFixed(e.s, 2));
        cells.push_back(e.txt);
        rows.push_back({{"type", e.type}, {"cells", cells}});
    }
    out["rows"] = rows;
    out["note"] =
        "Automatic hourly readings, events, alarms, changeovers and checklists. Each reset starts "
        "a "
        "new log session (day 1, watch clock 08:00); the log is kept on this device. Astern rpm is "
        "negative. " +
        std::to_string(log.size()) + " entries.";
    out["empty"] = "No entries yet.";
    return out;
}

// The stored log read back: of the entries that are objects with a text and a clock, the newest
// 200, each cleaned; anything else is skipped.
Json simLogRestore(const Json& args) {
    Json stored = parseStored(args);
    std::vector<LogEntry> older;
    if (stored.is_array()) {
        for (const Json& j : stored) {
            // The type checks come before the get<std::string>() calls below, which throw on a
            // value of another type.
            if (!j.is_object() || !j.contains("txt") || !j["txt"].is_string() ||
                !j.contains("clk") || !j["clk"].is_string())
                continue;
            // A number that is absent becomes 0, so one missing reading does not cost the whole
            // entry.
            auto numOr0 = [&](const char* k) { return args::num(j, k).value_or(0); };
            LogEntry e;
            e.t = numOr0("t");
            double day = numOr0("day");
            // Only a whole day from 1 up is kept: 3 stays 3, while 2.5, 0 and a missing day become
            // 1. The upper bound keeps the value within what an int can hold.
            e.day = day >= 1 && day == std::floor(day) && day < 1e6 ? static_cast<int>(day) : 1;
            e.clk = firstChars(j["clk"].get<std::string>(), 5);
            e.type = firstChars(args::str(j, "type", "entry"), 12);
            e.txt = firstChars(j["txt"].get<std::string>(), 200);
            e.rpm = numOr0("rpm");
            e.load = numOr0("load");
            e.exh = numOr0("exh");
            e.scav = numOr0("scav");
            e.tc = numOr0("tc");
            e.jcw = numOr0("jcw");
            e.lo = numOr0("lo");
            e.fo = numOr0("fo");
            e.ftot = numOr0("ftot");
            e.s = numOr0("s");
            e.fuel = firstChars(args::str(j, "fuel"), 4);
            older.push_back(std::move(e));
        }
    }
    // The newest entries are at the end, so the surplus is removed from the front.
    if (older.size() > 200) older.erase(older.begin(), older.end() - 200);
    // Counted before the move, after which the vector's content is no longer defined.
    std::size_t n = older.size();
    plant().restoreLog(std::move(older));
    return {{"ok", true}, {"restored", n}, {"revision", plant().engineLogRevision()}};
}

Json simChecklist(const Json& args) {
    const Simulator& s = plant();
    auto c = checklistByKey(args::str(args, "list", "dep"));
    // An unknown name is an error, while a missing one has already become "dep".
    if (!c) throw UserError("list: dep, arr or fwe.");
    auto items = s.checklist(*c);
    int done = 0;
    Json arr = Json::array();
    for (const auto& i : items) {
        done += i.done;
        arr.push_back({{"label", i.label}, {"done", i.done}, {"detail", i.detail}});
    }
    // A list without items counts as complete, since 0 equals 0.
    bool all = done == static_cast<int>(items.size());
    return {{"ok", true},
            {"name", checklistName(*c)},
            {"items", arr},
            {"summary", std::to_string(done) + " / " + std::to_string(items.size()) + " " +
                            checklistName(*c) + (all ? " — complete" : " — items open")},
            {"complete", all},
            {"note",
             "Checked live against the simulator state. Make the changes in the ECR console, the "
             "system tabs and the telegraph."}};
}

// The stored settings read back: each key that does not fit gets its default.
Json simSettings(const Json& args) {
    Json in = parseStored(args);
    // Replacing anything that is not an object by an empty one lets the lookups below run
    // unchanged, and each key then falls to its default.
    if (!in.is_object()) in = Json::object();
    // The first allowed value is also the default, so the order of the lists passed in matters:
    // "prof" falls back to "cam", "wk" to "exam".
    auto choice = [&](const char* key, std::initializer_list<const char*> allowed) {
        std::string v = args::str(in, key);
        for (const char* a : allowed)
            if (v == a) return v;
        return std::string(*allowed.begin());
    };
    // Only a real JSON boolean is accepted; 1 or "true" gives the fallback.
    auto flag = [&](const char* key, bool fallback) {
        auto it = in.find(key);
        return it != in.end() && it->is_boolean() ? it->get<bool>() : fallback;
    };
    Json out = Json::object();
    Json best = Json::object();
    if (in.contains("best") && in["best"].is_object())
        for (const auto& id : scenarioIds()) {
            auto v = args::num(in["best"], id.c_str());
            if (v && *v >= 0 && *v <= 100) best[id] = std::floor(*v + 0.5);
        }
    out["best"] = best;
    Json exams = Json::array();
    if (in.contains("exams") && in["exams"].is_array())
        for (const auto& x : in["exams"]) {
            // The limit counts the exams kept, not those read, so entries skipped for lack of a
            // score do not use up a place. The first 30 good ones in stored order are kept.
            if (exams.size() >= 30) break;
            auto score = args::num(x, "score");
            if (!score) continue;
            // At most three fault names are kept, each cut to 60 characters; entries that are not
            // strings are passed over and do not count.
            Json faults = Json::array();
            if (x.contains("faults") && x["faults"].is_array())
                for (const auto& f : x["faults"])
                    if (f.is_string() && faults.size() < 3)
                        faults.push_back(firstChars(f.get<std::string>(), 60));
            std::string prof = args::str(x, "prof");
            // A score outside the range is pulled to its end, not dropped: 120 becomes 100. "pass"
            // is true only for a stored true, and an unknown profile becomes "cam".
            exams.push_back(
                {{"date", firstChars(args::str(x, "date"), 25)},
                 {"score", std::floor(std::clamp(*score, 0.0, 100.0) + 0.5)},
                 {"pass", x.contains("pass") && x["pass"].is_boolean() && x["pass"].get<bool>()},
                 {"faults", faults},
                 {"dur", args::num(x, "dur").value_or(0)},
                 {"prof", profileByKey(prof) ? prof : "cam"}});
        }
    out["exams"] = exams;
    out["certName"] = firstChars(args::str(in, "certName"), 40);
    out["prof"] = choice("prof", {"cam", "elec", "ms4"});
    out["stab"] = choice("stab", {"me", "fo", "lo", "cw", "ca", "exh", "elc"});
    Json sview = Json::object();
    if (in.contains("sview") && in["sview"].is_object())
        for (const char* t : {"me", "fo", "lo", "cw", "ca", "exh", "elc"}) {
            std::string v = args::str(in["sview"], t);
            // A tab without a stored view is left out of the object instead of being set to an
            // empty text.
            if (!v.empty()) sview[t] = firstChars(v, 20);
        }
    out["sview"] = sview;
    out["wk"] = choice("wk", {"exam", "chk", "log"});
    out["chk"] = choice("chk", {"dep", "arr", "fwe"});
    out["hints"] = flag("hints", true);
    out["mute"] = flag("mute", false);
    out["snd"] = flag("snd", false);
    out["cv"] = firstChars(args::str(in, "cv"), 20);
    // The cleaned settings go out twice: as an object for use and as text, which can be passed to
    // this command again.
    return {{"ok", true}, {"settings", out}, {"text", out.dump()}};
}

ZF_COMMAND("simAlarms", simAlarms);
ZF_COMMAND("simMaint", simMaint);
ZF_COMMAND("simLog", simLog);
ZF_COMMAND("simLogRestore", simLogRestore);
ZF_COMMAND("simChecklist", simChecklist);
ZF_COMMAND("simSettings", simSettings);

}  // namespace
}  // namespace zf::sim
