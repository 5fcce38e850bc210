// The report generator's commands: the templates and statuses, the report text and file name
// from the form, the printable document from the text, the stored draft read back, the sample.
#include "core/args.hpp"
#include "core/registry.hpp"
#include "records/reports.hpp"
#include "records/stored.hpp"
#include "shell/samples.hpp"
#include "shell/store.hpp"

namespace zf::reports {
namespace {

// The form's fields: the page's element id and the member it fills.
struct FieldRef {
    const char* id;
    // A pointer to member, so that one loop can fill every text of a Form through f.*field.member.
    std::string Form::*member;
};
// Each member of Form has one row. The table drives the ids sent by cmdSetup, the reading in
// formOf and the loading in cmdLoad, so a new form field without a row here is passed over in all
// three.
const FieldRef kFields[] = {{"rgType", &Form::type},           {"rgVessel", &Form::vessel},
                            {"rgDate", &Form::date},           {"rgTime", &Form::time},
                            {"rgLocation", &Form::location},   {"rgPrepared", &Form::prepared},
                            {"rgEquipment", &Form::equipment}, {"rgTag", &Form::tag},
                            {"rgDetails", &Form::details},     {"rgReadings", &Form::readings},
                            {"rgActions", &Form::actions},     {"rgStatus", &Form::status},
                            {"rgFollow", &Form::follow}};

Json fieldIds() {
    Json ids = Json::array();
    for (const auto& field : kFields) ids.push_back(field.id);
    return ids;
}

Form formOf(const Json& a) {
    Form f;
    for (const auto& field : kFields) f.*field.member = args::str(a, field.id);
    return f;
}

Json cmdSetup(const Json&) {
    Json t = Json::array();
    // Each template goes out as a two-element array, id then name, such as "defect" and "Machinery
    // Defect Report". The box labels are not part of it; cmdPreview sends them for the chosen
    // type.
    for (const auto& x : templates()) t.push_back({x.id, x.name});
    return Json{{"templates", t}, {"statuses", statuses()}, {"fields", fieldIds()}};
}

Json cmdPreview(const Json& a) {
    // The labels and the title inside the text are both looked up by the same id, so an unknown
    // type gives the defect report in both.
    const Template& t = templateById(args::str(a, "rgType"));
    return Json{{"labels", t.labels},
                {"text", preview(formOf(a))},
                {"file", fileName(args::str(a, "rgDate"))}};
}

Json cmdPrint(const Json& a) {
    Printable p;
    // printable refuses only a blank text; p is still empty then, so the command stops with a
    // message for the user.
    if (!printable(args::str(a, "text"), p)) throw UserError("Fill the report first.");
    // The header pairs are not sent apart, since the html already holds them as a grid. sub is
    // empty when the header has no vessel pair.
    return Json{
        {"title", p.title},
        {"sub", p.sub},
        {"file", p.file},
        {"sign", {"Prepared by", "Chief Engineer"}},
        {"foot", "Prepared with ZEFRA ENGINE — draft for review; verify before official use."},
        {"html", p.html}};
}

// The stored draft: the fields that are texts (a template or status the page does not offer is
// left out); anything else is ignored.
Json cmdLoad(const Json& a) {
    // A named null value lets d refer to one of two existing objects without a copy. The contains
    // test comes first because operator[] on a const Json must not be given a missing key.
    const Json none;
    const Json& d = a.contains("draft") ? a["draft"] : none;
    // Starts as an object, so a draft with nothing usable gives an empty object and not null.
    Json out = Json::object();
    if (d.is_object())
        for (const auto& field : kFields) {
            const char* k = field.id;
            auto it = d.find(k);
            if (it == d.end() || !it->is_string()) continue;
            const std::string v = it->get<std::string>();
            // templateById answers an unknown id with the defect template, so a differing id shows
            // that v is not offered, while a stored "defect" passes.
            if (std::string(k) == "rgType" && templateById(v).id != v) continue;
            if (std::string(k) == "rgStatus") {
                // The comparison is exact; an empty status is not in the list and is left out too.
                bool known = false;
                for (const auto& s : statuses()) known = known || s == v;
                if (!known) continue;
            }
            out[k] = v;
        }
    return Json{{"fields", out}};
}

Json cmdSample(const Json& a) {
    // The keys are the ids of kFields, and the type and status are ones the tables offer. Only the
    // date comes from the caller; the other values are fixed.
    return Json{
        {"fields",
         {{"rgType", "defect"},
          {"rgVessel", "MV SAMPLE STAR"},
          {"rgDate", args::str(a, "today")},
          {"rgTime", "10:30"},
          {"rgLocation", "At sea, 12°30'N 118°10'E"},
          {"rgPrepared", "2/E J. Sample"},
          {"rgEquipment", "Auxiliary Engine No.2 (Yanmar 6EY18)"},
          {"rgTag", "A/E-2"},
          {"rgDetails",
           "At 0945 LT high exhaust gas temperature alarm on cylinder No.4. Exhaust temperature "
           "rose from 380 °C to 455 °C at constant 520 kW load. Slight black smoke observed."},
          {"rgReadings",
           "Cyl 1–6 exhaust: 372 / 378 / 381 / 455 / 376 / 379 °C. Charge air 2.1 bar, 42 °C. LO "
           "4.6 bar. Load 520 kW, PF 0.82."},
          {"rgActions",
           "Load transferred to A/E No.1 and No.3. A/E No.2 stopped at 1010 LT. Fuel injector No.4 "
           "removed and tested: opening pressure low (290 bar vs 350 bar), dribbling. Spare "
           "injector fitted."},
          {"rgStatus", "Rectified and tested"},
          {"rgFollow",
           "Overhaul removed injector. Monitor cylinder 4 exhaust temperature for 24 h. Order 1 "
           "set nozzle tips."}}},
        {"clearAsk", "Clear all report fields?"}};
}

ZF_COMMAND("rgSetup", cmdSetup);
ZF_COMMAND("rgPreview", cmdPreview);
ZF_COMMAND("rgPrint", cmdPrint);
ZF_COMMAND("rgLoad", cmdLoad);
ZF_COMMAND("rgSample", cmdSample);

// The same key stands in the next line, so the two have to change together.
ZF_STORE_KEY("zefra_engine_report_draft_v1", "report generator", None, nullptr);
ZF_SAMPLE_PAGE({"reports", "zefra_engine_report_draft_v1"});

}  // namespace
}  // namespace zf::reports
