// Planned maintenance: equipment with running-hour counters, jobs due by hours, by calendar or
// both, the history of completed jobs and the critical spares. Status, completion, validation
// and the CSV are computed here; the commands hold the stored state and apply changes to it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zf::maintenance {

struct Equipment {
    std::string id, name, tag, location;
    double hours = 0;  // cumulative running-hour counter
};

struct Task {
    std::string id, name, equipmentId;
    double interval = 0;   // running hours between jobs; 0 = not due by hours
    double lastHours = 0;  // counter at the last completion
    std::string dueDate;   // local date, "" = none
    double months = 0;     // calendar repeat; 0 = one-off
    std::string responsible;
    std::string done;  // local date of completion of a one-off job, "" = not done
};

struct HistoryEntry {
    std::string date, task, equipment;
    double hours = 0;
    std::string remarks;
};

struct Spare {
    std::string id, name, equipment;
    double qty = 0, min = 0;
    std::string location;
};

struct MeterReading {
    std::string date, equipment;
    double hours = 0;
};

struct State {
    std::vector<Equipment> equipment;
    std::vector<Task> tasks;
    std::vector<HistoryEntry> history;  // oldest first
    std::vector<Spare> spares;
    std::vector<MeterReading> readings;  // oldest first
};

// The equipment of a task, nullptr when it no longer exists.
const Equipment* equipmentOf(const State& s, const Task& t);

enum class Status { NotDue, Due, Overdue, Done };

struct TaskState {
    Status status = Status::NotDue;
    std::optional<double> dueHours;  // lastHours + interval, for a positive interval
    std::string text;                // "NOT DUE", "DUE", "OVERDUE", "DONE 2026-12-20"
};
// A job is due on the exact hour or date and overdue only after it. Dates compare as text
// (YYYY-MM-DD). A missing equipment counts 0 hours.
TaskState taskStatus(const Task& t, const Equipment* eq, const std::string& today);
// The badge class of a status: "ok", "due", "overdue".
const char* statusClass(Status s);

bool lowStock(const Spare& s);  // quantity at or below the minimum

// Completing a job today: the history entry and the task's new figures.
struct Completion {
    HistoryEntry entry;
    double lastHours = 0;
    std::string dueDate;  // "" when cleared
    std::string done;     // today for a finished one-off job, else ""
    std::string notice;   // "Completed. Next due 2026-02-28." or "Completed."
};
// `today` must be a calendar date (YYYY-MM-DD); a repeating job's next due date is today plus
// its months, the day cut to the end of a shorter month.
Completion complete(const Task& t, const Equipment* eq, const std::string& today,
                    const std::string& remarks);

// A spare's quantity after pressing − or +: never below 0.
double adjusted(double qty, int step);

// ---- The forms, as read (numbers already read from their texts; nullopt = left empty)
struct EquipmentForm {
    std::string name, tag, location;
    std::optional<double> hours;
};
struct ReadingForm {
    bool equipmentChosen = false;
    std::optional<double> hours;
};
struct TaskForm {
    std::string name, responsible, dueDate;
    bool equipmentChosen = false;
    std::optional<double> interval, lastHours;
    double months = 0;
};
struct SpareForm {
    std::string name, equipment, location;
    std::optional<double> qty, min;
};
// Each check answers "" when the form may be saved, else the message to show.
std::string checkEquipment(const EquipmentForm& f);
std::string checkReading(const ReadingForm& f);
std::string checkTask(const TaskForm& f);
std::string checkSpare(const SpareForm& f);

// The repeat choices of a calendar job: months and the option text.
struct RepeatChoice {
    int months;
    std::string text;
};
const std::vector<RepeatChoice>& repeatChoices();

// The CSV of equipment, tasks, history and spares (meter readings are not in it): every field
// quoted and made safe for a spreadsheet, lines separated by CR LF.
std::string csv(const State& s);

// Running hours as shown: grouped, up to three decimals.
std::string hoursText(double h);

}  // namespace zf::maintenance
