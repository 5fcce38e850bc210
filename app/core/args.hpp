// Reading command arguments. A field the user left empty, or that is not a number, arrives as
// null (JSON has no NaN); these helpers give std::nullopt for it, never throw.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "core/format.hpp"
#include "core/read.hpp"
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

// The text under `key` without the blanks around it; "" when missing or not text.
inline std::string trimmed(const Json& a, const char* key) {
    std::string s = str(a, key);
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A form field as typed, for a form decoded before it is read: "" when missing or null; a number
// given by a caller of the command is taken as its exact text.
inline std::string typedText(const Json& a, const char* key) {
    if (!a.is_object()) return "";
    auto it = a.find(key);
    if (it == a.end() || it->is_null()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return fmt::jsString(it->get<double>());
    throw UserError(std::string(key) + " must be the typed text of the field");
}

// A number the user typed: the argument is the field's text as typed (or a number), read by the
// one reader in the field's kind. Blank, missing or null → nullopt; a text that cannot be read
// throws UserError naming the field (its label with the unit) and a valid example.
inline std::optional<double> typed(const Json& a, const char* key, read::Kind kind,
                                   std::string_view field, std::string_view example) {
    if (!a.is_object()) return std::nullopt;
    auto it = a.find(key);
    if (it == a.end() || it->is_null()) return std::nullopt;
    if (it->is_number()) {
        double v = it->get<double>();
        if (!std::isfinite(v))
            throw UserError(std::string(field) + ": the value is not a finite number.");
        return v;
    }
    if (!it->is_string())
        throw UserError(std::string(field) + ": expected the typed text or a number.");
    const std::string& text = it->get_ref<const std::string&>();
    read::Reading r = read::number(text, kind);
    if (r.empty()) return std::nullopt;
    if (!r.ok()) throw UserError(read::refusal(r, text, field, example));
    return r.value;
}

// A computed figure that must be finite before it is shown or stored.
inline double finite(double v, std::string_view what) {
    if (!std::isfinite(v))
        throw UserError(std::string(what) +
                        " cannot be computed from these values (the result is not a finite "
                        "number) — check the inputs.");
    return v;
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
