// Pages of positioned text lines, as the document reader makes them from a PDF, a picture, a
// workbook or a text file: the input of the tank table recognition and of the lab report finder.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zf::doc {

struct Token {
    std::string s;
    double x = 0;
    std::optional<double> e;  // right edge, when the reader knows it
    double conf = 100;        // recognition confidence 0–100 (100 for real text)
};

struct Line {
    std::string text;
    std::vector<Token> toks;  // left to right
};

struct Page {
    bool ocr = false;
    std::vector<Line> lines;  // top of the page first
};

// A recognised word after the usual misreadings of printed numbers are undone (O for 0, l for 1,
// S for 5, a comma for the point, a long dash for the minus); the word as it came when the result
// would not be a number.
std::string normaliseOcrWord(const std::string& word);

// Whether a text is a number token: optional sign, digits with an optional point (or a point and
// digits), an optional trailing M in any case.
bool isNumberToken(const std::string& s);

// The tokens joined as a line's text: one blank, or three where the gap to the next token is
// wider than three average characters of the token before it (only when its end is known).
std::string joinTokens(const std::vector<Token>& toks);

}  // namespace zf::doc
