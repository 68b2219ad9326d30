/*
 * Maps a unit index to its display texts. It also loads the settings at start: it reads the stored
 * values or, on a first start, writes the defaults, and then reads the two map settings
 * separately.
 */
#include "app/Settings.h"

#include <exception>

namespace geolark {

const UnitOfMeasure& UnitOf(int mesureUnit) {
  static constexpr UnitOfMeasure kUnits[] = {
      {"Metric", " KMs", " Meters", " KMs/h"},
      {"Imperial System", " Miles", " Feet", " Miles/h"},
      {"Nautical", " nM", " Feet", " knot"},
  };
  static constexpr UnitOfMeasure kNone = {"", "", "", ""};
  // Indexes such as -1 or 3 get kNone, whose texts are all empty.
  return mesureUnit >= 0 && mesureUnit <= 2 ? kUnits[mesureUnit] : kNone;
}

void LoadSettings(ISettingsStorage& storage, TSettings& settings,
                  bool (*googleEarthExists)(std::string_view path)) {
  // One try surrounds the whole reading, so the first throw stops it and every value after it
  // keeps what settings held before.
  try {
    if (storage.Exists()) {
      if (auto v = storage.ReadInteger("TimeZoneDifferent")) settings.TimeZoneDifferent = *v;
      if (auto v = storage.ReadInteger("RecordInterval")) settings.RecordInterval = *v;
      if (auto v = storage.ReadDouble("DayLightSavingTime")) settings.DayLightSavingTime = *v;
      if (auto v = storage.ReadInteger("MesureUnit")) settings.MesureUnit = *v;
      if (auto v = storage.ReadString("GoogleEarthPath")) settings.GoogleEarthPath = *v;
    } else {
      storage.WriteInteger("TimeZoneDifferent", 0);
      storage.WriteInteger("RecordInterval", 1);
      storage.WriteInteger("MesureUnit", 0);
      storage.WriteDouble("DayLightSavingTime", 0.0);
      settings.GoogleEarthPath = std::string(kDefaultGoogleEarthPath);
      // A null function pointer counts as no program found, so the path stays in memory but is not
      // stored.
      if (googleEarthExists && googleEarthExists(kDefaultGoogleEarthPath)) {
        storage.WriteString("GoogleEarthPath", settings.GoogleEarthPath);
      }
    }
  } catch (const std::exception&) {
    // A value of the wrong type, or settings that cannot be written: the values not read by now
    // keep their defaults.
  }
  // Each of the two map settings has its own try, so a wrong type in MapsBase still lets
  // MapCheckAddress be read. Both are read whether or not stored settings existed.
  for (auto [name, target] : {std::pair{"MapsBase", &settings.MapsBase},
                              std::pair{"MapCheckAddress", &settings.MapCheckAddress}}) {
    try {
      if (auto v = storage.ReadString(name)) *target = *v;
    } catch (const std::exception&) {
    }
  }
}

}  // namespace geolark
