// geolark-cli map: the map page of the view, as the map view writes it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/CliCommon.h"
#include "map/MapPageHost.h"
#include "map/class_MAP.h"

namespace geolark::cli {

namespace {

const char* const kMapHelp =
    "Usage: geolark-cli map LOG.nav [SELECTION] [--size W H] [--maps-base URL] FOLDER\n"
    "\n"
    "Writes the map page of the view into FOLDER as the map view does: gmap.html, the track\n"
    "gmap.gpx, the photo copies in FOLDER/TempPhoto (named by record number) and\n"
    "PolylineEncoder.js. Prints the page's address.\n"
    "\n"
    "  --size W H         the browser's size in pixels (default 800 600); the map box is 20\n"
    "                     pixels smaller each way\n"
    "  --maps-base URL    where the page loads the map layer from (default: the layer installed\n"
    "                     with the program)\n"
    "\n";

// The map page's host without a window: no gauge, no charts.
class CliMapHost : public IMapPageHost {
 public:
  CliMapHost(std::string folder, int width, int height)
      : folder_(std::move(folder)), width_(width), height_(height) {}
  std::string StartFolder() const override { return folder_; }
  std::int32_t BrowserWidth() const override { return width_; }
  std::int32_t BrowserHeight() const override { return height_; }
  void StartGauge(std::size_t) override {}
  void StepGauge() override {}
  void BeginCharts() override {}
  void AddChartPoint(DateTime, double, double) override {}
  void EndCharts() override {}

 private:
  std::string folder_;
  std::int32_t width_;
  std::int32_t height_;
};

// Resolves the argument to an absolute, normalized path and creates it if needed. A GeolarkError
// is thrown when the path cannot be resolved, exists as something other than a folder, or cannot
// be created.
std::string PageFolder(const std::string& given) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = fs::absolute(given, ec).lexically_normal();
  if (ec) throw GeolarkError("Cannot use the folder \"" + given + "\": " + ec.message() + ".");
  // If the path exists but is a file, it is refused here, before create_directories runs.
  if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
    throw GeolarkError("Cannot write the map page into \"" + given + "\": it is not a folder.");
  }
  fs::create_directories(folder, ec);
  if (ec) throw GeolarkError("Cannot create the folder \"" + given + "\": " + ec.message() + ".");
  // Trailing slashes are trimmed, but a lone "/" is kept.
  std::string text = folder.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

int CmdMap(Args args) {
  if (WantsHelp(args)) {
    std::fputs(kMapHelp, stdout);
    std::fputs(kSelectionHelp, stdout);
    return 0;
  }
  int width = 800;
  int height = 600;
  // "--size" must be followed by exactly two values. An empty result means the option was not
  // given, so 800 by 600 is used.
  if (const auto size = TakeOptionValues(args, "--size", 2); !size.empty()) {
    width = ToInt(size[0], "--size W");
    height = ToInt(size[1], "--size H");
    // The map box is 20 pixels smaller each way, so at 20 or less no box would remain. For
    // example, 21 by 21 leaves a 1 by 1 box.
    if (width <= 20 || height <= 20) {
      throw UsageError("--size needs a width and a height above 20 pixels");
    }
  }
  const auto mapsBase = TakeOption(args, "--maps-base");
  const Selection selection = TakeSelection(args);
  RejectUnknownOptions(args);
  // Once the options are removed, only the nav file and the folder may remain.
  if (args.size() != 2) throw UsageError("give a nav file and a folder");

  TdmGeolark dm;
  // The option overrides the MapsBase setting before the log opens. EffectiveMapsBase inside
  // MakeGoogleMap checks it later.
  if (mapsBase) dm.Settings.MapsBase = *mapsBase;
  OpenLog(dm, args[0], selection);
  // This check comes before PageFolder, so an empty view never creates the output folder.
  if (dm.CDSGeolark.IsEmpty()) {
    throw GeolarkError("The view of \"" + args[0] +
                       "\" holds no records: there is no map to show.");
  }
  const std::string folder = PageFolder(args[1]);
  CliMapHost host(folder, width, height);
  // The page and photo copies are written first. The track is then exported beside them under the
  // base name "gmap".
  dm.MakeGoogleMap(host);
  dm.ExportToFile(3, folder + "/gmap", false);
  PrintOut("%s\n", MapURL(folder).c_str());
  return 0;
}

}  // namespace geolark::cli
