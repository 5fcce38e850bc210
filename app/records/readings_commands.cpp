// The reading log's commands. The core holds the log the page last loaded ("readLoad"); a save
// is checked and worded here ("readSave") and enters the held log only once the page has stored
// it ("readCommit"), so that a refused write changes nothing anywhere.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "records/readings.hpp"
#include "records/stored.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"

namespace zf::readings {
namespace {

// Limit on the rows readView sends unless allRows is set; the CSV is not cut.
constexpr std::size_t kRowsShown = 100;

using records::finiteOf;
using records::textOf;

// A stored record, or nullopt when it lacks an id, a date or a finite numeric value.
std::optional<Reading> decode(const Json& o) {
    if (!o.is_object()) return std::nullopt;
    Reading r;
    r.id = textOf(o, "id");
    r.date = textOf(o, "date");
    auto v = finiteOf(o, "value");
    // A value of 0 is kept, since the test is for presence. The remaining fields may be empty, so
    // loading asks for less than check asks of the form.
    if (r.id.empty() || r.date.empty() || !v) return std::nullopt;
    r.value = *v;
    r.category = textOf(o, "category");
    r.equipment = textOf(o, "equipment");
    r.parameter = textOf(o, "parameter");
    r.unit = textOf(o, "unit");
    // A limit that cannot be read is left unset and does not drop the record.
    r.min = finiteOf(o, "min");
    r.max = finiteOf(o, "max");
    r.notes = textOf(o, "notes");
    return r;
}

// The one log shared by the commands below. It is empty until readLoad fills it or readCommit adds
// to it, and since a reference is returned, a change through it is seen by the next command.
std::vector<Reading>& held() {
    static std::vector<Reading> list;
    return list;
}

Json cmdLoad(const Json& a) {
    const Json none;
    // A missing "stored" is treated as null through none, which has to outlive s because s only
    // refers to it.
    const Json& s = a.contains("stored") ? a["stored"] : none;
    std::vector<Reading> list;
    Json kept = Json::array();
    std::size_t dropped = 0;
    const bool array = s.is_array();
    if (array)
        for (const auto& o : s) {
            if (auto r = decode(o)) {
                list.push_back(*r);
                // The record is kept as it came, so keys that decode does not read survive. kept
                // and the held list have the same order and length: from A, a bad record and B,
                // both have B at place 1, which is what the places given by cmdSave rely on.
                kept.push_back(o);
            } else {
                ++dropped;
            }
        }
    // The old log is replaced even when nothing could be read, so no readings of an earlier load
    // remain.
    held() = std::move(list);
    Json j{{"dropped", dropped}, {"notice", ""}};
    // Null means nothing has been saved yet and gives an empty log without a notice. "records" is
    // sent only when the stored value was no array or some records were dropped.
    if (!array && !s.is_null()) {
        j["records"] = Json::array();
        j["notice"] =
            "The saved reading log could not be read; the page starts with an empty log. Nothing "
            "is saved over it until you save a reading.";
    } else if (dropped) {
        j["records"] = kept;
        j["notice"] = std::to_string(dropped) +
                      (dropped == 1 ? " saved reading could not be read and was"
                                    : " saved readings could not be read and were") +
                      " left out (no id, date or numeric value).";
    }
    return j;
}

// The form checked and made into the record to store: {record, at} with `at` the place of the
// record being edited (-1: a new record, appended).
Json cmdSave(const Json& a) {
    Form f;
    f.date = args::trimmed(a, "readingDate");
    f.category = args::trimmed(a, "readingCategory");
    f.equipment = args::trimmed(a, "readingEquipment");
    f.parameter = args::trimmed(a, "readingParameter");
    f.unit = args::trimmed(a, "readingUnit");
    f.notes = args::trimmed(a, "readingNotes");
    f.value = args::typed(a, "readingValue", read::Kind::Either, "Measured value", "415");
    f.min = args::typed(a, "readingMin", read::Kind::Either, "Reference minimum", "300");
    f.max = args::typed(a, "readingMax", read::Kind::Either, "Reference maximum", "430");
    // Runs before an id is looked for. Once it has passed, f.value holds a number, so *f.value
    // below is valid.
    if (auto m = check(f); !m.empty()) throw UserError(m);
    const std::string editId = args::str(a, "editId");
    // An empty editId skips the search. If the record being edited has left the log, at stays -1
    // and the form is saved as a new reading under newId.
    int at = -1;
    for (std::size_t i = 0; i < held().size() && !editId.empty(); ++i)
        if (held()[i].id == editId) at = static_cast<int>(i);
    std::string id = at >= 0 ? editId : args::str(a, "newId");
    if (id.empty()) throw UserError("newId must be the id for a new reading");
    // These are the keys decode reads, because the record comes back through cmdCommit and later
    // through cmdLoad. An absent limit is written as null.
    Json rec{{"id", id},
             {"date", f.date},
             {"category", f.category},
             {"equipment", f.equipment},
             {"parameter", f.parameter},
             {"value", *f.value},
             {"unit", f.unit},
             {"min", f.min ? Json(*f.min) : Json()},
             {"max", f.max ? Json(*f.max) : Json()},
             {"notes", f.notes}};
    // The held log is unchanged at this point. "refused" comes with every successful result and is
    // the text for a write that fails afterwards.
    return Json{{"record", rec},
                {"at", at},
                {"refused",
                 "Unable to save. Browser storage may be full or disabled. Export existing data "
                 "and check browser storage settings."}};
}

// What the page stored: a record at its place (-1 appended), or the record of an id removed.
Json cmdCommit(const Json& a) {
    auto& list = held();
    // A removal wins over a record in the same call. It takes out each reading with that id, and
    // an id that is not held changes nothing and raises no error.
    if (a.contains("remove")) {
        const std::string id = args::str(a, "remove");
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const Reading& r) { return r.id == id; }),
            list.end());
        return Json::object();
    }
    // The record has to pass the same test as at loading, so the held log has no reading without
    // an id, a date or a value.
    auto r = decode(a.value("record", Json()));
    if (!r) throw UserError("record must be a reading with an id, a date and a value");
    // A missing place counts as -1, and a place outside the list appends. The id at that place is
    // not compared, so a place from readSave has to be committed before a load or a removal shifts
    // the list: after A is removed from A, B, C, place 1 is C and no longer B.
    const int at = static_cast<int>(args::num(a, "at").value_or(-1));
    if (at >= 0 && at < static_cast<int>(list.size()))
        list[at] = *r;
    else
        list.push_back(*r);
    return Json::object();
}

Json cmdEdit(const Json& a) {
    const std::string id = args::str(a, "id");
    // The keys are the field names cmdSave reads, so an edited form can go straight back to it.
    // Numbers are given as text, and an absent limit as "".
    for (const auto& r : held())
        if (r.id == id)
            return Json{{"fields",
                         {{"readingDate", r.date},
                          {"readingCategory", r.category},
                          {"readingEquipment", r.equipment},
                          {"readingParameter", r.parameter},
                          {"readingValue", fmt::jsString(r.value)},
                          {"readingUnit", r.unit},
                          {"readingMin", r.min ? fmt::jsString(*r.min) : ""},
                          {"readingMax", r.max ? fmt::jsString(*r.max) : ""},
                          {"readingNotes", r.notes}}}};
    throw UserError("This reading is no longer in the log.");
}

Json cmdView(const Json& a) {
    const auto& list = held();
    Json j;
    // The chart below is drawn from the choices returned here and not from those asked for.
    // Equipment that has left the log therefore leads to the "Select equipment and parameter"
    // message.
    Filters f = filters(list, args::str(a, "equipment"), args::str(a, "parameter"));
    j["filters"] = {{"equipment", f.equipment},
                    {"parameters", f.parameters},
                    {"chosenEquipment", f.chosenEquipment},
                    {"chosenParameter", f.chosenParameter},
                    {"allEquipment", "All equipment"},
                    {"allParameters", "All parameters"}};
    // noChart and noTable each leave out their part of the answer with its keys; the filters are
    // sent in either case.
    if (!args::flag(a, "noChart")) {
        Chart c = chart(list, f.chosenEquipment, f.chosenParameter);
        // Points are sent as [x, y] and grid lines as [y, label]. "plot" is left, top, width and
        // height: 76, 25, 796 and 280.
        Json pts = Json::array(), grid = Json::array();
        for (const auto& p : c.points) pts.push_back({p.x, p.y});
        for (const auto& g : c.grid) grid.push_back({g.y, g.label});
        j["chart"] = {{"count", c.count},
                      {"latest", c.latest},
                      {"range", c.range},
                      {"message", c.message},
                      {"caption", c.caption},
                      {"points", pts},
                      {"grid", grid},
                      {"firstDate", c.firstDate},
                      {"lastDate", c.lastDate},
                      {"plot", {kLeft, kTop, kWidth - kLeft - kRight, kHeight - kTop - kBottom}}};
    }
    if (!args::flag(a, "noTable")) {
        std::vector<std::size_t> rows = table(list, args::str(a, "search"));
        // The rows are already newest first, so cutting the end leaves out the oldest.
        const std::size_t shown =
            args::flag(a, "allRows") ? rows.size() : std::min(rows.size(), kRowsShown);
        Json out = Json::array();
        for (std::size_t k = 0; k < shown; ++k) {
            const Reading& r = list[rows[k]];
            // The cells have no names, so their order carries the meaning: the id first, then
            // seven texts for display.
            out.push_back({r.id, dateText(r.date), r.equipment, r.category, r.parameter,
                           fmt::jsString(r.value) + " " + r.unit, referenceText(r.min, r.max),
                           r.notes.empty() ? "—" : r.notes});
        }
        j["rows"] = out;
        j["empty"] = "No matching readings.";
        // The total counts the readings that match the search, not the whole log: with 250 matches
        // it says the newest 100 of 250. When nothing is cut, both texts are empty but still
        // present.
        j["more"] = shown < rows.size()
                        ? Json{{"text", "Showing the newest " + std::to_string(shown) + " of " +
                                            fmt::grouped(static_cast<double>(rows.size()), 0, 0) +
                                            " readings; the CSV export has them all."},
                               {"button", "Show all"}}
                        : Json{{"text", ""}, {"button", ""}};
    }
    return j;
}

Json cmdCsv(const Json& a) {
    // Uses the same search and order as the table in cmdView, without the limit of 100 and
    // regardless of the trend filters. No match is an error, so a file with just a header is not
    // produced.
    std::vector<std::size_t> rows = table(held(), args::str(a, "search"));
    if (rows.empty()) throw UserError("No readings to export.");
    return Json{{"text", csv(held(), rows)},
                {"file", "ZEFRA-ENGINE-Machinery-Readings.csv"},
                {"type", "text/csv;charset=utf-8;"}};
}

Json cmdBackup(const Json&) {
    // The answer holds the file name and labels, not the readings themselves; an empty log is
    // refused.
    if (held().empty()) throw UserError("No readings to back up.");
    return Json{{"file", "ZEFRA-ENGINE-Readings-Backup.json"},
                {"app", "ZEFRA ENGINE"},
                {"type", "machinery-reading-log"}};
}

// The removal of the sample readings: the question, or {none: true} when there are none.
Json cmdSamples(const Json&) {
    // Counts and asks, but removes nothing. The exact text "[Sample]" in the equipment name is
    // what marks a sample, so a reading typed in with that text is counted as well.
    std::size_t n = 0;
    for (const auto& r : held())
        if (r.equipment.find("[Sample]") != std::string::npos) ++n;
    if (!n) return Json{{"none", true}};
    return Json{{"ask",
                 {{"title", "Remove the sample readings?"},
                  {"text", std::to_string(n) +
                               " sample reading(s) marked [Sample] are removed. Your own readings "
                               "are kept."},
                  {"ok", "Remove sample"},
                  {"danger", true}}},
                {"done", "Sample readings removed."}};
}

// The categories, the texts the page asks with, and the sample: six readings at the time of
// day of `now` (local, YYYY-MM-DDTHH:MM) on the five days before and today.
Json cmdSetup(const Json& a) {
    Json j{{"categories", categories()},
           {"deleteAsk",
            {{"title", "Delete reading?"},
             {"text", "Delete this saved machinery reading? This cannot be undone."},
             {"ok", "Delete"},
             {"danger", true}}},
           {"titles", {{"add", "Add machinery reading"}, {"edit", "Edit machinery reading"}}},
           {"buttons", {{"add", "Save reading"}, {"edit", "Update reading"}}}};
    const std::string now = args::str(a, "now");
    // Exactly 16 characters are required because substr(10) below must give just the time, such as
    // "T08:30". Otherwise "sample" and "sampleAsk" are left out of the answer.
    if (auto d = parseDate(now); d && now.size() == 16) {
        const double values[] = {388, 392, 395, 401, 407, 415};
        Json sample = Json::array();
        for (int k = 0; k < 6; ++k) {
            // Going through a day number carries the date over month ends: for 2026-03-02, k = 0
            // gives 2026-02-25 and k = 5 gives the day itself.
            std::string day = formatDate(civilFromDays(daysFromCivil(*d) - (5 - k)));
            // The keys are the form's field names and the numbers are text, as cmdSave reads them.
            // There is no id, so saving one takes a newId. The equipment name carries the mark
            // cmdSamples counts by.
            sample.push_back(
                {{"readingDate", day + now.substr(10)},
                 {"readingCategory", "Main Engine"},
                 {"readingEquipment", "Main Engine [Sample]"},
                 {"readingParameter", "Exhaust gas T/C inlet"},
                 {"readingValue", fmt::jsString(values[k])},
                 {"readingUnit", "°C"},
                 {"readingMin", "300"},
                 {"readingMax", "430"},
                 {"readingNotes", k == 5 ? "Rising trend — check T/C and air cooler" : ""}});
        }
        j["sample"] = sample;
        j["sampleAsk"] =
            "Add sample records to Reading Log? They are marked [Sample] and can be removed in "
            "Settings → Remove sample data.";
    }
    return j;
}

// The functions are in an unnamed namespace and cannot be called by name from other source files;
// the text given here is the name each command goes by.
ZF_COMMAND("readLoad", cmdLoad);
ZF_COMMAND("readSave", cmdSave);
ZF_COMMAND("readCommit", cmdCommit);
ZF_COMMAND("readEdit", cmdEdit);
ZF_COMMAND("readView", cmdView);
ZF_COMMAND("readCsv", cmdCsv);
ZF_COMMAND("readBackup", cmdBackup);
ZF_COMMAND("readSamples", cmdSamples);
ZF_COMMAND("readSetup", cmdSetup);

// The log is declared as an array, the one form cmdLoad reads records from. The sample filter
// below names the same key, so the two texts have to change together.
ZF_STORE_KEY("zefra_engine_readings_v1", "reading log", Array, "");
ZF_SAMPLE_FILTER("zefra_engine_readings_v1", ::zf::samples::listWithoutSamples, true);

}  // namespace
}  // namespace zf::readings
