// The one decimal-text conversion of the door and the rounding it uses.
#pragma once

#include <cstdint>
#include <string>

/// Leading blanks skipped, an optional sign, digits and a decimal point, up to
/// the first other character; text without a leading number gives 0.
double DecimalValue(const std::string& text);
/// Nearest whole number, halves to the even neighbour.
int64_t RoundHalfEven(double value);
/// DecimalValue rounded and stored in 16 bits; out of range is run-time
/// error 6 (Overflow).
int16_t TextToInt16(const std::string& text);
/// DecimalValue rounded and stored in 32 bits; out of range: error 6.
int32_t TextToInt32(const std::string& text);
/// A number as BASIC's STR$ writes it: one blank before a positive number
/// (a "-" for a negative one).
std::string NumberWithSign(int64_t value);
/// A number of one to three digits and nothing else ("7", "150"); -1 for any
/// other text (a sign, a blank, four digits).
int SmallNumber(const std::string& text);
/// Trims blanks at both ends.
std::string Trim(const std::string& text);
std::string TrimLeft(const std::string& text);
std::string ToUpper(std::string text);
std::string ToLower(std::string text);
/// Whether `c` is a letter of code page 437 above 127: the accented letters
/// 128 to 154 and 160 to 165, and the sharp s (225).
bool IsCp437Letter(unsigned char c);
/// Upper case in code page 437: a to z, and the accented letters that have
/// an upper-case form there (é and É, ñ and Ñ, ä and Ä...).
char Cp437Upper(char c);
