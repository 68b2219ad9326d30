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
// The number the float text form of `value` reads back as (ParseDecimalText of FloatToText):
// `value` itself when its shortest digits are 15 or fewer, as for every value a log holds; 0 for
// zero and non-finite values.
double FloatTextValue(double value);

void AppendInteger(std::string& out, std::int64_t value);

// Nearest integer, halves to the even neighbour (59.5 and 60.5 both give 60).
double RoundHalfEven(double value);
// A speed as a whole 32-bit number: rounded halves to even, held to the 32-bit range (a speed
// beyond it gives the nearest end; NaN gives 0).
std::int32_t SpeedToInt32(double speed);
// Nearest multiple of 10^-decimals, halves to even, judged on the decimal digits of the value.
double RoundHalfEvenTo(double value, int decimals);

// Reads a decimal number: optional sign, digits with an optional "." and fraction, optional
// exponent; blanks around it are allowed. False (value 0) for any other text.
bool ParseDecimalText(std::string_view text, double& value);

// Decodes single-byte log text for display: UTF-8 when it is valid UTF-8, else Windows-1252.
std::string DecodeLogText(std::string_view bytes);
// Whether `bytes` is well-formed UTF-8 (no overlong forms, surrogates or code points beyond
// U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// Text fit for an XML document: decoded as DecodeLogText does, with the characters XML cannot
// hold (control characters other than tab, LF and CR; U+FFFE, U+FFFF) as U+FFFD.
std::string XmlCharacters(std::string_view bytes);
// `text` cut to at most `maxBytes` bytes, never inside a UTF-8 character.
std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes);

}  // namespace geolark
