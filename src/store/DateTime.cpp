/*
 * Converts between log date-time values (whole seconds counted from 1899-12-30 00:00:00) and
 * calendar parts, writes them as zero-padded text and parses the nav text form. Calendar dates
 * become a day count from 1970-01-01 through DaysFromCivil and come back through CivilFromDays,
 * and kEpochDays shifts that count to the log's own day zero. ParseNavDateTime checks the text's
 * layout and ranges before it calls EncodeDateTime, which itself checks nothing. DecodeDateTime
 * and the Append functions turn a value back into the "yyyy/mm/dd hh:nn:ss" form that the parser
 * reads.
 */
#include "store/DateTime.h"

namespace geolark {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March so that the leap day falls at the end of a year, which makes
  // January and February part of the previous year. For example, 1970-01-01 is worked as year
  // 1969, and the whole function returns 0 for it.
  y -= m <= 2 ? 1 : 0;
  // Floor division into 400-year eras, which repeat exactly in the Gregorian calendar at 146097
  // days each; negative years round down rather than toward zero.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1. January (m=1) becomes month index 10, and (153*10+2)/5
  // gives 306.
  const unsigned doy =
      (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  // Inverse of DaysFromCivil: the count is moved so that its day 0 is March 1 of year 0, and an
  // input of 0 comes out as 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Months 1 and 2 belong to the calendar year after the March-based year, so one is added back.
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

// 1899-12-30 counted from 1970-01-01.
const std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // Only February changes length: 2000 gives 29, and 1900 gives 28 because it is divisible by 100
  // but not by 400.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

DateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
  // kEpochDays is negative because 1899-12-30 lies before 1970, so subtracting it moves day zero.
  // 1900-01-01 gives day 2 and the value 172800.
  const std::int64_t days = DaysFromCivil(year, month, day) - kEpochDays;
  return days * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

DateParts DecodeDateTime(DateTime value) {
  // C++ division truncates toward zero, so a negative value leaves a negative remainder that must
  // borrow a day. For example, -1 gives days -1 and secs 86399, which is 1899-12-29 23:59:59.
  std::int64_t days = value / kSecondsPerDay;
  std::int64_t secs = value % kSecondsPerDay;
  if (secs < 0) {
    secs += kSecondsPerDay;
    --days;
  }
  DateParts p;
  CivilFromDays(days + kEpochDays, p.year, p.month, p.day);
  p.hour = static_cast<int>(secs / 3600);
  p.minute = static_cast<int>(secs / 60 % 60);
  p.second = static_cast<int>(secs % 60);
  return p;
}

void AppendTwoDigits(std::string& out, int value) {
  // Values 0 to 9 get a leading '0' and 10 to 99 get two digits. A negative value or one of 100
  // and above is written in full with no padding.
  if (value >= 0 && value < 10) out.push_back('0');
  if (value >= 0 && value < 100) {
    if (value >= 10) out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
  } else {
    out.append(std::to_string(value));
  }
}

void AppendDateTime(std::string& out, DateTime value, char dateSeparator, char between,
                    char timeSeparator) {
  const DateParts p = DecodeDateTime(value);
  // The year is written as two two-digit halves so that years below 1000 still get four digits:
  // 905 gives "09" then "05".
  AppendTwoDigits(out, p.year / 100);
  AppendTwoDigits(out, p.year % 100);
  out.push_back(dateSeparator);
  AppendTwoDigits(out, p.month);
  out.push_back(dateSeparator);
  AppendTwoDigits(out, p.day);
  out.push_back(between);
  AppendTwoDigits(out, p.hour);
  out.push_back(timeSeparator);
  AppendTwoDigits(out, p.minute);
  out.push_back(timeSeparator);
  AppendTwoDigits(out, p.second);
}

void AppendNavDateTime(std::string& out, DateTime value) {
  AppendDateTime(out, value, '/', ' ', ':');
}

std::string FormatNavDateTime(DateTime value) {
  std::string out;
  // 19 characters is the exact length of "yyyy/mm/dd hh:nn:ss" for a four-digit year.
  out.reserve(19);
  AppendNavDateTime(out, value);
  return out;
}

std::optional<DateTime> ParseNavDateTime(std::string_view t) {
  // Layout: YYYY?MM?DD hh?nn?ss with the separators checked per position.
  auto num = [&](std::size_t at, std::size_t len, int& v) {
    // Returns false when the text is too short for the field, so no index here ever goes past its
    // end.
    if (t.size() < at + len) return false;
    v = 0;
    for (std::size_t i = at; i < at + len; ++i) {
      if (!IsDigit(t[i])) return false;
      v = v * 10 + (t[i] - '0');
    }
    return true;
  };
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // After the year, all 10 characters of the date must be present, which also makes the separator
  // reads at positions 4 and 7 safe.
  if (!num(0, 4, year) || t.size() < 10) return std::nullopt;
  if (t[4] != '/' && t[4] != '-') return std::nullopt;
  if (!num(5, 2, month) || (t[7] != '/' && t[7] != '-') || !num(8, 2, day)) return std::nullopt;
  std::size_t pos = 10;
  // Each later part is optional, but once started it must be complete. "2024-03-05 07" gives
  // 07:00:00, while "2024-03-05 7" fails because the hour needs two digits.
  if (t.size() > pos) {
    if (t[pos] != ' ' || !num(pos + 1, 2, hour)) return std::nullopt;
    pos += 3;
    if (t.size() > pos) {
      if ((t[pos] != ':' && t[pos] != '-') || !num(pos + 1, 2, minute)) return std::nullopt;
      pos += 3;
      if (t.size() > pos) {
        if ((t[pos] != ':' && t[pos] != '-') || !num(pos + 1, 2, second)) return std::nullopt;
        pos += 3;
        // Any character after the seconds rejects the whole text.
        if (t.size() > pos) return std::nullopt;
      }
    }
  }
  // The parts are digit-only and so never negative, leaving the upper limits and the calendar
  // check. "2023/02/29" fails because 2023 is not a leap year.
  if (year < 1900 || year > 3999 || !IsValidDate(year, month, day) || hour > 23 || minute > 59 ||
      second > 59) {
    return std::nullopt;
  }
  return EncodeDateTime(year, month, day, hour, minute, second);
}

}  // namespace geolark
