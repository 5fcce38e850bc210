/*
 * Turns a filled form into a plain-text report and reads such a text, possibly edited by the user,
 * back into escaped HTML for printing. preview writes a title line, a rule, "Key: value" header
 * lines, a blank line and numbered headings in capitals; printable relies on the same layout and
 * uses headerLine and heading to tell the parts apart. A change to the layout on one side
 * therefore has to be matched on the other. The templates and statuses are constant tables built
 * on first use; nothing else is kept between calls.
 */
#include "records/reports.hpp"

#include <cctype>

#include "core/text.hpp"

namespace zf::reports {

// The table is a function-local static, so the references handed out here and by templateById stay
// valid while the program runs. Order matters: the first entry, "defect", is what templateById
// falls back to.
const std::vector<Template>& templates() {
    static const std::vector<Template> t{
        {"defect",
         "Machinery Defect Report",
         "MACHINERY DEFECT REPORT",
         {"Defect description / observed symptoms", "Relevant readings / alarms / measurements",
          "Checks performed / action taken"}},
        {"maintenance",
         "Maintenance / Work Done Report",
         "MAINTENANCE / WORK DONE REPORT",
         {"Work scope / reason for maintenance", "Measurements / clearances / parts used",
          "Work sequence / inspection / test results"}},
        {"reading",
         "Machinery Reading / Performance Report",
         "MACHINERY READING / PERFORMANCE REPORT",
         {"Operating condition / performance observations",
          "Machinery readings with units and time", "Comparison / analysis / action taken"}},
        {"handover",
         "Engine Room Handover Report",
         "ENGINE ROOM HANDOVER REPORT",
         {"Outstanding matters / machinery condition", "Current readings / operating status",
          "Actions completed / pending work"}},
        {"spares",
         "Spare Parts / Requisition Note",
         "SPARE PARTS / REQUISITION NOTE",
         {"Reason for requisition / defect reference",
          "Required quantity / specification / part number",
          "Checks made / stock status / alternatives"}}};
    return t;
}

// Linear search with the first template as fallback, so even an empty id gives a usable template.
// A caller that must know whether the id exists compares the result's id with its own, as cmdLoad
// does.
const Template& templateById(const std::string& id) {
    for (const auto& t : templates())
        if (t.id == id) return t;
    return templates().front();
}

// cmdLoad compares stored statuses with these texts exactly, so rewording an entry makes drafts
// with the old wording lose their status on load.
const std::vector<std::string>& statuses() {
    static const std::vector<std::string> s{"Under investigation",
                                            "Temporarily operational",
                                            "Rectified and tested",
                                            "Out of service",
                                            "Monitoring required",
                                            "Pending spare parts",
                                            "For Chief Engineer / Superintendent review"};
    return s;
}

namespace {
// A fixed set of six ASCII characters, so the answer does not depend on the locale and no byte of
// a multi-byte UTF-8 character is taken for a blank.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && blank(s[b])) ++b;
    while (e > b && blank(s[e - 1])) --e;
    return s.substr(b, e - b);
}
std::string field(const std::string& v) { return trim(v.empty() ? "Not provided" : v); }

// Drops every '\r', so Windows line ends read like Unix ones. The last piece is pushed even when
// empty, so the result has at least one element and printable may read ls[0] unchecked.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}
// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10: the
// three-byte "—" counts as 1.
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// compare throws when at lies beyond the end of s, so callers must keep at <= s.size(). Exactly at
// the end the rest is empty and a non-empty p gives false.
bool startsWith(const std::string& s, std::size_t at, const std::string& p) {
    return s.compare(at, p.size(), p) == 0;
}

// "Key: value" with a key of 2 to 40 characters without a colon.
bool pair(const std::string& piece, std::pair<std::string, std::string>& out) {
    // Only the first colon separates, so "Time: 10:30" gives "Time" and "10:30".
    auto colon = piece.find(':');
    if (colon == std::string::npos) return false;
    const std::size_t n = codePoints(piece.substr(0, colon));
    if (n < 2 || n > 40) return false;
    out = {trim(piece.substr(0, colon)), trim(piece.substr(colon + 1))};
    return true;
}
// A header line: pieces split at runs of three or more blanks, each a key and value.
bool headerLine(const std::string& line, std::vector<std::pair<std::string, std::string>>& out) {
    std::vector<std::string> pieces;
    std::string cur;
    for (std::size_t i = 0; i < line.size();) {
        if (!blank(line[i])) {
            cur += line[i++];
            continue;
        }
        // Runs of one or two blanks stay inside the piece. preview puts four spaces between date
        // and time, so that line splits here into two pieces.
        std::size_t j = i;
        while (j < line.size() && blank(line[j])) ++j;
        if (j - i >= 3) {
            pieces.push_back(cur);
            cur.clear();
        } else {
            cur += line.substr(i, j - i);
        }
        i = j;
    }
    pieces.push_back(cur);
    // Pairs are gathered apart first, so a line with one bad piece adds nothing to out. "Vessel: A
    // B" fails as a whole, because "B" has no colon.
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& p : pieces) {
        if (trim(p).empty()) continue;
        std::pair<std::string, std::string> kv;
        if (!pair(trim(p), kv)) return false;
        found.push_back(kv);
    }
    if (found.empty()) return false;
    out.insert(out.end(), found.begin(), found.end());
    return true;
}
// "3. CHECKS / ACTIONS": the heading without its number, or "".
std::string heading(const std::string& line) {
    const std::string t = trim(line);
    // Digits, a point and at least one blank must come before the capitals. In "3. CHECKS" i stops
    // at 1 on the point and j at 3 on the C; "4.6 bar" fails for lack of a blank after the point.
    std::size_t i = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    if (i == 0 || i >= t.size() || t[i] != '.') return "";
    std::size_t j = i + 1;
    while (j < t.size() && blank(t[j])) ++j;
    if (j == i + 1 || j >= t.size() || !(t[j] >= 'A' && t[j] <= 'Z')) return "";
    // One lower-case letter or digit refuses the line, so a typed step such as "1. Replaced seal"
    // stays body text, while "1. SEAL REPLACED" becomes a heading.
    for (std::size_t k = j; k < t.size(); ++k) {
        char c = t[k];
        if (!((c >= 'A' && c <= 'Z') || c == ' ' || c == '\t' || c == '/' || c == '&' || c == '(' ||
              c == ')' || c == '-'))
            return "";
    }
    return t.substr(j);
}
std::string lowerAscii(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::string preview(const Form& f) {
    const Template& t = templateById(f.type);
    // The empty entry after the tag line is what ends the header for printable. The section
    // headings must keep to the characters heading accepts, or they would print as paragraph text.
    const std::vector<std::string> out{
        "ZEFRA ENGINE — " + t.title,
        std::string(58, '='),
        "Vessel: " + field(f.vessel),
        "Date: " + field(f.date) + "    Time: " + field(f.time),
        "Location: " + field(f.location),
        "Prepared by / Rank: " + field(f.prepared),
        "Machinery / Equipment: " + field(f.equipment),
        "Equipment tag / No.: " + field(f.tag),
        "",
        "1. DESCRIPTION / OBSERVATIONS",
        field(f.details),
        "",
        "2. READINGS / ALARMS / MEASUREMENTS",
        field(f.readings),
        "",
        "3. CHECKS / ACTIONS / WORK PERFORMED",
        field(f.actions),
        "",
        "4. CURRENT STATUS",
        field(f.status),
        "",
        "5. FOLLOW-UP / RECOMMENDATION",
        field(f.follow),
        "",
        "Prepared as a draft for review. Verify accuracy and follow vessel SMS / company "
        "reporting procedures."};
    std::string s;
    for (std::size_t i = 0; i < out.size(); ++i) s += (i ? "\n" : "") + out[i];
    return s;
}

std::string fileName(const std::string& date) {
    const std::string d = trim(date);
    return "ZEFRA-ENGINE-Report-" + (d.empty() ? std::string("Draft") : d) + ".txt";
}

bool printable(const std::string& text, Printable& out) {
    std::vector<std::string> ls = lines(text);
    bool any = false;
    for (const auto& l : ls)
        if (!trim(l).empty()) any = true;
    // Returns before out is touched, so a blank text leaves the caller's object as it was.
    if (!any) return false;
    out = Printable{};
    out.title = "Engineering Report";
    std::size_t i = 0;
    const std::string brand = "ZEFRA ENGINE";
    // The title line is optional, since the user may have removed it; i then stays 0 and the first
    // line is read as header or body.
    if (startsWith(ls[0], 0, brand)) {
        std::size_t k = brand.size();
        while (k < ls[0].size() && blank(ls[0][k])) ++k;
        // The number of bytes to step over: the em dash takes 3 in UTF-8, a typed hyphen 1, and 0
        // means neither was found.
        std::size_t dash = startsWith(ls[0], k, "—") ? 3 : startsWith(ls[0], k, "-") ? 1 : 0;
        // A blank or the line end must follow the dash, so "ZEFRA ENGINE -X" is no title line.
        // With nothing after the dash the default title stays, but the line is still used up.
        if (dash && (k + dash == ls[0].size() || blank(ls[0][k + dash]))) {
            const std::string rest = trim(ls[0].substr(k + dash));
            if (!rest.empty()) out.title = rest;
            i = 1;
            if (i < ls.size() && !ls[i].empty() &&
                ls[i].find_first_not_of('=') == std::string::npos)
                ++i;
        }
    }
    // A blank line ends the header and is skipped. A line that is not made of pairs ends it too,
    // but i stays on it, so the body loop prints that line instead of losing it.
    for (; i < ls.size(); ++i) {
        if (trim(ls[i]).empty()) {
            ++i;
            break;
        }
        if (!headerLine(ls[i], out.pairs)) break;
    }
    // The key matches in any capitalisation, and the last vessel pair wins when there are several.
    for (const auto& [k, v] : out.pairs)
        if (lowerAscii(k) == "vessel") out.sub = v;
    std::string body;
    std::vector<std::string> para;
    // Writes the gathered lines as one paragraph and empties the list. With nothing gathered it
    // does nothing, so several blank lines in a row make no empty paragraphs. Escaping goes line
    // by line, which keeps the added line-break tags as markup.
    auto close = [&]() {
        if (para.empty()) return;
        body += "<p class=\"rg-p\">";
        for (std::size_t k = 0; k < para.size(); ++k)
            body += (k ? "<br>" : "") + escapeHtml(para[k]);
        body += "</p>";
        para.clear();
    };
    for (; i < ls.size(); ++i) {
        const std::string h = heading(ls[i]);
        if (!h.empty()) {
            close();
            body += "<h2>" + escapeHtml(h) + "</h2>";
        } else if (trim(ls[i]).empty()) {
            close();
        } else {
            para.push_back(ls[i]);
        }
    }
    // The text may end without a blank line, so the last paragraph can still be open here.
    close();
    std::string grid;
    if (!out.pairs.empty()) {
        grid = "<div class=\"kv\">";
        for (const auto& [k, v] : out.pairs)
            grid += "<div><b>" + escapeHtml(k) + "</b>" + escapeHtml(v) + "</div>";
        grid += "</div>";
    }
    out.html =
        "<style>.rg-p{white-space:normal;line-height:1.55;margin:0 0 10px}</style>" + grid + body;
    // The title with every run of characters other than letters, digits and "_" as one "-".
    std::string file;
    bool run = false;
    // unsigned char keeps isalnum defined for the bytes of UTF-8 characters. "MAINTENANCE / WORK
    // DONE REPORT" gives "MAINTENANCE-WORK-DONE-REPORT", as blank, slash and blank form one run.
    for (unsigned char c : out.title) {
        if (std::isalnum(c) || c == '_') {
            file += static_cast<char>(c);
            run = false;
        } else if (!run) {
            file += '-';
            run = true;
        }
    }
    out.file = file;
    return true;
}

}  // namespace zf::reports
