// Engineering report generator: five report templates, the plain-text report built from the
// form, and the printable document read back from that text (which the user may have edited).
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace zf::reports {

struct Template {
    std::string id, name, title;
    std::array<std::string, 3> labels;  // the three text boxes
};
const std::vector<Template>& templates();
// Unknown ids give the defect report.
const Template& templateById(const std::string& id);
const std::vector<std::string>& statuses();

struct Form {
    std::string type, vessel, date, time, location, prepared, equipment, tag;
    std::string details, readings, actions, status, follow;
};
// The report text: each field as typed, "Not provided" when empty, blanks around it removed.
std::string preview(const Form& f);
// "ZEFRA-ENGINE-Report-2026-12-20.txt", "…-Draft.txt" without a date.
std::string fileName(const std::string& date);

// The printable document read from a report text.
struct Printable {
    std::string title, sub, file;
    std::vector<std::pair<std::string, std::string>> pairs;  // the header grid
    std::string html;                                        // every text escaped
};
// False when the text is blank.
bool printable(const std::string& text, Printable& out);

}  // namespace zf::reports
