// Text forms shared by every writer: the float text form and the rounding rule.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace geolark {

// Shortest general form of up to 15 significant digits, "." as decimal separator, "-" for
// negatives. Magnitudes below 0.00001 (other than 0) or with more than 15 integer digits use the
// exponent form: mantissa, "E", signed exponent (1.5E-6, 1E+16).
std::string FloatToText(double value);
void AppendFloatText(std::string& out, double value);

void AppendInteger(std::string& out, std::int64_t value);

// Nearest integer, halves to the even neighbour (59.5 and 60.5 both give 60).
double RoundHalfEven(double value);
// Nearest multiple of 10^-decimals, halves to even, judged on the decimal digits of the value.
double RoundHalfEvenTo(double value, int decimals);

// Reads a decimal number: optional sign, digits with an optional "." and fraction, optional
// exponent; blanks around it are allowed. False (value 0) for any other text.
bool ParseDecimalText(std::string_view text, double& value);

// Decodes single-byte log text for display: UTF-8 when it is valid UTF-8, else Windows-1252.
std::string DecodeLogText(std::string_view bytes);

}  // namespace geolark
