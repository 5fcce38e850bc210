// A page made from text recognition: the words of the first pass cross-checked against the
// second pass, the page's margin marks stripped, and the lines built; and the figures the reader
// decides its retries by.
#pragma once

#include <string>
#include <vector>

#include "tanks/document.hpp"

namespace zf::doc {

struct OcrWord {
    std::string text;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, conf = 0;
};
using OcrLine = std::vector<OcrWord>;

// `second`: the words of the cross-check pass with their boxes already in the first pass's
// pixels; `width`: the first pass's image width.
Page mergeOcrPasses(const std::vector<OcrLine>& first, const std::vector<OcrWord>& second,
                    double width);

struct OcrFigures {
    int numberLines = 0;      // lines holding at least three numbers
    bool tableWords = false;  // a line names a sounding table's heading
    double quality = 0;
};
// `forReport`: the quality of a lab report (digit-bearing words read with confidence 80 or more)
// instead of the tank table measure.
OcrFigures ocrFigures(const Page& page, bool forReport);

}  // namespace zf::doc
