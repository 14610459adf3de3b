#include "runtime/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>

#include "runtime/error_table.h"
#include "runtime/run_time_error.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// DecimalValue rounded, or run-time error 6 when it does not fit in [low, high].
int64_t RoundedInRange(const std::string& text, int64_t low, int64_t high) {
  double value = DecimalValue(text);
  // Compare before converting: a value beyond int64 cannot be rounded into one.
  if (!(value > static_cast<double>(low) - 1.0 && value < static_cast<double>(high) + 1.0)) {
    throw platform::RunTimeError(kOverflow);
  }
  int64_t rounded = RoundHalfEven(value);
  if (rounded < low || rounded > high) throw platform::RunTimeError(kOverflow);
  return rounded;
}

}  // namespace

double DecimalValue(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  size_t start = at;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
  bool digits = false;
  bool point = false;
  for (; at < text.size(); ++at) {
    if (IsDigit(text[at])) {
      digits = true;
    } else if (text[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;

  // from_chars takes no "+" and is independent of the locale's decimal point.
  std::string_view number(text.data() + start, at - start);
  bool negative = number.front() == '-';
  if (number.front() == '+' || negative) number.remove_prefix(1);
  double value = 0.0;
  auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Too large for a double gives infinity (an overflow for every integer
    // field); too small gives 0.
    size_t firstNonZero = number.find_first_not_of("0.");
    bool large = firstNonZero != std::string_view::npos &&
                 (number.find('.') == std::string_view::npos || firstNonZero < number.find('.'));
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return negative ? -value : value;
}

int64_t RoundHalfEven(double value) {
  constexpr double kLimit = 9.2e18;  // below INT64_MAX, well within double precision
  if (std::isnan(value)) return 0;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value <= -kLimit) return std::numeric_limits<int64_t>::min();
  double floor = std::floor(value);
  double fraction = value - floor;
  int64_t whole = static_cast<int64_t>(floor);
  if (fraction > 0.5) return whole + 1;
  if (fraction < 0.5) return whole;
  return (whole % 2 == 0) ? whole : whole + 1;
}

int16_t TextToInt16(const std::string& text) {
  return static_cast<int16_t>(RoundedInRange(text, std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max()));
}

int32_t TextToInt32(const std::string& text) {
  return static_cast<int32_t>(RoundedInRange(text, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()));
}

std::string NumberWithSign(int64_t value) {
  std::string digits = std::to_string(value);
  return value < 0 ? digits : " " + digits;
}

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string TrimLeft(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

std::string ToUpper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool IsCp437Letter(unsigned char c) {
  return (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5) || c == 0xE1;
}

char Cp437Upper(char c) {
  // The lower-case letters of code page 437 above 127 whose upper case it
  // has; the others (á, í, ó, ú, â, è...) have none there.
  struct Pair {
    unsigned char lower, upper;
  };
  static constexpr Pair kPairs[] = {
      {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
      {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
  };
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x80) return c;
  for (const Pair& pair : kPairs) {
    if (pair.lower == byte) return static_cast<char>(pair.upper);
  }
  return c;
}

int SmallNumber(const std::string& text) {
  if (text.empty() || text.size() > 3) return -1;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
  }
  return std::stoi(text);
}

std::string ToLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}
