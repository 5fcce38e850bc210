#include "tanks/ocr_page.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

#include "tanks/recognise.hpp"

namespace zf::doc {
namespace {

bool hasDigit(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool numberLike(const std::string& s) { return hasDigit(s) && isNumberToken(s); }
std::string withoutM(std::string s) {
    if (!s.empty() && (s.back() == 'M' || s.back() == 'm')) s.pop_back();
    return s;
}
size_t alnumCount(const std::string& s) {
    return std::count_if(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c); });
}
bool threeLetters(const std::string& s) {
    int run = 0;
    for (unsigned char c : s) {
        run = std::isalpha(c) ? run + 1 : 0;
        if (run >= 3) return true;
    }
    return false;
}

struct WorkToken {
    Token t;
    double y0 = 0, y1 = 0;
};

// The page's margin marks (line numbers, ruler ticks): a column of short tokens at one edge,
// apart from the text, beside words.
void stripMargin(std::vector<std::vector<WorkToken>>& lines, double width, bool left) {
    struct Cand {
        size_t line;
        double pos;
        bool word;
    };
    std::vector<Cand> cands;
    double gap = 0.012 * width;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto& l = lines[i];
        if (l.size() < 2) continue;
        const Token& edge = left ? l.front().t : l.back().t;
        const Token& next = left ? l[1].t : l[l.size() - 2].t;
        double edgeEnd = edge.e.value_or(edge.x), nextEnd = next.e.value_or(next.x);
        double apart = left ? next.x - edgeEnd : edge.x - nextEnd;
        if (alnumCount(edge.s) <= 2 && apart >= gap)
            cands.push_back({i, left ? edge.x : edgeEnd, threeLetters(next.s)});
    }
    if (cands.size() < 5) return;
    std::vector<size_t> best;
    for (const auto& c : cands) {
        std::vector<size_t> group;
        for (size_t k = 0; k < cands.size(); ++k)
            if (std::fabs(cands[k].pos - c.pos) <= gap) group.push_back(k);
        if (group.size() > best.size()) best = group;
    }
    size_t words = std::count_if(best.begin(), best.end(), [&](size_t k) { return cands[k].word; });
    if (best.size() < 5 || words < 3) return;
    for (size_t k : best) {
        auto& l = lines[cands[k].line];
        if (left)
            l.erase(l.begin());
        else
            l.pop_back();
    }
}

}  // namespace

Page mergeOcrPasses(const std::vector<OcrLine>& first, const std::vector<OcrWord>& second,
                    double width) {
    std::vector<OcrWord> check;
    for (const auto& w : second) {
        OcrWord n = w;
        n.text = normaliseOcrWord(w.text);
        if (hasDigit(n.text)) check.push_back(n);
    }
    std::vector<std::vector<WorkToken>> lines;
    for (const auto& line : first) {
        std::vector<WorkToken> toks;
        for (const auto& w : line) {
            size_t chars = std::count_if(w.text.begin(), w.text.end(),
                                         [](unsigned char c) { return (c & 0xC0) != 0x80; });
            if (chars <= 2 && (w.x1 <= 0.045 * width || w.x0 >= 0.955 * width)) continue;
            WorkToken t;
            t.t.s = normaliseOcrWord(w.text);
            if (t.t.s.empty()) continue;
            t.t.x = w.x0;
            t.t.e = w.x1;
            t.t.conf = w.conf;
            t.y0 = w.y0;
            t.y1 = w.y1;
            if (numberLike(t.t.s)) {
                double area = (w.x1 - w.x0) * (w.y1 - w.y0), bestRatio = 0;
                const OcrWord* match = nullptr;
                for (const auto& c : check) {
                    double ox = std::min(w.x1, c.x1) - std::max(w.x0, c.x0);
                    double oy = std::min(w.y1, c.y1) - std::max(w.y0, c.y0);
                    if (ox <= 0 || oy <= 0) continue;
                    double ratio = ox * oy / (area + 1);
                    if (ratio > bestRatio) bestRatio = ratio, match = &c;
                }
                if (match && bestRatio > 0.25) {
                    if (withoutM(match->text) != withoutM(t.t.s))
                        t.t.conf = std::min(t.t.conf, 40.0);
                    else
                        t.t.conf = std::max(t.t.conf, 1.0);
                } else {
                    t.t.conf = std::min(t.t.conf, 79.0);
                }
            }
            toks.push_back(t);
        }
        if (toks.empty()) continue;
        std::sort(toks.begin(), toks.end(),
                  [](const WorkToken& a, const WorkToken& b) { return a.t.x < b.t.x; });
        lines.push_back(toks);
    }
    stripMargin(lines, width, true);
    stripMargin(lines, width, false);
    Page page;
    page.ocr = true;
    for (const auto& l : lines) {
        if (l.empty()) continue;
        Line out;
        for (const auto& t : l) out.toks.push_back(t.t);
        out.text = joinTokens(out.toks);
        page.lines.push_back(out);
    }
    return page;
}

OcrFigures ocrFigures(const Page& page, bool forReport) {
    OcrFigures f;
    static const std::regex words(
        "NAME|SOUNDING|ULLAGE|CAPACIT|CALIBRAT|GAUGING|\\bSND\\b|TRIM|HEEL", std::regex::icase);
    int digitWords = 0;
    for (const auto& l : page.lines) {
        int numbers = 0;
        for (const auto& t : l.toks) {
            if (numberLike(t.s)) ++numbers;
            if (hasDigit(t.s) && t.conf >= 80) ++digitWords;
        }
        if (numbers >= 3) ++f.numberLines;
        if (std::regex_search(l.text, words)) f.tableWords = true;
    }
    f.quality = forReport ? digitWords : tanks::tableQuality(page);
    return f;
}

}  // namespace zf::doc
