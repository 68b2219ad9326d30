#include "stats/JourneyStatistics.h"

#include <cmath>

#include "app/Settings.h"
#include "store/TextForms.h"

namespace geolark {

long double GeodesicDistance(int unit, double lat1, double lon1, double lat2, double lon2) {
  // Computed in double precision: the formula is well conditioned down to the smallest steps a
  // logger records (a step differs from the same formula in extended precision by under 1e-13 of
  // itself), and double sines and cosines cost a fifth of extended ones, which counts on a long
  // log's first filtering. The sum of the steps is still kept in extended precision.
  constexpr double a = 6378.135;
  constexpr double f = 0.003352810664747481;
  constexpr double halfRadian = 3.14159265358979323846 / 360.0;  // half a degree in radians
  const double F = (lat1 + lat2) * halfRadian;
  const double G = (lat1 - lat2) * halfRadian;
  const double l = (lon2 - lon1) * halfRadian;
  const double sinG = std::sin(G), cosG = std::cos(G);
  const double sinF = std::sin(F), cosF = std::cos(F);
  const double sinl = std::sin(l), cosl = std::cos(l);
  const double S = sinG * sinG * cosl * cosl + cosF * cosF * sinl * sinl;
  const double C = cosG * cosG * cosl * cosl + sinF * sinF * sinl * sinl;
  const double w = std::atan2(std::sqrt(S), std::sqrt(C));
  const double R = std::sqrt(S * C) / w;
  const double D = 2 * w * a;
  const double H1 = (3 * R - 1) / (2 * C);
  const double H2 = (3 * R + 1) / (2 * S);
  const double s =
      D * (1 + f * H1 * sinF * sinF * cosG * cosG - f * H2 * cosF * cosF * sinG * sinG);
  return ConvertDistance(unit, s);
}

long double ConvertDistance(int unit, long double km) {
  switch (unit) {
    case 1:
      return km / 1.609344L;
    case 2:
      return km / 1.609344L * 0.8684L;
    default:
      return km;
  }
}

std::string TimeSpend(double days) {
  if (!(days > 0)) return "00:00:00";
  const auto ms = static_cast<std::int64_t>(std::llround(days * 86400000.0));
  const std::int64_t seconds = ms / 1000;
  const std::int64_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  std::string out;
  auto two = [&out](std::int64_t v) {
    if (v < 10) out.push_back('0');
    AppendInteger(out, v);
  };
  two(h);
  out.push_back(':');
  two(m);
  out.push_back(':');
  two(s);
  return out;
}

double TimeSpendInHour(std::int64_t count) {
  return count <= 0 ? 0.0 : static_cast<double>(count) / 3600.0;
}

void TJourneyStatistics::Reset(int unit) {
  *this = TJourneyStatistics{};
  Unit = unit;
}

void TJourneyStatistics::Add(const LogRecord& r) {
  Add(r, nullptr, nullptr);
}

void TJourneyStatistics::Add(const LogRecord& r, const LogRecord* predecessor, double* stepKm) {
  // Speed: the value the field holds; null counts as missing.
  const double speed = r.IsNull(LogRecord::kSpeedNull) ? kMissing : r.speed;
  if (speed > MaxSpeed) MaxSpeed = speed;

  if (!r.IsNull(LogRecord::kLongitudeNull) && !r.IsNull(LogRecord::kLatitudeNull)) {
    const long double lon = r.ew == 'W' ? -static_cast<long double>(r.longitude) : r.longitude;
    const long double lat = r.ns == 'S' ? -static_cast<long double>(r.latitude) : r.latitude;
    if (PreviousLongitude != kMissing && PreviousLatitude != kMissing) {
      if (lon != PreviousLongitude || lat != PreviousLatitude) {
        long double d = 0;
        if (stepKm && predecessor && !predecessor->IsNull(LogRecord::kLongitudeNull) &&
            !predecessor->IsNull(LogRecord::kLatitudeNull) &&
            (predecessor->ew == 'W' ? -static_cast<long double>(predecessor->longitude)
                                    : predecessor->longitude) == PreviousLongitude &&
            (predecessor->ns == 'S' ? -static_cast<long double>(predecessor->latitude)
                                    : predecessor->latitude) == PreviousLatitude) {
          if (std::isnan(*stepKm)) {
            *stepKm = static_cast<double>(GeodesicDistance(
                0, static_cast<double>(PreviousLatitude), static_cast<double>(PreviousLongitude),
                static_cast<double>(lat), static_cast<double>(lon)));
          }
          d = ConvertDistance(Unit, *stepKm);
        } else {
          d = GeodesicDistance(Unit, static_cast<double>(PreviousLatitude),
                               static_cast<double>(PreviousLongitude), static_cast<double>(lat),
                               static_cast<double>(lon));
        }
        if (d != 0 && std::isfinite(d)) {
          TotalDistance += d;
          PreviousLongitude = lon;
          PreviousLatitude = lat;
        }
      }
    } else {
      PreviousLongitude = lon;
      PreviousLatitude = lat;
    }
  }

  if (PreviousTime == 0) {
    PreviousTime = r.dateTime;
  } else {
    TotalTripSeconds += r.dateTime - PreviousTime;
    TripCounted = true;  // the text follows in Finish
    if (speed > 0) {
      ++MovedSeconds;
      ++MovingCount;
      // The average is the distance so far over the moving hours at the last moving record:
      // Finish forms it from the distance kept here.
      DistanceAtLastMove = TotalDistance;
    }
    PreviousTime = r.dateTime;
  }

  if (!r.IsNull(LogRecord::kAltitudeNull)) {
    if (r.altitude > MaxAltitude) MaxAltitude = r.altitude;
    if (r.altitude < MinAltitude) MinAltitude = r.altitude;
  }
}

void TJourneyStatistics::Finish() {
  const double h = TimeSpendInHour(MovingCount);
  if (h > 0) AverageSpeed = static_cast<std::int64_t>(std::trunc(DistanceAtLastMove / h));
  // The time texts depend only on the totals: formed once here rather than at every record.
  if (TripCounted) TotalTripTimeText = TimeSpend(TotalTripTime());
  if (MovedSeconds > 0) MovedTimeText = TimeSpend(MovedTime());
  TotalDistance = RoundHalfEvenTo(static_cast<double>(TotalDistance), 2);
}

std::array<SummaryLine, 7> SummaryTexts(const TJourneyStatistics& s, int mesureUnit) {
  const UnitOfMeasure& u = UnitOf(mesureUnit);
  auto with = [](std::string value, std::string_view unit) {
    value.append(unit);
    return value;
  };
  std::string distance = FloatToText(static_cast<double>(s.TotalDistance));
  std::string maxHeight = std::to_string(s.MaxAltitude);
  std::string minHeight = s.MinAltitude == 99999 ? "0" : std::to_string(s.MinAltitude);
  return {{
      {"Total Distance:", "slblTotalDistance", with(distance, u.distance)},
      {"Total trip Time:", "slblTotalTime", s.TotalTripTimeText},
      {"Total Moved Time:", "slblTotalMoveTime", s.MovedTimeText},
      {"Max elevation (per trip ):", "slblMaxHeight", with(maxHeight, u.altitude)},
      {"Min elevation (per trip ):", "slblMinHeight", with(minHeight, u.altitude)},
      {"Max Speed:", "slblMaxSpeed", with(FloatToText(s.MaxSpeed), u.speed)},
      {"Avg. Spd.:", "slblAvgSpeed", with(std::to_string(s.AverageSpeed), u.speed)},
  }};
}

}  // namespace geolark
