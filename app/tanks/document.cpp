#include "tanks/document.hpp"

#include <cctype>
#include <cmath>

namespace zf::doc {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool startsWith(const std::string& s, const std::string& p) {
    return s.compare(0, p.size(), p) == 0;
}
bool endsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// Optional sign, digits with at most one point (a trailing point allowed), optional M.
bool plainNumber(const std::string& s) {
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    size_t digits = 0;
    bool point = false;
    for (; i < n; ++i) {
        if (isDigit(s[i])) {
            ++digits;
        } else if (s[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (i < n && (s[i] == 'M' || s[i] == 'm')) ++i;
    return digits > 0 && i == n;
}

// The minus signs a printed or recognised number may carry, as UTF-8.
const char* const kDashes[] = {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x80\x93", "\xE2\x80\x94",
                               "\xE2\x88\x92"};

}  // namespace

std::string normaliseOcrWord(const std::string& word) {
    std::string s;
    // A run of "=", "~" or "_" before a digit: a minus sign.
    for (size_t i = 0; i < word.size();) {
        if (word[i] == '=' || word[i] == '~' || word[i] == '_') {
            size_t j = i;
            while (j < word.size() && (word[j] == '=' || word[j] == '~' || word[j] == '_')) ++j;
            if (j < word.size() && isDigit(word[j])) {
                s += '-';
            } else {
                s += word.substr(i, j - i);
            }
            i = j;
        } else {
            s += word[i++];
        }
    }
    const std::string trailing[] = {"%", ">", "<", "\xC2\xAB", "\xC2\xBB"};
    const std::string leading[] = {"<", ">", "~", "\xC2\xAB", "\xC2\xBB"};
    for (bool again = true; again && !s.empty();) {
        again = false;
        for (const auto& t : trailing)
            if (endsWith(s, t)) s.erase(s.size() - t.size()), again = true;
    }
    for (bool again = true; again && !s.empty();) {
        again = false;
        for (const auto& t : leading)
            if (startsWith(s, t)) s.erase(0, t.size()), again = true;
    }
    replaceAll(s, ".,", ".");
    replaceAll(s, ",.", ".");
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == 'O' || c == 'o') s[i] = '0';
        if (c == 'l' || c == 'I' || c == '|' || c == '!') s[i] = '1';
    }
    for (size_t i = 0; i < s.size(); ++i) {
        bool beforeDigit = i + 1 < s.size() && isDigit(s[i + 1]);
        if ((s[i] == 'S' || s[i] == 's') && (beforeDigit || i + 1 == s.size())) s[i] = '5';
        if (s[i] == 'B' && beforeDigit) s[i] = '8';
    }
    replaceAll(s, ",", ".");
    for (const char* d : kDashes) replaceAll(s, d, "-");
    std::string once;
    for (char c : s)
        if (!(c == '.' && !once.empty() && once.back() == '.')) once += c;
    return plainNumber(once) ? once : word;
}

bool isNumberToken(const std::string& raw) {
    std::string s = raw;
    for (const char* d : {"\xE2\x88\x92", "\xE2\x80\x93"})
        if (startsWith(s, d)) s = "-" + s.substr(3);
    size_t i = 0, n = s.size();
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    size_t before = 0, after = 0;
    while (i < n && isDigit(s[i])) ++i, ++before;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i])) ++i, ++after;
    }
    if (i < n && (s[i] == 'M' || s[i] == 'm')) ++i;
    return i == n && (before > 0 || after > 0);
}

std::string joinTokens(const std::vector<Token>& toks) {
    std::string out;
    for (size_t i = 0; i < toks.size(); ++i) {
        if (i > 0) {
            const Token& p = toks[i - 1];
            bool wide = false;
            if (p.e) {
                double chars = 0;
                for (unsigned char c : p.s)
                    if ((c & 0xC0) != 0x80) ++chars;
                double width = (*p.e - p.x) / std::max(1.0, chars);
                wide = toks[i].x - *p.e > 3 * width;
            }
            out += wide ? "   " : " ";
        }
        out += toks[i].s;
    }
    return out;
}

}  // namespace zf::doc
