// Journey statistics: distance, trip and moving time, elevations and speeds of the view.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "store/LogRecord.h"

namespace geolark {

// Ellipsoidal distance by Andoyer's formula between two different points (signed degrees), in
// kilometres (unit 0 and unknown units), statute miles (1) or nautical miles (2).
long double GeodesicDistance(int unit, double lat1, double lon1, double lat2, double lon2);
// A distance in kilometres in the distance unit of `unit`, as GeodesicDistance converts it.
long double ConvertDistance(int unit, long double km);

// Duration in days as "hh:mm:ss" (hours unbounded); "00:00:00" for x <= 0.
std::string TimeSpend(double days);
// Hours of n one-second records: 0 for n <= 0, else n / 3600.
double TimeSpendInHour(std::int64_t count);

inline constexpr double kMissing = -99999;

struct TJourneyStatistics {
  long double TotalDistance = 0;
  std::int64_t TotalTripSeconds = 0;  // TotalTripTime, kept exact in whole seconds
  std::string TotalTripTimeText = "0:0:0";
  std::int64_t MovedSeconds = 0;  // MovedTime, one second per moving record
  std::string MovedTimeText = "0:0:0";
  std::int64_t MovingCount = 0;
  std::int64_t AverageSpeed = 0;
  double MaxSpeed = 0;  // the highest speed read (fractional speeds count)
  std::int64_t MaxAltitude = 0;
  std::int64_t MinAltitude = 99999;  // 99999: none
  long double PreviousLongitude = kMissing;
  long double PreviousLatitude = kMissing;
  DateTime PreviousTime = 0;
  int Unit = 0;  // unit of measure of the distance

  double TotalTripTime() const { return static_cast<double>(TotalTripSeconds) / 86400.0; }
  double MovedTime() const { return static_cast<double>(MovedSeconds) / 86400.0; }

  void Reset(int unit);               // ResetParameters
  void Add(const LogRecord& record);  // JourneyStatistic
  // The same, with the record that precedes `record` in the whole log's time order and a memo of
  // the kilometres between the two (NaN until computed): a re-filtering then computes each step
  // of the log once, with the same result.
  void Add(const LogRecord& record, const LogRecord* predecessor, double* stepKm);
  // Ends a pass: forms the average speed and the time texts and rounds the total distance to 2
  // decimals, halves to even.
  void Finish();

  bool TripCounted = false;            // a time step was added
  long double DistanceAtLastMove = 0;  // TotalDistance when the last moving record was added
};

struct SummaryLine {
  std::string_view caption;  // "Total Distance:" ...
  std::string_view label;    // slblTotalDistance ...
  std::string value;         // "12.35 KMs" ...
};

// The seven figures of the summary view, in the order the view shows them.
std::array<SummaryLine, 7> SummaryTexts(const TJourneyStatistics& stats, int mesureUnit);

}  // namespace geolark
