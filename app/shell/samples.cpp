// Sample data: the sample marks, the pages whose sample sets stored values aside, the filters
// that take sample records out of stored values, and the commands of the page's sample machinery
// (what to set aside before a sample, what Clear removes and puts back, a backup's data without
// samples, Settings "Remove sample data").
#include "shell/samples.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "core/args.hpp"
#include "core/data.hpp"
#include "core/text.hpp"
#include "shell/store.hpp"

namespace zf::samples {

namespace {
std::vector<Page>& pageTable() {
    static std::vector<Page> t;
    return t;
}
std::vector<FilterInfo>& filterTable() {
    static std::vector<FilterInfo> t;
    return t;
}
std::vector<ClearAsk>& clearTable() {
    static std::vector<ClearAsk> t;
    return t;
}
std::vector<std::string> split(const char* list) {
    std::vector<std::string> out;
    std::string s = list ? list : "";
    size_t at = 0;
    while (at < s.size()) {
        size_t comma = s.find(',', at);
        if (comma == std::string::npos) comma = s.size();
        if (comma > at) out.push_back(s.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}
}  // namespace

bool marked(const std::string& text) {
    return store::isSampleEntry(text) || text.find("Sample Supply") != std::string::npos;
}

bool isSampleRecord(const Json& r) {
    if (r.is_object()) {
        auto it = r.find("sample");
        if (it != r.end() && *it == true) return true;
    }
    return marked(dumpJson(r));
}

void addPage(const Page& p) { pageTable().push_back(p); }
const std::vector<Page>& pages() { return pageTable(); }
const Page* findPage(const std::string& page) {
    for (const auto& p : pageTable())
        if (page == p.page) return &p;
    return nullptr;
}
std::vector<std::string> keysOf(const Page& p) { return split(p.keys); }

void addFilter(const FilterInfo& f) { filterTable().push_back(f); }
const std::vector<FilterInfo>& filters() { return filterTable(); }
void addClearAsk(const ClearAsk& c) { clearTable().push_back(c); }
const std::vector<ClearAsk>& clearAsks() { return clearTable(); }

Json listWithoutSamples(const Json& list, bool) { return withoutSamples(list); }

Json withoutSamples(const Json& list) {
    if (!list.is_array()) return list;
    Json kept = Json::array();
    for (const auto& e : list)
        if (!isSampleRecord(e)) kept.push_back(e);
    return kept;
}

namespace {

const Json& member(const Json& o, const char* k) {
    static const Json none;
    if (!o.is_object()) return none;
    auto it = o.find(k);
    return it == o.end() ? none : *it;
}
const Json& member(const Json& o, const std::string& k) { return member(o, k.c_str()); }

// A stored text parsed, or a discarded value for a missing or damaged one.
Json parsed(const Json& text) {
    if (!text.is_string()) return Json(Json::value_t::discarded);
    return Json::parse(text.get<std::string>(), nullptr, false);
}

// Whether any of the page's set-aside keys holds the sample.
bool holds(const Page& p, const Json& values) {
    for (const auto& k : keysOf(p)) {
        const Json& t = member(values, k);
        if (t.is_string() && marked(t.get<std::string>())) return true;
    }
    return false;
}

// The sample entries of the page's stored log.
std::vector<const Json*> logSamples(const Json& log) {
    std::vector<const Json*> out;
    if (log.is_array())
        for (const auto& e : log)
            if (isSampleRecord(e)) out.push_back(&e);
    return out;
}

std::string firstChars(const std::string& s, size_t n) {
    size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        i += c < 0x80 ? 1 : c >> 5 == 6 ? 2 : c >> 4 == 14 ? 3 : 4;
        ++count;
    }
    return s.substr(0, std::min(i, s.size()));
}

// "• {date} {name}" of a sample entry in the removal dialog (tz: the page's time-zone offset in
// minutes, as getTimezoneOffset gives it).
std::string entryLine(const Json& it, double tz) {
    std::string date, name;
    for (const char* k : {"utc", "saved", "date", "t"}) {
        const Json& v = member(it, k);
        if (v.is_null()) continue;
        if (v.is_number() && v.get<double>() > 0)
            date = formatDate(civilFromDays(
                static_cast<long>(std::floor((v.get<double>() - tz * 60000) / 86400000))));
        else if (v.is_string())
            date = firstChars(v.get<std::string>(), 10);
        break;
    }
    for (const char* k : {"voy", "name", "ship", "equip", "equipment", "title", "port", "id"}) {
        const Json& v = member(it, k);
        if (v.is_null()) continue;
        name = firstChars(v.is_string() ? v.get<std::string>() : dumpJson(v), 40);
        break;
    }
    return "• " + date + " " + name;
}

const Page& pageOf(const Json& a) {
    const Page* p = findPage(args::str(a, "page"));
    if (!p) throw UserError("page: no page of that id sets stored values aside for its sample.");
    return *p;
}

// The shell's texts and every page that sets values aside for its sample.
Json cmdPages(const Json&) {
    Json list = Json::array(), settings = Json::array();
    for (const auto& p : pages())
        list.push_back({{"page", p.page}, {"keys", keysOf(p)}, {"log", p.log}});
    for (const auto& f : filters())
        if (f.settings) settings.push_back(f.key);
    Json asks = Json::object();
    for (const auto& c : clearAsks())
        asks[c.page] = {{"title", c.title},
                        {"text", c.text},
                        {"ok", c.ok},
                        {"danger", c.danger},
                        {"notice", c.notice}};
    return Json{
        {"pages", list},
        {"settingsKeys", settings},
        {"clearAsks", asks},
        {"texts",
         {{"none", "This page has no sample yet."},
          {"loaded", "Sample loaded — this is example data. Replace with your own readings."},
          {"example", "Example filled in — change any number to your own."},
          {"cleared", "Cleared."},
          {"removeAsk", "Remove all [Sample] records from Maintenance and Reading Log?"},
          {"removed", "Sample data removed."},
          {"removeRefused", "Could not remove the sample data — storage refused the change."},
          {"inPlaceFailed", "in-place clear failed"}}}};
}

// Before a sample: whether the page shows a sample already, whether its stored values are to be
// set aside now (not when a sample is on screen, nor when a snapshot exists), and the question
// to ask when the sample would replace the user's own lists.
Json cmdBefore(const Json& a) {
    const Page& p = pageOf(a);
    const Json& values = member(a, "values");
    bool h = holds(p, values);
    bool have = !member(a, "snapshot").is_null();
    Json out{{"ok", true}, {"holds", h}, {"snapshot", !h && !have}, {"ask", nullptr}};
    auto keys = keysOf(p);
    if (!h && *p.askLists && !keys.empty()) {
        Json first = parsed(member(values, keys.front()));
        for (const auto& l : split(p.askLists)) {
            const Json& list = member(first, l);
            if (list.is_array() && !list.empty()) {
                out["ask"] = {{"title", p.askTitle}, {"text", p.askText}, {"ok", p.askOk}};
                break;
            }
        }
    }
    return out;
}

// Clear on a page that sets values aside: when the page shows the sample or its log keeps
// sample entries, the removal dialog's texts and what to store (`set`: key -> text, null to
// remove; `drop`: key -> the indices of the log's entries to leave out, the sample entries and
// the entries sharing their id, so that the page writes the others as they stand).
Json cmdClear(const Json& a) {
    const Page& p = pageOf(a);
    const Json& values = member(a, "values");
    const Json& snap = member(a, "snapshot");
    const double tz = args::num(a, "tz").value_or(0);
    const bool h = holds(p, values);
    Json log = *p.log ? parsed(member(values, p.log)) : Json(Json::value_t::discarded);
    auto samples = logSamples(log);
    if (!h && samples.empty())
        return Json{{"ok", true}, {"remove", false}, {"dropSnapshot", !snap.is_null()}};

    std::string part;
    if (!samples.empty()) {
        std::string list;
        for (size_t i = 0; i < samples.size() && i < 6; ++i)
            list += (i ? "\n" : "") + entryLine(*samples[i], tz);
        if (samples.size() > 6) list += "\n• …and " + std::to_string(samples.size() - 6) + " more";
        part = " " + std::to_string(samples.size()) + " " + (samples.size() == 1 ? p.one : p.many) +
               " still marked as sample will also be deleted:\n" + list;
    }
    std::string text = h ? "All sample data on this page is removed and the page goes back to "
                           "exactly how it was before you tapped Example. Anything typed on top of "
                           "the sample is removed too." +
                               part
                         : part.substr(1) + "\n\nYour own records are kept.";
    Json set = Json::object(), drop = Json::object();
    if (!samples.empty()) {
        std::vector<std::string> ids;
        for (const Json* s : samples) {
            const Json& id = member(*s, "id");
            if (id.is_string()) ids.push_back(id.get<std::string>());
        }
        Json gone = Json::array();
        for (size_t i = 0; i < log.size(); ++i) {
            const Json& id = member(log[i], "id");
            if (isSampleRecord(log[i]) ||
                (id.is_string() &&
                 std::find(ids.begin(), ids.end(), id.get<std::string>()) != ids.end()))
                gone.push_back(i);
        }
        drop[p.log] = gone;
    }
    if (h) {
        const Json& v = member(snap, "v");
        for (const auto& k : keysOf(p)) {
            const Json& before = member(v, k);
            set[k] = before.is_string() ? before : Json(nullptr);
        }
    }
    return Json{{"ok", true},
                {"remove", true},
                {"title", "Remove the sample?"},
                {"okLabel", "Remove sample"},
                {"text", text},
                {"set", set},
                {"drop", drop},
                {"notice", "Sample removed — page restored."}};
}

// The snapshots still needed: those of pages that show their sample or keep sample entries.
Json cmdTidy(const Json& a) {
    Json snaps = parsed(member(a, "presample"));
    const Json& values = member(a, "values");
    if (!snaps.is_object()) return Json{{"ok", true}, {"changed", false}};
    Json kept = Json::object();
    for (auto it = snaps.begin(); it != snaps.end(); ++it) {
        const Page* p = findPage(it.key());
        if (!p) continue;
        Json log = *p->log ? parsed(member(values, p->log)) : Json(Json::value_t::discarded);
        if (holds(*p, values) || !logSamples(log).empty()) kept[it.key()] = it.value();
    }
    return Json{{"ok", true}, {"changed", kept.size() != snaps.size()}, {"presample", kept}};
}

// The filter of a key: its own, else the counted lists of the store's key table.
Json filtered(const std::string& key, const Json& value, bool purge) {
    for (const auto& f : filters())
        if (key == f.key) return f.filter(value, purge);
    const store::KeyInfo* k = store::findKey(key);
    if (!k || !k->counted) return value;
    if (!*k->counted) return withoutSamples(value);
    if (!value.is_object()) return value;
    Json out = value;
    for (const auto& l : split(k->counted))
        if (out.contains(l)) out[l] = withoutSamples(out[l]);
    return out;
}

// What a filter left out of a list, as the indices of the entries gone (the filters of lists
// only leave entries out), so that the page keeps the others as they were written.
Json goneFrom(const Json& value, const Json& without) {
    Json gone = Json::array();
    size_t j = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        if (j < without.size() && without[j] == value[i])
            ++j;
        else
            gone.push_back(i);
    }
    return gone;
}
// A changed value as the page writes it: a list as the indices to drop, else the new value.
void answerChange(const std::string& key, const Json& value, const Json& without, Json& drop,
                  Json& values) {
    if (value.is_array() && without.is_array())
        drop[key] = goneFrom(value, without);
    else
        values[key] = without;
}

// A backup's data (key -> stored text) without samples: the values a sample set aside put back
// (`set`: key -> text, null where the key was absent) and the keys whose sample records are left
// out (`drop`: key -> indices of a list's entries to leave out; `values`: key -> the value
// without them, for the page to write as JSON).
Json cmdRealData(const Json& a) {
    const Json& data = member(a, "data");
    Json snaps = parsed(member(a, "presample"));
    Json set = Json::object(), values = Json::object(), drop = Json::object();
    if (snaps.is_object())
        for (auto it = snaps.begin(); it != snaps.end(); ++it) {
            const Page* p = findPage(it.key());
            if (!p || !holds(*p, data)) continue;
            const Json& v = member(it.value(), "v");
            for (const auto& k : keysOf(*p)) {
                const Json& before = member(v, k);
                set[k] = before.is_string() ? before : Json(nullptr);
            }
        }
    if (data.is_object())
        for (auto it = data.begin(); it != data.end(); ++it) {
            if (set.contains(it.key())) continue;
            Json value = parsed(it.value());
            if (value.is_discarded()) continue;
            Json without = filtered(it.key(), value, false);
            if (without != value) answerChange(it.key(), value, without, drop, values);
        }
    return Json{{"ok", true},
                {"set", set},
                {"drop", drop},
                {"values", values},
                {"held", !set.empty() || !values.empty() || !drop.empty()}};
}

// Settings "Remove sample data": the keys of the command without their sample records (only
// the keys that change, answered as for a backup).
Json cmdRemoveAll(const Json& a) {
    const Json& data = member(a, "values");
    Json values = Json::object(), drop = Json::object();
    for (const auto& f : filters()) {
        if (!f.settings) continue;
        Json value = parsed(member(data, f.key));
        if (value.is_discarded()) continue;
        Json without = f.filter(value, true);
        if (without != value) answerChange(f.key, value, without, drop, values);
    }
    return Json{{"ok", true}, {"drop", drop}, {"values", values}};
}

// A content table with its dates put in: {today} and {yesterday} as local dates, {now} and
// {yesterdayNow} as local date-times to the minute (the same time a day earlier).
void putDates(Json& table, const std::string& today, const std::string& now) {
    std::string yesterday = today, yesterdayNow = now;
    if (auto d = parseDate(today)) yesterday = formatDate(civilFromDays(daysFromCivil(*d) - 1));
    if (now.size() > 10)
        if (auto d = parseDate(now.substr(0, 10)))
            yesterdayNow = formatDate(civilFromDays(daysFromCivil(*d) - 1)) + now.substr(10);
    const std::pair<std::string, std::string> marks[] = {{"{yesterdayNow}", yesterdayNow},
                                                         {"{now}", now},
                                                         {"{today}", today},
                                                         {"{yesterday}", yesterday}};
    std::function<void(Json&)> walk = [&](Json& v) {
        if (v.is_structured())
            for (auto& m : v) walk(m);
        else if (v.is_string()) {
            std::string t = v.get<std::string>();
            for (const auto& [mark, date] : marks)
                for (size_t at; (at = t.find(mark)) != std::string::npos;)
                    t.replace(at, mark.size(), date);
            v = t;
        }
    };
    walk(table);
}

Json contentTable(const char* name) {
    Json t = Json::parse(coreData(name), nullptr, false);
    if (!t.is_object()) return Json::object();
    t.erase("about");
    return t;
}

// The example bars: by the id of a card's first field, the values its Example fills in; the
// samples of the calculator pages (each card's values in page order); the page bar's texts.
// `today` is the local date, `now` the local date-time to the minute.
Json cmdCards(const Json& a) {
    const std::string today = args::str(a, "today"), now = args::str(a, "now");
    Json cards = contentTable("card_examples"), fills = contentTable("page_samples");
    putDates(cards, today, now);
    putDates(fills, today, now);
    return Json{{"ok", true},
                {"label", "Try it with sample numbers"},
                {"example", "Example"},
                {"clear", "Clear"},
                {"notice", "Example filled in — change any number to your own."},
                {"cards", cards},
                {"fills", fills},
                {"bars", contentTable("sample_bars")}};
}

ZF_COMMAND("samplePages", cmdPages);
ZF_COMMAND("sampleCards", cmdCards);
ZF_COMMAND("sampleBefore", cmdBefore);
ZF_COMMAND("sampleClear", cmdClear);
ZF_COMMAND("sampleTidy", cmdTidy);
ZF_COMMAND("sampleRealData", cmdRealData);
ZF_COMMAND("sampleRemoveAll", cmdRemoveAll);

}  // namespace

}  // namespace zf::samples
