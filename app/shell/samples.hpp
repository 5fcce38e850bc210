// Sample data: how a record or a stored value is recognised as sample data, the pages whose
// sample replaces stored values (set aside before the sample and put back by Clear), and the
// filters that take sample records out of a stored value (for backups and for "Remove sample
// data").
#pragma once

#include <string>
#include <vector>

#include "core/registry.hpp"

namespace zf::samples {

// Whether a stored text or a record's JSON carries one of the sample marks (ship, supplier,
// voyage and record names of the samples).
bool marked(const std::string& text);
// Whether one record is a sample record: its member `sample` is true or its JSON is marked.
bool isSampleRecord(const Json& record);

// A page whose sample overwrites stored values. `keys`: the keys set aside before the sample,
// separated by commas; `log`: the key of a stored list to which the sample may add entries (may
// be empty), with the noun of one and of several entries. `ask`: the lists (comma separated) of
// the first key that, when not empty, make the page ask before the sample replaces them, with
// the question's title, text and button.
struct Page {
    const char* page;
    const char* keys;
    const char* log = "";
    const char* one = "";
    const char* many = "";
    const char* askLists = "";
    const char* askTitle = "";
    const char* askText = "";
    const char* askOk = "";
};
void addPage(const Page& p);
const std::vector<Page>& pages();
const Page* findPage(const std::string& page);
std::vector<std::string> keysOf(const Page& p);

// A key's stored value without its sample records. `purge` is the Settings command, which also
// takes what belongs to a sample record (a job on sample equipment); a backup keeps the user's
// own records whatever they refer to. Keys counted as the user's records (store.hpp) without a
// filter of their own lose the sample entries of their counted lists.
using Filter = Json (*)(const Json& value, bool purge);
struct FilterInfo {
    const char* key;
    Filter filter;
    bool settings;  // part of Settings "Remove sample data"
};
void addFilter(const FilterInfo& f);
const std::vector<FilterInfo>& filters();

// The entries of a list that are not sample records; as a filter for a key holding a list.
Json withoutSamples(const Json& list);
Json listWithoutSamples(const Json& list, bool purge);

// A page whose Clear asks first when no sample is to be removed: the question (title, text,
// button, whether the button is marked dangerous) and the notice once the page is cleared.
struct ClearAsk {
    const char* page;
    const char* title;
    const char* text;
    const char* ok;
    bool danger;
    const char* notice;
};
void addClearAsk(const ClearAsk& c);
const std::vector<ClearAsk>& clearAsks();

struct Registration {
    explicit Registration(const Page& p) { addPage(p); }
    explicit Registration(const FilterInfo& f) { addFilter(f); }
    explicit Registration(const ClearAsk& c) { addClearAsk(c); }
};

}  // namespace zf::samples

#define ZF_SAMPLES_CONCAT_INNER(a, b) a##b
#define ZF_SAMPLES_CONCAT(a, b) ZF_SAMPLES_CONCAT_INNER(a, b)
// ZF_SAMPLE_PAGE({"noon", "zefra_engine_noon_setup_v1,zefra_engine_noon_draft_v1",
//                 "zefra_engine_noon_log_v1", "saved noon report", "saved noon reports"});
#define ZF_SAMPLE_PAGE(...)                                     \
    static const ::zf::samples::Registration ZF_SAMPLES_CONCAT( \
        zf_sample_, __COUNTER__)(::zf::samples::Page __VA_ARGS__)
// ZF_SAMPLE_FILTER("zefra_engine_tanks_v1", tankFilter, false);
#define ZF_SAMPLE_FILTER(key, fn, settings)                     \
    static const ::zf::samples::Registration ZF_SAMPLES_CONCAT( \
        zf_sample_, __COUNTER__)(::zf::samples::FilterInfo{key, fn, settings})
// ZF_SAMPLE_CLEAR_ASK({"tanks", "Clear the sounding sheet?", "…", "Clear sheet", true,
//                      "Sounding sheet cleared."});
#define ZF_SAMPLE_CLEAR_ASK(...)                                \
    static const ::zf::samples::Registration ZF_SAMPLES_CONCAT( \
        zf_sample_, __COUNTER__)(::zf::samples::ClearAsk __VA_ARGS__)
