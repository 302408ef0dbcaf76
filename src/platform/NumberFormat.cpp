#include "platform/NumberFormat.h"

#include <charconv>
#include <cmath>

namespace kestar {

namespace {

struct Pattern {
  std::string_view prefix;
  std::string_view suffix;
  int minIntegerDigits = 0;
  int minDecimals = 0;  // "0" after the point
  int maxDecimals = 0;  // "0" or "#" after the point
  bool grouping = false;
};

bool IsPlaceholder(char c) { return c == '0' || c == '#' || c == ',' || c == '.'; }

Pattern Parse(std::string_view text) {
  Pattern pattern;
  const size_t first = [&] {
    for (size_t i = 0; i < text.size(); ++i) {
      if (IsPlaceholder(text[i])) return i;
    }
    return text.size();
  }();
  size_t last = first;
  while (last < text.size() && IsPlaceholder(text[last])) ++last;
  pattern.prefix = text.substr(0, first);
  pattern.suffix = text.substr(last);
  bool afterPoint = false;
  for (size_t i = first; i < last; ++i) {
    const char c = text[i];
    if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      if (!afterPoint) pattern.grouping = true;
    } else if (afterPoint) {
      ++pattern.maxDecimals;
      if (c == '0') pattern.minDecimals = pattern.maxDecimals;
    } else if (c == '0') {
      ++pattern.minIntegerDigits;
    }
  }
  return pattern;
}

// Decimal digits of |value| rounded half away from zero to `decimals`
// places; integer and fraction parts. Works on the shortest decimal form
// that reads back as the same double, so 0.125 rounds to 0.13 as written.
void RoundedDigits(double value, int decimals, std::string& integer, std::string& fraction) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
  const std::string_view text(buffer, static_cast<size_t>(result.ptr - buffer));
  const size_t point = text.find('.');
  integer = std::string(text.substr(0, point));
  fraction = point == std::string_view::npos ? std::string() : std::string(text.substr(point + 1));
  const bool roundUp =
      fraction.size() > static_cast<size_t>(decimals) && fraction[static_cast<size_t>(decimals)] >= '5';
  fraction.resize(static_cast<size_t>(decimals), '0');
  if (!roundUp) return;
  std::string digits = integer + fraction;
  size_t i = digits.size();
  while (i > 0) {
    --i;
    if (digits[i] == '9') {
      digits[i] = '0';
      continue;
    }
    ++digits[i];
    break;
  }
  if (i == 0 && digits[0] == '0') digits.insert(digits.begin(), '1');
  integer = digits.substr(0, digits.size() - fraction.size());
  fraction = digits.substr(digits.size() - fraction.size());
}

}  // namespace

std::string FormatFloat(std::string_view patternText, double value, const NumberSeparators& separators) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const Pattern pattern = Parse(patternText);
  std::string integer;
  std::string fraction;
  RoundedDigits(value, pattern.maxDecimals, integer, fraction);
  // Optional decimals ("#") are dropped when they are trailing zeros.
  while (static_cast<int>(fraction.size()) > pattern.minDecimals && fraction.back() == '0') fraction.pop_back();
  size_t leadingZeros = 0;
  while (leadingZeros + 1 < integer.size() && integer[leadingZeros] == '0') ++leadingZeros;
  integer.erase(0, leadingZeros);
  if (integer == "0") integer.clear();
  if (static_cast<int>(integer.size()) < pattern.minIntegerDigits) {
    integer.insert(0, static_cast<size_t>(pattern.minIntegerDigits) - integer.size(), '0');
  }
  const bool nonZero =
      integer.find_first_not_of('0') != std::string::npos || fraction.find_first_not_of('0') != std::string::npos;

  std::string out;
  if (value < 0 && nonZero) out += '-';
  out += pattern.prefix;
  for (size_t i = 0; i < integer.size(); ++i) {
    if (pattern.grouping && i > 0 && (integer.size() - i) % 3 == 0) out += separators.thousands;
    out += integer[i];
  }
  if (!fraction.empty()) {
    out += separators.decimalPoint;
    out += fraction;
  }
  out += pattern.suffix;
  return out;
}

}  // namespace kestar
