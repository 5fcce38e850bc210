// The JSON form of the document reader's pages, for the command files that read them.
#pragma once

#include <vector>

#include "core/registry.hpp"
#include "tanks/document.hpp"

namespace zf::doc {

// {ocr, lines: [{text, toks: [{s, x, e, conf}]}]} per page; members of the wrong kind are left
// out. A list that is not a list of pages is refused naming `what`.
std::vector<Page> pagesFromJson(const Json& pages, const char* what);
// The lines of every page, in order.
std::vector<Line> allLines(const std::vector<Page>& pages);

}  // namespace zf::doc
