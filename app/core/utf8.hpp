// Writing one Unicode code point as UTF-8. Header-only and free of the rest of the core, so the
// launcher uses it too.
#pragma once

#include <string>

namespace zf::utf8 {

// Writes cp at out (one to four bytes) and moves out past them.
inline void put(char*& out, char32_t cp) {
    if (cp < 0x80) {
        *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
}

inline void put(std::string& out, char32_t cp) {
    char bytes[4];
    char* end = bytes;
    put(end, cp);
    out.append(bytes, static_cast<std::size_t>(end - bytes));
}

}  // namespace zf::utf8
