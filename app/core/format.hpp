// Number display, written exactly as the page's JavaScript would write the same double.
//
// Two rounding rules live side by side, because the browser has both:
//  - toFixed / toExponential / toPrecision round the double's exact binary value, and an exact
//    tie goes up in magnitude: 8.25 -> "8.3", 0.125 -> "0.13" (printf would give "8.2", "0.12");
//  - toLocaleString('en-US', ...) rounds the shortest decimal that reads back as the double,
//    ties away from zero: 1.005 -> "1.01" although 1.005 is stored as 1.00499999999999989...
#pragma once

#include <string>

namespace zf::fmt {

// The grouping and decimal signs of the user's device ("locale" displays). Defaults: en-US.
struct NumberStyle {
    std::string group = ",";
    std::string decimal = ".";
};
NumberStyle& deviceStyle();

// Number.prototype.toString(): shortest round-trip digits, JavaScript's exponent rules.
std::string jsString(double x);
// Number.prototype.toFixed(digits), 0 <= digits <= 100.
std::string toFixed(double x, int digits);
// Number.prototype.toExponential(digits), 0 <= digits <= 100.
std::string toExponential(double x, int digits);
// Number.prototype.toPrecision(precision), 1 <= precision <= 100.
std::string toPrecision(double x, int precision);

// x.toLocaleString('en-US', {minimumFractionDigits: minFrac, maximumFractionDigits: maxFrac}),
// with the grouping and decimal signs of `style`.
std::string grouped(double x, int minFrac, int maxFrac, const NumberStyle& style = NumberStyle{});
// Fixed decimals with en-US grouping: grouped(x, d, d).
inline std::string fixedGrouped(double x, int digits) { return grouped(x, digits, digits); }
// Fixed decimals with the device's grouping.
inline std::string fixedLocal(double x, int digits) {
    return grouped(x, digits, digits, deviceStyle());
}

// General display of a computed number: exponent form below 1e-4 or from 1e9 in magnitude
// (four decimals), otherwise 7 significant digits (never cutting the integer part), at most
// 6 decimals, en-US grouping. 1234.56789 -> "1,234.568"; 123456789 -> "123,456,789".
std::string fmtNum(double x);

// "—" for a value that is not finite, else fixedGrouped(x, digits).
std::string orDash(double x, int digits);

}  // namespace zf::fmt
