// The mapping passes, the EXIF GPS writer and the undoing of mappings.
#include <filesystem>

#include "export/class_NMEA.h"
#include "photo/PhotoExif.h"
#include "photo/PhotoFile.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// Clears the view's controls hold and the run flag however the pass ends.
class PassEnd {
 public:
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

bool HasMapping(const RecordTexts& texts) {
  return !texts.path.empty() || !texts.filename.empty();
}

}  // namespace

TPhotoPlacement TdmGeolark::MapOnePhoto(const std::string& path) {
  TPhotoPlacement result;
  const std::optional<TExifParams> exif = ReadExifParams(ReadPhotoFile(path));
  if (!exif) {
    result.kind = TPhotoPlacement::Kind::NotJpeg;
    return result;
  }
  if (!exif->HasExif) {
    result.kind = TPhotoPlacement::Kind::NoExif;
    return result;
  }
  const DateTime t = ConvertEXIFDateTimeToDateTime(exif->DateTimeOriginal);
  if (t == kNullDateTime) {
    result.kind = TPhotoPlacement::Kind::NoTime;
    return result;
  }
  if (ISEXIFDateTimeInDataRange(t) && IsFileExistInDB(path)) {
    result.kind = TPhotoPlacement::Kind::InLog;
    result.photoTime = t;
    result.recordTime = CDSGeolark.Current().dateTime;
    return result;
  }
  return AddPicturePath(path, t);
}

void TdmGeolark::PhotoGPSMapping(
    const std::vector<std::string>& photos,
    const std::function<void(std::size_t, const TPhotoPlacement&)>& report) {
  MapUpToDate = false;
  PhotoMappingProgress = 0;
  PassEnd end(*this);
  for (std::size_t i = 0; i < photos.size(); ++i) {
    if (!PhotoMappingActive) break;
    const TPhotoPlacement placement = MapOnePhoto(photos[i]);
    PhotoMappingProgress = i + 1;
    if (report) report(i, placement);
  }
}

TPhotoPlacement TdmGeolark::PhotoGPSMappingSingle(const std::string& path) {
  if (path.empty()) return {};
  MapUpToDate = false;
  return MapOnePhoto(path);
}

bool TdmGeolark::WriteGPSInfoToPicture(const std::string& path) {
  return WriteGpsFromRecord(path, CDSGeolark.Current());
}

bool TdmGeolark::WriteGpsFromRecord(const std::string& path, const LogRecord& record,
                                    std::string* refusal) {
  auto refuse = [&](const char* reason) {
    if (refusal) *refusal = reason;
    return false;
  };
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return refuse("the photo does not exist");
  // A record without a usable position leaves the photo untouched: a RATIONAL holds no sign, and
  // 0, 0, 0 would be a false position.
  const std::string latitude = FieldAsText(record, {}, Field::LATITUDE);
  const std::string longitude = FieldAsText(record, {}, Field::LONGITUDE);
  double lat = 0, lon = 0;
  if (!ParseDecimalText(latitude, lat) || !ParseDecimalText(longitude, lon) || lat < 0 ||
      lat > 90 || lon < 0 || lon > 180) {
    return refuse("the record has no usable position");
  }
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

  const std::optional<std::string> rewritten =
      RewriteGpsPosition(ReadPhotoFile(path), position, refusal);
  if (!rewritten) return false;
  ReplacePhotoFile(path, *rewritten);
  return true;
}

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

}  // namespace geolark
