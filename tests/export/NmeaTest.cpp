/*
 * Tests the TNMEA sentence writer. After a point's fields are set, AddSentences appends an RMC, a
 * GGA and a GSA sentence to Text, each ending in CRLF, and an XOR checksum written here checks
 * them. ToNmeaLatitude and ToNmeaLongitude turn decimal degrees into degrees and minutes text and
 * keep the degree, minute and second parts in fields. Input that cannot be read gives "0".
 */
#include <gtest/gtest.h>

#include "export/class_NMEA.h"

namespace geolark {
namespace {

// An independent checksum: XOR of every byte between '$' and '*'.
bool ChecksumHolds(const std::string& line) {
  // The '*' is looked up before the empty check, which is harmless because find on an empty string
  // returns npos.
  const auto star = line.find('*');
  if (line.empty() || line[0] != '$' || star == std::string::npos) return false;
  unsigned x = 0;
  for (std::size_t i = 1; i < star; ++i) x ^= static_cast<unsigned char>(line[i]);
  // Only the two hex digits after '*' are read, so a trailing CRLF or extra text is ignored.
  return std::stoul(line.substr(star + 1, 2), nullptr, 16) == x;
}

TEST(Nmea, PointGivesTheThreeSentences) {
  TNMEA nmea;
  nmea.SetLongitude("121.5634");
  nmea.SetLatitude("25.0339");
  nmea.SetAltitude("12");
  nmea.SetGPSDateTime(EncodeDateTime(2009, 5, 12, 14, 3, 7));
  nmea.SetSpeed("35.2");
  nmea.SetNS("N");
  nmea.SetWE("E");
  nmea.AddSentences();
  // 25.0339 gives 0.0339 × 60 = 2.034 minutes, so "2502.034". 35.2 km/h divided by 1.852 gives
  // 19.006479 knots. The date field is ddmmyy, so it reads 120509.
  EXPECT_EQ(nmea.Text(),
            "$GPRMC,140307,A,2502.034,N,12133.804,E,19.006479,0.000000,120509,,*2B\r\n"
            "$GPGGA,140307,2502.034,N,12133.804,E,1,00,0.0,12,M,0.0,M,,*52\r\n"
            "$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n");
  EXPECT_EQ(nmea.Count(), 3u);
  std::size_t start = 0;
  const std::string& text = nmea.Text();
  // Each sentence ends in CRLF, so the text is cut at each "\r\n" and the pointer steps past both
  // bytes.
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    EXPECT_TRUE(ChecksumHolds(text.substr(start, end - start)));
    start = end + 2;
  }
}

TEST(Nmea, CoordinateConversion) {
  struct Case {
    const char* text;
    const char* nmea;
    double degree, minutes, seconds;
  };
  // For example, 121.5634 keeps 121 degrees, and 0.5634 × 60 = 33.804 minutes, which is 33 minutes
  // and 0.804 × 60 = 48.24 seconds.
  const Case cases[] = {
      {"25.0339", "2502.034", 25, 2, 2.04},
      {"121.5634", "12133.804", 121, 33, 48.24},
      {"25", "2500", 25, 0, 0},
      {"25.1", "2506", 25, 6, 0},
      {"5.5", "530", 5, 30, 0},
      {"33.8", "3348", 33, 47, 60.0},  // 0.8 x 60 falls just below 48
  };
  for (const auto& c : cases) {
    TNMEA n;
    EXPECT_EQ(n.ToNmeaLatitude(c.text), c.nmea) << c.text;
    EXPECT_EQ(n.LatitudeDegree, c.degree) << c.text;
    EXPECT_EQ(n.LatitudeMinutes, c.minutes) << c.text;
    EXPECT_DOUBLE_EQ(n.LatitudeSeconds, c.seconds) << c.text;
    // The longitude conversion gives the same digits; only its degree part is compared here.
    EXPECT_EQ(n.ToNmeaLongitude(c.text), c.nmea) << c.text;
    EXPECT_EQ(n.LongitudeDegree, c.degree) << c.text;
  }
}

TEST(Nmea, MissingValuesKeepPartsAndGiveZero) {
  TNMEA n;
  // This call sets the parts first, so the unreadable inputs below can be shown to leave them
  // unchanged.
  n.ToNmeaLatitude("25.0339");
  EXPECT_EQ(n.ToNmeaLatitude("-9999"), "0");
  EXPECT_EQ(n.ToNmeaLatitude("abc"), "0");
  EXPECT_EQ(n.LatitudeDegree, 25);
  EXPECT_DOUBLE_EQ(n.LatitudeSeconds, 2.04);
  EXPECT_EQ(TNMEA::ToKnots("0"), "0");
  EXPECT_EQ(TNMEA::ToKnots(""), "0");
  EXPECT_EQ(TNMEA::ToKnots("35.2"), "19.006479");
}

TEST(Nmea, YearTwoThousandAndEmptyLetters) {
  TNMEA n;
  // No hemisphere letters and an empty speed are set, so the letter fields stay empty and the
  // speed field reads "0". The year 2000 is written as "00" in "020100".
  n.SetLongitude("8.5");
  n.SetLatitude("47.25");
  n.SetGPSDateTime(EncodeDateTime(2000, 1, 2, 3, 4, 5));
  n.SetSpeed("");
  n.AddSentences();
  // Only the first line, the RMC, is compared. Its checksum comes from NmeaChecksum over the text
  // between '$' and '*'.
  EXPECT_EQ(n.Text().substr(0, n.Text().find("\r\n")),
            "$GPRMC,030405,A,4715,,830,,0,0.000000,020100,,*" +
                NmeaChecksum("GPRMC,030405,A,4715,,830,,0,0.000000,020100,,"));
}

}  // namespace
}  // namespace geolark
