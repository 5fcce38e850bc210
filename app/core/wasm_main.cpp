// The page's entry into the core: zf_call(name, argsJson) -> answer JSON (UTF-8, malloc'ed;
// the caller frees it with zf_free).
#include <cstdlib>
#include <cstring>
#include <string>

#include <emscripten/emscripten.h>

#include "core/registry.hpp"

extern "C" {

EMSCRIPTEN_KEEPALIVE char* zf_call(const char* name, const char* argsJson) {
    std::string answer = zf::Registry::instance().callText(name ? name : "", argsJson ? argsJson : "{}");
    char* out = static_cast<char*>(std::malloc(answer.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, answer.c_str(), answer.size() + 1);
    return out;
}

EMSCRIPTEN_KEEPALIVE void zf_free(char* p) { std::free(p); }
}


// Number display without the JSON round trip: the page formats many numbers per render.
// kind 0: fmtNum; 1: toFixed(digits); 2: grouped (en-US, digits..maxDigits);
// 3: grouped with the device's separators. The text stays valid until the next call.
#include "core/format.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE const char* zf_fmt(int kind, double x, int digits, int maxDigits) {
    static std::string out;
    switch (kind) {
        case 0: out = zf::fmt::fmtNum(x); break;
        case 1: out = zf::fmt::toFixed(x, digits); break;
        case 2: out = zf::fmt::grouped(x, digits, maxDigits); break;
        default: out = zf::fmt::grouped(x, digits, maxDigits, zf::fmt::deviceStyle()); break;
    }
    return out.c_str();
}
