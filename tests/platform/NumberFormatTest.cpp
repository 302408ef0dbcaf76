#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

#include "TestUtil.h"

#include <cmath>

namespace kestar {
namespace {

struct Case {
  const char* pattern;
  double value;
  const char* expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.pattern << "\" " << c.value << " -> " << c.expected; }

class FormatFloatTest : public ::testing::TestWithParam<Case> {};

TEST_P(FormatFloatTest, PointAndComma) {
  const Case& c = GetParam();
  EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatFloatTest,
    ::testing::Values(Case{",0", 1234567, "1,234,567"}, Case{",0", 999.5, "1,000"}, Case{",0", 0, "0"},
                      Case{",0", 12, "12"}, Case{",0", 123, "123"}, Case{",0", 1234, "1,234"},
                      Case{",0.00", 1234.5, "1,234.50"}, Case{",0.00", 0.125, "0.13"}, Case{",0.00", 2.675, "2.68"},
                      Case{",0.000", 1.5, "1.500"}, Case{",0.0000", 0.99996, "1.0000"},
                      Case{",0.0000", 0.43215, "0.4322"}, Case{"0.0", 12.5, "12.5"}, Case{"0.0", 7.25, "7.3"},
                      Case{"0.0", 1234.56, "1234.6"}, Case{"0.0", 0, "0.0"}, Case{"% 0.00", 45.666, "% 45.67"},
                      Case{"Total ,0", 1234, "Total 1,234"}, Case{",0", -1234.4, "-1,234"}, Case{"0.0", -0.04, "0.0"},
                      Case{"0.#", 3, "3"}, Case{"0.##", 3.1, "3.1"}, Case{"#", 0, ""}, Case{"00", 7, "07"},
                      Case{",0", 1e20, "100,000,000,000,000,000,000"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return test::ParamName(info.index, std::string(info.param.pattern) + " gives " + info.param.expected);
    });

TEST(FormatFloat, SeparatorsArePassedIn) {
  const NumberSeparators german{",", "."};
  EXPECT_EQ(FormatFloat(",0.00", 1234567.891, german), "1.234.567,89");
  const NumberSeparators narrowSpace{",", "\u202f"};
  EXPECT_EQ(FormatFloat(",0", 12345, narrowSpace), "12\u202f345");
}

TEST(FormatFloat, NotANumber) {
  EXPECT_EQ(FormatFloat(",0.0000", std::nan("")), "NAN");
  EXPECT_EQ(FormatFloat(",0", INFINITY), "INF");
}

struct RoundingCase {
  double value;
  int decimals;
  const char* fixed;     // FixedDigits
  const char* shortest;  // ShortestNumber
};

void PrintTo(const RoundingCase& c, std::ostream* out) { *out << c.shortest << " at " << c.decimals; }

class OneRoundingRule : public ::testing::TestWithParam<RoundingCase> {};

// Half away from zero on the shortest form: 0.145 is 0.14499999... as a
// double, but reads as 0.145 and so rounds up.
TEST_P(OneRoundingRule, FixedDigitsAndShortestForm) {
  const RoundingCase& c = GetParam();
  EXPECT_EQ(FixedDigits(c.value, c.decimals), c.fixed);
  EXPECT_EQ(ShortestNumber(c.value), c.shortest);
  std::string pattern = "0";
  if (c.decimals > 0) pattern += "." + std::string(static_cast<size_t>(c.decimals), '0');
  EXPECT_EQ(FormatFloat(pattern, c.value), c.fixed);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, OneRoundingRule,
    ::testing::Values(RoundingCase{9.0 / 32, 4, "0.2813", "0.28125"}, RoundingCase{0.145, 2, "0.15", "0.145"},
                      RoundingCase{0.625, 2, "0.63", "0.625"}, RoundingCase{1e-7, 4, "0.0000", "1e-07"},
                      RoundingCase{0.00005, 4, "0.0001", "5e-05"}, RoundingCase{2.5, 0, "3", "2.5"},
                      RoundingCase{9.995, 2, "10.00", "9.995"}, RoundingCase{0.99995, 4, "1.0000", "0.99995"},
                      RoundingCase{-9.0 / 32, 4, "-0.2813", "-0.28125"}, RoundingCase{-0.145, 2, "-0.15", "-0.145"},
                      RoundingCase{-2.5, 0, "-3", "-2.5"}, RoundingCase{-1e-7, 4, "0.0000", "-1e-07"},
                      RoundingCase{0, 4, "0.0000", "0"}, RoundingCase{-0.0, 2, "0.00", "-0"},
                      RoundingCase{1e20, 2, "100000000000000000000.00", "1e+20"},
                      RoundingCase{123456789.125, 2, "123456789.13", "123456789.125"},
                      RoundingCase{std::nan(""), 4, "NAN", "nan"}, RoundingCase{-INFINITY, 2, "-INF", "-inf"}),
    [](const ::testing::TestParamInfo<RoundingCase>& info) {
      return test::ParamName(info.index,
                             std::string(info.param.shortest) + " at " + std::to_string(info.param.decimals));
    });

TEST(OneRoundingRule, TheLargestDouble) {
  EXPECT_EQ(FixedDigits(1.7976931348623157e308, 1), "17976931348623157" + std::string(292, '0') + ".0");
  EXPECT_EQ(FormatFloat(",0", 1e15), "1,000,000,000,000,000");
}

// Scores x100 as papers print them: the point moves in the decimal form, so the
// two decimals agree with the four of the 0..1 figure.
TEST(OneRoundingRule, ScaledFiguresMoveThePoint) {
  EXPECT_EQ(FixedDigitsScaled(0.36115, 2, 2), "36.12");  // 0.36115 * 100 is 36.114999...
  EXPECT_EQ(FixedDigits(0.36115, 4), "0.3612");
  EXPECT_EQ(FixedDigitsScaled(0.16348376063019268, 2, 2), "16.35");
  EXPECT_EQ(FixedDigitsScaled(1, 2, 2), "100.00");
  EXPECT_EQ(FixedDigitsScaled(0, 2, 2), "0.00");
  EXPECT_EQ(FixedDigitsScaled(0.99995, 2, 2), "100.00");
  EXPECT_EQ(FixedDigitsScaled(-0.00001, 2, 2), "0.00");
  EXPECT_EQ(FixedDigitsScaled(-0.0125, 2, 2), "-1.25");
  EXPECT_EQ(FixedDigitsScaled(0.00005, 2, 2), "0.01");
  EXPECT_EQ(FixedDigitsScaled(0.2813, 0, 4), FixedDigits(0.2813, 4));
  EXPECT_EQ(FixedDigitsScaled(std::nan(""), 2, 2), "NAN");
}

TEST(OneRoundingRule, RoundedValuesReadBack) {
  EXPECT_EQ(RoundedToDecimals(9.0 / 32, 4), 0.2813);
  EXPECT_EQ(RoundedToDecimals(0.145, 2), 0.15);
  EXPECT_EQ(RoundedToDecimals(1e-7, 4), 0);
  EXPECT_EQ(RoundedToDecimals(0.99995, 4), 1);
  EXPECT_EQ(RoundedToSignificant(0.8888888888888888, 4), 0.8889);
  EXPECT_EQ(RoundedToSignificant(1e-7, 4), 1e-7);
  EXPECT_EQ(RoundedToSignificant(-123456, 2), -120000);
  EXPECT_EQ(RoundedToSignificant(999.96, 4), 1000);
  EXPECT_TRUE(std::isnan(RoundedToDecimals(std::nan(""), 4)));
}

TEST(OneRoundingRule, DigitsOfTheShortestForm) {
  const DecimalDigits small = ShortestDigits(1e-7);
  EXPECT_EQ(small.digits, "1");
  EXPECT_EQ(small.pointPosition, -6);
  const DecimalDigits carried = RoundedDigits(ShortestDigits(99.96), 3);
  EXPECT_EQ(carried.digits, "1");
  EXPECT_EQ(carried.pointPosition, 3);
  EXPECT_TRUE(RoundedDigits(ShortestDigits(0.004), -1).digits.empty());
}

}  // namespace
}  // namespace kestar
