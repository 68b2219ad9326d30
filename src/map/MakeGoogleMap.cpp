// The map page pass over the view: gmap.html, the photo copies in TempPhoto and the charts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "map/MakeGoogleMap.h"
#include "map/MapLayer.h"
#include "map/MapPageHost.h"
#include "map/TempPhoto.h"
#include "map/class_MAP.h"
#include "store/DataModuleGeolark.h"
#include "store/SafeFile.h"
#include "store/TextForms.h"
#include "store/VectorState.h"

namespace geolark {

void DeleteAllFilesWithinDirectory(const std::string& folder) {
  // A link in the folder's place is not followed: the files it leads to are not ours.
  const FileHandle dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir) RemoveRegularFilesIn(dir.get(), /*keepHidden=*/true);
}

bool CopyFileBeside(const std::string& from, const std::string& to) {
  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : to.substr(0, slash);
  const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
  const FileHandle dir(
      ::open(folder.empty() ? "/" : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir && CopyRegularFileInto(from, dir.get(), name, /*requireJpeg=*/false);
}

void TdmGeolark::MakeGoogleMap(IMapPageHost& host) {
  TLogDataSet& ds = CDSGeolark;
  if (!ds.Active() || ds.IsEmpty()) return;
  ClearUpperVectorState();
  const std::string folder = host.StartFolder();
  // A MapsBase the page cannot hold is refused before anything is touched.
  const std::string mapsBase = EffectiveMapsBase(Settings);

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

  // TempPhoto is ours: a link in its place is replaced by a real folder (what it points to is
  // left alone). It keeps one copy per photo file; copies no record uses go at the end.
  const std::string photoFolder = folder + "/TempPhoto";
  TTempPhotoFolder photos(photoFolder);

  ds.DisableControls();
  release.ds = &ds;
  ds.First();

  TGMap page;
  page.SetPageFolder(folder);
  page.SetMapsBase(mapsBase);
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
      // Only a bare file name names a photo, and only a regular JPEG file is copied; a photo
      // that is not copied keeps its marker. Records naming one photo share its copy.
      std::string copy = photoFolder + "/";
      if (IsBareFileName(texts.filename)) {
        copy += photos.CopyFor(photo, n);
      } else {
        AppendInteger(copy, n);
        copy += ".jpg";
      }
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

  photos.Finish();

  // The page names PolylineEncoder.js relatively: the installed one is written beside it every
  // time, so that whatever lay there before never runs in the page; without an installed one
  // the name is cleared.
  const std::string encoder = folder + "/" + kPolylineEncoderName;
  const std::string layer = BundledLayerFolder();
  if (layer.empty() || !CopyFileBeside(layer + "/" + kPolylineEncoderName, encoder)) {
    struct stat st {};
    if (::lstat(encoder.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(encoder.c_str());
  }
}

}  // namespace geolark
