// Calculation manual: the entries that explain each calculator of the app (what it is for, where
// each input comes from on board, the steps, a worked example, the formula, how to read the result
// and what to avoid), the table of data sources, and the search over them with accent folding,
// Tagalog–English equivalents and scoring.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zf::manual {

struct Module {
    std::string code, label;
};
// In the order of the page's chips.
const std::vector<Module>& modules();
const Module* moduleByCode(std::string_view code);

struct Entry {
    std::string id, module, title, syn, para;                 // id without the "mn-" prefix
    std::vector<std::pair<std::string, std::string>> inputs;  // input → where to find it
    std::vector<std::string> steps;
    std::string example, formula, read, avoid;
};
struct Source {
    std::string doc, values, used;
};
struct Manual {
    std::vector<Source> sources;
    std::vector<Entry> entries;
};
// The manual as its content file holds it (manual_commands.cpp reads it).
const Manual& content();

// Lower case, accents removed (as after canonical decomposition without combining marks),
// trimmed.
std::string normalise(std::string_view text);
// The normalised text an entry is found by: title, synonyms, purpose, input names and example.
std::string searchKey(const Entry& e);

struct Word {
    std::string word, equivalent;  // equivalent empty when the word has none
};
// The normalised query split at blanks, each word with its English equivalent.
std::vector<Word> queryWords(std::string_view query);

struct Search {
    std::vector<size_t> order;           // the entries shown, in the order shown
    std::vector<size_t> open;            // the entries the search opens (three or fewer matches)
    std::vector<std::string> highlight;  // the words and equivalents to mark in them
    bool words = false;                  // the query has words
    std::string count, empty;            // the count line; the no-match line when none
};
// `chip` is a module code, or "all" (or anything else) for every module.
Search search(const Manual& m, const std::string& chip, const std::string& query);

}  // namespace zf::manual
