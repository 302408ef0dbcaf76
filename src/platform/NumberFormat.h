// NumberFormat: the one number formatter. Every figure shown or written
// (text output, tables, report, log, windows, profile files, JSON) goes
// through it, so a value gets the same digits everywhere.
//
// The rounding rule: half away from zero on the shortest decimal form that
// reads back as the value (std::to_chars). So 0.28125 shows 0.2813 with four
// decimals, and 0.145, whose double is 0.14499999..., shows 0.15 with two.
//
// Display patterns (FormatFloat): literal text around one run of
// placeholders: "0" is a digit that is always shown, "#" a digit shown only
// when significant, "," anywhere before the decimal point asks for grouping in
// threes, "." is the decimal point. Characters outside that run are shown
// unchanged ("Total ,0", "% 0.00"). A negative value that still shows a
// non-zero digit gets a leading "-". The separators are passed in (the GUI
// gives the user's locale, the CLI ".").
#pragma once

#include <string>
#include <string_view>

namespace kestar {

struct NumberSeparators {
  std::string decimalPoint = ".";
  std::string thousands = ",";
};

// A finite value's decimal digits: |value| = 0.digits x 10^pointPosition,
// e.g. 0.28125 is {"28125", 0}, 123.4 is {"1234", 3}, 1e-7 is {"1", -6};
// zero has no digits. `digits` has no leading or trailing zeros.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int pointPosition = 0;
};

// The shortest decimal form that reads back as `value`, as digits (finite values).
DecimalDigits ShortestDigits(double value);
// `number` rounded half away from zero to its first `keep` digits (keep may
// be 0 or negative: every digit goes, and a carry may make one).
DecimalDigits RoundedDigits(DecimalDigits number, int keep);

// The shortest decimal form that reads back as `value` ("0.82", "1",
// "1e-07", "1e+20"); "nan", "inf", "-inf" for the others. JSON numbers and
// the signature use it.
std::string ShortestNumber(double value);

// `value` with exactly `decimals` decimals and "." ("0.2813"); "NAN", "INF",
// "-INF" for the others.
std::string FixedDigits(double value, int decimals);
// `value` x 10^powerOfTen with exactly `decimals` decimals, the point moved in
// the shortest decimal form (no binary product), so that 0.36115 shows
// 36.12 as it shows 0.3612; "NAN", "INF", "-INF" for the others.
std::string FixedDigitsScaled(double value, int powerOfTen, int decimals);

// `value` rounded to `decimals` decimals, or to `digits` significant digits,
// read back as a double: the figure a display of that precision stands for.
// Values that are not finite come back as they are.
double RoundedToDecimals(double value, int decimals);
double RoundedToSignificant(double value, int digits);

// `value` as a display pattern shows it; "NAN", "INF", "-INF" for the others.
std::string FormatFloat(std::string_view pattern, double value,
                        const NumberSeparators& separators = NumberSeparators());

}  // namespace kestar
