// The map page pass over the view: gmap.html, the photo copies in TempPhoto and the charts.
#include <cstdio>
#include <filesystem>

#include "map/MakeGoogleMap.h"
#include "map/MapLayer.h"
#include "map/MapPageHost.h"
#include "map/class_MAP.h"
#include "store/DataModuleGeolark.h"
#include "store/TextForms.h"

namespace geolark {

namespace fs = std::filesystem;

void DeleteAllFilesWithinDirectory(const std::string& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (name.empty() || name.front() == '.') continue;  // hidden
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec)) || sec) continue;  // ordinary files only
    fs::remove(p, sec);
  }
}

bool CopyFileBeside(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  const std::string temp = to + ".part";
  if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec)) {
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, to, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void TdmGeolark::MakeGoogleMap(IMapPageHost& host) {
  TLogDataSet& ds = CDSGeolark;
  if (!ds.Active() || ds.IsEmpty()) return;
  const std::string folder = host.StartFolder();

  // Charts are held and the grid detached for the walk; both are released however it ends.
  struct Release {
    IMapPageHost& host;
    TLogDataSet* ds = nullptr;
    ~Release() {
      if (ds) ds->EnableControls();
      host.EndCharts();
    }
  } release{host};
  host.BeginCharts();
  host.StartGauge(ds.RecordCount());

  const std::string photoFolder = folder + "/TempPhoto";
  std::error_code ec;
  if (fs::is_directory(photoFolder, ec)) {
    DeleteAllFilesWithinDirectory(photoFolder);
  } else {
    fs::create_directory(photoFolder, ec);  // a failure shows as missing copies
  }

  ds.DisableControls();
  release.ds = &ds;
  ds.First();

  TGMap page;
  page.SetPageFolder(folder);
  page.SetMapsBase(EffectiveMapsBase(Settings));
  page.SetStartLatitude(FloatToText(ds.Current().SignedLatitude()));
  page.SetStartLongitude(FloatToText(ds.Current().SignedLongitude()));
  page.SetPointDateTime(ds.Current().dateTime);
  page.WriteMapHeader();

  while (!ds.Eof()) {
    const LogRecord r = ds.Current();
    const RecordTexts& texts = ds.TextsOf(r);
    const auto n = static_cast<std::int32_t>(ds.RecNo());
    page.SetPointLatitude(FloatToText(r.SignedLatitude()));
    page.SetPointLongitude(FloatToText(r.SignedLongitude()));
    page.SetPointDateTime(r.dateTime);
    page.SetMarkerNo(n);
    const std::string photo = texts.path + "/" + texts.filename;
    if (photo.size() > 4) {
      std::string copy = photoFolder + "/";
      AppendInteger(copy, n);
      copy += ".jpg";
      CopyFileBeside(photo, copy);  // a photo that cannot be copied keeps its marker
      page.SetPhotoPath(copy);
      page.WritePhotoMarker();
    }
    host.AddChartPoint(r.dateTime, RoundHalfEven(r.speed), r.altitude);
    host.StepGauge();
    ds.Next();
  }

  // Next past the last record leaves the last one current.
  page.SetEndLatitude(FloatToText(ds.Current().SignedLatitude()));
  page.SetEndLongitude(FloatToText(ds.Current().SignedLongitude()));
  page.WriteMapFooter(host.BrowserWidth(), host.BrowserHeight());

  // The page names PolylineEncoder.js relatively: bring the installed one beside it.
  const std::string encoder = folder + "/" + kPolylineEncoderName;
  if (!fs::exists(encoder, ec)) {
    const std::string layer = BundledLayerFolder();
    if (!layer.empty()) CopyFileBeside(layer + "/" + kPolylineEncoderName, encoder);
  }
}

}  // namespace geolark
