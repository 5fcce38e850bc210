/*
 * Holds the table of known storage keys and works on stored texts as raw JSON text: it checks
 * backup files, counts the user's own records and words the backup reminder and the store's
 * messages. Keys enter one sorted table through addKey, and the other functions look up there what
 * shape a key's text must have and which of its lists count as records. The JSON helpers come in
 * two kinds. validValue checks the grammar strictly, while skipValue, stringAt, membersAt,
 * countEntries and memberValue assume text that has already passed validJson, so that check has to
 * come first. The commands at the end turn JSON arguments into calls of these functions and their
 * results back into JSON.
 */
#include "shell/store.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"

namespace zf::store {

namespace {
std::vector<KeyInfo>& keys() {
    // A function-local static is built on first use, so a key added while another source file's
    // statics are being initialised finds the table ready.
    static std::vector<KeyInfo> table;
    return table;
}
}  // namespace

std::vector<std::string>& duplicateKeys() {
    static std::vector<std::string> names;
    return names;
}

void addKey(const KeyInfo& info) {
    auto& t = keys();
    // The binary search keeps the table sorted by key, so its order does not depend on the order
    // in which modules register. An insertion can move the entries, so a pointer from findKey must
    // not be kept across a later addKey.
    auto at = std::lower_bound(t.begin(), t.end(), info, [](const KeyInfo& x, const KeyInfo& y) {
        return std::strcmp(x.key, y.key) < 0;
    });
    if (at != t.end() && std::strcmp(at->key, info.key) == 0) {
        // Two modules claiming one key is a programming error: the first stays, the test of the
        // table reads the list of claims made twice.
        duplicateKeys().push_back(info.key);
        return;
    }
    t.insert(at, info);
}

const std::vector<KeyInfo>& keyTable() { return keys(); }

// The shell's own keys; every module declares its keys in its own folder.
ZF_STORE_KEY("zefra_engine_theme", "shell: day or night look", None, nullptr);
ZF_STORE_KEY("zefra_engine_font_scale", "shell: text size", None, nullptr);
ZF_STORE_KEY("zefra_engine_favs_v1", "home: pinned tools", None, nullptr);
// Array makes a backup count as damaged when its history text is not a JSON array; the keys with
// None accept any text.
ZF_STORE_KEY("zefra_engine_history", "calculation history", Array, nullptr);
ZF_STORE_KEY("zefra_engine_lastbackup_v1", "backup: time of the last export", None, nullptr);
ZF_STORE_KEY("zefra_engine_backup_snooze_v1", "backup: reminder snoozed until", None, nullptr);
ZF_STORE_KEY("zefra_engine_presample_v1", "samples: data set aside by a sample", None, nullptr);
// Stored texts that could not be read, kept for support: {key: [{at: ms, text}]}.
ZF_STORE_KEY("zefra_engine_kept_aside_v1", "store: unreadable records kept aside", Object, nullptr);

// Compares every entry in turn and returns a pointer into the table, or null for a key no module
// declared. Callers treat null as a key without a check, not as an error.
const KeyInfo* findKey(std::string_view key) {
    for (const auto& k : keyTable())
        if (key == k.key) return &k;
    return nullptr;
}

// substr shortens itself to the text's length, so a key shorter than the prefix compares unequal
// instead of throwing.
bool hasPrefix(std::string_view key) { return key.substr(0, kPrefix.size()) == kPrefix; }

namespace {

// The first n characters (code points) of a UTF-8 text.
std::string firstChars(const std::string& s, size_t n) {
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the length of the character: 0x41 is one byte, 0xC3 two, 0xE2 three,
        // 0xF0 four. Stepping by whole characters keeps the cut from splitting one in well-formed
        // text.
        i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        ++count;
    }
    return s.substr(0, std::min(i, s.size()));
}

size_t skipSpace(const std::string& s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    return i;
}

// As the largest size_t it lies past the end of any text: skipSpace hands it back unchanged and
// the usual i >= s.size() test catches it, so a failed inner call needs no test of its own before
// skipSpace.
constexpr size_t kBad = std::string::npos;

// The end of the JSON value at i when it follows the JSON grammar strictly, else kBad. Numbers
// are checked by their form only (stored tank tables hold many of them), nothing is built.
size_t validValue(const std::string& s, size_t i, int depth) {
    i = skipSpace(s, i);
    // The function calls itself once per nesting level, so the depth limit bounds the stack a
    // deeply nested text can use. Such a text is refused even if its grammar is right.
    if (i >= s.size() || depth > 400) return kBad;
    const char c = s[i];
    // Moves j over a run of digits and reports whether there was at least one, which is how "-",
    // "1." and "1e" are refused.
    auto digits = [&](size_t& j) {
        size_t start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        return j > start;
    };
    if (c == '"') {
        for (++i; i < s.size(); ++i) {
            unsigned char ch = static_cast<unsigned char>(s[i]);
            if (ch == '"') return i + 1;
            // JSON allows control characters in a string only as escapes, so a raw line break or
            // tab makes the text invalid.
            if (ch < 0x20) return kBad;
            if (ch != '\\') continue;
            if (++i >= s.size()) return kBad;
            if (s[i] == 'u') {
                for (int k = 1; k <= 4; ++k)
                    if (i + k >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + k])))
                        return kBad;
                // Leaves i on the last hex digit; the loop's own ++i then steps to the next
                // character.
                i += 4;
            } else if (std::string_view("\"\\/bfnrt").find(s[i]) == std::string_view::npos) {
                return kBad;
            }
        }
        return kBad;
    }
    if (c == '{' || c == '[') {
        const char close = c == '{' ? '}' : ']';
        i = skipSpace(s, i + 1);
        // The empty object or array is accepted only here, before the loop. After a comma another
        // member or value must follow, so in "[1,]" the closing bracket is read as a value,
        // matches nothing and gives kBad.
        if (i < s.size() && s[i] == close) return i + 1;
        while (true) {
            if (c == '{') {
                if (i >= s.size() || s[i] != '"') return kBad;
                // The name is known to start with a quote, so this call takes the string branch
                // and returns the place after the closing quote.
                i = skipSpace(s, validValue(s, i, depth + 1));
                if (i >= s.size() || s[i] != ':') return kBad;
                ++i;
            }
            i = validValue(s, i, depth + 1);
            if (i == kBad) return kBad;
            i = skipSpace(s, i);
            if (i >= s.size()) return kBad;
            if (s[i] == close) return i + 1;
            if (s[i] != ',') return kBad;
            i = skipSpace(s, i + 1);
        }
    }
    // Only the word itself is matched. For "truex" the end lies before the x, and the caller then
    // refuses the x because it is neither a comma, a closing bracket nor the end of the text.
    for (const char* word : {"true", "false", "null"})
        if (s.compare(i, std::strlen(word), word) == 0) return i + std::strlen(word);
    size_t j = i;
    if (j < s.size() && s[j] == '-') ++j;
    // A leading zero stands alone: "012" ends after the 0 and the caller stumbles over the 1,
    // while "0.5" goes on to the fraction.
    if (j < s.size() && s[j] == '0')
        ++j;
    else if (!digits(j))
        return kBad;
    if (j < s.size() && s[j] == '.' && (++j, !digits(j))) return kBad;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        ++j;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (!digits(j)) return kBad;
    }
    return j;
}

bool validJson(const std::string& text) {
    size_t end = validValue(text, 0, 0);
    // Only blanks may follow the value: for "1 2" the value ends at 1, skipSpace stops at 2, and
    // the size is 3, so the text is refused. An empty text is refused too.
    return end != kBad && skipSpace(text, end) == text.size();
}

// Valid JSON whose top value is an object ('{') or an array ('['), without building it.
bool isJsonOf(char open, const std::string& text) {
    size_t i = skipSpace(text, 0);
    // The first character is compared before the full scan, so a text of the wrong kind is turned
    // down without reading all of it.
    return i < text.size() && text[i] == open && validJson(text);
}

bool passesCheck(Check check, const std::string& text) {
    // None accepts any text, even one that is not JSON, since some keys hold plain values.
    if (check == Check::None) return true;
    return isJsonOf(check == Check::Object ? '{' : '[', text);
}

// The end of the JSON value starting at i (the text is known to be valid JSON).
size_t skipValue(const std::string& s, size_t i) {
    // Needs no recursion, unlike validValue: since the text is valid, counting opening and closing
    // brackets of both kinds together is enough to find the matching end.
    i = skipSpace(s, i);
    if (i >= s.size()) return i;
    if (s[i] == '"') {
        for (++i; i < s.size(); ++i) {
            if (s[i] == '\\')
                ++i;
            else if (s[i] == '"')
                return i + 1;
        }
        return i;
    }
    if (s[i] == '{' || s[i] == '[') {
        int depth = 0;
        for (; i < s.size(); ++i) {
            char c = s[i];
            if (c == '"') {
                // Strings are skipped whole so that a bracket inside one does not change the
                // depth. The result is one past the closing quote; the -1 makes up for the loop's
                // ++i.
                i = skipValue(s, i) - 1;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
        }
        return i;
    }
    // A number or word has no closing mark of its own, so it runs up to the next separator,
    // bracket or blank.
    while (i < s.size() && s[i] != ',' && s[i] != ']' && s[i] != '}' && s[i] != ' ' &&
           s[i] != '\n' && s[i] != '\r' && s[i] != '\t')
        ++i;
    return i;
}

const char* kNotABackup = "This is not a ZEFRA ENGINE full backup file.";

// The text of the JSON string whose opening quote is at i (the text is known to be valid JSON);
// nullopt for an escaped lone surrogate, which a JSON decoder refuses.
bool stringAt(const std::string& s, size_t i, std::string& out) {
    // Clearing keeps one buffer usable for many strings. When false is returned, out holds only
    // the part decoded so far and must not be used.
    out.clear();
    for (++i; i < s.size() && s[i] != '"'; ++i) {
        // Copies the characters up to the next quote or backslash in one piece, so only escapes
        // are handled one by one.
        size_t run = i;
        while (i < s.size() && s[i] != '"' && s[i] != '\\') ++i;
        out.append(s, run, i - run);
        if (i >= s.size() || s[i] == '"') break;
        char e = s[++i];
        switch (e) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                auto hex = [&](size_t at) { return std::stoul(s.substr(at, 4), nullptr, 16); };
                unsigned long cp = hex(i + 1);
                i += 4;
                if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (s.compare(i + 1, 2, "\\u") != 0) return false;
                    unsigned long low = hex(i + 3);
                    if (low < 0xDC00 || low > 0xDFFF) return false;
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    i += 6;
                }
                utf8::put(out, cp);
                break;
            }
            default:
                out += e;  // \" \\ \/
        }
    }
    return true;
}

std::optional<std::string> stringAt(const std::string& s, size_t i) {
    std::string out;
    if (!stringAt(s, i, out)) return std::nullopt;
    return out;
}

struct Member {
    std::string name;
    size_t value;  // where its value starts in the text
};

// The members of the object at i in text order, each name once at its first place with the
// start of its last value (as JSON.parse and the page read a name given twice).
std::optional<std::vector<Member>> membersAt(const std::string& s, size_t i) {
    // A value that is not an object gives an empty list; nullopt is kept for a name that cannot be
    // decoded.
    std::vector<Member> out;
    std::unordered_map<std::string, size_t> at;
    i = skipSpace(s, i);
    if (i >= s.size() || s[i] != '{') return out;
    i = skipSpace(s, i + 1);
    while (i < s.size() && s[i] == '"') {
        auto name = stringAt(s, i);
        if (!name) return std::nullopt;
        i = skipSpace(s, skipValue(s, i));
        if (i < s.size() && s[i] == ':') i = skipSpace(s, i + 1);
        // The map holds each name's index in out. In {"a":1,"b":2,"a":3} the second a is not
        // fresh, so entry 0 is pointed at the 3 and the result stays a, b.
        auto [it, fresh] = at.emplace(*name, out.size());
        if (fresh)
            out.push_back({std::move(*name), i});
        else
            out[it->second].value = i;
        i = skipSpace(s, skipValue(s, i));
        if (i < s.size() && s[i] == ',') i = skipSpace(s, i + 1);
    }
    return out;
}

}  // namespace

// One pass over the file's text, linear in its size: the grammar is checked by the scanner, the
// members are found in text order without building a tree, and only the texts of the data
// members are decoded.
BackupCheck checkBackup(const std::string& fileText) {
    BackupCheck r;
    // The refusal text is set beforehand, so each early return below already carries it. It is
    // cleared once the file is recognised as a backup.
    r.message = kNotABackup;
    if (!validJson(fileText)) return r;
    auto top = membersAt(fileText, 0);
    // membersAt answers an array or a plain value with an empty list, so the opening brace is
    // tested separately.
    if (!top || skipSpace(fileText, 0) >= fileText.size() ||
        fileText[skipSpace(fileText, 0)] != '{')
        return r;
    const Member *type = nullptr, *dataMember = nullptr, *exported = nullptr;
    for (const auto& m : *top) {
        if (m.name == "type")
            type = &m;
        else if (m.name == "data")
            dataMember = &m;
        else if (m.name == "exported")
            exported = &m;
    }
    // The quote is tested before stringAt because stringAt takes it for granted that a string
    // starts there; the || order also keeps null pointers from being followed.
    if (!type || fileText[type->value] != '"' ||
        stringAt(fileText, type->value) != std::optional<std::string>("full-backup") ||
        !dataMember || fileText[dataMember->value] != '{')
        return r;
    auto data = membersAt(fileText, dataMember->value);
    if (!data) return r;
    r.message.clear();
    std::vector<std::string> bad;
    std::string text;  // one buffer for the decoded texts
    for (const Member& m : *data) {
        const std::string& name = m.name;
        // Members without the prefix are passed over: they are neither counted, checked nor
        // restored.
        if (!hasPrefix(name)) continue;
        ++r.dataSets;
        const KeyInfo* info = findKey(name);
        // The order matters: stringAt fills text and passesCheck then reads it. A prefixed key the
        // table does not know has to be a string but may hold anything.
        bool good = fileText[m.value] == '"' && stringAt(fileText, m.value, text) &&
                    passesCheck(info ? info->check : Check::None, text);
        if (!good) {
            bad.push_back(name.substr(kPrefix.size()));
            continue;
        }
        // A key whose name contains kNeverRestored anywhere is left out of the list to restore,
        // yet it has been counted as a data set and had to pass its check.
        if (name.find(kNeverRestored) == std::string::npos) r.restore.push_back(name);
    }
    if (!bad.empty()) {
        std::string names;
        // Names at most three bad sections, so the message stays short however many there are.
        for (size_t i = 0; i < bad.size() && i < 3; ++i) names += (i ? ", " : "") + bad[i];
        r.message = "This backup file is damaged and was not restored (bad section: " + names +
                    "). Nothing on this device was changed.";
        // All or nothing: one bad section empties the list, so the good ones are not restored on
        // their own.
        r.restore.clear();
        return r;
    }
    std::string date = "unknown date";
    // A missing or null export time, or one whose text cannot be decoded, leaves "unknown date".
    // From a text such as 2024-05-01T08:00 the first ten characters give 2024-05-01; a value that
    // is not a string is cut from its compact JSON.
    if (exported && fileText.compare(exported->value, 4, "null") != 0) {
        size_t end = skipValue(fileText, exported->value);
        if (fileText[exported->value] != '"') {
            date = firstChars(
                Json::parse(fileText.substr(exported->value, end - exported->value)).dump(), 10);
        } else if (auto text = stringAt(fileText, exported->value)) {
            date = firstChars(*text, 10);
        }
    }
    r.confirm =
        "Backup from " + date + " (" + std::to_string(r.dataSets) + " data sets).\n\n" +
        "ALL records on this device are replaced by the backup: tank tables and soundings, bunker "
        "entries, noon reports, ORB, fuel and lube analyses, PMS, readings, voyages, history and "
        "settings.\n\nTip: export a backup of this device first if you are not sure.";
    r.ok = true;
    return r;
}

// Plain substring search over the entry's JSON, so a mark counts in whichever member it stands.
// The last mark matches only compact JSON: "sample": true with a blank after the colon is missed
// here.
bool isSampleEntry(const std::string& j) {
    for (const char* mark :
         {"[Sample]", "SAMPLE STAR", "SAMPLE-01", "SAMPLE \xE2\x80\x94", "\"sample\":true"})
        if (j.find(mark) != std::string::npos) return true;
    return false;
}

namespace {
// The entries of the array starting at i that carry no sample mark, read from the stored text
// itself (as written by the page, so an entry's text is its JSON).
int countEntries(const std::string& s, size_t i) {
    i = skipSpace(s, i);
    if (i >= s.size() || s[i] != '[') return 0;
    int n = 0;
    i = skipSpace(s, i + 1);
    while (i < s.size() && s[i] != ']') {
        size_t end = skipValue(s, i);
        std::string entry = s.substr(i, end - i);
        bool sample = isSampleEntry(entry);
        // Text not written by the page (escapes, blanks) is compared in its compact form.
        if (!sample && (entry.find("\\u") != std::string::npos ||
                        entry.find("\"sample\"") != std::string::npos))
            sample = isSampleEntry(dumpJson(Json::parse(entry)));
        if (!sample) ++n;
        i = skipSpace(s, end);
        if (i < s.size() && s[i] == ',') i = skipSpace(s, i + 1);
    }
    return n;
}

// Where the value of the top-level member `name` starts, or npos.
size_t memberValue(const std::string& s, const std::string& name) {
    size_t i = skipSpace(s, 0);
    if (i >= s.size() || s[i] != '{') return std::string::npos;
    i = skipSpace(s, i + 1);
    size_t found = std::string::npos;
    while (i < s.size() && s[i] == '"') {
        size_t keyEnd = skipValue(s, i);
        // The name is decoded before it is compared, so one written with escapes still matches.
        std::string key = Json::parse(s.substr(i, keyEnd - i)).get<std::string>();
        i = skipSpace(s, keyEnd);
        if (i < s.size() && s[i] == ':') i = skipSpace(s, i + 1);
        if (key == name) found = i;  // the last of duplicate names wins, as in the page
        i = skipSpace(s, skipValue(s, i));
        if (i < s.size() && s[i] == ',') i = skipSpace(s, i + 1);
    }
    return found;
}
}  // namespace

int ownRecordCount(const std::map<std::string, std::string>& values) {
    int total = 0;
    for (const auto& k : keyTable()) {
        // The counted field has three cases: null means the key holds no records of the user, an
        // empty text means the stored value is itself the list, and otherwise it names the members
        // holding lists, separated by commas.
        if (!k.counted) continue;
        auto it = values.find(k.key);
        // The scanners below rely on valid JSON, so an unreadable stored text adds nothing to the
        // count.
        if (it == values.end() || !validJson(it->second)) continue;
        const std::string& text = it->second;
        std::string_view lists = k.counted;
        if (lists.empty()) {
            total += countEntries(text, 0);
            continue;
        }
        while (!lists.empty()) {
            size_t comma = lists.find(',');
            std::string name(lists.substr(0, comma));
            // With "a,b" the first round takes a and leaves b; the second finds no comma, takes b
            // and leaves an empty view, which ends the loop.
            lists = comma == std::string_view::npos ? std::string_view{} : lists.substr(comma + 1);
            size_t at = memberValue(text, name);
            if (at != std::string::npos) total += countEntries(text, at);
        }
    }
    return total;
}

std::optional<double> storedMillis(const std::string* text) {
    if (!text) return std::nullopt;
    size_t a = text->find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return std::nullopt;
    size_t b = text->find_last_not_of(" \t\r\n");
    std::string t = text->substr(a, b - a + 1);
    // strtod stops at the first character it cannot use, so comparing end with the end of the text
    // refuses "12 days". It also accepts hexadecimal, infinity and NaN, which are refused
    // separately; "1e3" passes as 1000.
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v) ||
        t.find_first_of("xXpP") != std::string::npos)
        return std::nullopt;
    return v;
}

namespace {
constexpr double kDay = 86400000.0;
constexpr double kWeek = 7 * kDay;

std::string dayMonthYear(double ms, double tzOffsetMinutes) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The offset is subtracted, as with JavaScript's getTimezoneOffset: two hours east of UTC is
    // -120, which adds 7200000 ms. floor rather than truncation keeps times before 1970 on the
    // right day.
    double local = ms - tzOffsetMinutes * 60000.0;
    CivilDate d = civilFromDays(static_cast<long>(std::floor(local / kDay)));
    return std::to_string(d.d) + " " + months[d.m - 1] + " " + std::to_string(d.y);
}
}  // namespace

std::string ageText(std::optional<double> last, double now) {
    if (!last) return "never";
    // Counts full spans of 24 hours, not calendar days: 23 hours ago is "today" even across
    // midnight, and 30 hours ago is "yesterday". A time later than now gives a negative number and
    // also reads "today".
    double days = std::floor((now - *last) / kDay);
    if (days <= 0) return "today";
    if (days == 1) return "yesterday";
    return fmt::jsString(days) + " days ago";
}

BackupStatus backupStatus(int count, std::optional<double> last, std::optional<double> snooze,
                          double now, double tzOffsetMinutes) {
    BackupStatus s;
    s.count = count;
    // A backup becomes stale at exactly seven days, and a missing one is stale from the start. The
    // reminder is due only if there are records and no snooze reaches beyond now; a snooze ending
    // exactly now no longer holds it back.
    s.stale = !last || now - *last >= kWeek;
    bool snoozed = snooze && *snooze > now;
    s.due = count > 0 && s.stale && !snoozed;
    std::string age = ageText(last, now);
    std::string records = std::to_string(count) + (count == 1 ? " record" : " records");
    s.remindText =
        records +
        " saved only on this phone (ORB, noon, PMS, readings, tanks). Last backup: " + age + ".";
    s.lineBold = "Last backup: " + (last ? dayMonthYear(*last, tzOffsetMinutes) + " (" + age + ")"
                                         : std::string("never"));
    if (count > 0)
        s.lineSmall = records + " on this phone. " +
                      (s.stale ? "Export a backup and keep the file off the phone (email it to "
                                 "yourself or copy it to a PC)."
                               : "Backup is up to date.");
    else
        s.lineSmall = "No records yet.";
    return s;
}

namespace {

Json cmdKeyTable(const Json&) {
    Json keys = Json::array(), counted = Json::array();
    for (const auto& k : keyTable()) {
        const char* check = k.check == Check::Object  ? "object"
                            : k.check == Check::Array ? "array"
                                                      : "none";
        keys.push_back({{"key", k.key}, {"owner", k.owner}, {"check", check}});
        // Gives only the key's name; which of its lists are counted stays on this side.
        if (k.counted) counted.push_back(k.key);
    }
    return Json{{"prefix", kPrefix},
                {"neverRestored", kNeverRestored},
                {"keys", keys},
                {"counted", counted}};
}

Json cmdBackupCheck(const Json& a) {
    BackupCheck r = checkBackup(args::str(a, "text"));
    // A refused file reaches the caller as an error with the message from checkBackup, so a
    // returned result means that every data set passed.
    if (!r.ok) throw UserError(r.message);
    return Json{{"dataSets", r.dataSets}, {"restore", r.restore}, {"confirm", r.confirm}};
}

// Points into the argument object, so the result is valid only while that object lives. A missing
// or non-text member gives null, which storedMillis reads as no time.
const std::string* textIn(const Json& a, const char* key) {
    auto it = a.find(key);
    return it != a.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

Json cmdBackupStatus(const Json& a) {
    std::map<std::string, std::string> values;
    auto v = a.find("values");
    if (v != a.end() && v->is_object())
        for (const auto& [key, text] : v->items())
            if (text.is_string()) values[key] = text.get<std::string>();
    // The caller supplies the clock, and without it no age can be worked out. A missing tzOffset
    // is taken as 0, which shows the date in UTC.
    auto now = args::num(a, "now");
    if (!now) throw UserError("The current time is missing (milliseconds since 1970).");
    BackupStatus s =
        backupStatus(ownRecordCount(values), storedMillis(textIn(a, "lastBackup")),
                     storedMillis(textIn(a, "snooze")), *now, args::num(a, "tzOffset").value_or(0));
    return Json{{"count", s.count},       {"due", s.due},           {"stale", s.stale},
                {"remind", s.remindText}, {"lineBold", s.lineBold}, {"lineSmall", s.lineSmall}};
}

// {lengths: {key: characters}} -> "N data sets · X KB on this device", the system's keys only.
Json cmdDataSummary(const Json& a) {
    int sets = 0;
    double chars = 0;
    auto l = a.find("lengths");
    if (l != a.end() && l->is_object())
        for (const auto& [key, n] : l->items()) {
            if (!hasPrefix(key)) continue;
            ++sets;
            // A key whose length is not a number still counts as a data set but adds no size. The
            // sum is in characters, so 1536 of them show as 1.5 KB.
            if (n.is_number()) chars += n.get<double>();
        }
    return Json{{"text", std::to_string(sets) + " data sets · " + fmt::toFixed(chars / 1024, 1) +
                             " KB on this device"}};
}

// The name a key's records go by in a message: its owner, "fuel analysis: saved" read as
// "fuel analysis (saved)"; a key the table does not know by its own name.
std::string keyLabel(const std::string& key) {
    const KeyInfo* info = findKey(key);
    if (!info)
        return "stored record \u201c" + (hasPrefix(key) ? key.substr(kPrefix.size()) : key) +
               "\u201d";
    std::string owner = info->owner;
    // Splits at the first ": " only. An owner without one, such as "calculation history", is used
    // as it is.
    size_t colon = owner.find(": ");
    return colon == std::string::npos
               ? owner
               : owner.substr(0, colon) + " (" + owner.substr(colon + 2) + ")";
}

// The phrases have no capital or full stop because they are set inside other sentences. An unknown
// or empty kind gets the general reason.
std::string refusalWhy(const std::string& kind) {
    if (kind == "blocked") return "this browser blocks storage for the app";
    if (kind == "full") return "the storage of this browser is full";
    return "this browser refused to store it";
}

// The store's own messages: {what: "damaged", key, kept} for a stored record that could not be
// read; {what: "snooze", kind} when "Later" could not be stored; {what: "why", kind} for the
// reason of a refused write inside a sentence.
Json cmdStoreText(const Json& a) {
    const std::string what = args::str(a, "what");
    const std::string kind = args::str(a, "kind");
    if (what == "damaged") {
        const std::string label = keyLabel(args::str(a, "key"));
        auto kept = a.find("kept");
        // Only a boolean true counts as kept. If the member is missing or of another type, the
        // message says that the record was not kept aside and that changes to it are not saved.
        if (kept != a.end() && kept->is_boolean() && kept->get<bool>())
            return Json{{"title", "Record kept aside"},
                        {"text", "Your " + label +
                                     " could not be read; it was kept aside \u2014 export a backup "
                                     "and contact support."}};
        return Json{
            {"title", "Record could not be read"},
            {"text",
             "Your " + label +
                 " could not be read, and there was no room to keep it aside: it stays as it was, "
                 "and changes to it are not saved until storage is freed \u2014 export a backup "
                 "and contact support."}};
    }
    if (what == "snooze")
        return Json{{"text", "Reminder hidden for now, but the snooze was not stored (" +
                                 refusalWhy(kind) +
                                 "): it shows again when the app is next opened."}};
    if (what == "why") return Json{{"text", refusalWhy(kind)}};
    throw UserError("what must be \"damaged\", \"snooze\" or \"why\".");
}

ZF_COMMAND("zfKeyTable", cmdKeyTable);
ZF_COMMAND("zfStoreText", cmdStoreText);
ZF_COMMAND("zfBackupCheck", cmdBackupCheck);
ZF_COMMAND("zfBackupStatus", cmdBackupStatus);
ZF_COMMAND("zfDataSummary", cmdDataSummary);

}  // namespace
}  // namespace zf::store
