// Date-time values of the log: whole seconds since 1899-12-30 00:00:00.
// The value 0 is the null date-time (day 0), the smallest value a log can hold.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace geolark {

using DateTime = std::int64_t;

inline constexpr DateTime kNullDateTime = 0;
inline constexpr std::int64_t kSecondsPerDay = 86400;

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day);

// No range checks: the caller passes a valid calendar date and time of day.
DateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
DateParts DecodeDateTime(DateTime value);

// Days (with fraction) since 1899-12-30, for computations that work in days.
inline double ToDays(DateTime value) {
  return static_cast<double>(value) / kSecondsPerDay;
}

// A number of at least two digits (a leading zero below 10).
void AppendTwoDigits(std::string& out, int value);
// "yyyy<d>mm<d>dd<between>hh<t>nn<t>ss", every part zero-padded.
void AppendDateTime(std::string& out, DateTime value, char dateSeparator, char between,
                    char timeSeparator);

// The nav date-time form "yyyy/mm/dd hh:nn:ss".
std::string FormatNavDateTime(DateTime value);
void AppendNavDateTime(std::string& out, DateTime value);

// Reads a nav GPS_DATETIME column (already stripped of outer blanks): year of 4 digits, the other
// parts of 2; "/" or "-" after year and month, one blank after the day, ":" or "-" after hour and
// minute; the text may end after the day or any later part. Anything else gives nullopt (null).
std::optional<DateTime> ParseNavDateTime(std::string_view text);

}  // namespace geolark
