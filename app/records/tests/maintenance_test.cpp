/*
 * Checks the maintenance records through their commands and through taskStatus, complete and csv
 * directly. A command test loads a state with maintLoad, changes it with maintApply and reads the
 * result from the answer's lists or from maintView. The loaded state stays in the core between
 * calls, so the order of calls matters and each test that uses commands loads its own state first.
 * Today's date and new ids are passed in as arguments, which keeps the expected values fixed. View
 * rows are arrays checked by column number: 0 is the job's id, 4 the hours it falls due at, 5 its
 * due date, 6 its status.
 */
#include "records/maintenance.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/registry.hpp"

namespace {

using zf::Json;
using namespace zf::maintenance;

Json call(const std::string& cmd, const Json& a) { return zf::Registry::instance().call(cmd, a); }

// Loads a stored state into the core and answers the load.
Json loadState(const Json& stored) {
    Json r = call("maintLoad", {{"stored", stored}});
    // EXPECT and not ASSERT, because the fatal form can only be used in functions that return
    // void. The dumped answer shows the reason when a load fails.
    EXPECT_TRUE(r["ok"].get<bool>()) << r.dump();
    return r;
}
Json apply(Json a) {
    // The defaults go into a copy of the arguments, and only where the test gave none. A test that
    // adds several items has to pass its own newId, or they would all be "n1".
    if (!a.contains("today")) a["today"] = "2026-12-20";
    if (!a.contains("newId")) a["newId"] = "n1";
    return call("maintApply", a);
}

// The history stored on its own is laid over the state (the state's own copy, from before it
// was stored apart, no longer counts); a state stored with its history loads as it stands.
TEST(MaintenanceLoad, HistoryStoredApartIsLaidOverTheState) {
    // The state carries two copies of this entry while the separate history below carries one or
    // none, so the count in the view tells which of the two was used.
    const Json entry = {{"date", "2026-12-01"}, {"task", "Bowl"}, {"hours", 10}};
    Json state = {{"equipment", Json::array()},
                  {"tasks", Json::array()},
                  {"spares", Json::array()},
                  {"readings", Json::array()},
                  {"history", {entry, entry}}};
    Json r = call("maintLoad", {{"stored", state}});
    EXPECT_FALSE(r.contains("state"));  // the page keeps what it read
    EXPECT_EQ(call("maintView", {{"today", "2026-12-20"}})["history"].size(), 2u);

    Json main = state;
    main.erase("history");
    // One separate entry and no history in the state: the view must show 1.
    r = call("maintLoad", {{"stored", main}, {"history", {entry}}});
    EXPECT_FALSE(r.contains("state"));
    EXPECT_EQ(call("maintView", {{"today", "2026-12-20"}})["history"].size(), 1u);
    // An empty separate history still counts as stored apart, so it replaces the state's two
    // entries and the view shows 0.
    r = call("maintLoad", {{"stored", state}, {"history", Json::array()}});
    EXPECT_EQ(call("maintView", {{"today", "2026-12-20"}})["history"].size(), 0u);

    // A damaged history or state: what can be read is kept, the rest counted.
    r = call("maintLoad", {{"stored", main}, {"history", {entry, 7}}});
    // The 7 is no entry and is dropped. Since the result now differs from what was stored, the
    // answer carries the repaired state, which the sound loads above leave out.
    EXPECT_EQ(r["state"]["history"], Json::array({entry}));
    // rfind with position 0 can match only at the start, so this is a test for how the notice
    // begins.
    EXPECT_EQ(r["notice"].get<std::string>().rfind("1 saved maintenance entry could not", 0), 0u);
    // The state is a plain text and cannot be read, yet the history beside it survives.
    r = call("maintLoad", {{"stored", "damaged"}, {"history", {entry}}});
    EXPECT_EQ(r["state"]["history"], Json::array({entry}));
    EXPECT_EQ(r["notice"].get<std::string>().rfind("The saved maintenance data could not", 0), 0u);

    // Backups and "Remove sample data" take the sample jobs' entries out of it too.
    Json sample = {{"date", "2026-12-02"}, {"task", "Bowl [Sample]"}, {"hours", 11}};
    // The command takes stored values as JSON text, keyed by storage key, hence dumpJson around
    // the two entries.
    Json all = call(
        "sampleRemoveAll",
        {{"values", {{"zefra_engine_maintenance_history_v1", zf::dumpJson(Json{entry, sample})}}}});
    // The sample entry is the second of the two, at index 1 counting from 0; the user's own entry
    // at index 0 is not named.
    EXPECT_EQ(all["drop"]["zefra_engine_maintenance_history_v1"], Json::array({1}));
}

TEST(MaintenanceStatus, BothSidesOfEachBoundary) {
    const std::string today = "2026-12-20";
    struct Row {
        // hours is the equipment's counter, the other two numbers belong to the job. With interval
        // 1000 and last 8000 the job falls due at 9000: 8999 is before it, 9000 on it and 9000.1
        // past it. Interval 0 switches the hour side off, so 50000 hours alone make nothing due.
        // The date side has the same three steps around today.
        double interval, last, hours;
        std::string due, done, want;
    } rows[] = {
        {1000, 8000, 8999, "", "", "NOT DUE"},
        {1000, 8000, 9000, "", "", "DUE"},
        {1000, 8000, 9000.1, "", "", "OVERDUE"},
        {0, 0, 50000, "2026-12-21", "", "NOT DUE"},
        {0, 0, 50000, "2026-12-20", "", "DUE"},
        {0, 0, 50000, "2026-12-19", "", "OVERDUE"},
        // Either way makes it due; the worse of the two shows.
        {1000, 8000, 9000, "2026-12-19", "", "OVERDUE"},
        {1000, 8000, 8500, "2026-12-20", "", "DUE"},
        {0, 0, 0, "", "2026-11-02", "DONE 2026-11-02"},
        // A done mark on a job that still has an interval does not finish it.
        {1000, 8000, 9000, "", "2026-11-02", "DUE"},
    };
    for (const auto& r : rows) {
        // A fresh Task and Equipment for each row, so that no value carries over from the row
        // before.
        Task t;
        t.interval = r.interval;
        t.lastHours = r.last;
        t.dueDate = r.due;
        t.done = r.done;
        Equipment e;
        e.hours = r.hours;
        EXPECT_EQ(taskStatus(t, &e, today).text, r.want)
            << r.interval << " " << r.last << " " << r.hours << " " << r.due;
    }
    // Equipment gone: its counter is 0, so an hour job is no longer due.
    Task t;
    t.interval = 1000;
    t.lastHours = 8000;
    // The job falls due at 8000 + 1000 = 9000, which a counter of 0 has not reached. taskStatus
    // must accept a null equipment pointer for this.
    EXPECT_EQ(taskStatus(t, nullptr, today).text, "NOT DUE");
}

TEST(MaintenanceCompletion, NextDueByMonthsFromTheCompletionDate) {
    struct Row {
        std::string today, due;
        // months is the calendar repeat and interval the running-hour repeat; 0 means none. Months
        // count from today, not from the old due date: 2025-08-31 plus 6 would be 31 February, so
        // it falls back to 2026-02-28. The third row is completed before its due date and still
        // counts from the completion day, giving 29 February in a leap year.
        double months, interval;
        std::string wantDue, wantDone, notice;
    } rows[] = {
        {"2025-08-31", "2025-06-01", 6, 0, "2026-02-28", "", "Completed. Next due 2026-02-28."},
        {"2024-02-29", "2024-02-29", 12, 0, "2025-02-28", "", "Completed. Next due 2025-02-28."},
        {"2024-01-31", "2024-03-15", 1, 0, "2024-02-29", "", "Completed. Next due 2024-02-29."},
        {"2026-12-20", "2026-12-01", 0, 0, "", "2026-12-20", "Completed."},  // one-off: done
        {"2026-12-20", "2026-12-01", 0, 500, "", "", "Completed."},          // still due by hours
    };
    for (const auto& r : rows) {
        Task t;
        t.dueDate = r.due;
        t.months = r.months;
        t.interval = r.interval;
        // No equipment is passed, so only the calendar side is tested. Without months the due date
        // is cleared, and the job is marked done only if it has no hour interval either: the last
        // two rows differ in nothing but interval 0 and 500.
        Completion c = complete(t, nullptr, r.today, "");
        EXPECT_EQ(c.dueDate, r.wantDue) << r.today << " +" << r.months;
        EXPECT_EQ(c.done, r.wantDone) << r.today;
        EXPECT_EQ(c.notice, r.notice);
    }
}

TEST(MaintenanceCompletion, HourJobTakesTheCounterAndWritesHistory) {
    // The counter of 24310 is past the 24000 at which the job falls due, so it starts out overdue.
    // The key "custom" is not one the core knows and is there to show that it survives.
    loadState({{"equipment", {{{"id", "e1"}, {"name", "A/E No.1"}, {"hours", 24310}}}},
               {"tasks",
                {{{"id", "t1"},
                  {"name", "Overhaul"},
                  {"equipmentId", "e1"},
                  {"interval", 24000},
                  {"lastHours", 0},
                  {"dueDate", ""},
                  {"months", 0},
                  {"custom", "kept"}}}}});
    // Without "confirmed" the command only asks. The missing lists show that no changed records
    // come back before the user agrees.
    Json asked = apply({{"op", "completeTask"}, {"id", "t1"}});
    ASSERT_TRUE(asked.contains("ask")) << asked.dump();
    EXPECT_FALSE(asked.contains("lists"));
    Json r = apply(
        {{"op", "completeTask"}, {"id", "t1"}, {"confirmed", true}, {"remarks", "<b>ok</b>"}});
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    // Completion takes over the equipment's counter, 24310, and not the 24000 at which the job was
    // due.
    EXPECT_EQ(r["lists"]["tasks"][0]["lastHours"], 24310);
    EXPECT_EQ(r["lists"]["tasks"][0]["custom"], "kept");
    // The job repeats by hours, so it must not be marked done.
    EXPECT_FALSE(r["lists"]["tasks"][0].contains("done"));
    // The history holds the equipment's name rather than its id, and the remarks exactly as typed,
    // with no HTML escaping at this stage.
    EXPECT_EQ(r["lists"]["history"][0], (Json{{"date", "2026-12-20"},
                                              {"task", "Overhaul"},
                                              {"equipment", "A/E No.1"},
                                              {"hours", 24310},
                                              {"remarks", "<b>ok</b>"}}));
    Json v = call("maintView", {{"today", "2026-12-20"}});
    // The next due point is 24310 + 24000 = 48310, shown with a thousands comma. That is above the
    // counter, so the status and the due count below drop back.
    EXPECT_EQ(v["tasks"][0][4], "48,310");
    EXPECT_EQ(v["tasks"][0][6], "NOT DUE");
    EXPECT_EQ(v["counts"]["due"], "0");
}

TEST(MaintenanceLoad, ListsThatAreNotArraysReadAsEmpty) {
    // Three kinds of bad input at once: null for a list, an object for a list, and a number among
    // the spares. History is left out altogether and must still come back as an empty array.
    Json r = loadState({{"tasks", nullptr},
                        {"equipment", {{"id", "x"}}},
                        {"spares", {{{"id", "s1"}, {"name", "Seal"}, {"qty", 2}, {"min", 2}}, 7}},
                        {"owner", "kept"}});
    EXPECT_EQ(r["state"]["tasks"], Json::array());
    EXPECT_EQ(r["state"]["equipment"], Json::array());
    EXPECT_EQ(r["state"]["history"], Json::array());
    // Only the 7 is lost; the readable spare beside it is kept.
    EXPECT_EQ(r["state"]["spares"].size(), 1u);
    // A key the core does not know passes through the repair unchanged.
    EXPECT_EQ(r["state"]["owner"], "kept");
    EXPECT_EQ(r["notice"],
              "2 saved maintenance entries could not be read and were left out. Nothing is saved "
              "over them until you change something.");
    Json v = call("maintView", {{"today", "2026-12-20"}});
    ASSERT_TRUE(v["ok"].get<bool>());
    // Quantity 2 with minimum 2 counts as low, so reaching the minimum is enough.
    EXPECT_EQ(v["counts"]["low"], "1");

    EXPECT_EQ(loadState("damaged")["notice"],
              "The saved maintenance data could not be read; the page starts empty. Nothing is "
              "saved over it until you change something.");
    // Null means nothing was stored yet, which is no damage and gives no notice.
    EXPECT_EQ(loadState(nullptr)["notice"], "");
}

TEST(MaintenanceForms, EveryRefusalWithItsText) {
    // One piece of equipment, so that job rows can name either a real id, "e1", or a missing one,
    // "gone".
    const Json base = {{"equipment", {{{"id", "e1"}, {"name", "ME"}, {"hours", 100}}}},
                       {"tasks", Json::array()}};
    struct Row {
        Json args;
        std::string message;
    } rows[] = {
        {{{"op", "saveEquipment"}, {"maintEqName", " "}, {"maintEqHours", "10"}},
         "Enter equipment name and a valid cumulative running-hour reading."},
        {{{"op", "saveEquipment"}, {"maintEqName", "ME"}, {"maintEqHours", ""}},
         "Enter equipment name and a valid cumulative running-hour reading."},
        {{{"op", "saveEquipment"}, {"maintEqName", "ME"}, {"maintEqHours", "\u22125"}},
         "Enter equipment name and a valid cumulative running-hour reading."},
        {{{"op", "saveEquipment"}, {"maintEqName", "ME"}, {"maintEqHours", "9000,5"}},
         "Current running hours: \"9000,5\" is not a number. Write decimals with a point (for "
         "example 9000.5); a comma may only separate thousands, as in 60,045."},
        {{{"op", "saveEquipment"}, {"maintEqName", "ME"}, {"maintEqHours", "9000 h"}},
         "Current running hours: \"9000 h\" is not a number. Type the number alone, for example "
         "61250."},
        {{{"op", "recordHours"}, {"maintRunEquipment", ""}, {"maintRunHours", "10"}},
         "Select equipment and enter a valid reading."},
        {{{"op", "recordHours"}, {"maintRunEquipment", "e1"}, {"maintRunHours", " "}},
         "Select equipment and enter a valid reading."},
        {{{"op", "saveTask"},
          {"maintTaskName", "Job"},
          {"maintTaskEquipment", "e1"},
          {"maintTaskInterval", "0"}},
         "Enter a task, select equipment, and set a running-hour interval or due date."},
        {{{"op", "saveTask"},
          {"maintTaskName", "Job"},
          {"maintTaskEquipment", "gone"},
          {"maintTaskInterval", "500"}},
         "Enter a task, select equipment, and set a running-hour interval or due date."},
        {{{"op", "saveTask"},
          {"maintTaskName", "Job"},
          {"maintTaskEquipment", "e1"},
          {"maintTaskInterval", "500"},
          {"maintTaskRepeat", "6"}},
         "Set the calendar due date for a repeating job."},
        {{{"op", "saveTask"},
          {"maintTaskName", "Job"},
          {"maintTaskEquipment", "e1"},
          {"maintTaskInterval", "-500"}},
         "Check the interval and last-completed hour reading."},
        {{{"op", "saveTask"},
          {"maintTaskName", "Job"},
          {"maintTaskEquipment", "e1"},
          {"maintTaskInterval", "500"},
          {"maintTaskLastHours", "-1"}},
         "Check the interval and last-completed hour reading."},
        {{{"op", "saveSpare"}, {"maintSpareName", ""}}, "Enter a spare part name."},
        {{{"op", "saveSpare"}, {"maintSpareName", "Seal"}, {"maintSpareQty", "-1"}},
         "Quantities cannot be below 0: enter the current and minimum quantity as counts, for "
         "example 4 and 6."},
        {{{"op", "saveSpare"}, {"maintSpareName", "Seal"}, {"maintSpareMin", "\u22122"}},
         "Quantities cannot be below 0: enter the current and minimum quantity as counts, for "
         "example 4 and 6."},
    };
    for (const auto& r : rows) {
        // Loaded anew for every row, so a row that was wrongly accepted cannot change the outcome
        // of the next.
        loadState(base);
        Json ans = apply(r.args);
        EXPECT_FALSE(ans["ok"].get<bool>()) << r.args.dump();
        // value gives "" when there is no message, so a missing text shows up as a failed
        // comparison.
        EXPECT_EQ(ans.value("message", ""), r.message) << r.args.dump();
    }
}

TEST(MaintenanceForms, SavesAndEditsAsTyped) {
    // Clears whatever an earlier test left in the core; the indexes and sizes below count from an
    // empty state.
    loadState(nullptr);
    Json r = apply({{"op", "saveEquipment"},
                    {"newId", "e1"},
                    {"maintEqName", " Main Engine "},
                    {"maintEqTag", "ME"},
                    {"maintEqHours", "61,250"}});
    ASSERT_TRUE(r["ok"].get<bool>()) << r.dump();
    // The blanks around the typed name are gone, and "61,250" is stored as the number 61250.
    EXPECT_EQ(r["lists"]["equipment"][0]["name"], "Main Engine");
    EXPECT_EQ(r["lists"]["equipment"][0]["hours"], 61250);
    // An edit of an item that is gone adds it again rather than dropping the typed figures.
    r = apply({{"op", "saveEquipment"},
               {"editId", "gone"},
               {"newId", "e2"},
               {"maintEqName", "A/E"},
               {"maintEqHours", "10"}});
    // The id "gone" matches nothing, so the entry is added as a second item.
    EXPECT_EQ(r["lists"]["equipment"].size(), 2u);
    r = apply({{"op", "saveEquipment"},
               {"editId", "e1"},
               {"maintEqName", "ME"},
               {"maintEqHours", "61300"}});
    // Editing "e1" replaces it in its place: still at index 0, with the count unchanged.
    EXPECT_EQ(r["lists"]["equipment"][0]["hours"], 61300);
    EXPECT_EQ(r["lists"]["equipment"].size(), 2u);

    // A lower reading asks first; confirmed, the counter goes down and a meter reading is kept.
    Json q = apply({{"op", "recordHours"}, {"maintRunEquipment", "e1"}, {"maintRunHours", "100"}});
    // 100 is below the stored 61300, which is what brings up the question.
    ASSERT_TRUE(q.contains("ask"));
    // The same call with "confirmed" goes through. The empty date is replaced by today's, as the
    // reading below shows.
    r = apply({{"op", "recordHours"},
               {"maintRunEquipment", "e1"},
               {"maintRunHours", "100"},
               {"maintRunDate", ""},
               {"confirmed", true}});
    EXPECT_EQ(r["lists"]["equipment"][0]["hours"], 100);
    // The reading carries the equipment's name as edited above, "ME", and not its id.
    EXPECT_EQ(r["lists"]["readings"][0],
              (Json{{"date", "2026-12-20"}, {"equipment", "ME"}, {"hours", 100}}));

    // A spare never goes below 0.
    r = apply({{"op", "saveSpare"},
               {"newId", "s1"},
               {"maintSpareName", "Seal"},
               {"maintSpareQty", "0"},
               {"maintSpareMin", "1"}});
    // The quantity is already 0, so a step of -1 has to leave it there.
    r = apply({{"op", "adjustSpare"}, {"id", "s1"}, {"step", -1}});
    EXPECT_EQ(r["lists"]["spares"][0]["qty"], 0);
}

TEST(MaintenanceSample, OneOverdueAndBothSparesLow) {
    loadState(nullptr);
    // The sample comes as form input rather than finished records, so it is entered through the
    // same save operations a user's own data goes through.
    Json s = call("maintSetup", {{"today", "2026-12-20"}})["sample"];
    int n = 0;
    // Taken by value, because op and newId are added to each entry before it is sent.
    for (Json e : s["equipment"]) {
        e["op"] = "saveEquipment";
        // n runs on through all three loops. The equipment gets e1 to e3, and the removal part
        // below relies on "e1" being sample equipment.
        e["newId"] = "e" + std::to_string(++n);
        ASSERT_TRUE(apply(e)["ok"].get<bool>());
    }
    for (Json t : s["tasks"]) {
        // A sample job names its equipment by text, while saveTask wants an id. The id is found
        // among the view's options, whose second element must begin with that text; the helper key
        // is then removed.
        std::string eq = t["equipment"];
        t.erase("equipment");
        // Kept in a variable so that the options stay alive while the loop below walks through
        // them.
        const Json view = call("maintView", {{"today", "2026-12-20"}});
        for (const auto& o : view["options"])
            if (o[1].get<std::string>().rfind(eq, 0) == 0) t["maintTaskEquipment"] = o[0];
        t["op"] = "saveTask";
        t["newId"] = "t" + std::to_string(++n);
        ASSERT_TRUE(apply(t)["ok"].get<bool>()) << t.dump();
    }
    for (Json sp : s["spares"]) {
        sp["op"] = "saveSpare";
        sp["newId"] = "s" + std::to_string(++n);
        ASSERT_TRUE(apply(sp)["ok"].get<bool>());
    }
    Json v = call("maintView", {{"today", "2026-12-20"}});
    std::vector<std::string> status;
    for (const auto& t : v["tasks"]) status.push_back(t[6]);
    // The list follows the order in which the jobs were entered; the one overdue job also makes up
    // the due count of 1 below.
    EXPECT_EQ(status, (std::vector<std::string>{"NOT DUE", "OVERDUE", "NOT DUE", "NOT DUE"}));
    // Ten days after the date passed to maintSetup, so the sample's dates move with today.
    EXPECT_EQ(v["tasks"][3][5], "2026-12-30");
    EXPECT_EQ(v["counts"], (Json{{"equipment", "3"}, {"due", "1"}, {"low", "2"}}));

    // Clear removes the sample records and the tasks of sample equipment, nothing else; the
    // user's own job on sample equipment is named apart from the items marked [Sample].
    apply({{"op", "saveSpare"}, {"newId", "mine"}, {"maintSpareName", "My seal"}});
    Json q = apply({{"op", "removeSamples"}});
    // 3 equipment, 4 jobs and 2 spares make 9. The spare "My seal" is not counted.
    EXPECT_EQ(q["ask"]["text"],
              "9 sample item(s) marked [Sample] are removed from equipment, PMS jobs and spares. "
              "Your own records are kept.");
    // A job without the [Sample] mark, but on sample equipment: it cannot stay once "e1" is
    // removed.
    ASSERT_TRUE(apply({{"op", "saveTask"},
                       {"newId", "myjob"},
                       {"maintTaskName", "My job"},
                       {"maintTaskEquipment", "e1"},
                       {"maintTaskInterval", "500"}})["ok"]
                    .get<bool>());
    q = apply({{"op", "removeSamples"}});
    // The marked items still number 9; the user's own job is counted in a sentence of its own, so
    // that its loss is announced before the user confirms.
    EXPECT_EQ(q["ask"]["text"],
              "9 sample item(s) marked [Sample] are removed from equipment, PMS jobs and spares. "
              "1 of your own PMS job(s) on sample equipment go with it; your other records are "
              "kept.");
    Json r = apply({{"op", "removeSamples"}, {"confirmed", true}});
    // The one spare left is "mine". All five jobs are gone, the four samples and the user's own.
    EXPECT_EQ(r["lists"]["spares"].size(), 1u);
    EXPECT_EQ(r["lists"]["tasks"].size(), 0u);
    // With nothing marked left, the command reports "none" instead of asking again.
    EXPECT_TRUE(apply({{"op", "removeSamples"}})["none"].get<bool>());
}

TEST(MaintenanceView, ALongListDrawsEveryDueJob) {
    Json tasks = Json::array();
    for (int i = 0; i < 150; ++i)
        tasks.push_back({{"id", "t" + std::to_string(i)},
                         {"name", "Job " + std::to_string(i)},
                         {"equipmentId", "e1"},
                         {"interval", 1000},
                         {"lastHours", i == 140 ? 0 : 900}});
    // At 1200 hours only job 140 is overdue, since it fell due at 0 + 1000. The others fall due at
    // 900 + 1000 = 1900.
    loadState({{"equipment", {{{"id", "e1"}, {"name", "ME"}, {"hours", 1200}}}}, {"tasks", tasks}});
    Json v = call("maintView", {{"today", "2026-12-20"}});
    // The view shows 100 rows unless allTasks is set.
    ASSERT_EQ(v["tasks"].size(), 100u);
    // Job 140 lies beyond the first 100, so a plain cut would hide it. It has to take one of the
    // 100 places, here the last.
    EXPECT_EQ(v["tasks"][99][0], "t140");
    EXPECT_EQ(v["tasks"][99][6], "OVERDUE");
    EXPECT_EQ(v["tasksMore"]["text"],
              "Showing 100 of 150 jobs, every job due or overdue among them.");
    EXPECT_EQ(v["counts"]["due"], "1");
    // With allTasks the limit is lifted and all 150 jobs come back.
    EXPECT_EQ(call("maintView", {{"today", "2026-12-20"}, {"allTasks", true}})["tasks"].size(),
              150u);
}

TEST(MaintenanceCsv, HostileCellsAreQuotedAndDefused) {
    // An empty state gives the heading row alone, without a line break after it; each record below
    // begins with its own.
    EXPECT_EQ(csv(State{}),
              "\"Record type\",\"Date\",\"Name / task\",\"Equipment\",\"Hours / quantity\","
              "\"Minimum / interval\",\"Due date\",\"Remarks / location\"");
    State s;
    // Cells that begin with =, +, @ or - must come out with an apostrophe in front, so that a
    // spreadsheet shows them as text instead of working them out as a formula. Quotes inside a
    // cell are doubled.
    s.equipment.push_back({"e1", "=HYPERLINK(\"x\")", "+tag", "@loc", 61250.5});
    // No equipment has the id "gone", so that cell stays empty. The interval 500 goes to "Minimum
    // / interval" and the last reading 0 to "Hours / quantity".
    s.tasks.push_back({"t1", "Job, \"urgent\"", "gone", 500, 0, "2026-12-01", 0, "-2/E", ""});
    // The line break inside the remarks is kept as it is; the quotes around the cell hold it
    // together.
    s.history.push_back({"2026-12-01", "Job", "Equipment", 0, "line1\r\nline2"});
    s.spares.push_back({"s1", "Seal", "ME", 4, 6, "B-2"});
    const std::string out = csv(s);
    const std::string want =
        "\r\n\"Equipment\",\"\",\"'=HYPERLINK(\"\"x\"\")\",\"'+tag\",\"61250.5\",\"\",\"\",\"'@"
        "loc\""
        "\r\n\"PMS task\",\"\",\"Job, \"\"urgent\"\"\",\"\",\"0\",\"500\",\"2026-12-01\",\"'-2/E\""
        "\r\n\"History\",\"2026-12-01\",\"Job\",\"Equipment\",\"0\",\"\",\"\",\"line1\r\nline2\""
        "\r\n\"Spare\",\"\",\"Seal\",\"ME\",\"4\",\"6\",\"\",\"B-2\"";
    // The heading row holds no line break, so the text from the first one onward is just the
    // records.
    EXPECT_EQ(out.substr(out.find("\r\n")), want);
}

}  // namespace
