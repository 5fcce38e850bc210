// Help texts: a guide text as markup, every text escaped and the names of buttons and fields
// between « and » shown in bold.
#pragma once

#include <string>

namespace zf::help {
std::string marked(const std::string& text);
}  // namespace zf::help
