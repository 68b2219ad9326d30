// ExportToKMZ: the view as a KMZ archive for Google Earth: the placemark document and the photos
// of its placemarks, packed at the archive's root.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "export/ExportTexts.h"
#include "export/Trash.h"
#include "export/ZipArchive.h"
#include "export/class_KMZ.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace geolark {

namespace fs = std::filesystem;

namespace {

// Packs the document and every file of the photo folder (if there is one) at the archive's root.
void PackArchive(const std::string& archiveName, const std::string& documentFile,
                 const std::string& photoFolder) {
  ZipArchive archive(archiveName);
  archive.AddFile(fs::path(documentFile).filename().string(), documentFile,
                  IsStoredInArchive(documentFile));
  std::error_code ec;
  if (fs::is_directory(photoFolder, ec)) {
    std::vector<fs::path> photos;
    for (const auto& entry : fs::directory_iterator(photoFolder, ec)) {
      if (entry.is_regular_file(ec)) photos.push_back(entry.path());
    }
    std::sort(photos.begin(), photos.end());
    for (const auto& photo : photos) {
      const std::string name = photo.filename().string();
      archive.AddFile(name, photo.string(), IsStoredInArchive(name));
    }
  }
  archive.Commit();
}

}  // namespace

void TdmGeolark::ExportToKMZ(const std::string& documentName) {
  TKMZ kmz(documentName);
  // Storing RecordInterval and TimeZoneDifferent belongs to the settings storage of the caller.
  const int interval = Settings.RecordInterval;
  const DateTime zoneShift = static_cast<DateTime>(Settings.TimeZoneDifferent) * 3600;
  const std::string photoFolder = KMZFolder + "~" + documentName;
  const std::string documentFile = KMZFolder + documentName + ".kml";

  std::exception_ptr failure;
  const std::size_t recNo = CDSGeolark.RecNo();
  CDSGeolark.DisableControls();
  try {
    kmz.IsLandMark = FilterType < 0;
    const std::size_t count = CDSGeolark.RecordCount();
    std::int64_t placemarks = 0;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t n = i + 1;
      try {
        CDSGeolark.MoveTo(n);
        const LogRecord& r = CDSGeolark.Current();
        const RecordTexts& t = CDSGeolark.TextsOf(r);
        if (n == count) kmz.Stop = true;
        // A photo name of more than three characters keeps the record, even without its file.
        if (KeepForExport(n, count, interval, t.filename.size() > 3, kmz.Stop)) {
          ++placemarks;
          kmz.SeqNo = std::to_string(placemarks);
          kmz.Latitude = FloatToText(r.SignedLatitude());
          kmz.Longitude = FloatToText(r.SignedLongitude());
          kmz.Altitude.clear();
          AppendIntegerField(kmz.Altitude, r, LogRecord::kAltitudeNull, r.altitude);
          kmz.Speed = static_cast<std::int32_t>(RoundHalfEven(r.speed));
          kmz.StartName = FormatNavDateTime(r.dateTime);
          kmz.Name =
              kmz.StartName + " Altitude: " + kmz.Altitude + " Speed: " + std::to_string(kmz.Speed);
          kmz.TimeStamp.clear();
          AppendIsoDateTime(kmz.TimeStamp, r.dateTime - zoneShift);
          kmz.PicName = t.filename;
          std::error_code ec;
          kmz.withPic = !kmz.PicName.empty() && fs::exists(PhotoFullPath(t), ec);
          if (kmz.withPic) {
            // A copy that fails is not reported: the balloon then shows no picture.
            fs::create_directory(photoFolder, ec);
            fs::copy_file(PhotoFullPath(t), fs::path(photoFolder) / kmz.PicName,
                          fs::copy_options::overwrite_existing, ec);
          }
          kmz.AddPlacemark();
        }
      } catch (const std::exception&) {
        // An error while handling one record is ignored; the record counts as handled.
      }
      KMZProgress.fetch_add(1, std::memory_order_relaxed);
    }
    kmz.SaveToFile(documentFile);
    PackArchive(KMZFolder + KMZFileName, documentFile, photoFolder);
  } catch (...) {
    failure = std::current_exception();
  }
  // The temporary files go, also after a failure.
  std::error_code ec;
  if (fs::exists(photoFolder, ec)) MoveToTrash(photoFolder);
  if (fs::exists(documentFile, ec)) MoveToTrash(documentFile);
  if (recNo > 0) CDSGeolark.MoveTo(recNo);
  CDSGeolark.EnableControls();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace geolark
