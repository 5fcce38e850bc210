// The tank page's commands: the register, the whole sounding sheet in one call, one tank's
// working, the paste readers, the sample, the saved soundings with their report and copy text.
#include <algorithm>
#include <cmath>

#include "calc/field_guards.hpp"
#include "core/args.hpp"
#include "core/format.hpp"
#include "core/read.hpp"
#include "core/registry.hpp"
#include "core/text.hpp"
#include "core/view.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"
#include "tanks/paste.hpp"
#include "tanks/sample.hpp"
#include "tanks/tank_json.hpp"
#include "tanks/tanks.hpp"

namespace zf::tanks {
namespace {

double round3(double x) { return std::floor(x * 1000 + 0.5) / 1000; }
std::string sideText(Side s) { return s == Side::Port ? "port" : "stbd"; }
// Whatever is not exactly "P" reads as starboard, the same fallback sheetConditions uses for a
// missing side.
std::string sideText(const std::string& listDir) { return listDir == "P" ? "port" : "stbd"; }
// Works on its own copy, so the stored date keeps its 'T'. An empty date stays empty, which
// callers test to show a dash or "now" instead.
std::string shownDate(std::string dt) {
    std::replace(dt.begin(), dt.end(), 'T', ' ');
    return dt;
}

// ---- Typed texts of the sheet, read by the one reader

struct Typed {
    // Empty both for a blank field and for a refused one; only `refused` tells the two apart, so a
    // caller that looks at the value alone would take a typing error for a blank.
    Cell value;
    std::string refused;  // the refusal naming the field, when the text could not be read
};

// A typed field as stored: its text (or a number from an older record). A blank is no value; a
// text that cannot be read is refused, never read as 0.
Typed readTyped(const Json& obj, const char* key, read::Kind kind, std::string_view field,
                std::string_view example) {
    // Three outcomes leave here: a value, a blank (both members empty), or a refusal with no
    // value. A missing key, a null and a record that is not an object all count as blank.
    Typed out;
    if (!obj.is_object()) return out;
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return out;
    if (it->is_number()) {
        double d = it->get<double>();
        // A number that is not finite is dropped as a blank, so NaN or infinity cannot spread into
        // the interpolation and the totals.
        if (std::isfinite(d)) out.value = d;
        return out;
    }
    // A boolean, list or object in the field is treated as blank without a refusal, since there is
    // no typed text to quote back.
    if (!it->is_string()) return out;
    const std::string& text = it->get_ref<const std::string&>();
    read::Reading r = read::number(text, kind);
    if (r.ok()) out.value = r.value;
    // An empty reading is also not ok, so it is excluded here; otherwise each field left blank
    // would show a refusal.
    if (!r.ok() && !r.empty()) out.refused = read::refusal(r, text, field, example);
    return out;
}

// The defaults here are the same conventions setupFrom falls back to: centimetres, trim negative
// by the stern, list positive to starboard. Keep the two in step.
struct SheetSetup {
    bool inMetres = false;
    TrimSign trimSign = TrimSign::NegativeByStern;
    Side heelSign = Side::Starboard;
};
// Each setting is compared with its one non-default code ("m", "pos", "P"); an unknown or missing
// text therefore gives the default and not an error.
SheetSetup setupFrom(const Json& set) {
    SheetSetup s;
    s.inMetres = textOf(set, "ru", "cm") == "m";
    s.trimSign = textOf(set, "trimSign", "neg") == "pos" ? TrimSign::PositiveByStern
                                                         : TrimSign::NegativeByStern;
    s.heelSign = textOf(set, "heelSign", "S") == "P" ? Side::Port : Side::Starboard;
    return s;
}

// The conditions in the three forms its users need: `c` for the computation, `refused` to stop or
// mark it, and `view` for the page. The numbers in `c` are usable only while `refused` is empty.
struct SheetConditions {
    Conditions c;
    std::string refused;  // the first condition that could not be read
    Json view;
};

// Reads the typed trim, list and drafts, lets a full pair of drafts take the place of the typed
// trim, then has conditionsFrom turn sizes and directions into the signed values the tables are
// entered with. The sheet and the single-tank test both come through here, so they share one
// reading of the conditions.
SheetConditions sheetConditions(const SheetSetup& set, const Json& sheet) {
    using read::Kind;
    SheetConditions out;
    Typed df = readTyped(sheet, "df", Kind::Decimal, "Draft fwd (m)", "8.20");
    Typed da = readTyped(sheet, "da", Kind::Decimal, "Draft aft (m)", "9.80");
    Typed trim = readTyped(sheet, "trim", Kind::Decimal, "Trim (m)", "1.60");
    Typed list = readTyped(sheet, "list", Kind::Decimal, "List (°)", "1.0");
    // The order of this list decides which message the user sees when several fields are
    // unreadable: trim, then list, then the drafts. Later refusals are not collected.
    for (const Typed* t : {&trim, &list, &df, &da})
        if (out.refused.empty()) out.refused = t->refused;
    TrimDir trimDir = textOf(sheet, "trimDir", "stern") == "head" ? TrimDir::Head : TrimDir::Stern;
    Json view = Json::object();
    // Both drafts are needed; with one alone the typed trim stands. Example: 8.20 forward and 9.80
    // aft give a difference of 1.60, so the trim becomes 1.60 m by the stern, whatever trim size
    // and direction were typed.
    if (df.value && da.value) {
        double d = *da.value - *df.value;
        // The size is rounded to centimetres because the subtraction of two decimal drafts leaves
        // binary noise, and this figure is both shown and used to enter the tables.
        double mag = std::floor(std::fabs(d) * 100 + 0.5) / 100;
        trim.value = mag;
        trim.refused.clear();
        // Equal drafts fall on the stern side with a trim of 0, so an even keel still has a
        // direction to print.
        trimDir = d >= 0 ? TrimDir::Stern : TrimDir::Head;
        const char* dir = trimDir == TrimDir::Stern ? "stern" : "head";
        view["trimFromDrafts"] = dec(mag, 2);
        view["trimDir"] = dir;
        view["hint"] = "From drafts: " + dec(std::fabs(d), 2) + " m by the " + dir + ".";
    } else {
        view["hint"] = "Or enter the drafts below — trim fills in.";
    }
    // Set after both branches above so that a refusal replaces either hint.
    if (!out.refused.empty()) view["hint"] = out.refused;
    Side listDir = textOf(sheet, "listDir", "S") == "P" ? Side::Port : Side::Starboard;
    ReadingMode mode =
        textOf(sheet, "mode", "snd") == "ull" ? ReadingMode::Ullage : ReadingMode::Sounding;
    // A blank trim or list means 0. A refused one also becomes 0 here, which is why the refusal
    // has to travel with the result: the sheet passes it to computeSheet, and the single-tank test
    // throws it.
    out.c = conditionsFrom(trim.value.value_or(0), trimDir, list.value.value_or(0), listDir, mode,
                           set.trimSign, set.heelSign);
    const Conditions& c = out.c;
    const char* dirText = c.trimDir == TrimDir::Stern ? "stern" : "head";
    // Shows the size with its direction and beside it the signed value used in the tables, so the
    // user can compare the sign with the heading of the ship's own booklet.
    view["subtitle"] = "Trim " + dec(c.trim, 2) + " m by " + dirText + " (" +
                       signedDec(c.trimTab, 2) + " in table) · list " + dec(c.list, 1) + "° " +
                       sideText(c.listDir) + " (" + signedDec(c.heelTab, 1) + " in table)";
    view["trimTab"] = c.trimTab;
    view["heelTab"] = c.heelTab;
    view["error"] = out.refused;
    // This block is what cmdSaveCheck hands over to be kept with a saved sounding, and
    // conditionsHtml, soundTableHtml and cmdCopy read it back by these keys. Renaming a key or
    // changing the codes "P", "S", "ull" or "snd" would make older records fall back to defaults.
    view["g"] = Json{{"trim", c.trim},
                     {"trimDir", dirText},
                     {"list", c.list},
                     {"listDir", c.listDir == Side::Port ? "P" : "S"},
                     {"mode", c.mode == ReadingMode::Ullage ? "ull" : "snd"},
                     {"df", cellJson(df.value)},
                     {"da", cellJson(da.value)},
                     {"trimTab", c.trimTab},
                     {"heelTab", c.heelTab}};
    out.view = view;
    return out;
}

// One tank's three typed texts. Readings in cm may be written with grouped thousands or a
// decimal comma ("1,234.5", "823,5"; "1,234" is refused as ambiguous); readings in m, the
// temperature and the density only with a decimal comma.
SheetReading sheetReading(const Json& v, const SheetSetup& set, ReadingMode mode) {
    using read::Kind;
    // Used only to name the field in a refusal, so the message matches the column heading in the
    // current mode and unit.
    std::string column = std::string(mode == ReadingMode::Ullage ? "Ullage" : "Sounding") +
                         (set.inMetres ? " (m)" : " (cm)");
    Typed r = readTyped(v, "r", set.inMetres ? Kind::Decimal : Kind::Either, column,
                        set.inMetres ? "8.235" : "823.5");
    Typed t = readTyped(v, "t", Kind::Decimal, "Temp (°C)", "45");
    Typed d = readTyped(v, "d", Kind::Decimal, "ρ15 (kg/m³)", "975.0");
    SheetReading out;
    out.reading.r = r.value;
    // From here on a reading is in centimetres, whatever was typed: 8.235 m becomes 823.5. The
    // refusal, by contrast, is worded in the typed unit.
    if (r.value && set.inMetres) out.reading.r = round3(*r.value * 100);
    out.reading.t = t.value;
    out.reading.d = d.value;
    // One refusal per tank, the reading itself first, then temperature, then density.
    for (const Typed* x : {&r, &t, &d})
        if (out.refused.empty()) out.refused = x->refused;
    return out;
}

// Returns a reference into `a` or to one shared empty object, never a copy, so `a` must outlive
// the result; do not pass a temporary. A key that is present with null comes back as null, so
// callers still check the type where it matters.
const Json& member(const Json& a, const char* key) {
    static const Json none = Json::object();
    if (!a.is_object()) return none;
    auto it = a.find(key);
    return it == a.end() ? none : *it;
}

// ---- The stored record, read once at start through the validating loader

Json savedListJson(const Json& snaps, const std::vector<size_t>* only = nullptr);

// The stored record checked once at start: which members to keep, the conventions and the
// sheet, the notice, and the saved list as the page first shows it. The record comes as the
// stored text ("text"), which is decoded here once, or as a decoded value ("stored").
Json cmdLoad(const Json& a) {
    // A decoded value under "stored" wins; the text is decoded only when that key is missing.
    Json decoded =
        a.is_object() && a.contains("stored") ? a["stored"] : decodeStored(args::str(a, "text"));
    LoadedState l = loadState(decoded);
    // keepSnaps holds positions in the list as stored, so the saved list must be built from this
    // same unfiltered array. Filtering it first would shift the positions and show the wrong
    // soundings.
    Json saved = savedListJson(
        decoded.is_object() && decoded.contains("snaps") ? decoded["snaps"] : Json::array(),
        &l.keepSnaps);
    return Json{{"set", l.set},
                {"sheet", l.sheet},
                {"keep", {{"tanks", l.keepTanks}, {"snaps", l.keepSnaps}}},
                {"skipped", {{"tanks", l.tanks}, {"snaps", l.snaps}, {"readings", l.readings}}},
                {"notice", l.notice},
                {"saved", saved}};
}

// ---- The register

std::vector<Tank> decodeTanks(const Json& list) {
    // Anything but a list gives an empty register. The order of the records is kept, and the sheet
    // relies on it to match readings to tanks by position.
    std::vector<Tank> out;
    if (list.is_array())
        for (const auto& tj : list) out.push_back(tankFromJson(tj));
    return out;
}

// The register as the page last sent it, decoded once: the sheet recomputes on every keystroke
// without sending every table again.
std::vector<Tank>& cachedRegister() {
    // Lives as long as the program and is shared by cmdRegister, which replaces it whole, and
    // sheetText, which reads it. After a tank table is edited the register must be sent again, or
    // the sheet goes on computing with the former tables.
    static std::vector<Tank> tanks;
    return tanks;
}

// The range shown is the first and last sounding that was read, in row order, not a minimum and
// maximum. Rows whose sounding is empty still count as rows: soundings 0, empty, 20 give three
// rows with the range 0–20. If no row has a sounding, the line says there is no table.
std::string registerLine(const Tank& t) {
    std::vector<double> snd;
    for (const auto& r : t.rows)
        if (!r.empty() && r[0]) snd.push_back(*r[0]);
    std::string line = std::string(contentsName(t.type)) + " · ";
    line += snd.empty() ? "no table"
                        : count(t.rows.size(), "row", "rows") + ", " + fmt::jsString(snd.front()) +
                              "–" + fmt::jsString(snd.back()) + " cm";
    line += " · " + std::to_string(t.trims.size()) + " trim col.";
    if (t.heel) line += " · list corr. ✓";
    if (t.trimC) line += " · trim corr. ✓";
    if (t.cap && *t.cap > 0) line += " · " + dec(*t.cap, 2) + " m³";
    return line;
}

Json cmdRegister(const Json& a) {
    // The new list is decoded in full before it is assigned, so a record that makes decoding throw
    // leaves the former register in place.
    cachedRegister() = decodeTanks(listArg(a, "tanks", "tanks must be a list of tank records"));
    const auto& tanks = cachedRegister();
    Json lines = Json::array();
    for (const Tank& t : tanks) lines.push_back(Json{{"name", t.name}, {"line", registerLine(t)}});
    std::string sub = tanks.empty()
                          ? "Add each tank once — saved on this device"
                          : count(tanks.size(), "tank", "tanks") + " saved on this device";
    return Json{{"count", tanks.size()}, {"lines", lines}, {"sub", sub}};
}

// ---- The sheet

// A tank's working as the page shows it: each step's label, its working in small print, its value.
std::string stepsHtml(const std::vector<Step>& steps) {
    // The label, working and value are escaped because the result is put into the page as markup.
    // The <small> part is left out when a step has no working, so no empty line appears under its
    // label.
    std::string h = "<table><tbody>";
    for (const auto& st : steps)
        h += "<tr><td>" + escapeHtml(st.label) +
             (st.work.empty() ? "" : "<small>" + escapeHtml(st.work) + "</small>") +
             "</td><td class=\"n\">" + escapeHtml(st.value) + "</td></tr>";
    return h + "</tbody></table>";
}

// Writes one tank's answer for the page. The id, error and warning are written in every state; the
// result and detail depend on the state. `row.tank` is followed without a check, so the tanks
// given to computeSheet must still exist while the rows are written.
void writeRow(JsonWriter& rows, const SheetRow& row, bool working) {
    const Tank& t = *row.tank;
    const TankResult& r = row.result;
    rows.beginObject();
    rows.key("id").value(t.id).key("error").value(r.error).key("warn").value(r.warn);
    // An untouched tank gets a state and no result, so a blank reading is not shown as a volume of
    // zero.
    if (r.state == RowState::NoReading) {
        rows.key("state").value("empty");
    } else if (r.state == RowState::Error) {
        // The word "check" is what the refusal in cmdSaveCheck tells the user to look for; change
        // both together.
        rows.key("state").value("error").key("result").value("check");
        rows.key("detail").value(row.detail);
    } else {
        rows.key("state").value("ok").key("result").value(dec(r.vol, 3) + " m³");
        // The tonnes are left out, not written as 0, when the computation gave none.
        if (r.mt) rows.key("resultMt").value(dec(*r.mt, 3) + " MT");
        rows.key("detail").value(row.detail);
    }
    // The steps go out twice, as data and as ready markup, and make up much of a row, hence the
    // switch for tanks whose working is closed.
    if (working) {
        rows.key("steps").beginArray();
        for (const auto& st : r.steps)
            rows.beginObject()
                .key("label")
                .value(st.label)
                .key("work")
                .value(st.work)
                .key("value")
                .value(st.value)
                .endObject();
        rows.endArray();
        rows.key("stepsHtml").value(stepsHtml(r.steps));
    }
    rows.endObject();
}

// The whole sheet: every tank at one set of conditions, the totals and the checks. The tanks
// come with the call ("tanks") or, without them, from the register sent by tankRegister. The
// answer is written as text: this runs on every keystroke of the sheet.
std::string sheetText(const Json& a) {
    const Json& sheet = objectArg(a, "sheet", "sheet must be the sounding sheet record");
    SheetSetup set = setupFrom(objectArg(a, "set", "set must be the ship and table conventions"));
    std::vector<Tank> given;
    // A null "tanks" counts as missing and falls back to the register, while an empty list is
    // taken literally and gives a sheet with no tanks.
    bool inline_ = a.is_object() && a.contains("tanks") && !a["tanks"].is_null();
    if (inline_) given = decodeTanks(listArg(a, "tanks", "tanks must be a list of tank records"));
    // Binds to whichever list applies without copying it, which matters because the register holds
    // complete sounding tables.
    const std::vector<Tank>& tanks = inline_ ? given : cachedRegister();
    // The working steps travel only for the tanks whose working is open ("work": [ids]); all of
    // them when "work" is missing.
    const Json& work = member(a, "work");
    SheetConditions sc = sheetConditions(set, sheet);
    const Json& vals = member(sheet, "vals");
    // Both vectors run parallel to `tanks`: entry i of each belongs to tank i. Skipping a tank in
    // the loop below would shift all later readings to the wrong tank.
    std::vector<SheetReading> readings;
    std::vector<bool> working;
    for (const Tank& t : tanks) {
        // Readings are looked up by tank id, not by position, so reordering the register does not
        // move them. A tank with no entry gets an empty record and so a blank reading.
        readings.push_back(sheetReading(member(vals, t.id.c_str()), set, sc.c.mode));
        bool open = !work.is_array() || std::any_of(work.begin(), work.end(), [&](const Json& x) {
            return x.is_string() && x.get_ref<const std::string&>() == t.id;
        });
        working.push_back(open);
    }
    // The refused condition goes along with the readings, since by now an unreadable trim or list
    // stands as 0 in the conditions and would otherwise look like a real value.
    Sheet s = computeSheet(tanks, readings, sc.c, sc.refused, working);

    JsonWriter rows, saveRows;
    rows.beginArray();
    saveRows.beginArray();
    // Uses one index for the result rows, the tanks and the working flags, so computeSheet has to
    // return one row per tank in the order given.
    for (size_t i = 0; i < s.rows.size(); ++i) {
        writeRow(rows, s.rows[i], working[i]);
        // Only tanks with a volume become rows to save; blank ones and those with an error stay
        // out.
        if (s.rows[i].result.state == RowState::Volume)
            writeSavedRow(saveRows, savedRow(tanks[i], s.rows[i].result, sc.c.mode));
    }
    rows.endArray();
    saveRows.endArray();

    JsonWriter w;
    w.beginObject();
    w.key("ok").value(true);
    // `sc.view` is turned into JSON text first and inserted raw; passed as an ordinary value it
    // would arrive as a quoted string and not as an object.
    w.key("cond").raw(dumpJson(sc.view));
    w.key("rows").raw(rows.text());
    Json tiles = Json::array(), checks = Json::array();
    for (const auto& tot : s.totals) tiles.push_back(view::tile(tot.label, tot.value, tot.sub));
    for (const auto& ck : s.checks)
        checks.push_back(view::check(
            ck.level == CheckLevel::Warning ? view::Level::Warning : view::Level::Note, ck.text));
    w.key("totalsHtml").value(view::tilesHtml(tiles, "ts"));
    w.key("checksHtml").value(view::checksHtml(checks, "ts"));
    w.key("totals").beginArray();
    for (const auto& tot : s.totals)
        w.beginObject()
            .key("type")
            .value(contentsCode(tot.type))
            .key("label")
            .value(tot.label)
            .key("value")
            .value(tot.value)
            .key("sub")
            .value(tot.sub)
            .endObject();
    w.endArray();
    w.key("checks").raw(dumpJson(checks));
    // These two counts, together with "problems", "saveRows" and "cond", are read back by
    // cmdSaveCheck, so their names and types are relied on inside this program as well as by the
    // page.
    w.key("empty").value(tanks.empty()).key("errors").value(s.errors);
    w.key("withVolume").value(s.withVolume);
    w.key("saveRows").raw(saveRows.text());
    w.key("problems").beginArray();
    for (const auto& p : s.problems) w.value(p);
    w.endArray();
    w.endObject();
    return w.text();
}

// The sheet's readings converted to another reading unit (cm ↔ m), so that the sheet shows the
// same readings; a text that cannot be read stays as typed.
Json cmdConvertReadings(const Json& a) {
    bool toMetres = args::str(a, "to", "cm") == "m";
    double f = toMetres ? 0.01 : 100;
    // A copy, because the texts are replaced in place below; temperatures, densities and other
    // members come back unchanged.
    Json vals = objectArg(a, "vals", "vals must be the sheet's readings");
    for (auto it = vals.begin(); it != vals.end(); ++it) {
        if (!it.value().is_object()) continue;
        Json& v = it.value();
        // The text is still in the old unit, so converting to metres reads it by the centimetre
        // rules and the reverse by the metre rules. The field name and example are blank because
        // the refusal is never shown here.
        Typed r = readTyped(v, "r", toMetres ? read::Kind::Either : read::Kind::Decimal, "", "");
        // Example: "823.5" times 0.01 gives "8.235", and converting back gives "823.5". The result
        // is stored as text again, like a typed reading. Blank fields are left as they are.
        if (r.value) v["r"] = fmt::jsString(round3(*r.value * f));
    }
    return Json{{"vals", vals}};
}

// One tank, one reading, full working (the editor's "Test a reading").
Json cmdCompute(const Json& a) {
    Tank t = tankFromJson(objectArg(a, "tank", "tank must be a tank record"));
    const Json& rj =
        objectArg(a, "reading", "reading must be a record of sounding, temperature and density");
    SheetSetup set = setupFrom(objectArg(a, "set", "set must be the ship and table conventions"));
    SheetConditions sc =
        sheetConditions(set, objectArg(a, "cond", "cond must be the trim and list record"));
    // The sheet shows a refusal next to its rows, but this command answers for a single reading,
    // so it stops with the message instead.
    if (!sc.refused.empty()) throw UserError(sc.refused);
    // The test reading is taken as centimetres even if the sheet is set to metres, so only the
    // unit is overridden; the trim and list signs in `set` have already been applied to the
    // conditions.
    SheetSetup cm = set;
    cm.inMetres = false;
    SheetReading rd = sheetReading(rj, cm, sc.c.mode);
    if (!rd.refused.empty()) throw UserError(rd.refused);
    TankResult r = computeTank(t, rd.reading, sc.c);
    Json steps = Json::array();
    for (const auto& s : r.steps)
        steps.push_back(Json{{"label", s.label}, {"work", s.work}, {"value", s.value}});
    // "has" is false for a blank reading, which lets the page tell "nothing entered" from a failed
    // computation.
    Json out{{"has", r.state != RowState::NoReading},
             {"error", r.error},
             {"warn", r.warn},
             {"steps", steps},
             {"stepsHtml", stepsHtml(r.steps)}};
    // The row to save and the volume text exist only when a volume was found, so the caller must
    // expect both to be missing.
    if (r.state == RowState::Volume) {
        out["row"] = savedRowJson(savedRow(t, r, sc.c.mode));
        out["volume"] = dec(r.vol, 3) + " m³";
    }
    return out;
}

Json cmdSample(const Json&) {
    // Runs the built-in texts through the same readers as pasted tables and then fills in what
    // those texts are not asked for: identity, contents, capacity, density, and the units and
    // layout of the list table.
    SoundingPaste p = readSoundingTable(kSampleSoundingText, {});
    CorrPaste h = readCorrectionTable(kSampleHeelText, "heel");
    Tank t;
    // withoutSampleTank recognises the sample by this id, or by the "[Sample]" at the start of the
    // name. If either mark changes here, the test in sampleTank must change too.
    t.id = "tsample";
    t.name = "[Sample] No.3 U.S.F.O.T. (P)";
    t.type = Contents::FuelOil;
    t.cap = 556.31;
    t.dens = "975.0";
    for (double x : p.trims) t.trims.push_back(x);
    for (const auto& r : p.rows) t.rows.push_back(std::vector<Cell>(r.begin(), r.end()));
    t.ref = p.ref;
    t.vdp = p.decimals;
    // The units and layout are set after reading and override whatever the reader left in the
    // table.
    h.table.su = Unit::Metre;
    h.table.cu = Unit::Metre;
    h.table.lay = Layout::AngleRows;
    t.heel = h.table;
    // The source texts go back with the tank, and the sample reading is given in both units (823.5
    // cm is 8.235 m) so it fits whichever one the sheet uses.
    return Json{{"tank", tankToJson(t)},
                {"snd", kSampleSoundingText},
                {"heel", kSampleHeelText},
                {"reading", Json{{"cm", "823.5"}, {"m", "8.235"}, {"t", "45"}, {"d", "975.0"}}},
                {"trim", "1.60"},
                {"list", "1.0"}};
}

// ---- Saved soundings: conditions block, tanks table, copy text, list

std::string kindLabel(const std::string& kind) {
    // An unknown kind is labelled as a daily sounding, the same kind snapFrom assumes when a
    // record has none.
    if (kind == "before") return "Before bunkering";
    if (kind == "after") return "After bunkering";
    return "ROB / daily sounding";
}

// A missing member or one that is not a number gives the fallback; texts are not parsed here, as
// saved conditions hold numbers.
double num(const Json& o, const char* k, double fallback = NAN) {
    if (!o.is_object() || !o.contains(k) || !o[k].is_number()) return fallback;
    return o[k].get<double>();
}
// Unlike num, this keeps "not recorded" apart from a real 0, which is needed for drafts that may
// never have been entered.
Cell opt(const Json& o, const char* k) {
    if (!o.is_object() || !o.contains(k) || !o[k].is_number()) return std::nullopt;
    return o[k].get<double>();
}

// A saved sounding as the commands read it.
struct Snap {
    // `g` starts as an empty object and is replaced only by another object, so the functions below
    // can look up conditions without checking its type, and a damaged record prints with default
    // conditions.
    std::string kind, dt;
    Json g = Json::object();
    std::vector<SavedRow> rows;
};
Snap snapFrom(const Json& j) {
    Snap s;
    s.kind = textOf(j, "kind", "rob");
    s.dt = textOf(j, "dt");
    const Json& g = member(j, "g");
    if (g.is_object()) s.g = g;
    s.rows = savedRowsFromJson(member(j, "rows"));
    return s;
}
Snap snapArg(const Json& a) {
    return snapFrom(objectArg(a, "snap", "snap must be a saved sounding"));
}

using view::kvHtml;

std::string conditionsHtml(const Snap& snap) {
    const Json& g = snap.g;
    std::string dt = shownDate(snap.dt);
    view::Pairs kv{
        {"Date / time", dt.empty() ? "—" : dt},
        {"Trim", dec(num(g, "trim", 0), 2) + " m by " + textOf(g, "trimDir", "stern")},
        {"List", dec(num(g, "list", 0), 1) + "° " + sideText(textOf(g, "listDir", "S"))}};
    // Shown when a forward draft was recorded. A sounding saved with a typed trim alone has no
    // such line.
    if (opt(g, "df"))
        kv.push_back(
            {"Draft fwd / aft", dec(opt(g, "df"), 2) + " / " + dec(opt(g, "da"), 2) + " m"});
    kv.push_back({"Reading", textOf(g, "mode", "snd") == "ull" ? "Ullage" : "Sounding"});
    return kvHtml(kv);
}

std::string soundTableHtml(const Snap& snap) {
    // The heading follows the mode saved with the conditions and applies to the whole table, while
    // cmdCopy labels each line by that row's own mode.
    bool ull = textOf(snap.g, "mode", "snd") == "ull";
    std::vector<std::string> head{"Tank",
                                  std::string(ull ? "Ullage" : "Sounding") + " cm",
                                  "List corr. cm",
                                  "Trim corr. cm",
                                  "Corr. snd cm",
                                  "Volume m³",
                                  "% full",
                                  "Temp °C",
                                  "ρ15",
                                  "VCF",
                                  "MT"};
    Json rows = Json::array();
    // A correction that was not applied shows a dash, so it can be told from one that came out as
    // zero.
    for (const auto& r : snap.rows)
        rows.push_back(Json{r.name, dec(r.obs, 1), r.hc ? signedDec(*r.hc, 1) : "—",
                            r.tc ? signedDec(*r.tc, 1) : "—", dec(r.snd, 1), dec(r.vol, 3),
                            dec(r.pct, 1), dec(r.t, 1), dec(r.d, 1), dec(r.vcf, 4), dec(r.mt, 3)});
    SavedTotals tot = savedTotals(snap.rows);
    // Must have as many entries as `head`, eleven, with the volume sixth and the tonnes last; the
    // blanks hold the columns that have no meaningful sum.
    Json total{"Total", "", "", "", "", dec(tot.vol, 2), "", "", "", "", dec(tot.mt, 3)};
    return view::tableHtml(head, rows, total);
}

std::string vessel(const Json& a) {
    std::string ship = args::str(a, "ship");
    return ship.empty() ? "[Vessel]" : ship;
}

Json cmdReport(const Json& a) {
    Snap snap = snapArg(a);
    if (snap.rows.empty()) throw UserError("Enter at least one sounding first.");
    std::string html =
        "<h2>Conditions</h2>" + conditionsHtml(snap) + "<h2>Tanks</h2>" + soundTableHtml(snap) +
        "<p class=\"note\">Volumes from the ship's tank tables with list and trim corrections "
        "(corrections added to the observed sounding); metric tonnes in air by ASTM Table 54B "
        "(fuel) / 54D (lube oil), WCF = ρ15 − 1.1.</p>";
    // The file name takes the first ten characters of the stored date, the part before the 'T',
    // and so avoids the colons of the time. A shorter or empty date is accepted and simply gives a
    // shorter name.
    return Json{{"title", "Tank Sounding Report — " + kindLabel(snap.kind)},
                {"sub", vessel(a) + " · " + shownDate(snap.dt)},
                {"file", "Tank-sounding-" + snap.dt.substr(0, 10)},
                {"html", html},
                {"sign", Json::array({"Sounded by", "Chief Engineer", "Master / Surveyor"})},
                {"conditions", conditionsHtml(snap)},
                {"table", soundTableHtml(snap)}};
}

Json cmdCopy(const Json& a) {
    Snap snap = snapArg(a);
    const Json& g = snap.g;
    std::string text = "TANK SOUNDING — " + vessel(a);
    std::string dt = shownDate(snap.dt);
    if (!dt.empty()) text += "\n" + dt;
    text += "\nTrim " + dec(num(g, "trim", 0), 2) + " m by " + textOf(g, "trimDir", "stern") +
            ", list " + dec(num(g, "list", 0), 1) + "° " + sideText(textOf(g, "listDir", "S"));
    for (const auto& r : snap.rows) {
        text += "\n- " + r.name + ": " + (r.mode == "ull" ? "ull " : "snd ") + dec(r.obs, 1) +
                " cm → corr " + dec(r.snd, 1) + " cm, " + dec(r.vol, 3) + " m3";
        // The temperature and density are printed only together with the tonnes they led to;
        // without tonnes the line ends at the volume.
        if (r.mt)
            text += " @" + dec(r.t, 1) + " °C ρ " + dec(r.d, 1) + " = " + dec(*r.mt, 3) + " MT";
    }
    return Json{{"text", text}};
}

// The saved soundings as the list shows them (`only`: these indexes of the list).
Json savedListJson(const Json& snaps, const std::vector<size_t>* only) {
    Json items = Json::array();
    auto item = [&](const Json& j) {
        // An entry that is not an object still produces an item, with default kind and no tanks.
        // Without `only`, item n therefore always stands for entry n of the list, and the page can
        // act on it by position.
        Snap s = snapFrom(j.is_object() ? j : Json::object());
        SavedTotals tot = savedTotals(s.rows);
        std::string line = shownDate(s.dt) + " · " + count(tot.tanks, "tank", "tanks") + " · " +
                           dec(tot.vol, 3) + " m³";
        if (tot.mt > 0) line += " · " + dec(tot.mt, 3) + " MT";
        items.push_back(Json{{"label", kindLabel(s.kind)},
                             {"line", line},
                             {"deleteText", kindLabel(s.kind) + " · " + shownDate(s.dt)}});
    };
    if (only) {
        // An index past the end is skipped, so a keep list that does not fit the array cannot read
        // outside it.
        for (size_t i : *only)
            if (snaps.is_array() && i < snaps.size()) item(snaps[i]);
    } else if (snaps.is_array()) {
        for (const auto& j : snaps) item(j);
    }
    return Json{{"count", std::to_string(items.size()) + " saved"}, {"items", items}};
}

Json cmdSavedList(const Json& a) {
    return savedListJson(listArg(a, "snaps", "snaps must be the list of saved soundings"));
}

// The confirmation before a sounding is saved, or the refusal.
Json cmdSaveCheck(const Json& a) {
    // Computes the sheet again from the same arguments, so what is confirmed and saved comes from
    // the same calculation as the page and not from figures the page sends back. The steps are to
    // refuse an empty or faulty sheet, list the rows, warn of missing tonnes, then warn if an old
    // record will drop out.
    Json sheetAnswer = Json::parse(sheetText(a));
    if (!sheetAnswer.value("ok", false)) throw UserError(sheetAnswer.value("message", ""));
    // The error count is tested too, because a sheet whose only readings are faulty also has no
    // volumes; it must reach the list of problems below and not be told that nothing was entered.
    if (sheetAnswer["withVolume"].get<int>() == 0 && sheetAnswer["errors"].get<int>() == 0)
        throw UserError("Enter at least one sounding first.");
    if (sheetAnswer["errors"].get<int>() > 0) {
        std::string msg = "Fix the readings marked “check” first:";
        for (const auto& p : sheetAnswer["problems"]) msg += "\n" + p.get<std::string>();
        throw UserError(msg);
    }
    std::string kind = args::str(a, "kind", "rob");
    std::string dt = shownDate(textOf(member(a, "sheet"), "dt"));
    const Json& g = sheetAnswer["cond"]["g"];
    std::string h =
        kvHtml({{"Save as", kindLabel(kind)},
                {"Date / time", dt.empty() ? "now" : dt},
                {"Trim", dec(num(g, "trim", 0), 2) + " m by " + textOf(g, "trimDir")},
                {"List", dec(num(g, "list", 0), 1) + "° " + sideText(textOf(g, "listDir"))}});
    h += "<table class=\"ts-confirm\"><tr><th>Tank</th><th class=\"n\">Reading</th><th "
         "class=\"n\">m³</th><th class=\"n\">MT</th></tr>";
    std::string missing;
    for (const auto& r : savedRowsFromJson(sheetAnswer["saveRows"])) {
        h += "<tr><td>" + escapeHtml(r.name) + "</td><td class=\"n\">" + dec(r.obs, 1) +
             "</td><td class=\"n\">" + dec(r.vol, 2) + "</td><td class=\"n\">" + dec(r.mt, 2) +
             "</td></tr>";
        // Tanks of type "OT" are not named in the warning; for them a missing tonnage is accepted
        // silently.
        if (!r.mt && r.type != "OT") missing += (missing.empty() ? "" : ", ") + r.name;
    }
    h += "</table>";
    if (!missing.empty())
        h += "<p class=\"ts-warn\">! No temperature/density for: " + escapeHtml(missing) +
             " — MT will be missing.</p>";
    const Json& snaps = listArg(a, "snaps", "snaps must be the list of saved soundings");
    // The last entry is treated as the oldest, so the list has to come newest first. At the limit
    // the warning names that record before the new one displaces it.
    if (snaps.size() >= kMaxSavedSoundings) {
        Snap oldest = snapFrom(snaps.back().is_object() ? snaps.back() : Json::object());
        h += "<p class=\"ts-warn\">! " + std::to_string(kMaxSavedSoundings) +
             " saved records is the limit: the oldest one (" + escapeHtml(kindLabel(oldest.kind)) +
             " " + escapeHtml(shownDate(oldest.dt)) +
             ") will be removed. Print or export it first if you still need it.</p>";
    }
    // Nothing is stored by this command. It returns the rows, the conditions and the number of
    // records to keep, and the saving itself is left to the caller.
    return Json{{"html", h},
                {"rows", sheetAnswer["saveRows"]},
                {"g", g},
                {"keep", kMaxSavedSoundings},
                {"toast", "Saved as “" + kindLabel(kind) + "”." +
                              (kind == "rob" ? "" : " Use it in Fuel & Bunker › Receipt check.")}};
}

ZF_COMMAND("tankLoad", cmdLoad);
ZF_COMMAND("tankRegister", cmdRegister);
// Registered as a text command because sheetText already returns finished JSON text; the others
// return a Json value.
ZF_TEXT_COMMAND("tankSheet", sheetText);
ZF_COMMAND("tankConvertReadings", cmdConvertReadings);
ZF_COMMAND("tankCompute", cmdCompute);
ZF_COMMAND("tankSample", cmdSample);
ZF_COMMAND("tankReport", cmdReport);
ZF_COMMAND("tankCopy", cmdCopy);
ZF_COMMAND("tankSavedList", cmdSavedList);
ZF_COMMAND("tankSaveCheck", cmdSaveCheck);

}  // namespace
}  // namespace zf::tanks

// What the tank page keeps and guards. The sheet's rows mark their cells with data-guard.
namespace zf::tanks {
using guards::range;
// The sample filter below is registered under the same key and works on the "tanks" and "snaps"
// members named here, so a changed key or member name has to be carried through to it.
ZF_STORE_KEY("zefra_engine_tanks_v1", "tank register and soundings", Object, "tanks,snaps");

// The register without the sample tank: its rows leave the saved soundings (a sounding of the
// sample alone goes with them) and its reading leaves the sheet.
bool sampleTank(const Json& t) {
    // Used for tank records and for the rows of saved soundings alike. Either mark is enough, so a
    // user's own tank whose name starts with "[Sample]" is also treated as the sample.
    if (!t.is_object()) return false;
    if (t.value("id", Json()) == "tsample") return true;
    const Json& n = t.value("name", Json());
    return n.is_string() && n.get<std::string>().rfind("[Sample]", 0) == 0;
}
Json withoutSampleTank(const Json& v, bool) {
    if (!v.is_object()) return v;
    // Edits a copy and touches only members of the expected type; anything else in the record
    // passes through as it was.
    Json out = v;
    if (out.contains("tanks") && out["tanks"].is_array()) {
        Json kept = Json::array();
        for (const auto& t : out["tanks"])
            if (!sampleTank(t)) kept.push_back(t);
        out["tanks"] = kept;
    }
    if (out.contains("snaps") && out["snaps"].is_array()) {
        Json kept = Json::array();
        for (const auto& snap : out["snaps"]) {
            // A sounding without a readable list of rows cannot be judged, so it is kept untouched
            // and not lost.
            if (!snap.is_object() || !snap.contains("rows") || !snap["rows"].is_array()) {
                kept.push_back(snap);
                continue;
            }
            Json rows = Json::array();
            for (const auto& r : snap["rows"])
                if (!sampleTank(r)) rows.push_back(r);
            // Drops a sounding only if removing sample rows emptied it. One sample row alone:
            // dropped; two own tanks and the sample: kept with two rows; a record that had no rows
            // to begin with: kept.
            if (rows.empty() && !snap["rows"].empty()) continue;
            Json s = snap;
            s["rows"] = rows;
            kept.push_back(s);
        }
        out["snaps"] = kept;
    }
    // Each level is checked first because looking up or erasing by key on a value that is not an
    // object throws. Erasing an id that is not there does nothing.
    if (out.contains("sheet") && out["sheet"].is_object() && out["sheet"].contains("vals") &&
        out["sheet"]["vals"].is_object())
        out["sheet"]["vals"].erase("tsample");
    return out;
}
ZF_SAMPLE_FILTER("zefra_engine_tanks_v1", withoutSampleTank, false);
ZF_SAMPLE_CLEAR_ASK({"tanks", "Clear the sounding sheet?",
                     "Sample tank, soundings, temperatures, densities, trim and list are cleared. "
                     "Your own tank tables and saved soundings are kept.",
                     "Clear sheet", true, "Sounding sheet cleared."});
// Trim and list are limited to sizes from 0 upwards because their direction is chosen separately;
// a minus sign would state the direction a second time and could contradict the choice.
ZF_GUARD_RULES(vcf::temperatureGuard({"tank-t"}), vcf::densityGuard({"tank-d", "teDens"}),
               range({"tsTrim"}, 0, 15,
                     "Trim above 15 m is not possible — enter the size of the trim and pick \"by "
                     "stern\" / \"by head\"."),
               range({"tsList"}, 0, 30,
                     "Enter the size of the list (0–30°) and pick \"to port\" / \"to stbd\" — no "
                     "minus sign."));
}  // namespace zf::tanks
