/*
 * Turns tables of terms, alarms, equipment profiles, trouble guides and makers into lists that can
 * be searched, and answers queries on them. Each list function joins the texts of a row and folds
 * them to a plain lower-case form; search folds the query in the same way, so a simple substring
 * test finds it whatever the accents, case or dashes. Matches are then filtered by category,
 * ordered by rules that depend on the list, cut to a page and given their count line. Results are
 * positions in the list's entries, which keep the order of the source rows. A link check and the
 * choice of a daily verse stand beside this.
 */
#include "library/library.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "core/text.hpp"
#include "core/utf8.hpp"

namespace zf::library {

namespace {

// The next code point of UTF-8 text at i, advancing i. A byte that starts no valid sequence comes
// back as itself with `stray` set, and is kept as it is.
uint32_t nextCodePoint(std::string_view s, size_t& i, bool& stray) {
    auto b = static_cast<unsigned char>(s[i]);
    stray = false;
    // The lead byte tells how many bytes follow. 0xC0 and 0xC1 could only begin overlong forms and
    // 0xF5 upwards would pass U+10FFFF, so these, like a continuation byte in first place, give
    // -1.
    int extra = b < 0x80                ? 0
                : b >= 0xC2 && b < 0xE0 ? 1
                : b >= 0xE0 && b < 0xF0 ? 2
                : b >= 0xF0 && b < 0xF5 ? 3
                                        : -1;
    uint32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1Fu : extra == 2 ? b & 0x0Fu : b & 0x07u;
    // A sequence cut off by the end of the text is not read past it. The first test also keeps -1
    // out of the addition.
    bool ok = extra >= 0 && i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        ok = (c & 0xC0) == 0x80;
        // Each following byte adds six bits: for é, C3 A9 gives 0x03, then 0x03 << 6 | 0x29 =
        // 0xE9.
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // Only one byte is consumed, so a valid character right after a broken sequence is still read.
    if (!ok) {
        stray = true;
        ++i;
        return b;
    }
    i += 1 + extra;
    return cp;
}

// The output of fold is never longer than its input, so it is written through a pointer into
// text sized once (in the page's core a call per character would be a round trip to JavaScript).
void put(char*& out, const char* s) {
    while (*s) *out++ = *s++;
}

// U+00C0-U+00FF and U+0100-U+017F: the base letter, '*' where it is written with two letters or
// is no letter (× ÷) and handled apart.
constexpr std::string_view kLatin1 =
    "aaaaaa*ceeeeiiiidnooooo*ouuuuy**aaaaaa*ceeeeiiiidnooooo*ouuuuy*y";
// Indexed by the code point less 0x100, so a letter added or dropped would shift all that follow.
// Ł, U+0141, is at position 0x41 and gives l.
constexpr std::string_view kLatinA =
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii**jjkkkllllllllllnnnnnnnnnoooooo**"
    "rrrrrrssssssss"
    "ttttttuuuuuuuuuuuuwwyyyzzzzzzs";

// Besides ASCII blanks this takes no-break and narrow blanks, such as those set between a number
// and its unit, so "10 bar" is found whichever blank was used.
bool isSpace(uint32_t cp) {
    return cp == ' ' || cp == '\t' || cp == '\n' || cp == '\r' || cp == '\f' || cp == '\v' ||
           cp == 0xA0 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000 || cp == 0x1680;
}

// The folded form of one code point, appended.
void foldInto(char*& out, uint32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        return;
    }
    if (cp >= 0xC0 && cp <= 0xFF) {
        char c = kLatin1[cp - 0xC0];
        if (c != '*') {
            *out++ = c;
            return;
        }
        switch (cp) {
            case 0xC6:
            case 0xE6:
                put(out, "ae");
                return;
            case 0xD8:
            case 0xF8:
                *out++ = 'o';
                return;
            case 0xDE:
            case 0xFE:
                put(out, "th");
                return;
            case 0xDF:
                put(out, "ss");
                return;
            default:
                utf8::put(out, cp);
                return;  // × ÷
        }
    }
    if (cp >= 0x100 && cp <= 0x17F) {
        char c = kLatinA[cp - 0x100];
        if (c != '*') {
            *out++ = c;
            return;
        }
        // Only four code points reach this line, U+0132 and U+0133 for ij and U+0152 and U+0153
        // for oe, so one comparison is enough.
        put(out, cp <= 0x133 ? "ij" : "oe");
        return;
    }
    // Brings typographic dashes, quotes, primes and superscript digits to what a keyboard types: a
    // value written with a true minus sign is found by typing a hyphen.
    switch (cp) {
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
        case 0xFE58:
        case 0xFE63:
        case 0xFF0D:
            *out++ = '-';
            return;
        case 0x2018:
        case 0x2019:
        case 0x201B:
        case 0x2032:
            *out++ = '\'';
            return;
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x2033:
            *out++ = '"';
            return;
        case 0xB9:
            *out++ = '1';
            return;
        case 0xB2:
            *out++ = '2';
            return;
        case 0xB3:
            *out++ = '3';
            return;
        case 0x2070:
            *out++ = '0';
            return;
        case 0xB5:
            // The micro sign and the Greek letter look alike but are different code points; with
            // both as U+03BC, either one finds the other.
            utf8::put(out, 0x3BC);
            return;  // micro sign → μ
        default:
            break;
    }
    // Superscripts 4 to 9 are consecutive, while 0, 1, 2 and 3 are placed elsewhere and were
    // handled in the switch.
    if (cp >= 0x2074 && cp <= 0x2079) {
        *out++ = static_cast<char>('4' + (cp - 0x2074));
        return;
    }
    // Subscript digits become plain ones, so "CaCO₃" is found by typing "caco3".
    if (cp >= 0x2080 && cp <= 0x2089) {
        *out++ = static_cast<char>('0' + (cp - 0x2080));
        return;
    }
    // Greek small letters stand 0x20 above the capitals: Ω U+03A9 becomes U+03C9. U+03A2 is not an
    // assigned letter, and adding 0x20 to it would give the final sigma.
    if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) {
        utf8::put(out, cp + 0x20);
        return;
    }  // Greek capitals
    utf8::put(out, cp);
}

// Joined with blanks: texts and lists in the order given.
struct Joiner {
    std::string s;
    // The blank keeps the last word of one text from running into the next. Extra blanks from
    // empty texts do no harm, because fold reduces them to one.
    Joiner& add(const std::string& t) {
        if (!s.empty()) s += ' ';
        s += t;
        return *this;
    }
    Joiner& add(const std::vector<std::string>& l) {
        for (const auto& t : l) add(t);
        return *this;
    }
};

// Collects each category once, in the order of first appearance, so it must run after the entries
// are filled. The names stay as written, since search compares them exactly.
void noteCategories(List& list) {
    for (const auto& e : list.entries)
        for (const auto& c : e.categories)
            if (std::find(list.categories.begin(), list.categories.end(), c) ==
                list.categories.end())
                list.categories.push_back(c);
}

// The key is the folded title, used for ranking, while text holds everything that can be found.
// Categories are not folded.
Entry entry(std::vector<std::string> categories, const std::string& key, const std::string& text) {
    Entry e;
    e.categories = std::move(categories);
    e.key = fold(key);
    e.sortKey = e.key;
    e.text = fold(text);
    return e;
}

std::string num(size_t n) { return std::to_string(n); }

struct Wording {
    const char* matching;  // "matching terms"
    const char* total;     // "total terms"
    const char* more;      // the more button
    const char* empty;
};

Wording wording(ListId id) {
    // There is no default, so compilers can warn when a new ListId has no case. Trouble and Makers
    // leave texts empty because search words their count lines itself.
    switch (id) {
        case ListId::Dictionary:
            return {"matching terms", "total terms", "Load more terms",
                    "No matching terms found. Try another keyword or category."};
        case ListId::Alarms:
            return {"matching references", "total references", "Load more alarms",
                    "No matching alarm references. Try another keyword or category."};
        case ListId::Technical:
            return {"matching profiles", "total profiles", "Load more equipment",
                    "No matching equipment profiles. Try another keyword or category."};
        case ListId::Trouble:
            return {"", "", "", ""};
        case ListId::Makers:
            return {"", "", "", "No maker found. Try another name or model."};
    }
    return {"", "", "", ""};
}

}  // namespace

std::string fold(std::string_view text) {
    std::string out(text.size(), '\0');
    char* const start = out.data();
    char* w = start;
    bool pendingSpace = false;
    size_t i = 0;
    bool stray = false;
    while (i < text.size()) {
        uint32_t cp = nextCodePoint(text, i, stray);
        if (!stray && isSpace(cp)) {
            // A run of blanks only sets a flag, and blanks before the first character do not even
            // do that. "  Main   Engine " becomes "main engine": the blank is written when the
            // next character arrives, so a trailing one never is.
            pendingSpace = w != start;
            continue;
        }
        if (pendingSpace) *w++ = ' ';
        pendingSpace = false;
        // An invalid byte goes out as it came; passing it to foldInto would treat it as a code
        // point and could turn it into a letter.
        if (stray) {
            *w++ = static_cast<char>(cp);
            continue;
        }
        foldInto(w, cp);
    }
    // Cuts off the unused end. The text must not be resized earlier, because w points into it.
    out.resize(static_cast<size_t>(w - start));
    return out;
}

const GuideFrame& guideFrame() {
    // Built once and shared by reference. troubleList takes the headings by position, so their
    // order has to stay in step with the fields it joins.
    static const GuideFrame frame{{"Possible contributing factors", "Safe checks / response"},
                                  {"Symptoms / indication", "Possible causes", "Checks",
                                   "Corrective action", "Safety", "Escalation"},
                                  {"Follow the vessel SMS, risk assessment, permit-to-work and "
                                   "lock-out/tag-out before any dismantling or "
                                   "adjustment.",
                                   "Beware of hot surfaces, pressure, rotating parts, electricity, "
                                   "stored energy and automatic remote start.",
                                   "Never loosen pressurized or hot connections until isolated, "
                                   "depressurized, cooled and verified."},
                                  "Inform the Chief Engineer for recurring faults, worsening "
                                  "trends, leakage, abnormal vibration or anything "
                                  "affecting propulsion, steering, power, fire safety or pollution "
                                  "prevention. Do not bypass alarms, trips or "
                                  "interlocks."};
    return frame;
}

// Entry i belongs to rows[i]; the positions search returns can therefore be used on the caller's
// table. The other list functions with a single table keep the same rule.
List dictionaryList(const std::vector<Term>& rows) {
    List list;
    list.id = ListId::Dictionary;
    for (const auto& r : rows)
        list.entries.push_back(
            entry({r.category}, r.term, Joiner().add(r.term).add(r.category).add(r.definition).s));
    noteCategories(list);
    return list;
}

List alarmList(const std::vector<Alarm>& rows) {
    List list;
    list.id = ListId::Alarms;
    for (const auto& r : rows)
        list.entries.push_back(entry({r.category}, r.title,
                                     Joiner()
                                         .add(r.title)
                                         .add(r.severity)
                                         .add(r.meaning)
                                         .add(r.causes)
                                         .add(r.checks)
                                         .add(r.category)
                                         .s));
    noteCategories(list);
    return list;
}

List technicalList(const std::vector<Profile>& rows) {
    List list;
    list.id = ListId::Technical;
    for (const auto& r : rows)
        list.entries.push_back(entry({r.category}, r.title,
                                     Joiner()
                                         .add(r.category)
                                         .add(r.title)
                                         .add(r.principle)
                                         .add(r.components)
                                         .add(r.watchkeeping)
                                         .add(r.maintenance)
                                         .add(r.safety)
                                         .s));
    noteCategories(list);
    return list;
}

List troubleList(const std::vector<BasicGuide>& basic, const std::vector<GuideRecord>& records) {
    const GuideFrame& f = guideFrame();
    List list;
    list.id = ListId::Trouble;
    // Basic guides come first, so position i below basic.size() is basic[i] and a later one is
    // records[i - basic.size()].
    for (const auto& g : basic)
        list.entries.push_back(entry({g.chip}, g.title,
                                     Joiner()
                                         .add(g.title)
                                         .add(g.chip)
                                         .add(f.basicHeadings[0])
                                         .add(g.causes)
                                         .add(f.basicHeadings[1])
                                         .add(g.checks)
                                         .s));
    for (const auto& r : records) {
        // The headings and the shared safety and escalation texts are searchable too. A word from
        // them, such as "interlocks", therefore matches every record guide, whatever its own text
        // says.
        const auto& h = f.recordHeadings;
        list.entries.push_back(entry({r.category}, r.title,
                                     Joiner()
                                         .add(r.title)
                                         .add(r.category)
                                         .add(h[0])
                                         .add(r.symptom)
                                         .add(h[1])
                                         .add(r.causes)
                                         .add(h[2])
                                         .add(r.checks)
                                         .add(h[3])
                                         .add(r.actions)
                                         .add(h[4])
                                         .add(f.safety)
                                         .add(h[5])
                                         .add(f.escalation)
                                         .s));
    }
    noteCategories(list);
    return list;
}

List makerList(const std::vector<Maker>& rows) {
    List list;
    list.id = ListId::Makers;
    // A maker is filed under all its types, so it appears in several categories but stays one
    // entry.
    for (const auto& r : rows)
        list.entries.push_back(
            entry(r.types, r.name,
                  Joiner().add(r.name).add(r.former).add(r.what).add(r.models).add(r.types).s));
    noteCategories(list);
    return list;
}

// Answers the address unchanged or an empty text; it never repairs one. Only https is accepted,
// with at least one character after the scheme and at most 2000 bytes in all.
std::string safeLink(std::string_view url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size() || url.size() > 2000) return "";
    for (size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return "";
    auto host = static_cast<unsigned char>(url[scheme.size()]);
    if (!(std::isalnum(host) || host >= 0x80)) return "";
    // Blanks, control characters, quotes, angle brackets, backslashes and backticks refuse the
    // whole address, as these could end an attribute or tag where a link is written into a page.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' ||
            c == '`')
            return "";
    return std::string(url);
}

// A step of 0 means the list is not paged and is shown in full.
int pageStep(ListId id) {
    switch (id) {
        case ListId::Dictionary:
            return 30;
        case ListId::Alarms:
        case ListId::Technical:
            return 20;
        case ListId::Trouble:
            return 25;
        case ListId::Makers:
            return 0;
    }
    return 0;
}

Listing search(const List& list, const Query& query) {
    // A query of blanks folds to an empty text and filters nothing.
    const std::string needle = fold(query.text);
    std::vector<int> matched;
    for (size_t i = 0; i < list.entries.size(); ++i) {
        const Entry& e = list.entries[i];
        if (!query.category.empty() && std::find(e.categories.begin(), e.categories.end(),
                                                 query.category) == e.categories.end())
            continue;
        // The query may match in the middle of a word, and one of several words must appear as a
        // whole in that order.
        if (!needle.empty() && e.text.find(needle) == std::string::npos) continue;
        matched.push_back(static_cast<int>(i));
    }
    if (!needle.empty() && list.id == ListId::Dictionary) {
        // The term itself first, then terms beginning with the query, then terms holding it, then
        // the rest (found in the category or the definition); alphabetical by term within each.
        auto rank = [&](int i) {
            const std::string& k = list.entries[i].key;
            // For the query "pump", the term "pump" ranks 0, "pump head" 1 and "bilge pump" 2; a
            // term with the word only in its definition ranks 3.
            if (k == needle) return 0;
            if (k.compare(0, needle.size(), needle) == 0) return 1;
            return k.find(needle) != std::string::npos ? 2 : 3;
        };
        std::vector<std::pair<int, int>> ranked;
        ranked.reserve(matched.size());
        for (int i : matched) ranked.emplace_back(rank(i), i);
        // Equal terms keep their table order, because the sort is stable.
        std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first < b.first;
            return list.entries[a.second].sortKey < list.entries[b.second].sortKey;
        });
        for (size_t k = 0; k < ranked.size(); ++k) matched[k] = ranked[k].second;
    } else if (!needle.empty() && list.id == ListId::Alarms) {
        // Alarms whose title holds the query first; table order within each part.
        std::stable_partition(matched.begin(), matched.end(), [&](int i) {
            return list.entries[i].key.find(needle) != std::string::npos;
        });
    }

    Listing out;
    out.matches = static_cast<int>(matched.size());
    out.total = static_cast<int>(list.entries.size());
    const int step = pageStep(list.id);
    const Wording w = wording(list.id);
    // A size below one step, such as 0 on a first call, is raised to one page. Asking for more
    // adds a step: in the dictionary 30 becomes 60.
    int size = std::max(query.size, step);
    if (query.more) size += step;
    // Trouble guides are paged only while no text is typed; a search shows all its matches at
    // once.
    bool paged = step > 0 && !(list.id == ListId::Trouble && !needle.empty());
    int drawn = paged ? std::min(size, out.matches) : out.matches;
    // The size is meant to come back with the next query. An unpaged answer gives the plain step,
    // so clearing the search starts again from the first page.
    out.size = paged ? size : step;
    out.rows.assign(matched.begin(), matched.begin() + drawn);

    if (list.id == ListId::Trouble) {
        // Trouble guides are counted against the whole list and not the matches: a search that
        // finds 7 of 60 reads "Showing 7 of 60 guides".
        out.count = "Showing " + num(drawn) + " of " + num(out.total) + " guides" +
                    (needle.empty() ? " · tap a guide to open" : "");
        if (paged && drawn < out.matches)
            out.more = "Show more guides (" + num(out.matches - drawn) + " more)";
    } else if (list.id == ListId::Makers) {
        out.count = num(out.matches) + " of " + num(out.total) + " makers";
    } else {
        out.count = "Showing " + num(drawn) + " of " + num(out.matches) + " " + w.matching + " · " +
                    num(out.total) + " " + w.total;
        if (drawn < out.matches) out.more = w.more;
    }
    if (out.matches == 0) out.empty = w.empty;
    return out;
}

int verseIndex(int month, int day, int count) {
    if (count <= 0) return 0;
    // Days are counted in 2024, a leap year, so 29 February has its own place and a date gives the
    // same verse each year. 1 March is day 60; with 31 verses that is index 29.
    long days = daysFromCivil(CivilDate{2024, month, day}) - daysFromCivil(CivilDate{2024, 1, 1});
    long i = days % count;
    // The remainder takes the sign of the day count in C++, so a negative one is moved back into
    // the range from 0 to count - 1.
    return static_cast<int>(i < 0 ? i + count : i);
}

std::string verseCopy(const Verse& v) {
    return "\u201C" + v.text + "\u201D \u2014 " + v.ref + " (KJV)";
}

}  // namespace zf::library
