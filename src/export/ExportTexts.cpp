/*
 * Builds the small text pieces that the file export and the KMZ conversion share: fields that
 * honour the record's null bits, ISO time stamps, the GPX track name and photo paths.
 */
#include "export/ExportTexts.h"

#include "store/TextForms.h"

namespace geolark {

void AppendFloatField(std::string& out, const LogRecord& r, std::uint8_t nullBit, double value) {
  if (!r.IsNull(nullBit)) AppendFloatText(out, value);
}

void AppendIntegerField(std::string& out, const LogRecord& r, std::uint8_t nullBit,
                        std::int64_t value) {
  if (!r.IsNull(nullBit)) AppendInteger(out, value);
}

void AppendIsoDateTime(std::string& out, DateTime value) {
  // The separators '-', 'T' and ':' with the 'Z' after them give the ISO UTC form, for example
  // "2021-03-05T14:07:09Z".
  AppendDateTime(out, value, '-', 'T', ':');
  out.push_back('Z');
}

// Example: a first record at 5 March, 14:07 gives "Track0305_1407". The year and seconds are left
// out.
std::string GpxTrackName(DateTime first) {
  const DateParts p = DecodeDateTime(first);
  std::string out = "Track";
  AppendTwoDigits(out, p.month);
  AppendTwoDigits(out, p.day);
  out.push_back('_');
  AppendTwoDigits(out, p.hour);
  AppendTwoDigits(out, p.minute);
  return out;
}

std::string PhotoFullPath(const RecordTexts& texts) {
  // The path and file name are joined with '/' as given. An empty path gives "/" + FILENAME.
  return texts.path + "/" + texts.filename;
}

}  // namespace geolark
