// Engine room tools: the catalogue of tools and instruments a cadet learns, its category filter
// and search, the learned marks and their progress, and the ten-question quiz.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zf::tools {

struct Category {
    std::string code, label, badge;
};
// In display order.
const std::vector<Category>& categories();
const Category* categoryByCode(std::string_view code);

struct Tool {
    std::string cat, name, local, desc;
    std::vector<std::string> uses;
    std::string how, safety;  // may be empty
};
// The catalogue as the content file holds it (tools_commands.cpp reads it).
const std::vector<Tool>& catalogue();

// Tool names marked "I know this tool".
using Learned = std::set<std::string>;

struct CategoryButton {
    std::string code, text;  // "All 118", "Measuring 3/21"
    bool selected = false;
};
struct View {
    std::vector<CategoryButton> buttons;
    std::vector<size_t> list;  // indexes into the catalogue, in catalogue order
    std::string count, empty;  // "21 tools"; the no-match line when the list is empty
    std::string progress;      // "3 / 118 tools learned"
    int percent = 0;           // the bar's width
};
// `cat` is "all" or a category code (an unknown code counts as "all").
View view(const std::vector<Tool>& tools, const std::string& cat, const std::string& query,
          const Learned& learned);
// Whether the name, local name, description and uses contain the search text (trimmed, any case).
bool matches(const Tool& t, const std::string& query);

// ---- Quiz

// A small generator with the same sequence everywhere (page and command line).
class Random {
  public:
    explicit Random(uint32_t seed) : s_(seed) {}
    uint32_t next();
    size_t below(size_t n) { return n ? next() % n : 0; }

  private:
    uint32_t s_;
};

// The description with every word of the name longer than 3 characters (the name split at
// blanks, parentheses, "/", "&" and "-") replaced, in any case, by "▢▢▢".
std::string masked(const std::string& desc, const std::string& name);

struct Question {
    size_t tool = 0;
    std::string text, used;       // the masked description, "Used for: …"
    std::vector<size_t> options;  // four tools, shuffled
    size_t answer = 0;            // index into options
    std::string feedback;         // after "Correct! " or "Answer: NAME. "
};
// The pool: the category's tools, or all of them for "all" or a category of fewer than 4.
std::vector<size_t> pool(const std::vector<Tool>& tools, const std::string& cat);
std::vector<Question> quiz(const std::vector<Tool>& tools, const std::string& cat, Random& rng);

struct Verdict {
    std::string score, message;  // "8 / 10", "Excellent — ready for the workshop!"
};
Verdict verdict(int correct, int total);

}  // namespace zf::tools
