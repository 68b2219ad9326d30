// ExportToFile: the view as a nav, csv, gpx, nmea or kml file, thinned by the record interval.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "export/ExportTexts.h"
#include "export/class_GPX.h"
#include "export/class_KML.h"
#include "export/class_NMEA.h"
#include "store/AtomicFileWriter.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"
#include "store/VectorState.h"

namespace geolark {

namespace {

// Indexed by the format number 1..5. Entry 0 only keeps the indexes aligned, since ExportToFile
// returns early for format 0.
constexpr const char* kExtensions[] = {"", ".nav", ".csv", ".gpx", ".nmea", ".kml"};
// Output is collected in 1 MiB pieces before each write, so memory stays near one chunk plus one
// line however long the log is. The extra 4096 reserved bytes leave room for the line that crosses
// the limit.
constexpr std::size_t kChunk = std::size_t{1} << 20;

// Keeps the current record and the display's link for the length of a walk over the view.
class WalkGuard {
 public:
  // Saves the current position and unlinks the display for the walk. The destructor restores both
  // even when the export throws. A saved position of 0 means there was no current record, so none
  // is restored.
  explicit WalkGuard(TLogDataSet& log) : log_(log), recNo_(log.RecNo()) { log_.DisableControls(); }
  ~WalkGuard() {
    if (recNo_ > 0) log_.MoveTo(recNo_);
    log_.EnableControls();
  }
  WalkGuard(const WalkGuard&) = delete;
  WalkGuard& operator=(const WalkGuard&) = delete;

 private:
  TLogDataSet& log_;
  std::size_t recNo_;
};

// Answers the number of records written.
std::size_t WriteLines(const TLogDataSet& log, int interval, LineFormat format,
                       const std::string& fileName, bool syncToDisk) {
  // The file is made whole only by Commit at the end. An exception before that leaves no partial
  // export under fileName.
  AtomicFileWriter file(fileName, syncToDisk);
  std::string out;
  out.reserve(kChunk + 4096);
  const std::size_t count = log.RecordCount();
  std::size_t written = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const LogRecord& r = log.ViewRecord(i);
    const RecordTexts& t = log.TextsOf(r);
    // Example: with interval 3 and 10 records, positions 1, 3, 6 and 9 are kept, plus any record
    // with a photo name. The last record is not forced in here.
    if (!KeepForExport(i + 1, count, interval, HasPhotoName(t.filename), false)) continue;
    AppendNavLine(out, r, t, format);
    ++written;
    if (out.size() >= kChunk) {
      file.Write(out);
      out.clear();
    }
  }
  // Writes the rest below one chunk, which may be empty, before the commit.
  file.Write(out);
  file.Commit();
  return written;
}

void WriteGpx(const TLogDataSet& log, int interval, const std::string& fileName, bool syncToDisk) {
  const std::size_t count = log.RecordCount();
  // An empty view has no first record, so the track is named from kNullDateTime.
  TGPX gpx(GpxTrackName(count > 0 ? log.ViewRecord(0).dateTime : kNullDateTime));
  gpx.StreamTo(fileName, syncToDisk);
  gpx.PlainTexts = true;  // numbers and dates only
  for (std::size_t i = 0; i < count; ++i) {
    const LogRecord& r = log.ViewRecord(i);
    const RecordTexts& t = log.TextsOf(r);
    if (!KeepForExport(i + 1, count, interval, HasPhotoName(t.filename), false)) continue;
    gpx.trkTime.clear();
    AppendIsoDateTime(gpx.trkTime, r.dateTime);
    gpx.trkLatitude.clear();
    AppendFloatText(gpx.trkLatitude, r.SignedLatitude());
    gpx.trkLongitude.clear();
    AppendFloatText(gpx.trkLongitude, r.SignedLongitude());
    gpx.trkAltitude.clear();
    AppendIntegerField(gpx.trkAltitude, r, LogRecord::kAltitudeNull, r.altitude);
    gpx.trkSpeed.clear();
    AppendFloatField(gpx.trkSpeed, r, LogRecord::kSpeedNull, r.speed);
    std::string& desc = gpx.trkDesc;
    // The description repeats the text forms just built, so a null altitude or speed leaves an
    // empty value between its labels.
    desc.assign("lat.=").append(gpx.trkLatitude).append(", lon.=").append(gpx.trkLongitude);
    desc.append(", Alt.=").append(gpx.trkAltitude).append("m. Speed=").append(gpx.trkSpeed);
    desc.append("m/h.");
    gpx.AddTrackPoint();
  }
  gpx.SaveToFile(fileName);
}

void WriteNmea(const TLogDataSet& log, int interval, const std::string& fileName, bool syncToDisk) {
  // The sentences go to the file in pieces rather than as one list at the end.
  AtomicFileWriter file(fileName, syncToDisk);
  TNMEA nmea;
  std::string text;
  const auto number = [](const LogRecord& r, std::uint8_t nullBit,
                         double value) -> std::optional<double> {
    if (r.IsNull(nullBit)) return std::nullopt;
    return value;
  };
  const std::size_t count = log.RecordCount();
  for (std::size_t i = 0; i < count; ++i) {
    const LogRecord& r = log.ViewRecord(i);
    const RecordTexts& t = log.TextsOf(r);
    if (!KeepForExport(i + 1, count, interval, HasPhotoName(t.filename), false)) continue;
    nmea.SetLongitudeValue(number(r, LogRecord::kLongitudeNull, r.longitude));
    nmea.SetLatitudeValue(number(r, LogRecord::kLatitudeNull, r.latitude));
    text.clear();
    AppendIntegerField(text, r, LogRecord::kAltitudeNull, r.altitude);
    nmea.SetAltitude(text);
    nmea.SetGPSDateTime(r.dateTime);
    nmea.SetSpeedValue(number(r, LogRecord::kSpeedNull, r.speed));
    // Only the hemisphere letters: any other byte (a comma, a line break) would break the sentence.
    nmea.SetNS(r.ns == 'N' || r.ns == 'S' ? r.NS() : std::string_view());
    nmea.SetWE(r.ew == 'E' || r.ew == 'W' ? r.EW() : std::string_view());
    nmea.AddSentences();
    // The same chunking as WriteLines: the sentence text is emptied after each write, so it never
    // holds the whole track.
    if (nmea.Text().size() >= kChunk) {
      file.Write(nmea.Text());
      nmea.ClearText();
    }
  }
  file.Write(nmea.Text());
  nmea.ClearText();
  file.Commit();
}

void WriteKml(const TLogDataSet& log, int interval, const std::string& baseFileName,
              const std::string& fileName, bool syncToDisk) {
  // The document is named after the chosen file without its extension, at most 255 characters.
  TKML kml(std::string(CutAtCharacter(baseFileName, 255)));
  kml.StreamTo(fileName, syncToDisk);
  kml.PlainTexts = true;  // numbers only
  const std::size_t count = log.RecordCount();
  // Reserves about one point per kept record. Example: 10 records at interval 3 give 10 / 3 + 1 =
  // 4 points. Photo records can push the count past this.
  kml.ReservePoints(count / static_cast<std::size_t>(std::max(interval, 1)) + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const LogRecord& r = log.ViewRecord(i);
    const RecordTexts& t = log.TextsOf(r);
    const std::size_t n = i + 1;
    // LastRecord is set before the keep test. With keepLast true the last record is always kept,
    // so the KML writer sees the flag on the point it adds.
    if (n == count) kml.LastRecord = true;
    if (!KeepForExport(n, count, interval, HasPhotoName(t.filename), true)) continue;
    kml.Longitude.clear();
    AppendFloatField(kml.Longitude, r, LogRecord::kLongitudeNull, r.longitude);
    kml.Latitude.clear();
    AppendFloatField(kml.Latitude, r, LogRecord::kLatitudeNull, r.latitude);
    kml.Altitude.clear();
    AppendIntegerField(kml.Altitude, r, LogRecord::kAltitudeNull, r.altitude);
    kml.NS.assign(r.NS());
    kml.WE.assign(r.EW());
    kml.AddPoint();
  }
  kml.SaveToFile(fileName);
}

}  // namespace

void TdmGeolark::ExportToFile(int format, const std::string& baseFileName, bool syncToDisk) {
  // A format outside 1..5 writes nothing and reports nothing.
  if (format < 1 || format > 5) return;
  ClearUpperVectorState();
  // BASE names a file: "dir/" would give the hidden file "dir/.gpx".
  const std::size_t slash = baseFileName.rfind('/');
  const std::string_view last = std::string_view(baseFileName).substr(slash + 1);
  if (last.empty() || last == "." || last == "..") {
    throw GeolarkError("ErrorExportFolderName",
                       "Cannot export to \"%1\": the name ends in a folder; give a file name.",
                       {baseFileName});
  }
  const std::string fileName = baseFileName + kExtensions[format];
  const int interval = Settings.RecordInterval;
  WalkGuard guard(CDSGeolark);
  // Each writer reads records by view position, and the walk starts from the first record.
  if (CDSGeolark.RecordCount() > 0) CDSGeolark.First();
  switch (format) {
    case 1:
      // A nav file that holds every record of the log holds all of its changes too.
      if (WriteLines(CDSGeolark, interval, LineFormat::Nav, fileName, syncToDisk) ==
          CDSGeolark.TotalCount()) {
        CDSGeolark.MarkSaved();
      }
      break;
    case 2:
      WriteLines(CDSGeolark, interval, LineFormat::Csv, fileName, syncToDisk);
      break;
    case 3:
      WriteGpx(CDSGeolark, interval, fileName, syncToDisk);
      break;
    case 4:
      WriteNmea(CDSGeolark, interval, fileName, syncToDisk);
      break;
    case 5:
      WriteKml(CDSGeolark, interval, baseFileName, fileName, syncToDisk);
      break;
    default:
      break;
  }
  // The Windows shell's association-change notice has no counterpart here.
}

// Writes every record of the log in its stored order, ignoring the view's filter and the record
// interval, so the log is always marked as saved afterwards.
void TdmGeolark::SaveLogAsNav(const std::string& fileName) {
  AtomicFileWriter file(fileName);
  std::string out;
  out.reserve(kChunk + 4096);
  const std::size_t count = CDSGeolark.TotalCount();
  for (std::size_t i = 0; i < count; ++i) {
    const LogRecord& r = CDSGeolark.OrderedRecord(i);
    AppendNavLine(out, r, CDSGeolark.TextsOf(r), LineFormat::Nav);
    if (out.size() >= kChunk) {
      file.Write(out);
      out.clear();
    }
  }
  file.Write(out);
  file.Commit();
  CDSGeolark.MarkSaved();
}

}  // namespace geolark
