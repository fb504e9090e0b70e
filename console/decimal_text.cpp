// Decimal text of floating point: the standard's conversions, or the fallback where the
// library has none.
#include "console/decimal_text.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>
#include <version>

namespace tarnwick::console {

namespace {

// libstdc++ 11 and later define it once floating-point from_chars and to_chars are in;
// libc++ 13 (the browser build's) has neither.
#if defined(__cpp_lib_to_chars)
template <typename Float>
std::optional<Float> readWithFromChars(std::string_view text) {
  Float value{};
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

std::string toCharsText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
#endif

constexpr int MostDigits = std::numeric_limits<double>::max_digits10;

// `nearest`, %e's text of `magnitude` at some precision ("d.ddde+XX"): the digits and the
// exponent of the text of that many digits that reads back to `magnitude`, or "" when none
// does. %e's is the nearest such text; next to a power of two, where the doubles below
// lie twice as close as those above, only its neighbour on the wide side may read back.
std::string readsBack(const char* nearest, double magnitude, int& exponent) {
  std::string digits;
  const char* at = nearest;
  for (; *at != 'e'; ++at) {
    if (*at != '.') digits += *at;
  }
  const int nearestExponent = std::atoi(at + 1);
  const auto count = static_cast<int>(digits.size());
  const std::uint64_t nearestValue = std::stoull(digits);
  std::uint64_t lowest = 1;
  for (int i = 1; i < count; ++i) lowest *= 10;
  for (const int step : {0, 1, -1}) {
    std::uint64_t candidate = nearestValue + static_cast<std::uint64_t>(step);
    int candidateExponent = nearestExponent;
    if (candidate >= lowest * 10) {  // 9.99 up to 10.0: one digit fewer, tried already
      continue;
    }
    if (candidate < lowest) {  // 1.00 down to 0.999: the same digits one place lower
      candidate = candidate * 10 + 9;
      --candidateExponent;
    }
    const std::string text = std::to_string(candidate);
    const std::string spelled =
        text.substr(0, 1) + "." + text.substr(1) + "e" + std::to_string(candidateExponent);
    if (std::strtod(spelled.c_str(), nullptr) == magnitude) {
      exponent = candidateExponent;
      return text;
    }
  }
  return {};
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <typename Float>
std::optional<Float> readWithStrtod(std::string_view text) {
  // strtod takes what from_chars refuses: leading spaces, '+', hexadecimal.
  const std::size_t body = !text.empty() && text[0] == '-' ? 1 : 0;
  if (body >= text.size()) return std::nullopt;
  const char lead = text[body];
  if (!isDigit(lead) && lead != '.' && lead != 'i' && lead != 'I' && lead != 'n' && lead != 'N')
    return std::nullopt;
  if (lead == '0' && body + 1 < text.size() && (text[body + 1] == 'x' || text[body + 1] == 'X'))
    return std::nullopt;         // from_chars reads the 0 and stops at the x
  const std::string copy(text);  // strtod needs the terminating zero
  char* end = nullptr;
  errno = 0;
  Float value{};
  if constexpr (std::is_same_v<Float, float>) {
    value = std::strtof(copy.c_str(), &end);
  } else {
    value = std::strtod(copy.c_str(), &end);
  }
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  // ERANGE with a subnormal result is a value from_chars gives; 0 and infinity are not.
  if (errno == ERANGE && (value == 0 || std::isinf(value))) return std::nullopt;
  return value;
}

}  // namespace

namespace fallback {

std::optional<float> readFloat(std::string_view text) { return readWithStrtod<float>(text); }

std::optional<double> readDouble(std::string_view text) { return readWithStrtod<double>(text); }

std::string shortestText(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  const std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return sign + "inf";
  if (value == 0) return sign + "0";
  const double magnitude = std::fabs(value);
  char buffer[64];
  std::string digits;
  int exponent = 0;
  for (int precision = 0; precision < MostDigits && digits.empty(); ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision, magnitude);
    digits = readsBack(buffer, magnitude, exponent);
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  std::string scientific = digits.substr(0, 1);
  if (count > 1) scientific += "." + digits.substr(1);
  const int exponentSize = std::abs(exponent);
  scientific += exponent < 0 ? "e-" : "e+";
  if (exponentSize < 10) scientific += '0';
  scientific += std::to_string(exponentSize);

  std::string fixed;
  if (exponent >= count - 1) {
    // A whole number is written with its exact digits, as %f writes it (as long as the
    // shortest digits and their zeros).
    std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
    fixed = buffer;
  } else if (exponent >= 0) {
    const auto point = static_cast<std::size_t>(exponent + 1);
    fixed = digits.substr(0, point) + "." + digits.substr(point);
  } else {
    fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  return sign + (fixed.size() <= scientific.size() ? fixed : scientific);
}

}  // namespace fallback

std::optional<float> readFloat(std::string_view text) {
#if defined(__cpp_lib_to_chars)
  return readWithFromChars<float>(text);
#else
  return fallback::readFloat(text);
#endif
}

std::optional<double> readDouble(std::string_view text) {
#if defined(__cpp_lib_to_chars)
  return readWithFromChars<double>(text);
#else
  return fallback::readDouble(text);
#endif
}

std::string shortestText(double value) {
#if defined(__cpp_lib_to_chars)
  return toCharsText(value);
#else
  return fallback::shortestText(value);
#endif
}

}  // namespace tarnwick::console
