#include "records/maintenance.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/format.hpp"
#include "core/text.hpp"

namespace zf::maintenance {

const Equipment* equipmentOf(const State& s, const Task& t) {
    for (const auto& e : s.equipment)
        if (e.id == t.equipmentId) return &e;
    return nullptr;
}

TaskState taskStatus(const Task& t, const Equipment* eq, const std::string& today) {
    TaskState st;
    const bool byHours = t.interval > 0;
    if (!t.done.empty() && !byHours && t.dueDate.empty()) {
        st.status = Status::Done;
        st.text = "DONE " + t.done;
        return st;
    }
    const double counter = eq ? eq->hours : 0;
    bool overdue = false, due = false;
    if (byHours) {
        st.dueHours = t.lastHours + t.interval;
        overdue = counter > *st.dueHours;
        due = counter >= *st.dueHours;
    }
    if (!t.dueDate.empty()) {
        overdue = overdue || t.dueDate < today;
        due = due || t.dueDate <= today;
    }
    st.status = overdue ? Status::Overdue : due ? Status::Due : Status::NotDue;
    st.text = overdue ? "OVERDUE" : due ? "DUE" : "NOT DUE";
    return st;
}

const char* statusClass(Status s) {
    switch (s) {
        case Status::Overdue:
            return "overdue";
        case Status::Due:
            return "due";
        default:
            return "ok";
    }
}

bool lowStock(const Spare& s) { return s.qty <= s.min; }

Completion complete(const Task& t, const Equipment* eq, const std::string& today,
                    const std::string& remarks) {
    auto day = parseDate(today);
    if (!day || today.size() != 10) throw std::invalid_argument("today must be YYYY-MM-DD");
    Completion c;
    c.entry.date = today;
    c.entry.task = t.name;
    c.entry.equipment = eq ? eq->name : "Equipment";
    c.entry.hours = eq ? eq->hours : 0;
    c.entry.remarks = remarks;
    c.lastHours = t.lastHours;
    if (t.interval > 0 && eq && eq->hours != 0) c.lastHours = eq->hours;
    c.dueDate = t.dueDate;
    if (!t.dueDate.empty()) {
        c.dueDate = t.months > 0 ? formatDate(addMonths(*day, static_cast<long>(t.months))) : "";
    }
    const bool open = t.interval > 0 || !c.dueDate.empty();
    c.done = open ? "" : today;
    c.notice = c.dueDate.empty() ? "Completed." : "Completed. Next due " + c.dueDate + ".";
    return c;
}

double adjusted(double qty, int step) { return std::max(0.0, qty + step); }

std::string checkEquipment(const EquipmentForm& f) {
    if (f.name.empty() || !f.hours || *f.hours < 0)
        return "Enter equipment name and a valid cumulative running-hour reading.";
    return "";
}

std::string checkReading(const ReadingForm& f) {
    if (!f.equipmentChosen || !f.hours || *f.hours < 0)
        return "Select equipment and enter a valid reading.";
    return "";
}

std::string checkTask(const TaskForm& f) {
    const double interval = f.interval.value_or(0);
    if (f.name.empty() || !f.equipmentChosen || (interval == 0 && f.dueDate.empty()))
        return "Enter a task, select equipment, and set a running-hour interval or due date.";
    if (f.months > 0 && f.dueDate.empty()) return "Set the calendar due date for a repeating job.";
    if (interval < 0 || f.lastHours.value_or(0) < 0)
        return "Check the interval and last-completed hour reading.";
    if (!f.dueDate.empty() && (!parseDate(f.dueDate) || f.dueDate.size() != 10))
        return "Enter the calendar due date as a date, for example 2027-03-31.";
    return "";
}

std::string checkSpare(const SpareForm& f) {
    if (f.name.empty()) return "Enter a spare part name.";
    if (f.qty.value_or(0) < 0 || f.min.value_or(0) < 0)
        return "Quantities cannot be below 0: enter the current and minimum quantity as counts, "
               "for example 4 and 6.";
    return "";
}

const std::vector<RepeatChoice>& repeatChoices() {
    static const std::vector<RepeatChoice> choices = [] {
        std::vector<RepeatChoice> c{{0, "No repeat (one-off job)"}, {1, "1 month"}};
        for (int m : {2, 3, 6, 12, 24, 30, 36, 60}) c.push_back({m, std::to_string(m) + " months"});
        return c;
    }();
    return choices;
}

namespace {
std::string num(double x) { return fmt::jsString(x); }
void line(std::string& out, const std::vector<std::string>& cells) {
    out += "\r\n";
    for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? "," : "") + csvField(cells[i]);
}
}  // namespace

std::string csv(const State& s) {
    const std::vector<std::string> head{
        "Record type",        "Date",     "Name / task",       "Equipment", "Hours / quantity",
        "Minimum / interval", "Due date", "Remarks / location"};
    std::string out;
    for (std::size_t i = 0; i < head.size(); ++i) out += (i ? "," : "") + csvField(head[i]);
    for (const auto& e : s.equipment)
        line(out, {"Equipment", "", e.name, e.tag, num(e.hours), "", "", e.location});
    for (const auto& t : s.tasks) {
        const Equipment* eq = equipmentOf(s, t);
        line(out, {"PMS task", "", t.name, eq ? eq->name : "", num(t.lastHours), num(t.interval),
                   t.dueDate, t.responsible});
    }
    for (const auto& h : s.history)
        line(out, {"History", h.date, h.task, h.equipment, num(h.hours), "", "", h.remarks});
    for (const auto& sp : s.spares)
        line(out, {"Spare", "", sp.name, sp.equipment, num(sp.qty), num(sp.min), "", sp.location});
    return out;
}

std::string hoursText(double h) { return fmt::grouped(h, 0, 3, fmt::deviceStyle()); }

}  // namespace zf::maintenance
