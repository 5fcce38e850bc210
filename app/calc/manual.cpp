#include "calc/manual.hpp"

#include <algorithm>
#include <cstdint>

namespace zf::manual {

const std::vector<Module>& modules() {
    static const std::vector<Module> list = {
        {"engine", "Engine calculators"},
        {"perf", "Engine Performance Analyzer"},
        {"ffind", "Fault Finder"},
        {"sim", "Engine Room Simulator"},
        {"fuel", "Fuel & bunker"},
        {"tanks", "Tank Sounding"},
        {"voyage", "Voyage bunker planner"},
        {"noon", "Noon Report"},
        {"fuelan", "Fuel Analysis Checker"},
        {"lubean", "Lube Oil Analysis Checker"},
        {"machinery", "Machinery workbench"},
        {"pumps", "Pump & hydraulic"},
        {"refrig", "Refrigeration & A/C"},
        {"cii", "CII Calculator"},
        {"water", "Water Test Log"},
        {"discharge", "MARPOL Discharge Checker"},
        {"units", "Unit converter"},
    };
    return list;
}

const Module* moduleByCode(std::string_view code) {
    for (const auto& m : modules())
        if (m.code == code) return &m;
    return nullptr;
}

namespace {

// Base letters of U+00C0 … U+017F in lower case ('\0': not a letter with a base).
constexpr char kLatin1[] =
    "aaaaaaaceeeeiiii"   // C0–CF (Æ → a)
    "dnooooo\0ouuuuyts"  // D0–DF (× kept, Þ → t, ß → s)
    "aaaaaaaceeeeiiii"   // E0–EF
    "dnooooo\0ouuuuyty"  // F0–FF (÷ kept)
    "aaaaaaccccccccdd"   // 100–10F
    "ddeeeeeeeeeegggg"   // 110–11F
    "gggghhhhiiiiiiii"   // 120–12F
    "iiiijjkkklllllll"   // 130–13F
    "lllnnnnnnnnnoooo"   // 140–14F
    "oooorrrrrrssssss"   // 150–15F
    "ssttttttuuuuuuuu"   // 160–16F
    "uuuuwwyyyzzzzzzs";  // 170–17F

// The code point of the UTF-8 sequence at s[i] and its length; a stray byte stands for itself.
std::pair<uint32_t, size_t> decode(std::string_view s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    auto cont = [&](size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    if (c < 0x80) return {c, 1};
    if ((c & 0xE0) == 0xC0 && cont(1))
        return {((c & 0x1Fu) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3Fu), 2};
    if ((c & 0xF0) == 0xE0 && cont(1) && cont(2))
        return {((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3Fu) << 6) |
                    (static_cast<unsigned char>(s[i + 2]) & 0x3Fu),
                3};
    if ((c & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) return {0x10000, 4};
    return {c, 1};
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool contains(const std::string& hay, const std::string& needle) {
    return !needle.empty() && hay.find(needle) != std::string::npos;
}

}  // namespace

std::string normalise(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto [cp, len] = decode(text, i);
        if (cp >= 'A' && cp <= 'Z') {
            out += static_cast<char>(cp - 'A' + 'a');
        } else if (cp >= 0x300 && cp <= 0x36F) {
            // a combining accent: dropped
        } else if (cp >= 0xC0 && cp <= 0x17F && kLatin1[cp - 0xC0] != '\0') {
            out += kLatin1[cp - 0xC0];
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    size_t a = 0, b = out.size();
    while (a < b && blank(out[a])) ++a;
    while (b > a && blank(out[b - 1])) --b;
    return out.substr(a, b - a);
}

std::string searchKey(const Entry& e) {
    std::string k = e.title + " " + e.syn + " " + e.para;
    for (const auto& [input, where] : e.inputs) k += " " + input;
    return normalise(k + " " + e.example);
}

std::vector<Word> queryWords(std::string_view query) {
    static const std::pair<const char*, const char*> kEquivalents[] = {
        {"tbn", "bn"},           {"bdn", "bdn"},
        {"langis", "oil"},       {"krudo", "fuel"},
        {"gasolina", "fuel"},    {"tubig", "water"},
        {"kuryente", "current"}, {"aircon", "refrigeration"},
        {"ac", "refrigeration"}, {"basura", "garbage"},
        {"litres", "litres"},    {"liters", "litres"},
        {"litro", "litres"},
    };
    std::vector<Word> out;
    std::string q = normalise(query), w;
    for (char c : q + " ") {
        if (!blank(c)) {
            w += c;
            continue;
        }
        if (w.empty()) continue;
        Word word{w, ""};
        for (const auto& [from, to] : kEquivalents)
            if (w == from) word.equivalent = to;
        out.push_back(word);
        w.clear();
    }
    return out;
}

Search search(const Manual& m, const std::string& chip, const std::string& query) {
    Search s;
    const bool byModule = moduleByCode(chip) != nullptr;
    const std::vector<Word> words = queryWords(query);
    s.words = !words.empty();
    std::vector<std::pair<int, size_t>> scored;
    for (size_t i = 0; i < m.entries.size(); ++i) {
        const Entry& e = m.entries[i];
        if (byModule && e.module != chip) continue;
        if (!s.words) {
            s.order.push_back(i);
            continue;
        }
        std::string key = searchKey(e), title = normalise(e.title);
        int score = 0;
        bool all = true;
        for (const auto& w : words) {
            if (!contains(key, w.word) && !contains(key, w.equivalent)) {
                all = false;
                break;
            }
            score += 1;
            if (contains(title, w.word) || contains(title, w.equivalent)) score += 5;
        }
        if (all) scored.push_back({score, i});
    }
    if (s.words) {
        std::stable_sort(scored.begin(), scored.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [score, i] : scored) s.order.push_back(i);
        if (s.order.size() <= 3) s.open = s.order;
        for (const auto& w : words)
            for (const std::string* t : {&w.word, &w.equivalent})
                if (!t->empty() &&
                    std::find(s.highlight.begin(), s.highlight.end(), *t) == s.highlight.end())
                    s.highlight.push_back(*t);
    }
    size_t n = s.order.size();
    if (s.words || byModule)
        s.count = std::to_string(n) + (n == 1 ? " calculator" : " calculators") + " ang tugma";
    else
        s.count = std::to_string(m.entries.size()) + " calculators · i-type ang hinahanap mo";
    if (n == 0) s.empty = "Walang tugma. Subukan ang ibang salita (hal. fuel, density, pump).";
    return s;
}

}  // namespace zf::manual
