/*
 * Turns decimal-degree coordinates, km/h speeds and timestamps into NMEA 0183 field texts and
 * collects each point's sentences in one growing text. The setters convert and store the fields of
 * the current point, and the coordinate conversions also fill the public degree, minute and second
 * members. AddSentences then builds the RMC and GGA sentences from the stored fields, closes each
 * with EndSentence, and adds a fixed GSA line. The text can be saved in one piece or drained bit
 * by bit, while the sentence count keeps growing.
 */
#include "export/class_NMEA.h"

#include <cmath>

#include "store/AtomicFile.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// Rounds to k decimal places: divides by 10^-k, rounds to nearest (ties to even), multiplies back.
double RoundTo(double value, int k) {
  // Powers 10^-k for k from 0 to 6 are computed once; any other k is computed on each call.
  static const double kFactors[] = {std::pow(10.0, -0), std::pow(10.0, -1), std::pow(10.0, -2),
                                    std::pow(10.0, -3), std::pow(10.0, -4), std::pow(10.0, -5),
                                    std::pow(10.0, -6)};
  const double factor = k >= 0 && k <= 6 ? kFactors[k] : std::pow(10.0, -k);
  // Example: RoundTo(7.0380004, 6) divides by 1e-6 to get 7038000.4, which rounds to 7038000, and
  // multiplying back gives 7.038.
  return RoundHalfEven(value / factor) * factor;
}

}  // namespace

// Example: the body "A" is the single byte 0x41, so the checksum text is "41".
std::string NmeaChecksum(std::string_view body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[sum >> 4], kHex[sum & 15]};
}

void TNMEA::AppendNmea(std::string& out, double v, double& degree, double& minutes,
                       double& seconds) {
  // -9999 marks a missing number: the result is "0", and the degree, minute and second outputs
  // keep their old values.
  if (v == -9999) {
    out.push_back('0');
    return;
  }
  // Worked example: v = 48.1173 gives d = 48 and m = 7.038, so minutes is 7 and seconds is
  // 0.038·60 = 2.28. The text is "48" + "0" + "7.038" = "4807.038".
  const double d = std::trunc(v);
  degree = d;
  const double m = (v - d) * 60;
  minutes = std::trunc(m);
  seconds = RoundTo((m - std::trunc(m)) * 60, 2);
  const double mm = RoundTo(m, 6);
  AppendFloatText(out, d);
  // The zero pad keeps two integer digits of minutes, so the degrees and minutes do not run
  // together.
  if (mm >= 0 && mm < 10) out.push_back('0');
  AppendFloatText(out, mm);
}

std::string TNMEA::ToNmea(std::string_view text, double& degree, double& minutes, double& seconds) {
  double v = 0;
  // A text that does not parse is treated as the missing-number marker.
  if (!ParseDecimalText(text, v)) v = -9999;
  std::string out;
  AppendNmea(out, v, degree, minutes, seconds);
  return out;
}

std::string TNMEA::ToNmeaLatitude(std::string_view text) {
  return ToNmea(text, LatitudeDegree, LatitudeMinutes, LatitudeSeconds);
}

std::string TNMEA::ToNmeaLongitude(std::string_view text) {
  return ToNmea(text, LongitudeDegree, LongitudeMinutes, LongitudeSeconds);
}

void TNMEA::AppendKnots(std::string& out, double kmh) {
  if (kmh == 0) {
    out.push_back('0');
    return;
  }
  // One knot is 1.852 km/h, so 100 km/h becomes 53.99568.
  AppendFloatText(out, RoundTo(kmh / 1.852, 6));
}

std::string TNMEA::ToKnots(std::string_view speedText) {
  double v = 0;
  // v starts at 0, so a text with no number gives "0", as the header states.
  ParseDecimalText(speedText, v);
  std::string out;
  AppendKnots(out, v);
  return out;
}

void TNMEA::SetLongitude(std::string_view text) {
  nmeaLongitude_ = ToNmeaLongitude(text);
}

void TNMEA::SetLatitude(std::string_view text) {
  nmeaLatitude_ = ToNmeaLatitude(text);
}

void TNMEA::SetSpeed(std::string_view text) {
  knots_ = ToKnots(text);
}

// A null number has the empty text, which reads as no number; any other reads back as
// FloatTextValue gives it.
void TNMEA::SetLongitudeValue(std::optional<double> value) {
  nmeaLongitude_.clear();
  // The value goes through its float text form, so the result matches what SetLongitude would give
  // for that text.
  AppendNmea(nmeaLongitude_, value ? FloatTextValue(*value) : -9999, LongitudeDegree,
             LongitudeMinutes, LongitudeSeconds);
}

void TNMEA::SetLatitudeValue(std::optional<double> value) {
  nmeaLatitude_.clear();
  AppendNmea(nmeaLatitude_, value ? FloatTextValue(*value) : -9999, LatitudeDegree, LatitudeMinutes,
             LatitudeSeconds);
}

void TNMEA::SetSpeedValue(std::optional<double> value) {
  knots_.clear();
  AppendKnots(knots_, value ? FloatTextValue(*value) : 0);
}

void TNMEA::SetGPSDateTime(DateTime value) {
  const DateParts p = DecodeDateTime(value);
  dateText_.clear();
  AppendTwoDigits(dateText_, p.day);
  AppendTwoDigits(dateText_, p.month);
  // The date uses the NMEA ddmmyy order, and 2024 is written as "24".
  AppendTwoDigits(dateText_, p.year % 2000);
  timeText_.clear();
  AppendTwoDigits(timeText_, p.hour);
  AppendTwoDigits(timeText_, p.minute);
  AppendTwoDigits(timeText_, p.second);
}

void TNMEA::EndSentence(std::size_t start) {
  // The body is everything after the "$" at `start`; it is built in place, not copied.
  unsigned char sum = 0;
  // The XOR runs from just after the "$" up to the current end of the text, so it must run before
  // "*" is appended.
  for (std::size_t i = start + 1; i < text_.size(); ++i) {
    sum ^= static_cast<unsigned char>(text_[i]);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  text_.push_back('*');
  text_.push_back(kHex[sum >> 4]);
  text_.push_back(kHex[sum & 15]);
  text_.append("\r\n");
  ++lines_;
}

void TNMEA::AddSentences() {
  // The start is taken before the first append, so each checksum covers only its own sentence.
  std::size_t start = text_.size();
  text_.append("$GPRMC,").append(timeText_).append(",A,").append(nmeaLatitude_);
  text_.append(",").append(ns_).append(",").append(nmeaLongitude_).append(",").append(we_);
  text_.append(",").append(knots_).append(",0.000000,").append(dateText_).append(",,");
  EndSentence(start);
  start = text_.size();
  text_.append("$GPGGA,").append(timeText_).append(",").append(nmeaLatitude_).append(",");
  text_.append(ns_).append(",").append(nmeaLongitude_).append(",").append(we_);
  text_.append(",1,00,0.0,").append(altitude_).append(",M,0.0,M,,");
  EndSentence(start);
  // The GSA line never changes, so its checksum is written out directly and it is counted here by
  // hand.
  text_.append("$GPGSA,A,3,,,,,,,,,,,,,0.0,0.0,0.0*32\r\n");
  ++lines_;
}

void TNMEA::SaveToFile(const std::string& fileName) const {
  WriteFileAtomically(fileName, text_);
}

}  // namespace geolark
