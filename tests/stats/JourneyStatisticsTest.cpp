#include <gtest/gtest.h>

#include <cmath>

#include "stats/JourneyStatistics.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace geolark {
namespace {

// Statistics of all named modes of a nav text, in the given unit.
TJourneyStatistics StatsOf(std::string_view nav, int unit = 0) {
  TdmGeolark dm;
  dm.Settings.MesureUnit = unit;
  dm.LoadData(ParseNav(nav, "t.nav"));
  dm.SelectAllModes();
  return dm.Stats;
}

std::string Summary(const TJourneyStatistics& s, int unit) {
  std::string out;
  for (const auto& l : SummaryTexts(s, unit)) {
    out += std::string(l.caption) + " " + l.value + "\n";
  }
  return out;
}

TEST(GeodesicDistance, AndoyerAgainstKnownDistances) {
  // One degree of longitude on the equator: a * pi / 180 with the flattening term vanishing.
  EXPECT_NEAR(static_cast<double>(GeodesicDistance(0, 0, 0, 0, 1)), 111.3194, 1e-3);
  // One degree of latitude at the equator on this ellipsoid (WGS-84 meridian arc: 110.574 km).
  EXPECT_NEAR(static_cast<double>(GeodesicDistance(0, 0, 0, 1, 0)), 110.574, 0.01);
  // A step of a millionth of a degree loses no precision: a * pi / 180 * 1e-6 on the equator.
  EXPECT_NEAR(static_cast<double>(GeodesicDistance(0, 0, 10, 0, 10.000001)) / 1.11319456e-4, 1.0,
              1e-7);
  // Paris - London, about 343.9 km on the ellipsoid.
  EXPECT_NEAR(static_cast<double>(GeodesicDistance(0, 48.8566, 2.3522, 51.5074, -0.1278)), 343.9,
              0.6);
  const long double km = GeodesicDistance(0, 25.0339, 121.5634, 25.04, 121.57);
  EXPECT_NEAR(static_cast<double>(GeodesicDistance(1, 25.0339, 121.5634, 25.04, 121.57)),
              static_cast<double>(km / 1.609344L), 1e-12);
  EXPECT_NEAR(static_cast<double>(GeodesicDistance(2, 25.0339, 121.5634, 25.04, 121.57)),
              static_cast<double>(km / 1.609344L * 0.8684L), 1e-12);
  EXPECT_NEAR(static_cast<double>(GeodesicDistance(7, 25.0339, 121.5634, 25.04, 121.57)),
              static_cast<double>(km), 1e-12);
}

TEST(TimeSpend, Forms) {
  EXPECT_EQ(TimeSpend(0), "00:00:00");
  EXPECT_EQ(TimeSpend(-1), "00:00:00");
  EXPECT_EQ(TimeSpend(1 + (2 * 3600 + 3 * 60 + 4) / 86400.0), "26:03:04");
  EXPECT_EQ(TimeSpend(100 / 24.0), "100:00:00");
  EXPECT_EQ(TimeSpend(5 / 86400.0), "00:00:05");
  EXPECT_EQ(TimeSpendInHour(0), 0);
  EXPECT_DOUBLE_EQ(TimeSpendInHour(7200), 2);
}

TEST(JourneyStatistic, EmptyAndSingleRecordViews) {
  EXPECT_EQ(Summary(StatsOf(""), 0),
            "Total Distance: 0 KMs\nTotal trip Time: 0:0:0\nTotal Moved Time: 0:0:0\n"
            "Max elevation (per trip ): 0 Meters\nMin elevation (per trip ): 0 Meters\n"
            "Max Speed: 0 KMs/h\nAvg. Spd.: 0 KMs/h\n");
  const auto one = StatsOf("2008/05/17 10:00:00,121.5,E,25,N,120,0,1,1\n");
  EXPECT_EQ(one.TotalDistance, 0);
  EXPECT_EQ(one.TotalTripTimeText, "0:0:0");
  EXPECT_EQ(one.MaxAltitude, 120);
  EXPECT_EQ(one.MinAltitude, 120);
}

TEST(JourneyStatistic, AltitudeRules) {
  const auto negative =
      StatsOf("2008/05/17 10:00:00,1,E,1,N,-5,0,1,1\n2008/05/17 10:00:01,1,E,1,N,-12,0,1,1\n");
  EXPECT_EQ(Summary(negative, 0).substr(Summary(negative, 0).find("Max elevation")),
            "Max elevation (per trip ): 0 Meters\nMin elevation (per trip ): -12 Meters\n"
            "Max Speed: 0 KMs/h\nAvg. Spd.: 0 KMs/h\n");
  const auto none = StatsOf("2008/05/17 10:00:00,1,E,1,N,x,0,1,1\n");
  EXPECT_EQ(none.MinAltitude, 99999);
  EXPECT_EQ(SummaryTexts(none, 1)[4].value, "0 Feet");
}

TEST(JourneyStatistic, TimesAndMovingRecords) {
  const auto still =
      StatsOf("2008/05/17 10:00:00,1,E,1,N,1,0,1,1\n2008/05/17 10:00:05,1,E,1,N,1,0,1,1\n");
  EXPECT_EQ(still.TotalTripTimeText, "00:00:05");
  EXPECT_EQ(still.MovedTimeText, "0:0:0");

  const auto moving = StatsOf(
      "2008/05/17 10:00:00,121.50,E,25.00,N,1,0,1,1\n"
      "2008/05/17 10:00:01,121.51,E,25.00,N,1,36,1,1\n"
      "2008/05/17 10:00:02,121.52,E,25.00,N,1,36,1,1\n");
  EXPECT_EQ(moving.MovedTimeText, "00:00:02");
  EXPECT_EQ(moving.MovingCount, 2);
  const long double d =
      GeodesicDistance(0, 25, 121.50, 25, 121.51) + GeodesicDistance(0, 25, 121.51, 25, 121.52);
  EXPECT_EQ(moving.AverageSpeed, static_cast<std::int64_t>(std::trunc(d * 3600 / 2)));
  EXPECT_DOUBLE_EQ(static_cast<double>(moving.TotalDistance),
                   RoundHalfEvenTo(static_cast<double>(d), 2));
}

TEST(JourneyStatistic, FractionalSpeedsCount) {
  // Speeds like 12.5 are what the logger stores: they are moving records and set the maximum.
  const auto s = StatsOf(
      "2008/05/17 10:00:00,121.50,E,25.00,N,1,12.5,1,1\n"
      "2008/05/17 10:00:01,121.51,E,25.00,N,1,35.2,1,1\n"
      "2008/05/17 10:00:02,121.52,E,25.00,N,1,,1,1\n");
  EXPECT_EQ(s.MaxSpeed, 35.2);
  EXPECT_EQ(s.MovingCount, 1);  // the first record never counts; the empty speed is missing
  EXPECT_EQ(SummaryTexts(s, 0)[5].value, "35.2 KMs/h");
}

TEST(JourneyStatistic, PositionRules) {
  // A repeated position adds nothing; an unreadable longitude (EW "W") does not move the previous
  // position; the gap between two journeys counts.
  const auto s = StatsOf(
      "2008/05/17 10:00:00,10,E,50,N,1,0,1,1\n"
      "2008/05/17 10:00:01,10,E,50,N,1,0,1,1\n"
      "2008/05/17 10:00:02,x,W,51,N,1,0,1,1\n"
      "2008/05/17 11:00:00,10,E,51,N,1,0,1,2\n");
  EXPECT_DOUBLE_EQ(static_cast<double>(s.TotalDistance),
                   RoundHalfEvenTo(static_cast<double>(GeodesicDistance(0, 50, 10, 51, 10)), 2));
  EXPECT_EQ(s.TotalTripTimeText, "01:00:00");
}

TEST(JourneyStatistic, UnitsConvertOnlyTheDistance) {
  const char* nav =
      "2008/05/17 10:00:00,10,E,50,N,100,0,1,1\n2008/05/17 10:00:01,10.1,E,50,N,200,40,1,1\n";
  const double km = static_cast<double>(StatsOf(nav, 0).TotalDistance);
  const auto nautical = StatsOf(nav, 2);
  EXPECT_NEAR(static_cast<double>(nautical.TotalDistance), km / 1.609344 * 0.8684, 0.006);
  const auto texts = SummaryTexts(nautical, 2);
  EXPECT_EQ(texts[0].value, FloatToText(static_cast<double>(nautical.TotalDistance)) + " nM");
  EXPECT_EQ(texts[3].value, "200 Feet");
  EXPECT_EQ(texts[5].value, "40 knot");
  EXPECT_EQ(SummaryTexts(nautical, 9)[3].value, "200");  // unknown unit: no texts
}

}  // namespace
}  // namespace geolark

namespace geolark {
namespace {

TEST(JourneyStatistic, RefilteringReusesStepsWithTheSameResult) {
  // Steps are remembered between filterings; figures must equal a fresh pass over the view.
  TdmGeolark dm;
  dm.Settings.MesureUnit = 1;
  dm.LoadData(ReadNavFile(std::string(GEOLARK_TEST_DATA) + "/sample.nav"));
  auto fresh = [&dm] {
    TJourneyStatistics s;
    s.Reset(dm.Settings.MesureUnit);
    for (std::size_t i = 0; i < dm.CDSGeolark.RecordCount(); ++i) {
      s.Add(dm.CDSGeolark.ViewRecord(i));
    }
    s.Finish();
    return s;
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (auto select :
         {+[](TdmGeolark& d) { d.SelectAllModes(); }, +[](TdmGeolark& d) { d.SelectMode(3); },
          +[](TdmGeolark& d) { d.SelectJourney(1, 3); }}) {
      select(dm);
      const auto expected = fresh();
      EXPECT_EQ(dm.Stats.TotalDistance, expected.TotalDistance);
      EXPECT_EQ(dm.Stats.AverageSpeed, expected.AverageSpeed);
      EXPECT_EQ(dm.Stats.MovedTimeText, expected.MovedTimeText);
      EXPECT_EQ(dm.Stats.TotalTripTimeText, expected.TotalTripTimeText);
    }
    // A record moved in time changes the steps.
    dm.SelectAllModes();
    dm.CDSGeolark.MoveTo(3);
    dm.CDSGeolark.Edit();
    dm.CDSGeolark.Buffer().dateTime += 86400;
    dm.CDSGeolark.Post();
  }
}

}  // namespace
}  // namespace geolark
