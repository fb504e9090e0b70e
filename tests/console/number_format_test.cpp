// The plain number form and the "#" fields, as tables of cases.
#include "console/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/error_stop.h"

namespace tarnwick::console {
namespace {

struct PlainCase {
  float value;
  const char* text;
};

TEST(PlainNumber, FormsByMagnitude) {
  const PlainCase cases[] = {
      {0.0f, " 0 "},
      {5200.0f, " 5200 "},
      {-100.0f, "-100 "},
      {0.5f, " .5 "},
      {-0.25f, "-.25 "},
      {123.456f, " 123.456 "},
      {3.14159265f, " 3.141593 "},
      {1234567.0f, " 1234567 "},
      {9999999.0f, " 9999999 "},
      {10000000.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {1234567.5f, " 1234568 "},  // rounded to seven digits
      {0.1f, " .1 "},
      {1e-7f, " .0000001 "},
      {1.5e-8f, " 1.5E-08 "},
      {0.00123f, " .00123 "},
      {1.234567e-3f, " 1.234567E-03 "},
      {-0.0f, " 0 "},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(formatPlainNumber(c.value), c.text) << "value " << c.value;
  }
}

TEST(PlainNumber, BareFormDropsTheSignSpaceAndTrailingSpace) {
  EXPECT_EQ(formatBareNumber(0.0f), "0");
  EXPECT_EQ(formatBareNumber(5200.0f), "5200");
  EXPECT_EQ(formatBareNumber(-100.0f), "-100");
  EXPECT_EQ(formatBareNumber(0.5f), ".5");
  EXPECT_EQ(formatBareNumber(12345678.0f), "1.234568E+07");
}

struct UsingCase {
  const char* format;
  float value;
  const char* text;
};

TEST(FormattedNumber, FieldsRoundingAndOverflow) {
  const UsingCase cases[] = {
      {"#", 5, "5"},
      {"#", 10, "%10"},
      {"##", -5, "-5"},
      {"##", 7, " 7"},
      {"###", -5, " -5"},
      {"###", 1234, "%1234"},
      {"####", -95, " -95"},
      {"####", 12345, "%12345"},
      {"####", -1234, "%-1234"},
      {"#######", 0, "      0"},
      {"#######", -95, "    -95"},
      {"#######", 1234567, "1234567"},
      {"#######", 2.5f, "      3"},  // halves away from zero
      {"#######", -2.5f, "     -3"},
      {"#######", 0.4f, "      0"},
      {"#######", -0.4f, "      0"},  // no minus zero
      {"#", 99999, "%99999"},         // four more columns: still the number
      {"#", 123456, "%1.23456E+05"},  // five more: the exponent form
      {"#######", 12345678, "%12345678"},
  };
  for (const UsingCase& c : cases) {
    EXPECT_EQ(formatUsing(c.format, c.value), c.text)
        << "format " << c.format << " value " << c.value;
  }
}

// Whole numbers take a path of their own (the status line's, every turn): around each edge of
// it, the text is the C library's "%.0f" of the rounded value, in the field or past it.
TEST(FormattedNumber, WholeNumbersMatchTheLibrarysText) {
  std::vector<float> values = {
      0.0f,         -0.0f,          0.5f,          -0.5f,        1.5f,    -1.5f,
      9999999.0f,   10000000.0f,    16777216.0f,   -16777217.0f, 1e17f,   -1e17f,
      1e18f,        -1e18f,         999999.9e12f,  1e19f,        3.4e38f, -3.4e38f,
      123456789.0f, -2147483648.0f, 4294967296.0f, 9.2233720e18f};
  for (float v = -3000.0f; v <= 3000.0f; v += 0.25f) values.push_back(v);
  for (float p = 1.0f; p < 1e20f; p *= 10.0f) {
    for (float v : {p - 1, p, p + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (float value : values) {
    double whole = std::round(static_cast<double>(value));
    if (whole == 0.0) whole = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", whole);
    const std::string digits = text;
    const std::string field = formatUsing("#######", value);
    if (digits.size() <= 11) {
      const std::string wanted =
          digits.size() <= 7 ? std::string(7 - digits.size(), ' ') + digits : "%" + digits;
      EXPECT_EQ(field, wanted) << "value " << value;
    } else {
      EXPECT_EQ(field.substr(0, 1), "%") << "value " << value;
      EXPECT_NE(field.find('E'), std::string::npos) << "value " << value;
    }
  }
}

// Whole values up to seven digits are their digits in the plain form; from 10^7 on, and for
// any fraction, the form rounds to seven digits.
TEST(PlainNumber, WholeNumbersAroundTheSevenDigitEdge) {
  const PlainCase cases[] = {
      {1.0f, " 1 "},
      {-1.0f, "-1 "},
      {10.0f, " 10 "},
      {1000000.0f, " 1000000 "},
      {-9999999.0f, "-9999999 "},
      {999999.5f, " 999999.5 "},
      {8388607.5f, " 8388608 "},  // a fraction rounded to seven digits, halves to even
      {-10000000.0f, "-1E+07 "},
      {16777216.0f, " 1.677722E+07 "},
      {100000000.0f, " 1E+08 "},
      {0.99999994f, " .9999999 "},
  };
  for (const PlainCase& c : cases) {
    EXPECT_EQ(formatPlainNumber(c.value), c.text) << "value " << c.value;
  }
  for (int v = -20000; v <= 20000; ++v) {
    const std::string digits = std::to_string(v < 0 ? -v : v);
    ASSERT_EQ(formatPlainNumber(static_cast<float>(v)), (v < 0 ? "-" : " ") + digits + " ");
  }
}

TEST(FormattedNumber, AFormatThatIsNotAFieldIsAnErrorStop) {
  EXPECT_THROW(formatUsing("", 1), ErrorStop);
  EXPECT_THROW(formatUsing("#.#", 1), ErrorStop);
}

}  // namespace
}  // namespace tarnwick::console
