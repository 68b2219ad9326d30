// Shared pieces of the map tests: a recording host, scratch folders, logs from nav text.
#pragma once

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "map/MapPageHost.h"
#include "map/TempPhoto.h"
#include "store/DataModuleGeolark.h"
#include "store/NavFile.h"

namespace geolark::test {

// One chart sample as the host receives it; the defaulted equality lets tests compare whole
// recorded point lists.
struct ChartPoint {
  DateTime x;
  double speed;
  double altitude;
  bool operator==(const ChartPoint&) const = default;
};

// Answers the page host's size and folder queries from its constructor arguments, and records
// gauge and chart calls in public fields for tests to check.
class RecordingHost : public IMapPageHost {
 public:
  explicit RecordingHost(std::string startFolder, int w = 800, int h = 600)
      : folder(std::move(startFolder)), width(w), height(h) {}
  std::string StartFolder() const override { return folder; }
  std::int32_t BrowserWidth() const override { return width; }
  std::int32_t BrowserHeight() const override { return height; }
  // Resets the step count, so gaugeSteps counts only the steps since the latest StartGauge.
  void StartGauge(std::size_t maximum) override {
    gaugeMax = maximum;
    gaugeSteps = 0;
  }
  void StepGauge() override { ++gaugeSteps; }
  // Clears points, so they hold only the samples since the latest BeginCharts; begins and ends
  // count the calls, to check they pair up.
  void BeginCharts() override {
    ++begins;
    points.clear();
  }
  void AddChartPoint(DateTime x, double speed, double altitude) override {
    points.push_back({x, speed, altitude});
  }
  void EndCharts() override { ++ends; }

  std::string folder;
  int width;
  int height;
  std::size_t gaugeMax = 0;
  std::size_t gaugeSteps = 0;
  int begins = 0;
  int ends = 0;
  std::vector<ChartPoint> points;
};

// Counts the display's detach and reattach calls.
class CountingDisplay : public ILogDisplay {
 public:
  void DisableControls() override { ++disabled; }
  void EnableControls() override { ++enabled; }
  int disabled = 0;
  int enabled = 0;
};

// A fresh folder under the build tree, removed first when it exists.
inline std::string ScratchFolder(const std::string& name) {
  const std::filesystem::path p =
      std::filesystem::path(GEOLARK_BUILD_DIR) / "artifacts" / "map" / name;
  // Clears whatever an earlier run left, so each test starts from an empty folder.
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

inline void LoadNavText(TdmGeolark& dm, const std::string& text) {
  dm.LoadData(ParseNav(text, "fixture.nav"));
  dm.SelectAllModes();
}

inline std::string ReadWhole(const std::string& path) {
  // Binary mode keeps CR LF pairs as they are, so PageLines can split on them.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits gmap.html on CR LF, marking a final line with no CR LF: "a\r\nb" gives {"a", "b<no CR
// LF>"}, while "a\r\n" gives just {"a"}.
inline std::vector<std::string> PageLines(const std::string& folder) {
  const std::string text = ReadWhole(folder + "/gmap.html");
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A set of file names only, without subfolders, so results are sorted whatever order the folder is
// listed in.
inline std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// The photo copies in a TempPhoto folder (its list of copies left out).
inline std::set<std::string> PhotoNames(const std::string& folder) {
  std::set<std::string> names = Names(folder);
  names.erase(TTempPhotoFolder::kIndexName);
  return names;
}

inline std::string PhotoFixture() {
  return std::string(MAP_TEST_DATA) + "/photo.jpg";
}

}  // namespace geolark::test
