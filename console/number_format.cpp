// The console's number forms.
#include "console/number_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console/error_stop.h"

namespace tarnwick::console {

namespace {

constexpr int SignificantDigits = 7;
constexpr int MaxPlainExponent = 7;
constexpr std::size_t MaxOverflowColumns = 4;

// A value rounded to 7 significant digits, as its digits D (no trailing zeros) and the
// decimal exponent of its first digit: value = D[0].D[1..] x 10^exponent.
struct Decimal {
  std::string digits;
  int exponent = 0;
};

Decimal toDecimal(float value) {
  char buffer[32];
  // %e rounds the exact binary value to the nearest, so ties cannot arise from the float.
  std::snprintf(buffer, sizeof buffer, "%.*e", SignificantDigits - 1,
                std::fabs(static_cast<double>(value)));
  Decimal decimal;
  const char* p = buffer;
  for (; *p != 'e'; ++p) {
    if (*p != '.') decimal.digits += *p;
  }
  decimal.exponent = std::atoi(p + 1);
  while (decimal.digits.size() > 1 && decimal.digits.back() == '0') decimal.digits.pop_back();
  return decimal;
}

std::string exponentForm(const Decimal& decimal) {
  std::string text(1, decimal.digits[0]);
  if (decimal.digits.size() > 1) text += "." + decimal.digits.substr(1);
  const int magnitude = std::abs(decimal.exponent);
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", decimal.exponent < 0 ? '-' : '+', magnitude);
  return text + exponent;
}

// The decimal digits of a whole number, without the C library's floating-point text:
// the status line shows whole numbers every turn.
std::string wholeDigits(std::uint64_t magnitude) {
  char buffer[20];
  char* start = buffer + sizeof buffer;
  do {
    *--start = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  return std::string(start, buffer + sizeof buffer);
}

// The largest magnitude whose plain form is its whole digits: seven digits, no rounding.
constexpr float LargestPlainWhole = 9999999.0f;
// Whole doubles below this are printed through an integer, exactly.
constexpr double LargestIntegerWhole = 1e18;

// The digits of |value| in the plain form, without sign or spaces.
std::string magnitudeText(float value) {
  if (value == 0.0f) return "0";
  const float magnitude = std::fabs(value);
  if (magnitude <= LargestPlainWhole && magnitude == std::trunc(magnitude))
    return wholeDigits(static_cast<std::uint64_t>(magnitude));
  const Decimal decimal = toDecimal(value);
  const int n = static_cast<int>(decimal.digits.size());
  const int e = decimal.exponent - (n - 1);  // value = D x 10^e
  if (std::abs(e) > MaxPlainExponent || n + e > SignificantDigits) return exponentForm(decimal);
  if (e >= 0) return decimal.digits + std::string(static_cast<std::size_t>(e), '0');
  const int point = n + e;  // digits before the decimal point
  if (point > 0) {
    return decimal.digits.substr(0, static_cast<std::size_t>(point)) + "." +
           decimal.digits.substr(static_cast<std::size_t>(point));
  }
  return "." + std::string(static_cast<std::size_t>(-point), '0') + decimal.digits;
}

}  // namespace

std::string formatPlainNumber(float value) {
  return (std::signbit(value) && value != 0.0f ? "-" : " ") + magnitudeText(value) + " ";
}

std::string formatBareNumber(float value) {
  return (std::signbit(value) && value != 0.0f ? "-" : "") + magnitudeText(value);
}

std::string formatUsing(std::string_view format, float value) {
  if (format.empty() || format.find_first_not_of('#') != std::string_view::npos) {
    throw ErrorStop("Illegal function call", "printFormatted \"" + std::string(format) + "\"");
  }
  double whole = std::round(static_cast<double>(value));  // halves away from zero
  if (whole == 0.0) whole = 0.0;                          // no "-0"
  std::string text;
  if (std::fabs(whole) < LargestIntegerWhole) {
    text = (whole < 0 ? "-" : "") + wholeDigits(static_cast<std::uint64_t>(std::fabs(whole)));
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", whole);
    text = buffer;
  }
  const std::size_t width = format.size();
  if (text.size() <= width) return std::string(width - text.size(), ' ') + text;
  if (text.size() - width <= MaxOverflowColumns) return "%" + text;
  const Decimal decimal = toDecimal(static_cast<float>(whole));
  return std::string("%") + (whole < 0 ? "-" : "") + exponentForm(decimal);
}

}  // namespace tarnwick::console
