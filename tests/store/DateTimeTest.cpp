/*
 * Checks that ParseNavDateTime accepts only nav date-times with fixed-width two-digit fields
 * between 1900 and 3999, and returns an empty optional for anything else. FormatNavDateTime always
 * writes the slash-and-colon form back. The second test ties the null value to day zero,
 * 1899/12/30. It also checks that encoding and decoding undo each other on the last day of every
 * month, across leap and century years.
 */
#include <gtest/gtest.h>

#include "store/DateTime.h"

namespace geolark {
namespace {

TEST(DateTime, NavColumnForms) {
  struct Case {
    const char* text;
    const char* expected;  // nav form, or nullptr for null
  };
  // The accepted rows show that '-' and '/' may mix as date separators and '-' and ':' as time
  // separators, and that missing trailing time fields become zero; any extra space, other
  // separator or short field fails.
  const Case cases[] = {
      {"2008/05/17 14:03:09", "2008/05/17 14:03:09"},
      {"2008-05-17 14-03-09", "2008/05/17 14:03:09"},
      {"2008/05-17 14:03-09", "2008/05/17 14:03:09"},
      {"2008/05/17", "2008/05/17 00:00:00"},
      {"2008/05/17 14", "2008/05/17 14:00:00"},
      {"2008/05/17 14:03", "2008/05/17 14:03:00"},
      {"2008/02/29 23:59:59", "2008/02/29 23:59:59"},
      {"1900/01/01 00:00:00", "1900/01/01 00:00:00"},
      {"3999/12/31 23:59:59", "3999/12/31 23:59:59"},
      {"2008/5/17 14:03:09", nullptr},   // one-digit month
      {"2008/02/30 10:00:00", nullptr},  // no such day
      {"2007/02/29", nullptr},
      {"1899/12/30 00:00:00", nullptr},  // before 1900
      {"4000/01/01", nullptr},
      {"2008/05/17 24:00:00", nullptr},
      {"2008/05/17 14:60:00", nullptr},
      {"2008/05/17 14:03:60", nullptr},
      {"2008.05.17", nullptr},
      {"2008/05/17T14:03:09", nullptr},
      {"2008/05/17  14:03:09", nullptr},
      {"2008/05/17 14:03:09 ", nullptr},
      {"2008/05/17 14:03:", nullptr},
      {"2008/05/1", nullptr},
      {"", nullptr},
      {"abc", nullptr},
  };
  for (const auto& c : cases) {
    const auto v = ParseNavDateTime(c.text);
    if (c.expected) {
      // ASSERT ends the test at the first row that fails to parse, so the dereference below never
      // sees an empty optional.
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(FormatNavDateTime(*v), c.expected) << c.text;
    } else {
      EXPECT_FALSE(v.has_value()) << c.text;
    }
  }
}

TEST(DateTime, NullIsDayZeroAndEncodingRoundTrips) {
  EXPECT_EQ(FormatNavDateTime(kNullDateTime), "1899/12/30 00:00:00");
  // One day after the null date encodes to kSecondsPerDay, so the encoding counts seconds from
  // 1899/12/30.
  EXPECT_EQ(EncodeDateTime(1899, 12, 31), kSecondsPerDay);
  // Two whole days to 1900/01/01 plus half a day for 12:00 gives 2.5.
  EXPECT_DOUBLE_EQ(ToDays(EncodeDateTime(1900, 1, 1, 12)), 2.5);
  for (int year : {1900, 1999, 2000, 2008, 2038, 2100, 3999}) {
    for (int month = 1; month <= 12; ++month) {
      // 23:59:58 on the month's last day puts any off-by-one in day or second into the next month
      // or minute, where the field checks below catch it.
      const DateTime t = EncodeDateTime(year, month, DaysInMonth(year, month), 23, 59, 58);
      const DateParts p = DecodeDateTime(t);
      EXPECT_EQ(p.year, year);
      EXPECT_EQ(p.month, month);
      EXPECT_EQ(p.day, DaysInMonth(year, month));
      EXPECT_EQ(p.second, 58);
      EXPECT_EQ(EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second), t);
    }
  }
}

}  // namespace
}  // namespace geolark
