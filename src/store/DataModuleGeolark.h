// The data module: the log, the selection that forms the view, the settings, the mode names and
// the journey statistics, with every operation on the log.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "stats/JourneyStatistics.h"
#include "store/LogDataSet.h"
#include "store/TreeFunc.h"

namespace geolark {

// Kinds of selection.
enum FilterKind : int {
  kFilterPoi = -1,     // points of interest
  kFilterAll = 0,      // all named modes
  kFilterMode = 1,     // one mode
  kFilterJourney = 2,  // one journey of one mode
  kFilterRange = 3,    // date-time and speed range
};

class TdmGeolark {
 public:
  TdmGeolark();
  TdmGeolark(const TdmGeolark&) = delete;
  TdmGeolark& operator=(const TdmGeolark&) = delete;

  // The in-memory log.
  TLogDataSet CDSGeolark;

  // Selection state.
  int FilterType = kFilterAll;
  int FilterMode = 0;
  int FilterJourney = 0;
  DateTime FilterStart = 0;
  DateTime FilterEnd = 0;
  int SpeedOver = 0;
  int SpeedLower = 0;
  bool RangeFilterActive = false;

  // Names of the modes 1 to 4 (index 0 unused).
  std::array<std::string, 5> ModeNames{"", "General", "Working", "Traveling", "Sport"};

  TSettings Settings;
  std::string AppTitle{kAppTitle};

  TJourneyStatistics Stats;

  // Replaces the log by the records of a nav file; a missing file gives an empty, active log.
  // On a failed load (GeolarkError) no log is loaded.
  void LoadNav(const std::string& fileName);
  // Replaces the log by records already read.
  void LoadData(LogData data);

  // Applies the current selection and refills the statistics; nothing when no log is loaded.
  void LogFiltering();
  bool CDSGeolarkFilterRecord(const LogRecord& record) const;

  void ResetParameters() { Stats.Reset(Settings.MesureUnit); }
  void JourneyStatistic(const LogRecord& record) { Stats.Add(record); }

  // Selections as the commands set them.
  void SelectAllModes();                                                          // kind 0
  void SelectMode(int mode);                                                      // kind 1
  void SelectJourney(int mode, int journey);                                      // kind 2
  void SelectRange(DateTime start, DateTime end, int speedOver, int speedLower);  // kind 3
  void SelectPointsOfInterest();                                                  // kind -1

  // The journey tree: rebuilds `tree` from the view and returns the node that opening selects
  // (null when the view holds one record or none). The first record of the view is current after.
  const TTreeNode* CreateDBTree(TJourneyTree& tree);
  // The path list of the current record: "All", the mode name, the journey text.
  std::vector<std::string> GetFieldList();
  // Sets and applies the selection that a tree node stands for. Throws GeolarkError when a
  // journey node's text does not begin with a number; the selection then stays as it was.
  void ApplyTreeNode(const TTreeNode& node);

  // Track export (src/export): writes the view to baseFileName + the format's extension
  // (1 nav, 2 csv, 3 gpx, 4 nmea, 5 kml); the file is written completely or not at all.
  void ExportToFile(int format, const std::string& baseFileName);

  // KMZ conversion (src/export): writes the view as the archive KMZFolder + KMZFileName (the
  // folder with its trailing separator), with the document documentName + ".kml" and the photos
  // of its placemarks; the temporary document and photo folder "~" + documentName go to the
  // desktop trash afterwards. The archive is written completely or not at all; its errors and
  // those of the document throw GeolarkError. KMZProgress (1 + records handled; the caller sets
  // it to 1 first) may be read from another thread while the conversion runs.
  void ExportToKMZ(const std::string& documentName);
  std::string KMZFolder;
  std::string KMZFileName;
  std::atomic<std::int32_t> KMZProgress{0};

  // The mode number 1 to 4 whose name equals `text` exactly; 0 when none does.
  int ModeOfName(std::string_view text) const;
  std::string ModeName(int mode) const;

 private:
  void FillStepMemo();

  bool runOpen_ = false;
  int runJourney_ = 0;
  std::string runText_;
};

// "003.2008/05/17 14:03:09": the journey number padded to three characters, ".", the run's start.
std::string JourneyText(int journey, DateTime start);

}  // namespace geolark
