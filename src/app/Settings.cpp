#include "app/Settings.h"

namespace geolark {

const UnitOfMeasure& UnitOf(int mesureUnit) {
  static constexpr UnitOfMeasure kUnits[] = {
      {"Metric", " KMs", " Meters", " KMs/h"},
      {"Imperial System", " Miles", " Feet", " Miles/h"},
      {"Nautical", " nM", " Feet", " knot"},
  };
  static constexpr UnitOfMeasure kNone = {"", "", "", ""};
  return mesureUnit >= 0 && mesureUnit <= 2 ? kUnits[mesureUnit] : kNone;
}

}  // namespace geolark
