#include "tanks/document_json.hpp"

#include <cmath>

namespace zf::doc {

namespace {
std::optional<double> finite(const Json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}
}  // namespace

std::vector<Page> pagesFromJson(const Json& pages, const char* what) {
    if (!pages.is_array()) throw UserError(std::string(what) + " must be a list of pages");
    std::vector<Page> out;
    for (const auto& pj : pages) {
        if (!pj.is_object()) throw UserError(std::string(what) + " must be a list of pages");
        Page p;
        p.ocr = pj.contains("ocr") && pj["ocr"].is_boolean() && pj["ocr"].get<bool>();
        if (pj.contains("lines") && pj["lines"].is_array())
            for (const auto& lj : pj["lines"]) {
                if (!lj.is_object()) continue;
                Line l;
                if (lj.contains("toks") && lj["toks"].is_array())
                    for (const auto& tj : lj["toks"]) {
                        if (!tj.is_object() || !tj.contains("s") || !tj["s"].is_string()) continue;
                        Token t;
                        t.s = tj["s"].get<std::string>();
                        if (t.s.empty()) continue;
                        t.x = finite(tj, "x").value_or(0);
                        t.e = finite(tj, "e");
                        t.conf = finite(tj, "conf").value_or(100);
                        l.toks.push_back(std::move(t));
                    }
                l.text = lj.contains("text") && lj["text"].is_string()
                             ? lj["text"].get<std::string>()
                             : joinTokens(l.toks);
                if (!l.toks.empty()) p.lines.push_back(std::move(l));
            }
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<Line> allLines(const std::vector<Page>& pages) {
    std::vector<Line> out;
    for (const auto& p : pages) out.insert(out.end(), p.lines.begin(), p.lines.end());
    return out;
}

}  // namespace zf::doc
