#include <gtest/gtest.h>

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
}

}  // namespace
}  // namespace geolark
