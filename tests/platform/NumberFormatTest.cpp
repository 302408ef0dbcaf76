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

}  // namespace
}  // namespace kestar
