// Text forms of the track export shared by the file export and the KMZ conversion.
#pragma once

#include <string>

#include "store/LogRecord.h"

namespace geolark {

// A float or integer field in the export's text form; a null field gives nothing.
void AppendFloatField(std::string& out, const LogRecord& r, std::uint8_t nullBit, double value);
void AppendIntegerField(std::string& out, const LogRecord& r, std::uint8_t nullBit,
                        std::int64_t value);

// "YYYY-MM-DDTHH:mm:ssZ" (GPX time, KMZ time stamp).
void AppendIsoDateTime(std::string& out, DateTime value);
// "Track" + "MMDD_HHmm": the GPX track name.
std::string GpxTrackName(DateTime first);

// The full path of a record's photo: PATH, the platform's separator, FILENAME.
std::string PhotoFullPath(const RecordTexts& texts);

// Whether the record at 1-based position n of a view of `count` records is exported.
inline bool KeepForExport(std::size_t n, std::size_t count, int interval, bool hasPhoto,
                          bool keepLast) {
  const std::size_t every = interval < 1 ? 1 : static_cast<std::size_t>(interval);
  return n == 1 || n % every == 0 || hasPhoto || (keepLast && n == count);
}

}  // namespace geolark
