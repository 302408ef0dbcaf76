#include "platform/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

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

std::string NotFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// Integer and fraction digits of |number| with exactly `decimals` decimals;
// the integer part is at least "0".
void FixedParts(const DecimalDigits& number, int decimals, std::string& integer, std::string& fraction) {
  const int point = number.pointPosition;
  const auto digit = [&](int k) {  // k-th digit, 0-based, of 0.digits
    return k >= 0 && k < static_cast<int>(number.digits.size()) ? number.digits[static_cast<size_t>(k)] : '0';
  };
  integer.clear();
  for (int k = 0; k < point; ++k) integer += digit(k);
  if (integer.empty()) integer = "0";
  fraction.clear();
  for (int k = 0; k < decimals; ++k) fraction += digit(point + k);
}

double ReadBack(const DecimalDigits& number) {
  if (number.digits.empty()) return number.negative ? -0.0 : 0.0;
  const std::string text =
      (number.negative ? "-0." : "0.") + number.digits + "e" + std::to_string(number.pointPosition);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

DecimalDigits ShortestDigits(double value) {
  DecimalDigits number;
  number.negative = std::signbit(value);
  if (value == 0) return number;
  // Scientific form: d.ddde[+-]x, the same digits as the shortest form.
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific).ptr;
  const std::string_view text(buffer, static_cast<size_t>(end - buffer));
  const size_t e = text.find('e');
  number.digits = std::string(text.substr(0, 1));
  if (e > 2) number.digits.append(text.substr(2, e - 2));
  int exponent = 0;
  const std::string_view exponentText = text.substr(e + 1);
  std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                  exponentText.data() + exponentText.size(), exponent);
  number.pointPosition = exponent + 1;
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  return number;
}

DecimalDigits RoundedDigits(DecimalDigits number, int keep) {
  if (keep >= static_cast<int>(number.digits.size())) return number;
  const bool roundUp = keep >= 0 && number.digits[static_cast<size_t>(keep)] >= '5';
  number.digits.resize(static_cast<size_t>(std::max(keep, 0)));
  if (roundUp) {
    size_t i = number.digits.size();
    while (i > 0 && number.digits[i - 1] == '9') --i;
    number.digits.resize(i);
    if (i == 0) {
      number.digits = "1";
      ++number.pointPosition;
    } else {
      ++number.digits[i - 1];
    }
  }
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  return number;
}

std::string ShortestNumber(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "nan";
  return std::string(buffer, end);
}

std::string FixedDigits(double value, int decimals) {
  std::string pattern = "0";
  if (decimals > 0) pattern += "." + std::string(static_cast<size_t>(decimals), '0');
  return FormatFloat(pattern, value);
}

std::string FixedDigitsScaled(double value, int powerOfTen, int decimals) {
  if (!std::isfinite(value)) return NotFinite(value);
  DecimalDigits number = ShortestDigits(value);
  if (!number.digits.empty()) number.pointPosition += powerOfTen;
  number = RoundedDigits(number, number.pointPosition + decimals);
  std::string integer;
  std::string fraction;
  FixedParts(number, decimals, integer, fraction);
  std::string out = number.negative && !number.digits.empty() ? "-" + integer : integer;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

double RoundedToDecimals(double value, int decimals) {
  if (!std::isfinite(value)) return value;
  const DecimalDigits number = ShortestDigits(value);
  return ReadBack(RoundedDigits(number, number.pointPosition + decimals));
}

double RoundedToSignificant(double value, int digits) {
  if (!std::isfinite(value)) return value;
  return ReadBack(RoundedDigits(ShortestDigits(value), digits));
}

std::string FormatFloat(std::string_view patternText, double value, const NumberSeparators& separators) {
  if (!std::isfinite(value)) return NotFinite(value);
  const Pattern pattern = Parse(patternText);
  const DecimalDigits shortest = ShortestDigits(value);
  const DecimalDigits number = RoundedDigits(shortest, shortest.pointPosition + pattern.maxDecimals);
  std::string integer;
  std::string fraction;
  FixedParts(number, pattern.maxDecimals, integer, fraction);
  // Optional decimals ("#") are dropped when they are trailing zeros.
  while (static_cast<int>(fraction.size()) > pattern.minDecimals && fraction.back() == '0') fraction.pop_back();
  if (integer == "0") integer.clear();
  if (static_cast<int>(integer.size()) < pattern.minIntegerDigits) {
    integer.insert(0, static_cast<size_t>(pattern.minIntegerDigits) - integer.size(), '0');
  }
  std::string out;
  if (number.negative && !number.digits.empty()) out += '-';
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
