// Machinery reading log: single readings (equipment, parameter, value and unit at a date and
// time, with optional reference limits), the search of the list, the trend filters and the
// trend chart of one parameter of one equipment, and the CSV. Descriptive only: the reference
// limits are shown, never judged.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zf::readings {

struct Reading {
    std::string id;
    std::string date;  // local date-time as entered, YYYY-MM-DDTHH:MM
    std::string category, equipment, parameter;
    double value = 0;
    std::string unit;
    std::optional<double> min, max;
    std::string notes;
};

const std::vector<std::string>& categories();

// The form as read (numbers already read from their texts; nullopt = left empty).
struct Form {
    std::string date, category, equipment, parameter, unit, notes;
    std::optional<double> value, min, max;
};
// "" when the form may be saved, else the message.
std::string check(const Form& f);

// The records whose equipment, category, parameter, notes and unit contain the search (letter
// case ignored), newest first; indexes into `list`.
std::vector<std::size_t> table(const std::vector<Reading>& list, const std::string& search);

// The trend filters: the distinct equipment names, and the distinct parameters of the chosen
// equipment (of all when none is chosen), sorted. A choice no longer listed becomes "".
struct Filters {
    std::vector<std::string> equipment, parameters;
    std::string chosenEquipment, chosenParameter;
};
Filters filters(const std::vector<Reading>& list, const std::string& equipment,
                const std::string& parameter);

// The trend of one parameter of one equipment on the 900 × 360 canvas.
struct Point {
    double x = 0, y = 0;
};
struct GridLine {
    double y = 0;
    std::string label;
};
struct Chart {
    std::string count, latest, range;  // the three figures
    std::string message;               // the canvas text when there is no line, else ""
    std::string caption;
    std::vector<Point> points;  // oldest first
    std::vector<GridLine> grid;
    std::string firstDate, lastDate;  // under the plot; lastDate "" for a single point
    double axisMin = 0, axisMax = 0;
};
inline constexpr double kWidth = 900, kHeight = 360, kLeft = 76, kRight = 28, kTop = 25,
                        kBottom = 55;
Chart chart(const std::vector<Reading>& list, const std::string& equipment,
            const std::string& parameter);

// A stored date-time as shown: "20 Dec 2026 14:05"; the stored text when it is not a date.
std::string dateText(const std::string& stored);
// "300 to 430", "— to 430", "—" without either.
std::string referenceText(const std::optional<double>& min, const std::optional<double>& max);

// The CSV of the rows given: a plain header, every field quoted and made safe, CR LF, and a
// byte-order mark in front.
std::string csv(const std::vector<Reading>& list, const std::vector<std::size_t>& rows);

}  // namespace zf::readings
