// Display patterns for numbers, as the windows and exports show them.
//
// A pattern is literal text around one run of placeholders: "0" is a digit
// that is always shown, "#" a digit shown only when significant, "," anywhere
// before the decimal point asks for grouping in threes, "." is the decimal
// point. Characters outside that run are shown unchanged ("Total ,0",
// "% 0.00"). The value is rounded half away from zero to the digits shown; a
// negative value that still shows a non-zero digit gets a leading "-". The
// separators are passed in (the GUI gives the user's locale, the CLI ".").
#pragma once

#include <string>
#include <string_view>

namespace kestar {

struct NumberSeparators {
  std::string decimalPoint = ".";
  std::string thousands = ",";
};

std::string FormatFloat(std::string_view pattern, double value,
                        const NumberSeparators& separators = NumberSeparators());

}  // namespace kestar
