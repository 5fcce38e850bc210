// Lab report scanning: the parameters of a fuel or lube oil laboratory report found in the lines
// of the document reader — the results table's header, parameter names by pattern, the number in
// the result column, and how sure the reading is.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tanks/document.hpp"

namespace zf::lab {

enum class ReportKind { Fuel, Lube };

struct FoundValue {
    std::string key;
    double value = 0;
    std::string text;       // the number as written, with a point for the decimal mark
    std::string qualifier;  // "<", ">", "≤", "≥", "<=", ">=" or ""
    double conf = 100;
    std::string reason;  // why it is uncertain
    std::string source;  // the line, trimmed, at most 90 characters
    bool inRange = true;
    int lines = 1;
    bool calculated = false;
};

struct ReportScan {
    std::vector<FoundValue> values;  // in the order of the parameter table
    bool columns = false;            // a header (Result / Limit ...) was recognised
};

ReportScan scanReport(const std::vector<doc::Line>& lines, ReportKind kind);

// The review table's name of a key ("Density at 15 °C").
std::string scanDisplayName(const std::string& key, ReportKind kind);

// A report's number token: qualifier and the number ("<0.10", "1,234.5", "(12)", ".5").
struct ReportNumber {
    bool ok = false;
    std::string qualifier, text;
    double value = 0;
};
ReportNumber readReportNumber(const std::string& token);

}  // namespace zf::lab
