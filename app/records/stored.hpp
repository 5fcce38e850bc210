// Reading the records a page stored, shared by the machinery records' commands: texts as they
// stand (a number as the page would write it), numbers only when finite.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "core/format.hpp"
#include "core/registry.hpp"

namespace zf::records {

inline std::string textOf(const Json& o, const char* key) {
    if (!o.is_object()) return "";
    auto it = o.find(key);
    if (it == o.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number()) return fmt::jsString(it->get<double>());
    return "";
}

inline std::optional<double> finiteOf(const Json& o, const char* key) {
    if (!o.is_object()) return std::nullopt;
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return std::nullopt;
    double v = it->get<double>();
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

}  // namespace zf::records
