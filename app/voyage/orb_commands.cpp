// Oil record book: what the module keeps, and its commands: the catalogue and the search, the
// register read from the screen or from storage, the entry drafted from its form, the tank
// updates of a saved entry, and the saved log with its book pages, copy text, CSV and print pages.
#include <cmath>
#include <limits>
#include <string_view>

#include "calc/field_guards.hpp"
#include "core/args.hpp"
#include "core/format.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "shell/guards.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"
#include "voyage/orb.hpp"

namespace zf::orb {
ZF_STORE_KEY("zefra_engine_orb_setup_v1", "oil record book: ship and tanks", Object, nullptr);
ZF_STORE_KEY("zefra_engine_orb_log_v1", "oil record book: entries", Array, "");
ZF_SAMPLE_PAGE({"orb", "zefra_engine_orb_setup_v1", "zefra_engine_orb_log_v1", "ORB log entry",
                "ORB log entries"});

// Quantities, capacities and tank contents are never negative; the bunkering density at 15 °C,
// its temperature and the sulphur take the rules of every fuel field.
ZF_GUARD_RULES(vcf::densityGuard({"orb-rho"}), vcf::temperatureGuard({"orb-tc"}),
               calc::sulphurGuard({"orb-sul"}),
               guards::range({"orb-qty"}, 0, std::numeric_limits<double>::infinity(),
                             "This value cannot be negative."));
}  // namespace zf::orb

namespace zf::voyage::orb {
namespace {

const char* kindName(FieldKind k) {
    switch (k) {
        case FieldKind::SludgeTank:
            return "sludge";
        case FieldKind::BilgeTank:
            return "bilge";
        case FieldKind::FuelTank:
            return "fuel";
        case FieldKind::LubeTank:
            return "lube";
        case FieldKind::Source:
            return "source";
        case FieldKind::Select:
            return "select";
        case FieldKind::Number:
            return "number";
        case FieldKind::Time:
            return "time";
        case FieldKind::DateTime:
            return "datetime";
        case FieldKind::Date:
            return "date";
        case FieldKind::Text:
            return "text";
        case FieldKind::LongText:
            return "long";
        case FieldKind::Check:
            return "check";
        case FieldKind::Rows:
            return "rows";
    }
    return "text";
}
const char* levelName(Level l) {
    return l == Level::Err ? "err" : l == Level::Warn ? "warn" : l == Level::Info ? "info" : "ok";
}
const char* badgeOf(Level l) {
    return l == Level::Err ? "✕" : l == Level::Warn ? "!" : l == Level::Info ? "i" : "✓";
}
std::string reference(const Operation& op) {
    return "Code " + op.code + " · item " + op.item + " · " + op.ref;
}

// ---- The register

// A text member as stored or typed; numbers are not names.
std::string text(const Json& a, const char* key) { return args::str(a, key); }

std::vector<Tank> tanks(const Json& a, const char* key, bool quantities, const std::string& group) {
    std::vector<Tank> out;
    if (!a.is_object() || !a.contains(key) || !a[key].is_array()) return out;
    for (const auto& row : a[key]) {
        if (!row.is_object()) continue;
        Tank t;
        t.name = args::str(row, "n");
        size_t b = t.name.find_first_not_of(' '), e = t.name.find_last_not_of(' ');
        t.name = b == std::string::npos ? "" : t.name.substr(b, e - b + 1);
        if (t.name.empty()) continue;
        if (quantities) {
            t.cap = args::typed(row, "cap", read::Kind::Either,
                                group + " “" + t.name + "”: capacity (m3)", "15");
            t.cur = args::typed(row, "cur", read::Kind::Either,
                                group + " “" + t.name + "”: present quantity (m3)", "6.2");
        }
        out.push_back(t);
    }
    return out;
}

Register decodeRegister(const Json& a) {
    Register r;
    if (!a.is_object()) return r;
    r.ship = text(a, "ship");
    r.imo = text(a, "imo");
    r.officer = text(a, "officer");
    r.rank = args::str(a, "rank", "2nd Engineer");
    if (r.rank.empty()) r.rank = "2nd Engineer";
    r.p0 = firstPage(args::typed(a, "p0", read::Kind::Grouped, "First book page", "12"));
    r.lpp = linesPerPage(args::typed(a, "lpp", read::Kind::Grouped, "Lines per book page", "30"));
    r.s31 = tanks(a, "s31", true, "Sludge tank");
    r.b33 = tanks(a, "b33", true, "Bilge holding tank");
    r.fo = tanks(a, "fo", false, "Fuel oil tank");
    r.lo = tanks(a, "lo", false, "Lube oil tank");
    return r;
}
const Json& member(const Json& a, const char* key) {
    static const Json none;
    return a.is_object() && a.contains(key) ? a[key] : none;
}
Register registerArg(const Json& a) { return decodeRegister(member(a, "setup")); }

Json opt(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }
Json encodeRegister(const Register& r) {
    auto list = [](const std::vector<Tank>& ts, bool q) {
        Json out = Json::array();
        for (const auto& t : ts)
            out.push_back(q ? Json{{"n", t.name}, {"cap", opt(t.cap)}, {"cur", opt(t.cur)}}
                            : Json{{"n", t.name}});
        return out;
    };
    return Json{{"ship", r.ship},
                {"imo", r.imo},
                {"officer", r.officer},
                {"rank", r.rank},
                {"p0", r.p0},
                {"lpp", r.lpp},
                {"s31", list(r.s31, true)},
                {"b33", list(r.b33, true)},
                {"fo", list(r.fo, false)},
                {"lo", list(r.lo, false)}};
}

// Tank status bars, the setup summary and whether the setup body starts open.
Json registerView(const Register& r) {
    Json bars = Json::array();
    auto add = [&](const std::vector<Tank>& ts, const char* badge) {
        for (const auto& t : ts) {
            double pct = t.cur && t.cap && *t.cap > 0 ? *t.cur / *t.cap * 100 : 0;
            pct = std::max(0.0, std::min(100.0, pct));
            bars.push_back({{"name", t.name},
                            {"badge", badge},
                            {"text", (t.cur ? quantity(t.cur) : "—") + " / " +
                                         (t.cap ? quantity(t.cap) : "—") + " m3"},
                            {"pct", pct},
                            {"cls", pct >= 90   ? "bad"
                                    : pct >= 75 ? "warn"
                                                : "ok"}});
        }
    };
    add(r.s31, "3.1");
    add(r.b33, "3.3");
    std::string sum = (r.ship.empty() ? "" : r.ship + " · ") + std::to_string(r.s31.size()) +
                      " sludge, " + std::to_string(r.b33.size()) + " bilge, " +
                      std::to_string(r.fo.size()) + " fuel, " + std::to_string(r.lo.size()) +
                      " lube oil tanks";
    return Json{
        {"setup", encodeRegister(r)},
        {"bars", bars},
        {"empty",
         "Add your sludge (3.1) and bilge holding (3.3) tanks in step 1 to see tank status."},
        {"summary", sum},
        {"open", r.s31.empty() && r.b33.empty()}};
}

// The register as stored (damaged members fall back to their defaults) or from the screen
// (`screen`: a typed quantity that is not a number is refused naming the tank and the field).
Json cmdRegister(const Json& a) {
    Register r;
    if (args::flag(a, "screen")) {
        r = registerArg(a);
    } else {
        try {
            r = registerArg(a);
        } catch (const UserError&) {
            // A stored quantity that cannot be read is left blank rather than losing the tanks.
            Json s = member(a, "setup");
            for (const char* k : {"s31", "b33"})
                if (s.is_object() && s.contains(k) && s[k].is_array())
                    for (auto& t : s[k])
                        if (t.is_object())
                            for (const char* q : {"cap", "cur"})
                                if (t.contains(q) && !t[q].is_number()) t[q] = nullptr;
            r = decodeRegister(s);
        }
    }
    Json j = registerView(r);
    j["ok"] = true;
    return j;
}

// ---- The catalogue and the search

// The input guard of a number field (the rules above): density, temperature and sulphur have
// their own, every other quantity is not negative.
std::string guardKey(const std::string& key) {
    return key == "rho" || key == "tc" || key == "sul" ? "orb-" + key : "orb-qty";
}

Json cmdCatalogue(const Json&) {
    Json ops = Json::array();
    for (const auto& op : catalogue()) {
        Json fields = Json::array();
        for (const auto& f : op.fields) {
            Json fj{{"key", f.key}, {"label", f.label}, {"kind", kindName(f.kind)}};
            if (!f.placeholder.empty()) fj["placeholder"] = f.placeholder;
            if (!f.options.empty()) fj["options"] = f.options;
            if (f.autoValue != Auto::None) fj["auto"] = true;
            if (f.kind == FieldKind::Number) fj["guard"] = guardKey(f.key);
            if (f.kind == FieldKind::Rows)
                fj["tanks"] = f.rowsTanks == TankList::Lube ? "lube" : "fuel";
            fields.push_back(fj);
        }
        ops.push_back({{"id", op.id},
                       {"code", op.code},
                       {"badge", badge(op)},
                       {"group", op.group},
                       {"title", op.title},
                       {"ref", reference(op)},
                       {"fields", fields}});
    }
    return Json{{"ok", true},
                {"ops", ops},
                {"ranks", ranks()},
                {"qtyGuard", guardKey("")},
                {"autoNote", "Auto-calculated from tank status — you can change it"},
                {"noTanks", "— add tanks in step 1 —"},
                {"bilgeWells", "engine-room bilge wells"}};
}

Json cmdSearch(const Json& a) {
    Json groups = Json::array();
    for (const Operation* op : search(args::str(a, "q"))) {
        if (groups.empty() || groups.back()["name"] != op->group)
            groups.push_back({{"name", op->group}, {"ops", Json::array()}});
        groups.back()["ops"].push_back(op->id);
    }
    return Json{
        {"ok", true}, {"groups", groups}, {"empty", groups.empty() ? "No operation found." : ""}};
}

// ---- Drafting an entry

const Operation& opArg(const Json& a) {
    const Operation* op = byId(args::str(a, "op"));
    if (!op) throw UserError("op must be the id of an oil record book operation, for example c123");
    return *op;
}

read::Kind kindOf(const std::string& key) {
    return key == "rho" || key == "tc" || key == "sul" ? read::Kind::Decimal : read::Kind::Either;
}
std::string exampleOf(const std::string& key) {
    if (key == "rho") return "975.0";
    if (key == "tc") return "45";
    if (key == "sul") return "0.48";
    if (key == "hrs") return "6";
    if (key == "tot") return "500";
    return "2.4";
}

Form decodeForm(const Operation& op, const Json& a) {
    const Json& fj = member(a, "form");
    if (!fj.is_null() && !fj.is_object())
        throw UserError("form must be an object of field keys and texts");
    Form f;
    f.date = args::str(fj, "date");
    for (const auto& fd : op.fields) {
        switch (fd.kind) {
            case FieldKind::Number:
                f.num[fd.key] =
                    args::typed(fj, fd.key.c_str(), kindOf(fd.key), fd.label, exampleOf(fd.key));
                break;
            case FieldKind::Check:
                f.ticked[fd.key] = args::flag(fj, fd.key.c_str());
                break;
            case FieldKind::Rows:
                break;
            default:
                f.text[fd.key] = args::str(fj, fd.key.c_str());
        }
    }
    const Json& rows = member(a, "rows");
    if (!rows.is_null() && !rows.is_array())
        throw UserError("rows must be an array of {tank, added, now}");
    if (rows.is_array()) {
        std::string unit = args::str(fj, "unit") == "m3" ? "m3" : "MT";
        int n = 0;
        for (const auto& row : rows) {
            ++n;
            if (!row.is_object()) throw UserError("rows must be an array of {tank, added, now}");
            std::string at = "Distribution row " + std::to_string(n) + ": ";
            f.rows.push_back(
                {args::str(row, "tank"),
                 args::typed(row, "added", read::Kind::Either, at + unit + " added", "250"),
                 args::typed(row, "now", read::Kind::Either, at + unit + " now", "480")});
        }
    }
    return f;
}

Json encodeEntries(const std::vector<Entry>& entries) {
    Json out = Json::array();
    for (const auto& e : entries) {
        Json lines = Json::array();
        for (const auto& l : e.lines) lines.push_back(Json::array({l.item, l.text}));
        out.push_back({{"date", e.date}, {"code", e.code}, {"lines", lines}});
    }
    return out;
}
const char* listName(TankList l) {
    return l == TankList::Sludge  ? "s31"
           : l == TankList::Bilge ? "b33"
           : l == TankList::Fuel  ? "fo"
                                  : "lo";
}

// The book-style table rows of entries with the signature line under each, escaped.
std::string bookTable(const std::vector<Entry>& entries, const std::string& sign) {
    std::string h;
    for (const auto& e : entries) {
        for (size_t i = 0; i < e.lines.size(); ++i) {
            h += i == 0 ? "<tr class=\"orb-first\"><td>" + escapeHtml(bookDate(e.date)) +
                              "</td><td>" + escapeHtml(e.code) + "</td>"
                        : std::string("<tr><td></td><td></td>");
            h += "<td>" + escapeHtml(e.lines[i].item) + "</td><td>" + escapeHtml(e.lines[i].text) +
                 "</td></tr>";
        }
        h += "<tr class=\"orb-sign\"><td></td><td></td><td></td><td>" + escapeHtml(sign) +
             "</td></tr>";
    }
    return "<thead><tr><th>Date</th><th>Code</th><th>Item</th><th>Record of operations / signature "
           "of "
           "officer in charge</th></tr></thead><tbody>" +
           h + "</tbody>";
}

Json cmdDraft(const Json& a) {
    const Operation& op = opArg(a);
    Register r = registerArg(a);
    Form f = decodeForm(op, a);
    std::vector<std::string> typed;
    const Json& t = member(a, "typed");
    if (t.is_array())
        for (const auto& k : t)
            if (k.is_string()) typed.push_back(k.get<std::string>());
    Json autos = Json::object();
    for (const auto& [k, v] : autoValues(op, f, r, typed)) {
        f.num[k] = v;
        autos[k] = fmt::jsString(v);
    }
    // Automatic fields without a computable value are emptied on the page.
    for (const auto& fd : op.fields)
        if (fd.autoValue != Auto::None && !autos.contains(fd.key) &&
            std::find(typed.begin(), typed.end(), fd.key) == typed.end()) {
            autos[fd.key] = "";
            f.num[fd.key] = std::nullopt;
        }
    Draft d = draft(op, f, r, args::str(a, "today"));
    Json checks = Json::array();
    for (const auto& c : d.checks)
        checks.push_back(
            {{"level", levelName(c.level)}, {"badge", badgeOf(c.level)}, {"text", c.text}});
    Json updates = Json::array();
    for (const auto& u : d.updates)
        updates.push_back({{"list", listName(u.list)}, {"tank", u.tank}, {"value", u.value}});
    return Json{{"ok", true},
                {"auto", autos},
                {"entries", encodeEntries(d.entries)},
                {"date", d.entries.front().date},
                {"sign", d.sign},
                {"checks", checks},
                {"hasErr", d.hasErr()},
                {"updates", updates},
                {"copy", entryText(d.entries, d.sign)},
                {"preview", bookTable(d.entries, d.sign)},
                {"title", op.title},
                {"ref", reference(op)},
                {"saved", "Saved: " + op.code + " · " + op.title},
                {"unit", args::str(member(a, "form"), "unit") == "m3" ? "m3" : "MT"}};
}

// The tank updates of a saved entry applied to the register; the banner lines of the save.
Json cmdApply(const Json& a) {
    Register r = registerArg(a);
    std::vector<Update> ups;
    const Json& u = member(a, "updates");
    if (u.is_array())
        for (const auto& x : u) {
            std::string l = args::str(x, "list");
            auto v = args::num(x, "value");
            if (!v) continue;
            TankList list = l == "b33"  ? TankList::Bilge
                            : l == "fo" ? TankList::Fuel
                            : l == "lo" ? TankList::Lube
                                        : TankList::Sludge;
            ups.push_back({list, args::str(x, "tank"), *v});
        }
    auto done = applyUpdates(r, ups);
    std::string joined;
    for (const auto& d : done) joined += (joined.empty() ? "" : ", ") + d;
    return Json{{"ok", true},
                {"setup", encodeRegister(r)},
                {"changed", !done.empty()},
                {"updated", done.empty() ? std::string() : "Tank status updated — " + joined},
                {"refused",
                 "Entry saved, but tank status could NOT be stored — device storage full or "
                 "disabled. It is tried again with the next save."},
                {"cleared", "The form is cleared. Choose the next operation."}};
}

// ---- The log

// The shape of the stored log checked in one pass over its text, without building the list (a
// long log is read at every start of the page). An item fits when it is an object with a non-empty
// text id, a text date and a non-empty list of entries, each an object with a text date and code
// and a list of lines, each a pair of texts; its op, title and sign are texts, created a number and
// sample true or false when present. Other members are not looked at, but the whole text must be
// JSON as the browser reads it, so that the page can read the list itself when it needs it. Member
// names are compared as written (the page never escapes them); of a member written twice the last
// counts, as in the browser.
class LogShape {
  public:
    explicit LogShape(std::string_view text) : s_(text) {}
    // An item that fits: where its text is, and its book lines (each entry's lines and signature).
    struct Kept {
        size_t begin, end;
        int lines;
    };
    std::vector<size_t> skip;  // places of the items that do not fit
    std::vector<Kept> kept;    // the others, in the order written
    bool none = false;         // the text is null: no log
    // False when the text is not a list of values (or not JSON at all).
    bool read() {
        size_t i = ws(0);
        if (s_.substr(i, 4) == "null" && ws(i + 4) == s_.size()) return none = true;
        if (at(i) != '[') return false;
        i = ws(i + 1);
        if (at(i) == ']') return ws(i + 1) == s_.size();
        for (size_t n = 0;; ++n) {
            size_t end = kBad;
            int lines = 0;
            if (item(i, end, lines))
                kept.push_back({i, end, lines});
            else
                skip.push_back(n);
            if (end == kBad) return false;
            i = ws(end);
            if (at(i) == ']') return ws(i + 1) == s_.size();
            if (at(i) != ',') return false;
            i = ws(i + 1);
        }
    }

  private:
    static constexpr size_t kBad = std::string_view::npos;
    std::string_view s_;

    char at(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
    size_t ws(size_t i) const {
        while (i < s_.size() && (s_[i] == ' ' || s_[i] == '\t' || s_[i] == '\n' || s_[i] == '\r'))
            ++i;
        return i;
    }
    static bool hex(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static bool digit(char c) { return c >= '0' && c <= '9'; }
    // The end of the text at i (its content as written in `content`), else kBad: no control
    // character unescaped, every escape one that JSON knows.
    size_t text(size_t i, std::string_view* content = nullptr) const {
        if (at(i) != '"') return kBad;
        for (size_t j = i + 1; j < s_.size(); ++j) {
            const unsigned char c = static_cast<unsigned char>(s_[j]);
            if (c < 0x20) return kBad;
            if (c == '\\') {
                const char e = at(++j);
                if (e == 'u') {
                    if (!(hex(at(j + 1)) && hex(at(j + 2)) && hex(at(j + 3)) && hex(at(j + 4))))
                        return kBad;
                    j += 4;
                } else if (std::string_view("\"\\/bfnrt").find(e) == kBad || e == '\0') {
                    return kBad;
                }
            } else if (c == '"') {
                if (content) *content = s_.substr(i + 1, j - i - 1);
                return j + 1;
            }
        }
        return kBad;
    }
    // The end of the number, true, false or null at i, else kBad.
    size_t scalar(size_t i) const {
        for (const char* word : {"true", "false", "null"}) {
            const std::string_view w(word);
            if (s_.substr(i, w.size()) == w) return i + w.size();
        }
        size_t j = i;
        if (at(j) == '-') ++j;
        if (at(j) == '0') {
            ++j;
        } else if (digit(at(j))) {
            while (digit(at(j))) ++j;
        } else {
            return kBad;
        }
        if (at(j) == '.') {
            if (!digit(at(++j))) return kBad;
            while (digit(at(j))) ++j;
        }
        if (at(j) == 'e' || at(j) == 'E') {
            ++j;
            if (at(j) == '+' || at(j) == '-') ++j;
            if (!digit(at(j))) return kBad;
            while (digit(at(j))) ++j;
        }
        return j;
    }
    // After the name of a member at i: where its value starts, else kBad.
    size_t afterName(size_t i) const {
        size_t k = text(i);
        if (k == kBad || at(k = ws(k)) != ':') return kBad;
        return ws(k + 1);
    }
    // The end of any value at i, else kBad. Nested lists and objects are followed with a list of
    // the open ones, not by recursion, so that no depth of nesting runs out of stack.
    size_t value(size_t i) const {
        std::vector<char> open;
        size_t j = i;
        while (true) {
            const char c = at(j);
            if (c == '{' || c == '[') {
                const size_t k = ws(j + 1);
                if (at(k) == (c == '{' ? '}' : ']')) {
                    j = k + 1;
                } else {
                    open.push_back(c);
                    j = c == '{' ? afterName(k) : k;
                    if (j == kBad) return kBad;
                    continue;
                }
            } else {
                j = c == '"' ? text(j) : scalar(j);
                if (j == kBad) return kBad;
            }
            // A value ends at j: close what it ends, or go on to the next member or element.
            while (true) {
                if (open.empty()) return j;
                size_t k = ws(j);
                if (at(k) == (open.back() == '{' ? '}' : ']')) {
                    open.pop_back();
                    j = k + 1;
                    continue;
                }
                if (at(k) != ',') return kBad;
                k = ws(k + 1);
                j = open.back() == '{' ? afterName(k) : k;
                if (j == kBad) return kBad;
                break;
            }
        }
    }
    bool isText(size_t i) const { return at(i) == '"'; }
    bool isNumber(size_t i) const { return at(i) == '-' || digit(at(i)); }
    bool isBool(size_t i) const { return at(i) == 't' || at(i) == 'f'; }

    // The members of the object at i, each handed to `member(name, start, end)`, which checks the
    // value at start and sets end past it (kBad: not JSON). False when the object does not fit.
    template <class Member>
    bool members(size_t i, size_t& end, Member member) const {
        end = kBad;
        if (at(i) != '{') return false;
        bool ok = true;
        i = ws(i + 1);
        if (at(i) == '}') {
            end = i + 1;
            return ok;
        }
        while (true) {
            std::string_view name;
            size_t k = text(i, &name);
            if (k == kBad || at(k = ws(k)) != ':') return false;
            size_t v = ws(k + 1), e = kBad;
            if (!member(name, v, e)) ok = false;
            if (e == kBad) return false;
            i = ws(e);
            if (at(i) == '}') {
                end = i + 1;
                return ok;
            }
            if (at(i) != ',') return false;
            i = ws(i + 1);
        }
    }
    // The elements of the list at i, each checked by `element(start, end)`; false when one does
    // not fit (end kBad when the list is not JSON). `count` elements found.
    template <class Element>
    bool elements(size_t i, size_t& end, size_t& count, Element element) const {
        end = kBad;
        count = 0;
        if (at(i) != '[') return false;
        bool ok = true;
        i = ws(i + 1);
        if (at(i) == ']') {
            end = i + 1;
            return ok;
        }
        while (true) {
            size_t e = kBad;
            if (!element(i, e)) ok = false;
            ++count;
            if (e == kBad) return false;
            i = ws(e);
            if (at(i) == ']') {
                end = i + 1;
                return ok;
            }
            if (at(i) != ',') return false;
            i = ws(i + 1);
        }
    }
    // A value that must be a list: checked element by element, else skipped as a whole.
    template <class Element>
    bool list(size_t i, size_t& end, size_t& count, Element element) const {
        if (at(i) != '[') {
            end = value(i);
            count = 0;
            return false;
        }
        return elements(i, end, count, element);
    }
    template <class Member>
    bool object(size_t i, size_t& end, Member member) const {
        if (at(i) != '{') {
            end = value(i);
            return false;
        }
        return members(i, end, member);
    }

    bool line(size_t i, size_t& end) const {
        size_t n = 0;
        bool ok = list(i, end, n, [&](size_t v, size_t& e) {
            e = value(v);
            return isText(v);
        });
        return ok && n == 2;
    }
    // An entry at i and its record lines.
    bool entry(size_t i, size_t& end, int& lines) const {
        unsigned seen = 0, bad = 0;
        bool ok = object(i, end, [&](std::string_view name, size_t v, size_t& e) {
            bool fits = true;
            unsigned bit = 0;
            if (name == "lines") {
                bit = 4;
                size_t n = 0;
                fits = list(v, e, n, [&](size_t l, size_t& le) { return line(l, le); });
                lines = int(n);
            } else {
                e = value(v);
                if (name == "date" || name == "code") {
                    bit = name == "date" ? 1 : 2;
                    fits = isText(v);
                }
            }
            seen |= bit;
            bad = fits ? bad & ~bit : bad | bit;
            return true;
        });
        return ok && seen == 7 && !bad;
    }
    // An item at i and its book lines.
    bool item(size_t i, size_t& end, int& lines) const {
        unsigned seen = 0, bad = 0;
        bool ok = object(i, end, [&](std::string_view name, size_t v, size_t& e) {
            bool fits = true;
            unsigned bit = 0;
            if (name == "entries") {
                bit = 4;
                size_t n = 0;
                lines = 0;
                fits = list(v, e, n, [&](size_t x, size_t& xe) {
                    int l = 0;
                    bool f = entry(x, xe, l);
                    lines += l + 1;
                    return f;
                });
                fits = fits && n > 0;
            } else {
                e = value(v);
                if (name == "id") {
                    bit = 1;
                    fits = isText(v) && at(v + 1) != '"';
                } else if (name == "date") {
                    bit = 2;
                    fits = isText(v);
                } else if (name == "op" || name == "title" || name == "sign") {
                    bit = name == "op" ? 8 : name == "title" ? 16 : 32;
                    fits = isText(v);
                } else if (name == "created") {
                    bit = 64;
                    fits = isNumber(v);
                } else if (name == "sample") {
                    bit = 128;
                    fits = isBool(v);
                }
            }
            seen |= bit;
            bad = fits ? bad & ~bit : bad | bit;
            return true;
        });
        return ok && (seen & 7) == 7 && !bad;
    }
};

LogItem decodeItem(const Json& it) {
    LogItem item;
    if (!it.is_object()) return item;  // kept in its place, so that the pages after it stay
    item.id = args::str(it, "id");
    item.date = args::str(it, "date");
    item.op = args::str(it, "op");
    item.title = args::str(it, "title");
    item.sign = args::str(it, "sign");
    item.created = args::num(it, "created").value_or(0);
    if (it.contains("entries") && it["entries"].is_array())
        for (const auto& e : it["entries"]) {
            if (!e.is_object()) continue;
            Entry en{args::str(e, "date"), args::str(e, "code"), {}};
            if (e.contains("lines") && e["lines"].is_array())
                for (const auto& l : e["lines"])
                    if (l.is_array() && l.size() == 2)
                        en.lines.push_back({l[0].is_string() ? l[0].get<std::string>() : "",
                                            l[1].is_string() ? l[1].get<std::string>() : ""});
            item.entries.push_back(en);
        }
    return item;
}
std::vector<LogItem> decodeLog(const Json& a, const char* key = "log") {
    std::vector<LogItem> out;
    const Json& log = member(a, key);
    if (!log.is_array()) return out;
    out.reserve(log.size());
    for (const auto& it : log) out.push_back(decodeItem(it));
    return out;
}

// The log the page last read from storage, as checked by the loader (orbLoad): held so that the
// list is drawn without the page sending it, and so that the same text read again (the page
// reloaded in place, another window's write of another key) is not checked again. `generation`
// names the text held; the page draws from it only while it is the text the page read.
struct HeldLog {
    std::string text;
    bool checked = false, unreadable = false, none = false;
    std::vector<size_t> skip;
    std::vector<LogShape::Kept> kept;
    long generation = 0;
};
HeldLog& heldLog() {
    static HeldLog h;
    return h;
}
const HeldLog& checkLog(std::string text) {
    HeldLog& h = heldLog();
    if (h.checked && h.text == text) return h;
    LogShape shape(text);
    h.unreadable = !shape.read();
    h.none = shape.none;
    h.skip = h.unreadable ? std::vector<size_t>() : std::move(shape.skip);
    h.kept = h.unreadable ? std::vector<LogShape::Kept>() : std::move(shape.kept);
    h.text = std::move(text);  // the places found stay those of the same characters
    h.checked = true;
    ++h.generation;
    return h;
}

// The log list, newest first, with the book pages of each item, as escaped markup. A long log is
// drawn in part: `counts` holds the record lines of every entry of every item (in the order of
// writing) for the page numbers, `items` the items drawn, from index `from`. A short log may come
// whole as `log`. `held`, the generation orbLoad answered, draws the `shown` newest items of the
// log the loader holds, while it is the one the page read.
Json cmdLog(const Json& a) {
    Register r = registerArg(a);
    std::vector<int> lines;
    std::vector<LogItem> items;
    size_t from = 0;
    const Json& counts = member(a, "counts");
    if (member(a, "held").is_number()) {
        const HeldLog& h = heldLog();
        if (!h.checked || h.unreadable || member(a, "held").get<double>() != double(h.generation))
            return Json{{"ok", false},
                        {"message", "held: the log held is not the one read; send it"}};
        lines.reserve(h.kept.size());
        for (const auto& k : h.kept) lines.push_back(k.lines);
        const double shown = std::max(0.0, args::num(a, "shown").value_or(20));
        from = shown >= double(lines.size()) ? 0 : lines.size() - size_t(shown);
        for (size_t k = from; k < h.kept.size(); ++k) {
            const auto& span = h.kept[k];
            const auto begin = h.text.begin() + std::ptrdiff_t(span.begin);
            const auto end = h.text.begin() + std::ptrdiff_t(span.end);
            items.push_back(decodeItem(Json::parse(begin, end, nullptr, false)));
        }
    } else if (counts.is_array()) {
        lines.reserve(counts.size());
        for (const auto& c : counts) {
            int n = 0;
            if (c.is_array())
                for (const auto& e : c)
                    n += (e.is_number_integer() ? std::max(0, e.get<int>()) : 0) + 1;
            lines.push_back(n);
        }
        items = decodeLog(a, "items");
        auto f = args::num(a, "from");
        from = f && *f >= 0 && *f <= double(lines.size()) ? size_t(*f) : 0;
        if (from + items.size() > lines.size())
            throw UserError("items must be the last items of the log counted in counts");
    } else {
        items = decodeLog(a);
        for (const auto& it : items) lines.push_back(bookLines(it));
    }
    auto spans = pages(lines, r);
    std::string h;
    for (size_t k = items.size(); k-- > 0;) {
        const auto& it = items[k];
        const Span& span = spans[from + k];
        std::string code = it.entries.empty() ? "" : it.entries.front().code;
        h += "<div class=\"orb-item\" data-id=\"" + escapeHtml(it.id) +
             "\"><div class=\"orb-item-h\"><b>" + escapeHtml(bookDate(it.date)) +
             "</b> <span class=\"orb-code\">" + escapeHtml(code) +
             "</span> <span class=\"orb-title\">" + escapeHtml(it.title) +
             "</span> <span class=\"orb-pg\">" + pageLabel(span) +
             "</span><button type=\"button\" class=\"orb-del\" data-id=\"" + escapeHtml(it.id) +
             "\" aria-label=\"Delete entry\">×</button></div><table class=\"orb-book\">" +
             bookTable(it.entries, it.sign) + "</table></div>";
    }
    Json pg = Json::array();  // the pages of the items drawn
    for (size_t k = from; k < from + items.size(); ++k)
        pg.push_back(Json::array({spans[k].first, spans[k].last}));
    return Json{{"ok", true},
                {"html", h},
                {"count", countText(spans)},
                {"pages", pg},
                {"n", lines.size()},
                {"more", from > 0 ? "Show older entries (" + std::to_string(from) + " more)"
                                  : std::string()}};
}

const char* kEmptyLog = "Log is empty.";

Json cmdCopyAll(const Json& a) {
    auto log = decodeLog(a);
    if (log.empty()) return Json{{"ok", false}, {"message", kEmptyLog}};
    return Json{{"ok", true},
                {"text", copyAll(log, registerArg(a))},
                {"done", "All entries copied (with page numbers)."}};
}
Json cmdCsv(const Json& a) {
    auto log = decodeLog(a);
    if (log.empty()) return Json{{"ok", false}, {"message", kEmptyLog}};
    Register r = registerArg(a);
    return Json{
        {"ok", true}, {"text", csv(log, r)}, {"file", csvFileName(r, args::str(a, "today"))}};
}
Json cmdPrint(const Json& a) {
    auto log = decodeLog(a);
    if (log.empty()) return Json{{"ok", false}, {"message", kEmptyLog}};
    Print p = print(log, registerArg(a), args::str(a, "today"));
    return Json{{"ok", true},     {"title", p.title}, {"sub", p.sub},
                {"file", p.file}, {"foot", p.foot},   {"html", p.html}};
}

// ---- What storage holds

std::string plural(size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// The stored log and register checked member by member: the places of the log items that do not
// fit their shape (the others stay as they are, in the order written); the register with the
// figures that cannot be read left blank; and a notice that counts what was left out. Nothing is
// written back here: the page stores the log and the register only when the user saves, deletes or
// clears.
Json cmdLoad(const Json& a) {
    // The log as storage holds it: `text`, its stored text (the page hands it over as it is, which
    // costs far less than the parsed list encoded again), or `log`, the value. Without either,
    // only the register is read.
    const bool hasLog = a.is_object() && (a.contains("text") || a.contains("log"));
    static const HeldLog noLog = [] {
        HeldLog h;
        h.none = true;
        return h;
    }();
    const HeldLog& h = !hasLog ? noLog
                               : checkLog(a.contains("text") && a["text"].is_string()
                                              ? a["text"].get<std::string>()
                                              : dumpJson(member(a, "log")));
    const bool unreadable = h.unreadable;
    // The items left out, by their place in the list: the page keeps the others as it read them.
    Json skip = Json::array();
    for (size_t i : h.skip) skip.push_back(i);
    const size_t skipped = skip.size();
    // Notes of the same load made before (the log's, when its text came on its own).
    std::vector<std::string> notes;
    const Json& earlier = member(a, "notes");
    if (earlier.is_array())
        for (const auto& n : earlier)
            if (n.is_string()) notes.push_back(n.get<std::string>());
    if (unreadable)
        notes.push_back(
            "The saved oil record book log could not be read and was left out; the page starts "
            "with an empty log.");
    else if (skipped)
        notes.push_back(std::to_string(skipped) +
                        plural(skipped, " saved entry", " saved entries") +
                        " of the oil record book could not be read and " +
                        plural(skipped, "was", "were") + " left out; the book pages after " +
                        plural(skipped, "it", "them") + " may differ from your book.");

    Json s = member(a, "setup");
    std::vector<std::string> blanked;
    if (!s.is_null() && !s.is_object()) {
        notes.push_back(
            "The saved ship & tanks could not be read; the page starts with an empty register.");
        s = Json();
    } else if (s.is_object()) {
        const std::pair<const char*, const char*> groups[] = {{"s31", "Sludge tank"},
                                                              {"b33", "Bilge holding tank"},
                                                              {"fo", "Fuel oil tank"},
                                                              {"lo", "Lube oil tank"}};
        for (const auto& [key, label] : groups) {
            if (!s.contains(key) || s[key].is_null()) continue;
            if (!s[key].is_array()) {
                blanked.push_back(std::string(label) + "s (the whole list)");
                s[key] = Json::array();
                continue;
            }
            Json kept = Json::array();
            for (auto t : s[key]) {
                if (!t.is_object() || (t.contains("n") && !t["n"].is_string())) {
                    blanked.push_back(std::string(label) + " (a row)");
                    continue;
                }
                const bool q = key == std::string("s31") || key == std::string("b33");
                for (const char* f : {"cap", "cur"}) {
                    if (!q || !t.contains(f) || t[f].is_null()) continue;
                    if (t[f].is_number() && std::isfinite(t[f].get<double>())) continue;
                    read::Reading r =
                        t[f].is_string() ? read::number(t[f].get<std::string>(), read::Kind::Either)
                                         : read::Reading{};
                    if (r.ok() || (t[f].is_string() && r.empty())) {
                        t[f] = r.ok() ? Json(r.value) : Json(nullptr);
                        continue;
                    }
                    blanked.push_back(std::string(label) + " “" + args::str(t, "n") + "”: " +
                                      (f == std::string("cap") ? "capacity" : "present quantity"));
                    t[f] = nullptr;
                }
                kept.push_back(t);
            }
            s[key] = kept;
        }
        for (const char* k : {"p0", "lpp"})
            if (s.contains(k) && !s[k].is_null() && !s[k].is_number()) {
                read::Reading r = s[k].is_string()
                                      ? read::number(s[k].get<std::string>(), read::Kind::Grouped)
                                      : read::Reading{};
                if (r.ok() || (s[k].is_string() && r.empty())) {
                    s[k] = r.ok() ? Json(r.value) : Json(nullptr);
                } else {
                    blanked.push_back(k == std::string("p0") ? "first book page"
                                                             : "lines per book page");
                    s[k] = nullptr;
                }
            }
    }
    if (!blanked.empty()) {
        std::string list;
        for (const auto& b : blanked) list += (list.empty() ? "" : ", ") + b;
        notes.push_back(std::to_string(blanked.size()) +
                        plural(blanked.size(), " saved value", " saved values") +
                        " of the ship & tanks could not be read and " +
                        plural(blanked.size(), "was", "were") + " left out: " + list + ".");
    }
    std::string notice;
    for (const auto& n : notes) notice += n + " ";
    Json notesJ = Json::array();
    for (const auto& n : notes) notesJ.push_back(n);
    if (!notice.empty())
        notice += "Nothing is written over what is stored until you save, delete or clear.";
    Json out{{"ok", true},
             {"skip", skip},
             {"unreadable", unreadable},
             // Whether the stored text is a list (a text that is not is kept aside by the page).
             {"list", !h.unreadable && !h.none},
             {"notes", notesJ},
             {"register", registerView(decodeRegister(s))},
             {"notice", notice}};
    if (hasLog) out["held"] = h.generation;
    return out;
}

// The sample ship and its entry; `ask` when the saved register holds the user's own sludge or
// bilge tanks, which the sample would replace.
Json cmdSample(const Json& a) {
    Register saved = decodeRegister(member(a, "setup"));
    Register sample = sampleRegister();
    bool own = (!saved.s31.empty() || !saved.b33.empty()) && saved.ship != sample.ship;
    return Json{{"ok", true},
                {"setup", encodeRegister(sample)},
                {"op", "c123"},
                {"form", {{"tank", "Sludge Tank (P)"}, {"qty", "2.4"}, {"hrs", "6"}}},
                {"ask", own ? "Replace your saved ship & tanks with the sample ship?" : ""}};
}

ZF_COMMAND("orbCatalogue", cmdCatalogue);
ZF_COMMAND("orbSearch", cmdSearch);
ZF_COMMAND("orbRegister", cmdRegister);
ZF_COMMAND("orbDraft", cmdDraft);
ZF_COMMAND("orbApply", cmdApply);
ZF_COMMAND("orbLog", cmdLog);
ZF_COMMAND("orbCopyAll", cmdCopyAll);
ZF_COMMAND("orbCsv", cmdCsv);
ZF_COMMAND("orbPrint", cmdPrint);
ZF_COMMAND("orbSample", cmdSample);
ZF_COMMAND("orbLoad", cmdLoad);

}  // namespace
}  // namespace zf::voyage::orb
