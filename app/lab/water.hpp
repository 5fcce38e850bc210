// Water test log: on-board tests of engine cooling water and boiler water judged against the
// treatment limits in force (presets of common test kits and products, or the user's own), the
// advice for each result out of limits, the history and trend per engine or system, the printed
// log and the CSV.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zf::water {

enum class System { Cool, Boil };
// "cool" / "boil"; anything else reads as cooling water.
System systemOf(const std::string& id);
const char* systemId(System s);
const char* systemName(System s);  // "Engine cooling water", "Boiler water"

struct Param {
    std::string key, name, unit, placeholder;
    int decimals = 0;
};
const std::vector<Param>& params(System s);
const Param* param(System s, const std::string& key);
// The name without " (optional)", for table heads.
std::string shortName(const Param& p);

struct Limit {
    std::optional<double> min, max;
};
using Limits = std::map<std::string, Limit>;

struct Preset {
    std::string id, name;
    bool custom = false;  // the user's own limits: choosing it keeps the limits as they are
    Limits limits;
    std::string source;
};
const std::vector<Preset>& presets(System s);
const Preset* preset(System s, const std::string& id);

// "700–2400", "≥ 80", "≤ 50", "no limit".
std::string limitText(const Limit& l);

enum class Mark { None, Low, High, Ok };  // None: no bounds to judge against
Mark judge(double v, const Limit& l);
const char* markWord(Mark m);   // "—", "LOW", "HIGH", "OK"
const char* markClass(Mark m);  // "", "lo", "hi", "ok"

// A value as shown: rounded to the parameter's decimals, in its shortest form (8.90 → "8.9").
std::string valueText(double v, int decimals);

struct VerdictRow {
    std::string level;  // "err" or "warn"
    std::string line, advice;
};
struct Verdict {
    std::string kind;  // "info" (nothing typed), "ok", "rows"
    std::string text;  // for info and ok
    std::vector<VerdictRow> rows;
};
Verdict verdict(System s, const std::map<std::string, double>& values, const Limits& limits);

// The change from the previous test, written with the parameter's decimals: "+0.1", "−40", "0".
std::string sinceText(double last, double previous, int decimals);

// Date as the history writes it: "1 Dec 2026"; the text itself when it is not a date.
std::string dayText(const std::string& date);

}  // namespace zf::water
