#include "stats/JourneyStatistics.h"

#include <cmath>

#include "app/Settings.h"
#include "store/TextForms.h"

namespace geolark {

long double DegreesToRadians(long double degrees) {
  return degrees * 3.1415926535897932385L / 180.0L;
}

long double GeodesicDistance(int unit, long double lat1, long double lon1, long double lat2,
                             long double lon2) {
  constexpr long double a = 6378.135L;
  constexpr long double f = 0.003352810664747481L;
  const long double F = DegreesToRadians((lat1 + lat2) / 2);
  const long double G = DegreesToRadians((lat1 - lat2) / 2);
  const long double l = DegreesToRadians((lon2 - lon1) / 2);
  const long double sinG = std::sin(G), cosG = std::cos(G);
  const long double sinF = std::sin(F), cosF = std::cos(F);
  const long double sinl = std::sin(l), cosl = std::cos(l);
  const long double S = sinG * sinG * cosl * cosl + cosF * cosF * sinl * sinl;
  const long double C = cosG * cosG * cosl * cosl + sinF * sinF * sinl * sinl;
  const long double w = std::atan2(std::sqrt(S), std::sqrt(C));
  const long double R = std::sqrt(S * C) / w;
  const long double D = 2 * w * a;
  const long double H1 = (3 * R - 1) / (2 * C);
  const long double H2 = (3 * R + 1) / (2 * S);
  const long double s =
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

void TJourneyStatistics::Add(const LogRecord& r, const LogRecord* predecessor,
                             long double* stepKm) {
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
            *stepKm = GeodesicDistance(0, PreviousLatitude, PreviousLongitude, lat, lon);
          }
          d = ConvertDistance(Unit, *stepKm);
        } else {
          d = GeodesicDistance(Unit, PreviousLatitude, PreviousLongitude, lat, lon);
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
      const double h = TimeSpendInHour(MovingCount);
      if (h > 0) AverageSpeed = static_cast<std::int64_t>(std::trunc(TotalDistance / h));
    }
    PreviousTime = r.dateTime;
  }

  if (!r.IsNull(LogRecord::kAltitudeNull)) {
    if (r.altitude > MaxAltitude) MaxAltitude = r.altitude;
    if (r.altitude < MinAltitude) MinAltitude = r.altitude;
  }
}

void TJourneyStatistics::Finish() {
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
