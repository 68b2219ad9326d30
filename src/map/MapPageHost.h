// What the map page pass needs from the window that shows it: the folder of the page, the size of
// the browser, the progress gauge and the two chart series. The main window implements it; tests
// and geolark-cli implement it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "store/DateTime.h"

namespace geolark {

class IMapPageHost {
 public:
  virtual ~IMapPageHost() = default;

  // The folder of gmap.html, gmap.gpx and TempPhoto (an absolute path).
  virtual std::string StartFolder() const = 0;
  // Width and height of the browser in pixels; the map box is 20 pixels smaller each way.
  virtual std::int32_t BrowserWidth() const = 0;
  virtual std::int32_t BrowserHeight() const = 0;

  // The progress gauge: reset to 0 with this maximum, then advanced once per record; each step
  // lets the window handle pending events.
  virtual void StartGauge(std::size_t maximum) = 0;
  virtual void StepGauge() = 0;

  // The speed and altitude series: cleared and held from repainting, one point per record,
  // released (and redrawn once) at the end, also when the pass fails.
  virtual void BeginCharts() = 0;
  virtual void AddChartPoint(DateTime x, double speed, double altitude) = 0;
  virtual void EndCharts() = 0;
};

}  // namespace geolark
