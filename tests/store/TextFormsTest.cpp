#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "store/TextForms.h"

namespace geolark {
namespace {

TEST(TextForms, FloatTextForm) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {113.92345, "113.92345"},
      {12.5, "12.5"},
      {35.2, "35.2"},
      {-70.6, "-70.6"},
      {7, "7"},
      {12.35, "12.35"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {0.0000015, "1.5E-6"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1e20, "1E+20"},
      {-2.5e-7, "-2.5E-7"},
      {100, "100"},
      {19.006479, "19.006479"},
      // Shortest digits longer than 15 are rounded; a lone half there needs the exact digits.
      {163.28594109361049, "163.28594109361"},
      {161.02303108325651, "161.023031083257"},
      {99.999999999999999, "100"},
      {0.30000000000000004, "0.3"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToText(c.value), c.text) << c.text;
}

// FloatTextValue must read exactly what the float text form reads back as, whatever the value:
// log values (few digits), values of 16 and 17 digits that the form rounds, magnitudes at the
// edges of the fixed form and far beyond, and random bit patterns.
TEST(TextForms, FloatTextValueIsTheTextReadBack) {
  const auto throughText = [](double v) {
    double read = 0;
    ParseDecimalText(FloatToText(v), read);
    return read;
  };
  std::vector<double> values = {121.5634,
                                -33.45,
                                35.2,
                                0.1,
                                0.30000000000000004,
                                1e-5,
                                9.99999e-6,
                                1e15,
                                999999999999999.0,
                                1e15 - 0.5,
                                123456789012345.6,
                                2.675,
                                0.1 + 0.2,
                                -0.0,
                                1e300,
                                5e-324,
                                99999.999999999999};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    values.push_back(std::round(unit(rng) * 180e6) / 1e6);              // a coordinate
    values.push_back(unit(rng) * std::pow(10.0, unit(rng) * 40 - 20));  // any magnitude
    double bits = 0;
    const std::uint64_t pattern = rng();
    std::memcpy(&bits, &pattern, sizeof bits);
    if (std::isfinite(bits)) values.push_back(bits);
  }
  for (const double v : values) {
    const double expected = throughText(v);
    const double got = FloatTextValue(v);
    EXPECT_TRUE(got == expected && std::signbit(got) == std::signbit(expected))
        << FloatToText(v) << " read " << got << " expected " << expected;
  }
}

TEST(TextForms, RoundingHalvesToEven) {
  EXPECT_EQ(RoundHalfEven(59.5), 60);
  EXPECT_EQ(RoundHalfEven(60.5), 60);
  EXPECT_EQ(RoundHalfEven(61.5), 62);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(2.4999), 2);
  struct Case {
    double value;
    double expected;
  };
  const Case cases[] = {{12.345, 12.34}, {12.355, 12.36}, {12.3451, 12.35}, {2.675, 2.68},
                        {0.125, 0.12},   {7, 7},          {-1.005, -1.0},   {12.35, 12.35}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundHalfEvenTo(c.value, 2), c.expected) << c.value;
}

TEST(TextForms, StrictDecimal) {
  double v = 0;
  EXPECT_TRUE(ParseDecimalText("121.5634", v));
  EXPECT_DOUBLE_EQ(v, 121.5634);
  EXPECT_TRUE(ParseDecimalText(" -7.5e1 ", v));
  EXPECT_DOUBLE_EQ(v, -75);
  EXPECT_TRUE(ParseDecimalText(".5", v));
  for (const char* bad : {"", "N22", "inf", "nan", "1,5", "--1", "1e", "+-1"}) {
    EXPECT_FALSE(ParseDecimalText(bad, v)) << bad;
  }
}

TEST(TextForms, LogTextDecoding) {
  EXPECT_EQ(DecodeLogText("Caf\xc3\xa9"), "Caf\xc3\xa9");  // valid UTF-8 stays
  EXPECT_EQ(DecodeLogText("Caf\xe9"), "Caf\xc3\xa9");      // Windows-1252 e acute
  EXPECT_EQ(DecodeLogText("\x80 5"), "\xe2\x82\xac 5");    // euro sign
  EXPECT_EQ(DecodeLogText("C:\\Fotos\\M\xfcnchen"), "C:\\Fotos\\M\xc3\xbcnchen");
  // Forms that only look like UTF-8 (a surrogate, an overlong slash, beyond U+10FFFF, cut short)
  // are single bytes too, so that no invalid UTF-8 passes on.
  for (const char* bad :
       {"\xed\xa0\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xf4\x90\x80\x80", "ab\xe2\x82"}) {
    EXPECT_FALSE(IsValidUtf8(bad)) << bad;
    EXPECT_TRUE(IsValidUtf8(DecodeLogText(bad))) << bad;
  }
  for (const char* good :
       {"", "plain", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x93\xb7", "\xef\xbf\xbd"}) {
    EXPECT_TRUE(IsValidUtf8(good)) << good;
  }
}

TEST(TextForms, TextForXml) {
  // Control characters other than tab, LF and CR, and U+FFFE/U+FFFF, become U+FFFD.
  EXPECT_EQ(XmlCharacters(std::string("a\x01"
                                      "b\0c\td\r\n",
                                      9)),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd"
            "c\td\r\n");
  EXPECT_EQ(XmlCharacters("x\xef\xbf\xbfy"), "x\xef\xbf\xbdy");
  EXPECT_EQ(XmlCharacters("M\xfcnchen"), "M\xc3\xbcnchen");
  // A cut never splits a character: "e acute" is two bytes, the euro sign three.
  EXPECT_EQ(CutAtCharacter("ab\xc3\xa9", 3), "ab");
  EXPECT_EQ(CutAtCharacter("ab\xc3\xa9", 4), "ab\xc3\xa9");
  EXPECT_EQ(CutAtCharacter("\xe2\x82\xac\xe2\x82\xac", 5), "\xe2\x82\xac");
  EXPECT_EQ(CutAtCharacter("abc", 2), "ab");
}

TEST(TextForms, SpeedsHeldToThe32BitRange) {
  EXPECT_EQ(SpeedToInt32(35.5), 36);
  EXPECT_EQ(SpeedToInt32(34.5), 34);
  EXPECT_EQ(SpeedToInt32(-2.5), -2);
  EXPECT_EQ(SpeedToInt32(1e10), 2147483647);
  EXPECT_EQ(SpeedToInt32(-1e300), -2147483647 - 1);
  EXPECT_EQ(SpeedToInt32(2147483647.4), 2147483647);
  EXPECT_EQ(SpeedToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

}  // namespace
}  // namespace geolark
