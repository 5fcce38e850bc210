// Reading command arguments. A field the user left empty, or that is not a number, arrives as
// null (JSON has no NaN); these helpers give std::nullopt for it, never throw.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "core/registry.hpp"

namespace zf::args {

// The number under `key`, or nullopt when missing, null, not a number or not finite.
inline std::optional<double> num(const Json& a, const char* key) {
    if (!a.is_object()) return std::nullopt;
    auto it = a.find(key);
    if (it == a.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

// The number under `key`, NaN when missing or not a number (for formulas that test isfinite).
inline double numOrNaN(const Json& a, const char* key) {
    auto v = num(a, key);
    return v ? *v : std::nan("");
}

// The text under `key`; numbers are not turned into text. `fallback` when missing or not text.
inline std::string str(const Json& a, const char* key, const std::string& fallback = "") {
    if (!a.is_object()) return fallback;
    auto it = a.find(key);
    if (it == a.end() || !it->is_string()) return fallback;
    return it->get<std::string>();
}

inline bool flag(const Json& a, const char* key, bool fallback = false) {
    if (!a.is_object()) return fallback;
    auto it = a.find(key);
    if (it == a.end()) return fallback;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number()) return it->get<double>() != 0;
    return fallback;
}

}  // namespace zf::args
