#include "store/TextForms.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace geolark {

void AppendFloatText(std::string& out, double value) {
  if (value == 0 || !std::isfinite(value)) {
    // Log values are finite; zero (of either sign) is written "0".
    out.push_back('0');
    return;
  }
  // The shortest digits that read back as the value, rounded to 15 significant digits when they
  // are more. Rounding those digits again gives the value's own rounding unless they end in a
  // lone half ("5" or "50" after the 15th digit): only then are the exact digits asked for.
  // (Shortest digits of 15 or fewer are the rounding itself: every decimal of 15 digits is the
  // nearest of its kind to the double it reads as.)
  std::array<char, 40> buf{};
  auto res =
      std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
  std::string_view sci(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  auto split = [](std::string_view text, std::array<char, 24>& digits, std::size_t& n,
                  int& exponent) {
    const std::size_t epos = text.find('e');
    std::from_chars(text.data() + epos + (text[epos + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    n = 0;
    for (std::size_t i = 0; i < epos; ++i) {
      if (text[i] != '.') digits[n++] = text[i];
    }
  };
  const bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  std::array<char, 24> digits{};
  std::size_t n = 0;
  int exponent = 0;
  split(sci, digits, n, exponent);
  if (n > 15) {
    const std::string_view tail(digits.data() + 15, n - 15);
    if (tail == "5" || tail == "50") {
      res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                          std::chars_format::scientific, 14);
      split(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())), digits, n,
            exponent);
    } else {
      const bool up = tail[0] >= '5';  // a half followed by more than zeros rounds up too
      n = 15;
      if (up) {
        std::size_t i = n;
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {  // 999... became 1000...
          digits[0] = '1';
          ++exponent;
        } else {
          ++digits[i - 1];
        }
      }
    }
  }
  while (n > 1 && digits[n - 1] == '0') --n;

  if (negative) out.push_back('-');
  if (exponent < -5 || exponent >= 15) {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits.data() + 1, n - 1);
    }
    out.push_back('E');
    out.push_back(exponent < 0 ? '-' : '+');
    AppendInteger(out, std::abs(exponent));
  } else if (exponent < 0) {
    out.append("0.");
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits.data(), n);
  } else {
    const std::size_t intDigits = static_cast<std::size_t>(exponent) + 1;
    if (n <= intDigits) {
      out.append(digits.data(), n);
      out.append(intDigits - n, '0');
    } else {
      out.append(digits.data(), intDigits);
      out.push_back('.');
      out.append(digits.data() + intDigits, n - intDigits);
    }
  }
}

double FloatTextValue(double value) {
  if (value == 0 || !std::isfinite(value)) return 0;
  // Quick proof for the usual case: when the 15-digit decimal m / 10^(14-e) nearest the value
  // reads back as the value, its shortest digits are at most 15 and its text reads back as it.
  // (The powers of ten up to 10^19 are exact doubles, so m / scale is correctly rounded.)
  static constexpr double kPowers[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,  1e2,  1e3,
                                       1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12,
                                       1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19};
  const double magnitude = std::fabs(value);
  if (magnitude >= 1e-5 && magnitude < 1e15) {
    int e = 0;  // magnitude in [10^(e-5), 10^(e-4)), as an index into kPowers
    while (magnitude >= kPowers[e + 1]) ++e;
    const double scale = kPowers[24 - e];  // 10^(14 - (e - 5))
    const double m = std::nearbyint(magnitude * scale);
    if (m < 1e15 && m / scale == magnitude) return value;
  }
  std::string text;
  AppendFloatText(text, value);
  double read = 0;
  ParseDecimalText(text, read);
  return read;
}

std::string FloatToText(double value) {
  std::string out;
  AppendFloatText(out, value);
  return out;
}

void AppendInteger(std::string& out, std::int64_t value) {
  std::array<char, 24> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  out.append(buf.data(), res.ptr);
}

double RoundHalfEven(double value) {
  // nearbyint follows the default rounding mode, which is to nearest, ties to even.
  return std::nearbyint(value);
}

double RoundHalfEvenTo(double value, int decimals) {
  if (!std::isfinite(value) || decimals < 0 || decimals > 9) return value;
  // Judged on the value's shortest decimal digits, so that 2.675 (stored as 2.67499999...) counts
  // as a half, the way a user reads the number; the kept digits are taken from the text exactly.
  std::array<char, 400> buf{};
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                           std::chars_format::fixed);
  const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos ||
      text.size() - dot - 1 <= static_cast<std::size_t>(decimals) || dot > 15) {
    return value;
  }
  std::int64_t kept = 0;
  for (std::size_t i = 0; i < dot + 1 + static_cast<std::size_t>(decimals); ++i) {
    if (text[i] != '.') kept = kept * 10 + (text[i] - '0');
  }
  const std::string_view rest = text.substr(dot + 1 + static_cast<std::size_t>(decimals));
  const bool half = rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos;
  if (rest[0] > '5' || (rest[0] == '5' && !half) || (half && kept % 2 != 0)) ++kept;
  const double magnitude = static_cast<double>(kept) / std::pow(10.0, decimals);
  return value < 0 && kept != 0 ? -magnitude : magnitude;
}

bool ParseDecimalText(std::string_view text, double& value) {
  value = 0;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty()) return false;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  double v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size() || !std::isfinite(v)) {
    return false;
  }
  // from_chars also takes "inf" and "nan"; a decimal number starts with a digit or ".".
  if (!((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) return false;
  value = negative ? -v : v;
  return true;
}

std::int32_t SpeedToInt32(double speed) {
  if (std::isnan(speed)) return 0;
  const double rounded = RoundHalfEven(speed);
  if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(rounded);
}

bool IsValidUtf8(std::string_view bytes) {
  // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + len > n) return false;
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

std::string DecodeLogText(std::string_view bytes) {
  // Valid UTF-8 passes unchanged.
  const bool valid = IsValidUtf8(bytes);
  if (valid) return std::string(bytes);
  static constexpr char16_t kCp1252High[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    char32_t cp = c;
    if (c >= 0x80 && c < 0xA0) cp = kCp1252High[c - 0x80];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace geolark

namespace geolark {

std::string XmlCharacters(std::string_view bytes) {
  std::string text = DecodeLogText(bytes);
  // Characters XML 1.0 does not allow: C0 controls other than tab, LF and CR, and U+FFFE, U+FFFF.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
      out.append("\xEF\xBF\xBD");
    } else if (c == 0xEF && i + 2 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
                static_cast<unsigned char>(text[i + 2]) == 0xBF)) {
      out.append("\xEF\xBF\xBD");
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string_view CutAtCharacter(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t cut = maxBytes;
  // Back to the start of the character that would be cut (at most three continuation bytes).
  for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++k) {
    --cut;
  }
  return text.substr(0, cut);
}

}  // namespace geolark
