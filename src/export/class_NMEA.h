// TNMEA: track points as NMEA 0183 sentences (RMC, GGA and a fixed GSA per point).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/DateTime.h"

namespace geolark {

class TNMEA {
 public:
  // Point values; set all of them, then AddSentences.
  void SetLongitude(std::string_view text);
  void SetLatitude(std::string_view text);
  // The same from a record's number (nullopt: null), giving what its float text form would.
  void SetLongitudeValue(std::optional<double> value);
  void SetLatitudeValue(std::optional<double> value);
  void SetSpeedValue(std::optional<double> value);
  void SetAltitude(std::string_view text) { altitude_ = text; }
  void SetGPSDateTime(DateTime value);
  void SetSpeed(std::string_view text);
  void SetWE(std::string_view text) { we_ = text; }
  void SetNS(std::string_view text) { ns_ = text; }

  // Appends the RMC, GGA and GSA sentences of the current point.
  void AddSentences();

  // NMEA coordinate text (degrees followed by minutes with up to six decimals, "0" for a text
  // that is not a number); sets the degree, minute and second parts of that coordinate.
  std::string ToNmeaLatitude(std::string_view text);
  std::string ToNmeaLongitude(std::string_view text);
  // Kilometres per hour as knots text, rounded to 6 decimals; "0" for zero or no number.
  static std::string ToKnots(std::string_view speedText);

  double LongitudeDegree = 0;
  double LongitudeMinutes = 0;
  double LongitudeSeconds = 0;
  double LatitudeDegree = 0;
  double LatitudeMinutes = 0;
  double LatitudeSeconds = 0;

  // The sentences, each followed by CR LF.
  const std::string& Text() const { return text_; }
  std::size_t Count() const { return lines_; }
  // Moves the sentences added so far into `out` (appended) and empties the text, so that a long
  // list can be written in pieces; Count() keeps counting every sentence added.
  void MoveTextTo(std::string& out) {
    out.append(text_);
    text_.clear();
  }
  // Empties the text (after it was written elsewhere); Count() keeps counting.
  void ClearText() { text_.clear(); }
  // Saves the sentences completely or not at all.
  void SaveToFile(const std::string& fileName) const;

 private:
  std::string ToNmea(std::string_view text, double& degree, double& minutes, double& seconds);
  // The NMEA coordinate of a number (-9999: none) into `out`, as ToNmea gives it.
  static void AppendNmea(std::string& out, double value, double& degree, double& minutes,
                         double& seconds);
  static void AppendKnots(std::string& out, double kmh);
  void EndSentence(std::size_t start);

  std::string text_;
  std::size_t lines_ = 0;
  std::string nmeaLongitude_, nmeaLatitude_, dateText_, timeText_, knots_;
  std::string altitude_, we_, ns_;
};

// Exclusive-or of the bytes of a sentence body, as two upper-case hexadecimal digits.
std::string NmeaChecksum(std::string_view body);

}  // namespace geolark
