// The program's settings and the units of measure.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace geolark {

inline constexpr std::string_view kAppTitle = "Geolark GPS Application Software";

// Where Google Earth Pro installs itself on Linux; the default of GoogleEarthPath.
inline constexpr std::string_view kDefaultGoogleEarthPath =
    "/opt/google/earth/pro/google-earth-pro";

struct TSettings {
  int TimeZoneDifferent = 0;        // hours to take from a log time to get universal time
  int RecordInterval = 1;           // the exports keep every n-th record of the view
  double DayLightSavingTime = 0.0;  // hours, handed to the device library at a download
  int MesureUnit = 0;               // unit of measure, see UnitOfMeasure
  std::string GoogleEarthPath;
  // Base address of the map layer the map page loads ("/maps", "/mapfiles/..."); empty: the layer
  // installed with the program.
  std::string MapsBase;
  // The address whose reachability tells that the map can be shown online.
  std::string MapCheckAddress = "https://tile.openstreetmap.org/";
};

// A stored value that exists but does not hold the type asked for.
class SettingsTypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where settings live; value names are matched without regard to case by implementations.
// Reads answer nullopt for an absent value and throw SettingsTypeError for a value of another type.
class ISettingsStorage {
 public:
  virtual ~ISettingsStorage() = default;
  // The settings exist at all (a first start finds none).
  virtual bool Exists() { return true; }
  virtual std::optional<int> ReadInteger(std::string_view name) = 0;
  virtual std::optional<double> ReadDouble(std::string_view name) = 0;
  virtual std::optional<std::string> ReadString(std::string_view name) = 0;
  virtual void WriteInteger(std::string_view name, int value) = 0;
  virtual void WriteDouble(std::string_view name, double value) = 0;
  virtual void WriteString(std::string_view name, std::string_view value) = 0;
};

// Reads the settings at start. Stored settings are read in the order TimeZoneDifferent,
// RecordInterval, DayLightSavingTime, MesureUnit, GoogleEarthPath, each only when present; a value
// of the wrong type (or settings that cannot be written) ends the reading there, so it and the
// values after it keep their defaults.
// Without stored settings the defaults are written (GoogleEarthPath only when `googleEarthExists`
// says a program lies at the default path; in memory it is that path either way).
// MapsBase and MapCheckAddress are read on their own.
void LoadSettings(ISettingsStorage& storage, TSettings& settings,
                  bool (*googleEarthExists)(std::string_view path));

struct UnitOfMeasure {
  std::string_view name;      // as the parameters dialog lists it
  std::string_view distance;  // unit texts of the summary, each with its leading blank
  std::string_view altitude;
  std::string_view speed;
};

// 0 metric, 1 imperial, 2 nautical; any other index: kilometres and no unit texts.
const UnitOfMeasure& UnitOf(int mesureUnit);

}  // namespace geolark
