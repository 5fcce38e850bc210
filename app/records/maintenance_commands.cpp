// The maintenance page's commands. The core holds the state the page last loaded
// ("maintLoad") and applies every change to it ("maintApply"), answering the new state for the
// page to store; "maintView" draws the held state without the page sending it again.
//
// Records keep the members the page does not know: a change writes its own members into the
// stored object and leaves the others as they are.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "records/maintenance.hpp"
#include "records/stored.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"

namespace zf::maintenance {
namespace {

const char* const kLists[] = {"equipment", "tasks", "history", "spares", "readings"};
constexpr std::size_t kRowsShown = 100;

// ---- Stored values, read leniently: a number that is not finite counts 0, a text may be a
// number written as text.
double numOf(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end()) return 0;
    if (it->is_number()) {
        double v = it->get<double>();
        return std::isfinite(v) ? v : 0;
    }
    if (it->is_string()) {
        auto r = read::number(it->get<std::string>(), read::Kind::Grouped);
        return r.ok() ? r.value : 0;
    }
    return 0;
}
using records::textOf;

Equipment equipmentFrom(const Json& o) {
    return {textOf(o, "id"), textOf(o, "name"), textOf(o, "tag"), textOf(o, "location"),
            numOf(o, "hours")};
}
Task taskFrom(const Json& o) {
    Task t;
    t.id = textOf(o, "id");
    t.name = textOf(o, "name");
    t.equipmentId = textOf(o, "equipmentId");
    t.interval = numOf(o, "interval");
    t.lastHours = numOf(o, "lastHours");
    t.dueDate = textOf(o, "dueDate");
    t.months = numOf(o, "months");
    t.responsible = textOf(o, "responsible");
    t.done = textOf(o, "done");
    return t;
}
HistoryEntry historyFrom(const Json& o) {
    return {textOf(o, "date"), textOf(o, "task"), textOf(o, "equipment"), numOf(o, "hours"),
            textOf(o, "remarks")};
}
Spare spareFrom(const Json& o) {
    return {textOf(o, "id"), textOf(o, "name"), textOf(o, "equipment"),
            numOf(o, "qty"), numOf(o, "min"),   textOf(o, "location")};
}

// One list of the stored state into its place in the decoded state.
void decodeList(State& st, const Json& s, const std::string& k) {
    if (k == "equipment") {
        st.equipment.clear();
        for (const auto& o : s[k]) st.equipment.push_back(equipmentFrom(o));
    } else if (k == "tasks") {
        st.tasks.clear();
        for (const auto& o : s[k]) st.tasks.push_back(taskFrom(o));
    } else if (k == "history") {
        st.history.clear();
        for (const auto& o : s[k]) st.history.push_back(historyFrom(o));
    } else if (k == "spares") {
        st.spares.clear();
        for (const auto& o : s[k]) st.spares.push_back(spareFrom(o));
    } else if (k == "readings") {
        st.readings.clear();
        for (const auto& o : s[k])
            st.readings.push_back({textOf(o, "date"), textOf(o, "equipment"), numOf(o, "hours")});
    }
}

Json emptyState() {
    Json s = Json::object();
    for (const char* k : kLists) s[k] = Json::array();
    return s;
}

// The stored value laid over the empty state: a list that is not an array reads as empty, an
// entry that is not an object is left out; other members stay as they were.
struct Loaded {
    Json state;
    std::size_t skipped = 0;
    bool unreadable = false;
};
Loaded normalise(const Json& stored) {
    Loaded l;
    l.state = emptyState();
    if (stored.is_null()) return l;
    if (!stored.is_object()) {
        l.unreadable = true;
        return l;
    }
    for (auto it = stored.begin(); it != stored.end(); ++it) l.state[it.key()] = it.value();
    for (const char* k : kLists) {
        const Json& v = l.state[k];
        if (!v.is_array()) {
            if (!v.is_null()) ++l.skipped;
            l.state[k] = Json::array();
            continue;
        }
        Json kept = Json::array();
        for (const auto& e : v) {
            if (e.is_object())
                kept.push_back(e);
            else
                ++l.skipped;
        }
        l.state[k] = kept;
    }
    return l;
}

Json& held() {
    static Json state = emptyState();
    return state;
}
State& heldDecoded() {
    static State s;
    return s;
}
void hold(Json state) {
    held() = std::move(state);
    for (const char* k : kLists) decodeList(heldDecoded(), held(), k);
}

std::string today(const Json& a) {
    std::string t = args::str(a, "today");
    if (!parseDate(t) || t.size() != 10)
        throw UserError("today must be the local date as YYYY-MM-DD");
    return t;
}

// `stored`: the state as stored; `history`: the history when it is stored on its own (null when
// it is not), laid over the state as the page lays it over the value it keeps.
Json cmdLoad(const Json& a) {
    const Json none;
    const Json& stored = a.is_object() && a.contains("stored") ? a["stored"] : none;
    const Json& history = a.is_object() && a.contains("history") ? a["history"] : none;
    const bool unreadableState = !stored.is_null() && !stored.is_object();
    Json given = stored;
    if (!history.is_null()) {
        if (!given.is_object()) given = Json::object();
        given["history"] = history;
    }
    Loaded l = normalise(given);
    l.unreadable = l.unreadable || unreadableState;
    std::string notice;
    if (l.unreadable || args::flag(a, "unreadable"))
        notice =
            "The saved maintenance data could not be read; the page starts empty. Nothing is "
            "saved over it until you change something.";
    else if (l.skipped)
        notice = std::to_string(l.skipped) +
                 (l.skipped == 1 ? " saved maintenance entry could not be read and was"
                                 : " saved maintenance entries could not be read and were") +
                 " left out. Nothing is saved over them until you change something.";
    const bool same =
        !l.unreadable && !l.skipped && given.is_object() && given.size() == l.state.size();
    hold(l.state);
    // The state is answered only when it differs from what the page read itself.
    Json j{{"notice", notice}};
    if (!same) j["state"] = held();
    return j;
}

// ---- The view of the held state

// Rows drawn in each table before the user asks for all of them: a register of thousands of
// rows takes the page seconds to lay out.
std::size_t limitOf(const Json& a, const char* all) {
    return args::flag(a, all) ? std::numeric_limits<std::size_t>::max() : kRowsShown;
}
// The line under a table that does not show every row, "" when it does.
void more(JsonWriter& w, const char* key, std::size_t shown, std::size_t total,
          const std::string& what) {
    w.key(key).beginObject();
    if (shown >= total)
        w.key("text").value("").key("button").value("");
    else
        w.key("text")
            .value("Showing " + std::to_string(shown) + " of " +
                   fmt::grouped(static_cast<double>(total), 0, 0) + " " + what)
            .key("button")
            .value("Show all");
    w.endObject();
}
// A row of texts.
void row(JsonWriter& w, std::initializer_list<std::string> cells) {
    w.beginArray();
    for (const auto& c : cells) w.value(c);
    w.endArray();
}

// The view of the held state, written as text: a register of years is answered on every change.
std::string cmdView(const Json& a) {
    const std::string day = today(a);
    const State& s = heldDecoded();
    std::map<std::string, const Equipment*> byId;
    for (const auto& e : s.equipment) byId.emplace(e.id, &e);
    auto equipmentFor = [&](const Task& t) -> const Equipment* {
        auto it = byId.find(t.equipmentId);
        return it == byId.end() ? nullptr : it->second;
    };
    JsonWriter w;
    w.beginObject().key("ok").value(true);
    w.key("options").beginArray();
    for (const auto& e : s.equipment)
        row(w, {e.id, e.tag.empty() ? e.name : e.name + " · " + e.tag});
    w.endArray();
    w.key("noOption").value("Add equipment first");

    const std::size_t eqShown = std::min(s.equipment.size(), limitOf(a, "allEquipment"));
    w.key("equipment").beginArray();
    for (std::size_t i = 0; i < eqShown; ++i) {
        const auto& e = s.equipment[i];
        row(w, {e.id, e.name, e.tag.empty() ? "—" : e.tag, e.location, hoursText(e.hours)});
    }
    w.endArray();
    more(w, "equipmentMore", eqShown, s.equipment.size(), "items.");

    // Jobs in their order; in a long list every job due or overdue is drawn, then the others
    // up to the limit.
    std::vector<TaskState> states;
    states.reserve(s.tasks.size());
    std::size_t due = 0;
    for (const auto& t : s.tasks) {
        states.push_back(taskStatus(t, equipmentFor(t), day));
        if (states.back().status == Status::Due || states.back().status == Status::Overdue) ++due;
    }
    const std::size_t taskLimit = limitOf(a, "allTasks");
    std::size_t others = due >= taskLimit ? 0 : taskLimit - due, drawn = 0;
    w.key("tasks").beginArray();
    for (std::size_t i = 0; i < s.tasks.size(); ++i) {
        const Task& t = s.tasks[i];
        const TaskState& st = states[i];
        const bool isDue = st.status == Status::Due || st.status == Status::Overdue;
        if (!isDue) {
            if (others == 0) continue;
            --others;
        }
        const Equipment* e = equipmentFor(t);
        row(w, {t.id, t.name, e ? e->name : "Equipment removed", t.responsible,
                st.dueHours ? hoursText(*st.dueHours) : "—", t.dueDate.empty() ? "—" : t.dueDate,
                st.text, statusClass(st.status)});
        ++drawn;
    }
    w.endArray();
    more(w, "tasksMore", drawn, s.tasks.size(), "jobs, every job due or overdue among them.");

    const std::size_t histShown = std::min(s.history.size(), limitOf(a, "allHistory"));
    w.key("history").beginArray();
    for (auto it = s.history.rbegin(); it != s.history.rbegin() + histShown; ++it)
        row(w, {it->date, it->task, it->equipment, hoursText(it->hours),
                it->remarks.empty() ? "—" : it->remarks});
    w.endArray();
    more(w, "historyMore", histShown, s.history.size(),
         "entries, the newest first; the CSV export has them all.");

    std::size_t low = 0, spDrawn = 0;
    const std::size_t spLimit = limitOf(a, "allSpares");
    w.key("spares").beginArray();
    for (const auto& sp : s.spares) {
        if (lowStock(sp)) ++low;
        if (spDrawn < spLimit) {
            row(w, {sp.id, sp.name, sp.equipment.empty() ? "—" : sp.equipment, sp.location,
                    fmt::jsString(sp.qty), lowStock(sp) ? "due" : "ok", fmt::jsString(sp.min)});
            ++spDrawn;
        }
    }
    w.endArray();
    more(w, "sparesMore", spDrawn, s.spares.size(), "spares.");
    w.key("counts")
        .beginObject()
        .key("equipment")
        .value(std::to_string(s.equipment.size()))
        .key("due")
        .value(std::to_string(due))
        .key("low")
        .value(std::to_string(low))
        .endObject();
    w.key("empty")
        .beginObject()
        .key("equipment")
        .value("No equipment registered yet.")
        .key("tasks")
        .value("No PMS tasks added yet.")
        .key("history")
        .value("No maintenance history recorded yet.")
        .key("spares")
        .value("No spare parts recorded yet.")
        .endObject();
    w.endObject();
    return w.text();
}

// The texts the page puts into its form to edit an equipment item.
Json cmdEdit(const Json& a) {
    const std::string id = args::str(a, "id");
    for (const auto& e : held()["equipment"])
        if (textOf(e, "id") == id) {
            Equipment q = equipmentFrom(e);
            return Json{{"fields",
                         {{"maintEqName", q.name},
                          {"maintEqTag", q.tag},
                          {"maintEqLocation", q.location},
                          {"maintEqHours", fmt::jsString(q.hours)}}}};
        }
    throw UserError("This equipment item is no longer in the register.");
}

// ---- Changes to the held state

std::optional<double> hoursField(const Json& a, const char* key, const char* label) {
    return args::typed(a, key, read::Kind::Grouped, label, "61250");
}
std::optional<double> countField(const Json& a, const char* key, const char* label) {
    return args::typed(a, key, read::Kind::Grouped, label, "4");
}

Json* findIn(Json& list, const std::string& id) {
    for (auto& e : list)
        if (textOf(e, "id") == id) return &e;
    return nullptr;
}
std::string newId(const Json& a) {
    std::string id = args::str(a, "newId");
    if (id.empty()) throw UserError("newId must be the id for a new record");
    return id;
}

struct Ask {
    std::string title, text, ok;
    bool danger = false;
};
// The answer asking the user first: nothing changed yet.
Json ask(const Ask& q) {
    return Json{
        {"ask", {{"title", q.title}, {"text", q.text}, {"ok", q.ok}, {"danger", q.danger}}}};
}

// After a change of the held state: the lists it touched, decoded again and answered for the
// page to store in place of its own (a register of years is not sent whole for one change).
Json changed(std::initializer_list<const char*> lists, const std::string& notice = "",
             Json clear = Json::array()) {
    Json out = Json::object();
    for (const char* k : lists) {
        decodeList(heldDecoded(), held(), k);
        out[k] = held()[k];
    }
    return Json{{"lists", out},
                {"notice", notice},
                {"clear", clear},
                {"refused",
                 "Unable to save locally. Browser storage may be full or disabled. Export your "
                 "data and check device storage."}};
}

bool isSample(const Json& entry) { return dumpJson(entry).find("[Sample]") != std::string::npos; }

Json saveEquipment(const Json& a) {
    EquipmentForm f{args::trimmed(a, "maintEqName"), args::trimmed(a, "maintEqTag"),
                    args::trimmed(a, "maintEqLocation"),
                    hoursField(a, "maintEqHours", "Current running hours")};
    if (auto m = checkEquipment(f); !m.empty()) throw UserError(m);
    Json& s = held();
    Json* item = findIn(s["equipment"], args::str(a, "editId"));
    if (!item) {
        s["equipment"].push_back({{"id", newId(a)}});
        item = &s["equipment"].back();
    }
    (*item)["name"] = f.name;
    (*item)["tag"] = f.tag;
    (*item)["location"] = f.location;
    (*item)["hours"] = *f.hours;
    return changed({"equipment"}, "",
                   {"maintEqName", "maintEqTag", "maintEqLocation", "maintEqHours"});
}

Json recordHours(const Json& a) {
    Json& s = held();
    Json* item = findIn(s["equipment"], args::str(a, "maintRunEquipment"));
    ReadingForm f{item != nullptr, hoursField(a, "maintRunHours", "Latest cumulative hours")};
    if (auto m = checkReading(f); !m.empty()) throw UserError(m);
    if (*f.hours < numOf(*item, "hours") && !args::flag(a, "confirmed"))
        return ask({"Lower reading",
                    "This reading is lower than the saved counter. Confirm meter "
                    "replacement/reset or correction?",
                    "Yes, record it", false});
    std::string date = args::trimmed(a, "maintRunDate");
    if (date.empty()) date = today(a);
    (*item)["hours"] = *f.hours;
    s["readings"].push_back(
        {{"date", date}, {"equipment", textOf(*item, "name")}, {"hours", *f.hours}});
    return changed({"equipment", "readings"}, "", {"maintRunHours"});
}

Json saveTask(const Json& a) {
    Json& s = held();
    TaskForm f;
    f.name = args::trimmed(a, "maintTaskName");
    f.responsible = args::trimmed(a, "maintTaskResponsible");
    f.dueDate = args::trimmed(a, "maintTaskDueDate");
    f.equipmentChosen = findIn(s["equipment"], args::str(a, "maintTaskEquipment")) != nullptr;
    f.interval = hoursField(a, "maintTaskInterval", "Running-hour interval");
    f.lastHours = hoursField(a, "maintTaskLastHours", "Last completed at (hours)");
    auto months = read::number(args::trimmed(a, "maintTaskRepeat"), read::Kind::Grouped);
    f.months = months.ok() ? months.value : 0;
    if (auto m = checkTask(f); !m.empty()) throw UserError(m);
    s["tasks"].push_back({{"id", newId(a)},
                          {"name", f.name},
                          {"equipmentId", args::str(a, "maintTaskEquipment")},
                          {"interval", f.interval.value_or(0)},
                          {"lastHours", f.lastHours.value_or(0)},
                          {"dueDate", f.dueDate},
                          {"months", f.months},
                          {"responsible", f.responsible}});
    return changed({"tasks"}, "",
                   {"maintTaskName", "maintTaskInterval", "maintTaskLastHours", "maintTaskDueDate",
                    "maintTaskResponsible", "maintTaskRepeat"});
}

Json completeTask(const Json& a) {
    if (!args::flag(a, "confirmed"))
        return ask({"Complete task?",
                    "Record this maintenance task as completed today? Ensure the work is actually "
                    "completed and signed off under vessel procedures.",
                    "Completed", false});
    Json& s = held();
    Json* item = findIn(s["tasks"], args::str(a, "id"));
    if (!item) throw UserError("This PMS task is no longer in the list.");
    const State& st = heldDecoded();
    Task t = taskFrom(*item);
    Completion c = complete(t, equipmentOf(st, t), today(a), args::trimmed(a, "remarks"));
    s["history"].push_back({{"date", c.entry.date},
                            {"task", c.entry.task},
                            {"equipment", c.entry.equipment},
                            {"hours", c.entry.hours},
                            {"remarks", c.entry.remarks}});
    (*item)["lastHours"] = c.lastHours;
    if (item->contains("dueDate") || !c.dueDate.empty()) (*item)["dueDate"] = c.dueDate;
    if (c.done.empty())
        item->erase("done");
    else
        (*item)["done"] = c.done;
    return changed({"tasks", "history"}, c.notice, {"maintCompleteRemarks"});
}

Json removeFrom(const char* list, const Json& a, const Ask& q) {
    if (!args::flag(a, "confirmed")) return ask(q);
    Json& s = held();
    Json kept = Json::array();
    for (auto& e : s[list])
        if (textOf(e, "id") != args::str(a, "id")) kept.push_back(e);
    s[list] = kept;
    return changed({list});
}

Json saveSpare(const Json& a) {
    SpareForm f{args::trimmed(a, "maintSpareName"), args::trimmed(a, "maintSpareEquipment"),
                args::trimmed(a, "maintSpareLocation"),
                countField(a, "maintSpareQty", "Current quantity"),
                countField(a, "maintSpareMin", "Minimum quantity")};
    if (auto m = checkSpare(f); !m.empty()) throw UserError(m);
    Json& s = held();
    s["spares"].push_back({{"id", newId(a)},
                           {"name", f.name},
                           {"equipment", f.equipment},
                           {"qty", f.qty.value_or(0)},
                           {"min", f.min.value_or(0)},
                           {"location", f.location}});
    Json r =
        changed({"spares"}, "", {"maintSpareName", "maintSpareEquipment", "maintSpareLocation"});
    r["reset"] = {{"maintSpareQty", "0"}, {"maintSpareMin", "1"}};
    return r;
}

Json adjustSpare(const Json& a) {
    Json& s = held();
    Json* item = findIn(s["spares"], args::str(a, "id"));
    if (!item) throw UserError("This spare is no longer in the list.");
    auto step = args::num(a, "step");
    if (!step || (*step != 1 && *step != -1)) throw UserError("step must be 1 or -1");
    (*item)["qty"] = adjusted(numOf(*item, "qty"), static_cast<int>(*step));
    return changed({"spares"});
}

Json clearAll(const Json& a) {
    if (!args::flag(a, "confirmed"))
        return ask({"Clear maintenance data?",
                    "Permanently clear all ZEFRA maintenance data stored in this browser/device? "
                    "Export a backup first if needed.",
                    "Clear", true});
    hold(emptyState());
    return changed({"equipment", "tasks", "history", "spares", "readings"});
}

// The state without its sample records: the equipment, tasks, history entries, spares and
// meter readings marked as sample and, with `ofSampleEquipment`, every task of the sample
// equipment. `own` counts the user's own tasks that go with the sample equipment.
Json withoutSamples(const Json& s0, bool ofSampleEquipment, std::size_t* removed = nullptr,
                    std::size_t* own = nullptr) {
    std::vector<std::string> gone;
    for (const auto& e : s0.value("equipment", Json::array()))
        if (isSample(e)) gone.push_back(textOf(e, "id"));
    auto ofGone = [&](const Json& t) {
        if (!ofSampleEquipment || !t.is_object()) return false;
        for (const auto& id : gone)
            if (textOf(t, "equipmentId") == id) return true;
        return false;
    };
    Json s = s0;
    std::size_t n = 0, mine = 0;
    for (const char* k : kLists) {
        if (!s.contains(k) || !s[k].is_array()) continue;
        Json kept = Json::array();
        for (const auto& e : s[k]) {
            bool sample = isSample(e);
            bool withEquipment = !sample && std::string(k) == "tasks" && ofGone(e);
            if (!sample && !withEquipment) {
                kept.push_back(e);
                continue;
            }
            if (std::string(k) != "readings") sample ? ++n : ++mine;
        }
        s[k] = kept;
    }
    if (removed) *removed = n;
    if (own) *own = mine;
    return s;
}

// A backup keeps the user's own tasks on sample equipment; Settings and Clear remove them with it.
Json sampleFilter(const Json& v, bool purge) {
    return v.is_object() ? withoutSamples(v, purge) : v;
}
ZF_SAMPLE_FILTER("zefra_engine_maintenance_v1", sampleFilter, true);
// The history stored on its own: the entries of sample jobs, as in the state.
Json historyFilter(const Json& v, bool) {
    if (!v.is_array()) return v;
    Json kept = Json::array();
    for (const auto& e : v)
        if (!isSample(e)) kept.push_back(e);
    return kept;
}
ZF_SAMPLE_FILTER("zefra_engine_maintenance_history_v1", historyFilter, true);

// Clear with sample records: the equipment marked as sample with every task that belongs to it,
// and every other task, history entry and spare marked as sample. The count names the user's
// own jobs on sample equipment apart from the items marked [Sample].
Json removeSamples(const Json& a) {
    std::size_t n = 0, own = 0;
    Json s = withoutSamples(held(), true, &n, &own);
    if (n == 0 && own == 0) return Json{{"none", true}};
    if (!args::flag(a, "confirmed"))
        return ask({"Remove the sample records?",
                    std::to_string(n) +
                        " sample item(s) marked [Sample] are removed from equipment, PMS jobs "
                        "and spares." +
                        (own ? " " + std::to_string(own) +
                                   " of your own PMS job(s) on sample equipment go with it; your "
                                   "other records are kept."
                             : std::string(" Your own records are kept.")),
                    "Remove sample", true});
    hold(std::move(s));
    return changed({"equipment", "tasks", "history", "spares", "readings"},
                   "Sample records removed.");
}

Json cmdApply(const Json& a) {
    const std::string op = args::str(a, "op");
    if (op == "saveEquipment") return saveEquipment(a);
    if (op == "deleteEquipment")
        return removeFrom("equipment", a,
                          {"Delete equipment?",
                           "Delete this equipment? Related PMS tasks will remain but show "
                           "equipment removed.",
                           "Delete", true});
    if (op == "recordHours") return recordHours(a);
    if (op == "saveTask") return saveTask(a);
    if (op == "completeTask") return completeTask(a);
    if (op == "deleteTask")
        return removeFrom("tasks", a, {"Delete task?", "Delete this PMS task?", "Delete", true});
    if (op == "saveSpare") return saveSpare(a);
    if (op == "adjustSpare") return adjustSpare(a);
    if (op == "deleteSpare")
        return removeFrom("spares", a,
                          {"Delete spare?", "Delete this spare item?", "Delete", true});
    if (op == "clear") return clearAll(a);
    if (op == "removeSamples") return removeSamples(a);
    throw UserError("op must name a maintenance change, for example \"saveEquipment\"");
}

Json cmdCsv(const Json&) {
    return Json{{"text", csv(heldDecoded())},
                {"file", "ZEFRA-ENGINE-Maintenance.csv"},
                {"type", "text/csv;charset=utf-8;"},
                {"json", "ZEFRA-ENGINE-Maintenance-Backup.json"}};
}

// The repeat choices and the sample, entered through the page's own forms.
Json cmdSetup(const Json& a) {
    Json repeat = Json::array();
    for (const auto& c : repeatChoices()) repeat.push_back({std::to_string(c.months), c.text});
    Json j{{"repeat", repeat}};
    if (a.contains("today")) {
        auto d = parseDate(today(a));
        const std::string in10 = formatDate(civilFromDays(daysFromCivil(*d) + 10));
        auto eq = [](const char* n, const char* tag, const char* loc, const char* h) {
            return Json{{"maintEqName", std::string(n) + " [Sample]"},
                        {"maintEqTag", tag},
                        {"maintEqLocation", loc},
                        {"maintEqHours", h}};
        };
        auto task = [](const char* n, const char* equip, const char* iv, const char* last,
                       const std::string& due, const char* who) {
            return Json{{"maintTaskName", std::string(n) + " [Sample]"},
                        {"equipment", std::string(equip) + " [Sample]"},
                        {"maintTaskInterval", iv},
                        {"maintTaskLastHours", last},
                        {"maintTaskDueDate", due},
                        {"maintTaskResponsible", who}};
        };
        auto spare = [](const char* n, const char* equip, const char* q, const char* m,
                        const char* loc) {
            return Json{{"maintSpareName", std::string(n) + " [Sample]"},
                        {"maintSpareEquipment", equip},
                        {"maintSpareQty", q},
                        {"maintSpareMin", m},
                        {"maintSpareLocation", loc}};
        };
        j["sample"] = {
            {"ask",
             "Add sample records to Maintenance? They are marked [Sample] and can be removed in "
             "Settings → Remove sample data."},
            {"equipment",
             {eq("Main Engine", "ME", "Engine room", "61250"),
              eq("A/E No.1", "AE1", "Engine room", "24310"),
              eq("FO Purifier No.1", "FOP1", "Purifier room", "9120")}},
            {"tasks",
             {task("ME fuel valves overhaul", "Main Engine", "8000", "54000", "", "2/E"),
              task("A/E No.1 major overhaul", "A/E No.1", "24000", "0", "", "2/E"),
              task("Purifier bowl cleaning", "FO Purifier No.1", "1000", "8300", "", "3/E"),
              task("ME crankcase inspection", "Main Engine", "", "0", in10, "C/E")}},
            {"spares",
             {spare("Fuel valve nozzle tip", "Main Engine", "4", "6", "Store B-2"),
              spare("Purifier bowl seal ring", "FO Purifier No.1", "2", "2", "Store C-1")}}};
    }
    return j;
}

ZF_COMMAND("maintLoad", cmdLoad);
ZF_TEXT_COMMAND("maintView", cmdView);
ZF_COMMAND("maintEdit", cmdEdit);
ZF_COMMAND("maintApply", cmdApply);
ZF_COMMAND("maintCsv", cmdCsv);
ZF_COMMAND("maintSetup", cmdSetup);

ZF_STORE_KEY("zefra_engine_maintenance_v1", "planned maintenance", Object,
             "equipment,tasks,spares,history");
// The history, once it has entries, is stored on its own: a change to the register or the
// spares does not write years of history again. A state stored with its history still loads.
ZF_STORE_KEY("zefra_engine_maintenance_history_v1", "planned maintenance: history", Array, "");

}  // namespace
}  // namespace zf::maintenance
