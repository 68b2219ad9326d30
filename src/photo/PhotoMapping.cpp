// The mapping passes, the EXIF GPS writer and the undoing of mappings.
#include <cctype>
#include <filesystem>
#include <map>

#include "export/class_NMEA.h"
#include "photo/PhotoExif.h"
#include "photo/PhotoFile.h"
#include "photo/RawPhoto.h"
#include "photo/XmpSidecar.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// Clears the view's controls hold and the run flag however the pass ends.
class PassEnd {
 public:
  // Disables the log view's controls for the whole pass; the destructor undoes this and clears
  // PhotoMappingActive on a normal return and on a thrown GeolarkError alike. It never sets the
  // flag to true, so a caller that has not set it gets a pass that stops before its first photo.
  explicit PassEnd(TdmGeolark& dm) : dm_(dm) { dm_.CDSGeolark.DisableControls(); }
  PassEnd(const PassEnd&) = delete;
  PassEnd& operator=(const PassEnd&) = delete;
  ~PassEnd() {
    dm_.CDSGeolark.EnableControls();
    dm_.PhotoMappingActive = false;
  }

 private:
  TdmGeolark& dm_;
};

// Raw and JPEG files of one shot: the same folder and base name, letter case ignored.
std::string PairKey(const std::string& path) {
  // The folder stays in the key and the whole key is lowercased, so "/P/IMG_1.CR3" and
  // "/p/img_1.jpg" both give "/p/img_1". A dot standing before the last slash belongs to a folder
  // name, so the whole path is used.
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  std::string key = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                        ? path
                        : path.substr(0, dot);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

// A record counts as mapped when either its path text or its filename text is set; both are
// cleared together when a mapping is undone.
bool HasMapping(const RecordTexts& texts) {
  return !texts.path.empty() || !texts.filename.empty();
}

}  // namespace

// The outcome follows the first test that fails: raw metadata unreadable, JPEG unreadable, no
// EXIF, no usable corrected time, already in the log. Only a photo that passes all of them goes to
// AddPicturePath. A JPEG that cannot be opened or read throws from ReadPhotoFile rather than
// giving NotJpeg.
TPhotoPlacement TdmGeolark::MapOnePhoto(const std::string& path) {
  TPhotoPlacement result;
  result.photo = path;
  std::optional<TExifParams> exif;
  if (IsRawPhotoName(path)) {
    // A raw file is read where its metadata stands, never whole.
    exif = ReadRawExifParams(path, &result.refusal);
    if (!exif) {
      result.kind = TPhotoPlacement::Kind::NotReadable;
      return result;
    }
  } else {
    exif = ReadExifParams(ReadPhotoFile(path));
  }
  if (!exif) {
    result.kind = TPhotoPlacement::Kind::NotJpeg;
    return result;
  }
  if (!exif->HasExif) {
    result.kind = TPhotoPlacement::Kind::NoExif;
    return result;
  }
  // The camera time and zone are kept before the null check, so a NoTime message can still show
  // the camera's own time.
  const TPhotoTime time =
      CorrectPhotoTime(ConvertEXIFDateTimeToDateTime(exif->DateTimeOriginal), exif->ZoneOffset,
                       PhotoOptions, Settings.TimeZoneDifferent);
  result.cameraTime = time.camera;
  result.zone = time.zone;
  const DateTime t = time.corrected;
  if (t == kNullDateTime) {
    result.kind = TPhotoPlacement::Kind::NoTime;
    return result;
  }
  result.photoTime = t;
  // The skip needs both tests: the time must lie in the log's data range and the file must already
  // be in the database. The record time shown is that of the log's current record.
  if (ISEXIFDateTimeInDataRange(t) && IsFileExistInDB(path)) {
    result.kind = TPhotoPlacement::Kind::InLog;
    result.recordTime = CDSGeolark.Current().dateTime;
    return result;
  }
  // The photo, camera time and zone from this pass are set on the placement that AddPicturePath
  // returns.
  TPhotoPlacement placed = AddPicturePath(path, t);
  placed.photo = result.photo;
  placed.cameraTime = result.cameraTime;
  placed.zone = result.zone;
  return placed;
}

void TdmGeolark::PhotoGPSMapping(
    const std::vector<std::string>& photos,
    const std::function<void(std::size_t, const TPhotoPlacement&)>& report) {
  MapUpToDate = false;
  PhotoMappingProgress = 0;
  PassEnd end(*this);
  // The JPEG partner of each raw file of the pass, and the raw partner of each JPEG.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // Each JPEG pairs with at most one raw file, the first in list order. With a.CR3, a.JPG and
  // a.NEF, a.CR3 takes a.JPG and a.NEF is mapped alone. Among JPEGs with the same key, the first
  // one in the list is kept.
  std::vector<std::size_t> partner(photos.size(), kNone);
  {
    std::map<std::string, std::size_t> jpegs;
    for (std::size_t i = 0; i < photos.size(); ++i) {
      if (!IsRawPhotoName(photos[i])) jpegs.emplace(PairKey(photos[i]), i);
    }
    for (std::size_t i = 0; i < photos.size(); ++i) {
      if (!IsRawPhotoName(photos[i])) continue;
      const auto j = jpegs.find(PairKey(photos[i]));
      if (j == jpegs.end() || partner[j->second] != kNone) continue;
      partner[i] = j->second;
      partner[j->second] = i;
    }
  }
  // A pair is handled when its first member comes up, JPEG first whatever the list order, because
  // the raw file's result depends on the JPEG's. Reports can therefore arrive out of index order,
  // and done skips the later member.
  std::vector<bool> done(photos.size(), false);
  std::size_t handled = 0;
  auto finish = [&](std::size_t i, const TPhotoPlacement& placement) {
    done[i] = true;
    PhotoMappingProgress = ++handled;
    if (report) report(i, placement);
  };
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (done[i]) continue;
    // Clearing PhotoMappingActive from outside cancels the pass. It is checked again between the
    // two members of a pair, so a cancelled pass can report a JPEG without its raw file.
    if (!PhotoMappingActive) break;
    if (partner[i] == kNone) {
      finish(i, MapOnePhoto(photos[i]));
      continue;
    }
    const bool raw = IsRawPhotoName(photos[i]);
    const std::size_t jpeg = raw ? partner[i] : i;
    const std::size_t rawIndex = raw ? i : partner[i];
    const TPhotoPlacement jpegPlacement = MapOnePhoto(photos[jpeg]);
    finish(jpeg, jpegPlacement);
    if (!PhotoMappingActive) break;
    finish(rawIndex, MapRawOfPair(photos[rawIndex], jpegPlacement));
  }
}

// The raw file shares the JPEG's record only when the JPEG was placed or already in the log, and
// only when the raw file's uncorrected DateTimeOriginal equals the JPEG's camera time. The shared
// result keeps the JPEG's kind and times, but its tagged flag and refusal are reset.
TPhotoPlacement TdmGeolark::MapRawOfPair(const std::string& raw, const TPhotoPlacement& jpeg) {
  const bool withJpeg = jpeg.IsPlaced() || jpeg.kind == TPhotoPlacement::Kind::InLog;
  if (!withJpeg) return MapOnePhoto(raw);
  const std::optional<TExifParams> exif = ReadRawExifParams(raw);
  // Only the same capture time makes a pair; else the raw file is a photo of its own.
  if (!exif || ConvertEXIFDateTimeToDateTime(exif->DateTimeOriginal) != jpeg.cameraTime) {
    return MapOnePhoto(raw);
  }
  TPhotoPlacement result = jpeg;
  result.photo = raw;
  result.tagged = false;
  result.refusal = {};
  // Only the file name is kept: "/p/a.JPG" gives "a.JPG".
  const std::size_t slash = jpeg.photo.rfind('/');
  result.pairedWith = jpeg.photo.substr(slash == std::string::npos ? 0 : slash + 1);
  // The pair takes one record, the JPEG's: the raw file is tagged from the record the JPEG was.
  if (jpeg.IsPlaced()) result.tagged = WriteGpsFromRecord(raw, lastTagRecord_, &result.refusal);
  return result;
}

// An empty path gives a default placement and leaves MapUpToDate as it was.
TPhotoPlacement TdmGeolark::PhotoGPSMappingSingle(const std::string& path) {
  if (path.empty()) return {};
  MapUpToDate = false;
  return MapOnePhoto(path);
}

bool TdmGeolark::WriteGPSInfoToPicture(const std::string& path) {
  return WriteGpsFromRecord(path, CDSGeolark.Current());
}

bool TdmGeolark::WriteGpsFromRecord(const std::string& path, const LogRecord& record,
                                    UserText* refusal) {
  // The record is stored before any check, even when this call refuses, so MapRawOfPair can tag
  // the raw file from the same record.
  lastTagRecord_ = record;
  auto refuse = [&](UserText reason) {
    if (refusal) *refusal = std::move(reason);
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::exists(path, ec))
    return refuse(UserText("RefusalPhotoMissing", "the photo does not exist"));
  // A record without a usable position leaves the photo untouched: a RATIONAL holds no sign, and
  // 0, 0, 0 would be a false position.
  const std::string latitude = FieldAsText(record, {}, Field::LATITUDE);
  const std::string longitude = FieldAsText(record, {}, Field::LONGITUDE);
  // Only values from 0 to 90 and from 0 to 180 pass, because the hemisphere comes from NS and EW.
  // A text such as "-12.5" is refused.
  double lat = 0, lon = 0;
  if (!ParseDecimalText(latitude, lat) || !ParseDecimalText(longitude, lon) || lat < 0 ||
      lat > 90 || lon < 0 || lon > 180) {
    return refuse(UserText("RefusalNoPosition", "the record has no usable position"));
  }
  // The degrees, minutes and seconds come from TNMEA's conversion of the same two texts that were
  // checked above.
  TNMEA nmea;
  nmea.ToNmeaLatitude(latitude);
  nmea.ToNmeaLongitude(longitude);
  TGpsPosition position;
  position.LatitudeRef = std::string(record.NS());
  position.Latitude[0] = nmea.LatitudeDegree;
  position.Latitude[1] = nmea.LatitudeMinutes;
  position.Latitude[2] = nmea.LatitudeSeconds;
  position.LongitudeRef = std::string(record.EW());
  position.Longitude[0] = nmea.LongitudeDegree;
  position.Longitude[1] = nmea.LongitudeMinutes;
  position.Longitude[2] = nmea.LongitudeSeconds;
  if (PhotoOptions.WriteAltitudeTime) {
    if (!record.IsNull(LogRecord::kAltitudeNull)) {
      // The log holds feet where its unit of measure shows altitudes in feet.
      const bool feet = UnitOf(Settings.MesureUnit).altitude == " Feet";
      // The altitude is converted to metres when the unit is feet: 1000 ft becomes 304.8 m.
      position.AltitudeMetres = feet ? record.altitude * 0.3048 : record.altitude;
    }
    // Hours of zone difference are subtracted as seconds. A record at 14:00 with a difference of 2
    // gives 12:00 universal time. A null record time, or a result not later than kNullDateTime,
    // writes no time stamp.
    const DateTime universal = record.dateTime - std::int64_t{Settings.TimeZoneDifferent} * 3600;
    if (record.dateTime != kNullDateTime && universal > kNullDateTime) {
      position.UniversalTime = universal;
    }
  }

  // A raw file is never written: its position goes into its XMP sidecar.
  if (IsRawPhotoName(path)) return WriteSidecarPosition(path, position, refusal);
  // A refusal leaves the file unread-back and untouched. A failure to replace the file throws from
  // ReplacePhotoFile instead of returning false.
  const std::optional<std::string> rewritten =
      RewriteGpsPosition(ReadPhotoFile(path), position, refusal);
  if (!rewritten) return false;
  ReplacePhotoFile(path, *rewritten);
  return true;
}

// Both texts are cleared in one edit of the current record. An inactive or empty log, or a record
// without a mapping, is left alone.
void TdmGeolark::DeleteSingleMapping() {
  auto& log = CDSGeolark;
  if (!log.Active() || log.IsEmpty() || !HasMapping(log.CurrentTexts())) return;
  log.DisableControls();
  log.Edit();
  log.BufferTexts().path.clear();
  log.BufferTexts().filename.clear();
  log.Post();
  log.EnableControls();
}

// The view's index is 0-based and MoveTo takes a 1-based position, hence i + 1. A record whose
// texts field is 0 has no texts and is skipped without reading them. The bookmark puts the cursor
// back where it was.
void TdmGeolark::DeleteAllMapping() {
  auto& log = CDSGeolark;
  if (!log.Active() || log.IsEmpty()) return;
  const auto bookmark = log.GetBookmark();
  log.DisableControls();
  for (std::size_t i = 0; i < log.RecordCount(); ++i) {
    const LogRecord& r = log.ViewRecord(i);
    if (r.texts == 0 || !HasMapping(log.TextsOf(r))) continue;
    log.MoveTo(i + 1);
    log.Edit();
    log.BufferTexts().path.clear();
    log.BufferTexts().filename.clear();
    log.Post();
  }
  log.GotoBookmark(bookmark);
  log.EnableControls();
}

// The refusal reason appears only when tags were not written and a reason was recorded.
UserText PlacementTags(const TPhotoPlacement& p) {
  if (p.tagged) return UserText("PhotoTagsWritten", "GPS tags written");
  if (p.refusal.Empty()) return UserText("PhotoTagsNotWritten", "GPS tags not written");
  return UserText("PhotoTagsNotWrittenBecause", "GPS tags not written (photo left untouched: %1)",
                  {p.refusal});
}

// The camera time is added when it differs from the corrected time or a zone is known, giving
// "camera <time> <zone>, corrected <time>". The paired note goes onto placed lines and the InLog
// line only. The not-readable, no-EXIF and no-time lines carry no time prefix.
UserText PlacementMessage(const TPhotoPlacement& p) {
  using Kind = TPhotoPlacement::Kind;
  UserText time = FormatNavDateTime(p.photoTime);
  if (p.cameraTime != kNullDateTime && (p.cameraTime != p.photoTime || p.zone)) {
    const std::string camera = FormatNavDateTime(p.cameraTime) +
                               (p.zone ? " " + FormatZoneOffset(*p.zone) : std::string());
    time = UserText("PhotoCameraCorrected", "camera %1, corrected %2", {camera, time});
  }
  // A raw file that went with its JPEG says so after what became of it.
  const auto paired = [&](UserText what) {
    if (p.pairedWith.empty()) return what;
    return UserText("PhotoWithPair", "%1 (one record with %2)", {std::move(what), p.pairedWith});
  };
  const auto placed = [&](UserText where) {
    return UserText("PhotoPlacedLine", "%1 -> %2, %3",
                    {time, paired(std::move(where)), PlacementTags(p)});
  };
  const auto skipped = [&](UserText why) {
    return UserText("PhotoSkippedLine", "%1 -> %2", {time, std::move(why)});
  };
  const std::string record = FormatNavDateTime(p.recordTime);
  switch (p.kind) {
    case Kind::Placed:
      return placed(UserText("PhotoOnRecord", "record %1", {record}));
    case Kind::Copied:
      return placed(UserText("PhotoOnCopy", "new copy record %1 with the position of record %2",
                             {FormatNavDateTime(p.photoTime), record}));
    case Kind::Interpolated:
      return placed(
          UserText("PhotoInterpolated", "new record %1 interpolated between records %2 and %3",
                   {FormatNavDateTime(p.photoTime), FormatNavDateTime(p.previousTime), record}));
    case Kind::InLog:
      return skipped(
          paired(UserText("PhotoInLog", "skipped: already in the log at record %1", {record})));
    case Kind::NotJpeg:
      return UserText("PhotoSkippedNotJpeg", "skipped: not a readable JPEG");
    case Kind::NotReadable:
      return p.refusal.Empty()
                 ? UserText("PhotoSkippedNotReadableRaw", "skipped: not a readable raw file")
                 : UserText("PhotoSkippedBecause", "skipped: %1", {p.refusal});
    case Kind::NoExif:
      return UserText("PhotoSkippedNoExif", "skipped: no EXIF data");
    case Kind::NoTime:
      return p.cameraTime != kNullDateTime
                 ? UserText("PhotoSkippedOutsideCalendar",
                            "camera %1, skipped: the corrected time lies outside the calendar",
                            {FormatNavDateTime(p.cameraTime)})
                 : UserText("PhotoSkippedNoTime", "skipped: no usable DateTimeOriginal");
    case Kind::TooFar:
      return skipped(
          UserText("PhotoTooFar", "skipped: 60 minutes or more from record %1", {record}));
    case Kind::PathTooLong:
      return UserText("PhotoSkippedPathTooLong",
                      "skipped: the full path is longer than 255 characters");
  }
  // This is reached only for a kind outside the listed cases.
  return {};
}

}  // namespace geolark
