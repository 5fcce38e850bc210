// Tank tables recognised in the pages of a booklet: the tanks found, each with its sounding table
// (soundings × trim columns → volumes, with or without an ullage column), its list (heel) and
// trim correction tables and the booklet's trim sign convention; the typical misreadings of
// scanned numbers repaired, and every value the reader is not sure about marked.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tanks/document.hpp"
#include "tanks/tanks.hpp"

namespace zf::tanks {

struct ImportedTank {
    std::string name;
    Contents type = Contents::Other;
    std::vector<Cell> trims;
    std::vector<std::vector<Cell>> rows;  // [sounding cm, volumes]; an unread value is empty
    std::optional<double> ref;            // ullage reference height, cm
    std::optional<CorrTable> heel, trimC;
    std::set<std::string> heelFlags, trimFlags;  // row value + "|" + column value
    std::vector<std::string> flags;              // sounding + "|" + column index, or + "|k"
    int nflag = 0;
    bool badTrims = false, ocr = false;
    std::string conv;  // "pos", "neg" or "" when the booklet does not say
    std::vector<int> pages;
    int skipped = 0;
    std::vector<std::string> notes;
};

struct Recognition {
    std::vector<ImportedTank> tanks;
    std::vector<std::string> notes;  // notes of pages that gave no tank
};

// `fileName` names a tank whose pages carry no name of their own.
Recognition recognise(const std::vector<doc::Page>& pages, const std::string& fileName);

// The quality of one recognised page for choosing between the reader's retries: cells read less
// 0.3 per uncertain mark; without any table, a small figure from the table words and numbers.
double tableQuality(const doc::Page& page);

// The key tank names are compared by: misread letters and brackets of a scan made the same.
std::string nameKey(const std::string& name);

// The contents a tank name suggests: FO, DO, LO, else OT.
Contents contentsFromName(const std::string& name);

}  // namespace zf::tanks
