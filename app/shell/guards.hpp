// Input guards: a fixed table of plausibility rules for numeric inputs, addressed by element id
// (or by the data-f attribute of the tank sheet's rows, or the noon page's nr-in class). The page
// marks the inputs; which message a value gets is decided here.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zf::guards {

enum class Kind { Range, Density, Stoppage };

struct Rule {
    std::vector<std::string> ids;    // element ids
    std::vector<std::string> tankF;  // data-f values of inputs on the tank page
    bool noonInputs = false;         // inputs of class nr-in on the noon page
    Kind kind = Kind::Range;
    double lo = 0, hi = 0;           // inclusive bounds (Range; Stoppage: lo only)
    std::string message;
};

// The rules in the order they are tried; the first whose selector matches applies.
const std::vector<Rule>& rules();

// One input as the page sees it.
struct Input {
    std::string id;
    std::string tankF;        // data-f of an input on the tank page, else empty
    bool noonInput = false;   // class nr-in on the noon page
    bool minZero = false;     // type number with min="0"
    std::string value;        // the text in the field
    std::string nrHrs;        // the noon report's steaming hours field
    std::string nrHrsHint;    // the noon report's hint text with the hours since the last report
};

struct Verdict {
    std::string message;  // "" when fine
    bool blocking = false;
};

Verdict check(const Input& input);

// The field's text as a number: trimmed, the first comma read as a decimal point; nullopt when
// empty or not a finite number.
std::optional<double> readNumber(const std::string& text);
// Upper bound of the stoppage hours: nrHrs when above 0, else the hours in the hint, else 48.
double stoppageBound(const std::string& nrHrs, const std::string& hint);
// The density rule; "" when the density is plausible.
std::string densityMessage(double v, const std::string& typed);

}  // namespace zf::guards
