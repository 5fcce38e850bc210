#include "calc/tools.hpp"

#include <algorithm>
#include <cmath>

namespace zf::tools {

const std::vector<Category>& categories() {
    static const std::vector<Category> list = {
        {"hand", "Hand tools", "HT"},
        {"meas", "Measuring", "MS"},
        {"engine", "Engine special tools", "EN"},
        {"elec", "Electrical", "EL"},
        {"test", "Testing & analysis", "TA"},
        {"lift", "Lifting & rigging", "LF"},
        {"power", "Power tools & machines", "PW"},
        {"safety", "Safety & gas detection", "SF"},
    };
    return list;
}

const Category* categoryByCode(std::string_view code) {
    for (const auto& c : categories())
        if (c.code == code) return &c;
    return nullptr;
}

namespace {

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

bool matches(const Tool& t, const std::string& query) {
    std::string q = lower(trimmed(query));
    if (q.empty()) return true;
    std::string hay = t.name + " " + t.local + " " + t.desc;
    for (const auto& u : t.uses) hay += " " + u;
    return lower(hay).find(q) != std::string::npos;
}

View view(const std::vector<Tool>& tools, const std::string& cat, const std::string& query,
          const Learned& learned) {
    View v;
    const bool all = !categoryByCode(cat);
    size_t known = 0;
    for (const auto& t : tools) known += learned.count(t.name);
    v.buttons.push_back({"all", "All " + std::to_string(tools.size()), all});
    for (const auto& c : categories()) {
        size_t total = 0, done = 0;
        for (const auto& t : tools)
            if (t.cat == c.code) {
                ++total;
                done += learned.count(t.name);
            }
        v.buttons.push_back({c.code,
                             c.label + " " + std::to_string(done) + "/" + std::to_string(total),
                             !all && c.code == cat});
    }
    for (size_t i = 0; i < tools.size(); ++i)
        if ((all || tools[i].cat == cat) && matches(tools[i], query)) v.list.push_back(i);
    v.count = plural(v.list.size(), " tool", " tools");
    if (v.list.empty()) v.empty = "No tool found. Try another word.";
    v.progress = std::to_string(known) + " / " + std::to_string(tools.size()) + " tools learned";
    v.percent =
        tools.empty() ? 0 : static_cast<int>(std::floor(100.0 * known / tools.size() + 0.5));
    return v;
}

// ---- Quiz

uint32_t Random::next() {
    // mulberry32
    uint32_t z = (s_ += 0x6D2B79F5u);
    z = (z ^ (z >> 15)) * (z | 1u);
    z ^= z + (z ^ (z >> 7)) * (z | 61u);
    return z ^ (z >> 14);
}

std::string masked(const std::string& desc, const std::string& name) {
    std::vector<std::string> words;
    std::string w;
    for (char c : name + " ") {
        if (c == ' ' || c == '(' || c == ')' || c == '/' || c == '&' || c == '-') {
            if (w.size() > 3) words.push_back(lower(w));
            w.clear();
        } else {
            w += c;
        }
    }
    // Longer words first, so that a word inside another is not replaced before it.
    std::sort(words.begin(), words.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string out = desc;
    for (const auto& word : words) {
        std::string low = lower(out);
        std::string next;
        size_t at = 0;
        for (size_t p; (p = low.find(word, at)) != std::string::npos; at = p + word.size())
            next += out.substr(at, p - at) + "▢▢▢";
        next += out.substr(at);
        out = next;
    }
    return out;
}

namespace {
template <class T>
void shuffle(std::vector<T>& v, Random& rng) {  // Fisher–Yates
    for (size_t i = v.size(); i > 1; --i) std::swap(v[i - 1], v[rng.below(i)]);
}
}  // namespace

std::vector<size_t> pool(const std::vector<Tool>& tools, const std::string& cat) {
    std::vector<size_t> in, all;
    for (size_t i = 0; i < tools.size(); ++i) {
        all.push_back(i);
        if (tools[i].cat == cat) in.push_back(i);
    }
    return in.size() < 4 ? all : in;
}

std::vector<Question> quiz(const std::vector<Tool>& tools, const std::string& cat, Random& rng) {
    std::vector<size_t> p = pool(tools, cat);
    shuffle(p, rng);
    if (p.size() > 10) p.resize(10);
    std::vector<Question> out;
    for (size_t idx : p) {
        const Tool& t = tools[idx];
        Question q;
        q.tool = idx;
        q.text = masked(t.desc, t.name);
        q.used = t.uses.empty() ? "" : "Used for: " + t.uses.front();
        q.feedback = t.how.empty() ? t.desc : t.how;
        // Up to three others of the same category, the rest from the other categories.
        std::vector<size_t> same, other;
        for (size_t i = 0; i < tools.size(); ++i) {
            if (i == idx) continue;
            (tools[i].cat == t.cat ? same : other).push_back(i);
        }
        shuffle(same, rng);
        shuffle(other, rng);
        q.options = {idx};
        for (size_t i = 0; i < same.size() && q.options.size() < 4; ++i)
            q.options.push_back(same[i]);
        for (size_t i = 0; i < other.size() && q.options.size() < 4; ++i)
            q.options.push_back(other[i]);
        shuffle(q.options, rng);
        q.answer = static_cast<size_t>(std::find(q.options.begin(), q.options.end(), idx) -
                                       q.options.begin());
        out.push_back(std::move(q));
    }
    return out;
}

Verdict verdict(int correct, int total) {
    Verdict v;
    v.score = std::to_string(correct) + " / " + std::to_string(total);
    int pct = total > 0 ? static_cast<int>(std::floor(100.0 * correct / total + 0.5)) : 0;
    v.message = pct >= 80   ? "Excellent — ready for the workshop!"
                : pct >= 50 ? "Good — review the tools you missed."
                            : "Keep studying — open each tool and read “How to use”.";
    return v;
}

}  // namespace zf::tools
