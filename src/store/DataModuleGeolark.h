// The data module: the log, the selection that forms the view, the settings, the mode names and
// the journey statistics, with every operation on the log.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Settings.h"
#include "photo/PhotoOptions.h"
#include "photo/PhotoPlacement.h"
#include "stats/JourneyStatistics.h"
#include "store/LogDataSet.h"
#include "store/TrackReader.h"
#include "store/TreeFunc.h"

namespace geolark {

class IMapPageHost;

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
  // Reads the settings from `storage` at creation (see LoadSettings) and keeps it for the commands
  // that write settings back.
  void DataModuleCreate(ISettingsStorage* storage);
  ISettingsStorage* SettingsStorage() const { return settingsStorage_; }

  TJourneyStatistics Stats;

  // Replaces the log by the records of a log file: a nav log, or a GPX, KML, NMEA or TCX track
  // (chosen by the file's content; track times shifted by TimeZoneDifferent hours). A missing
  // file gives an empty, active log. A failed load (GeolarkError) leaves the log, its view and
  // selection as they were. LoadReport tells the format read and the points left out.
  void LoadNav(const std::string& fileName);
  TLoadReport LoadReport;
  // LoadNav, or with `strict` for a file the user names: a path that does not exist or is a
  // folder, and a file with lines of which none holds a record with a readable date and time,
  // throw GeolarkError naming the file (an empty file still opens as an empty log).
  void LoadLog(const std::string& fileName, bool strict);
  // The reading half of LoadLog: the records of the file and what the load read besides them
  // (`report`), the log untouched.
  LogData ReadLog(const std::string& fileName, bool strict, TLoadReport& report) const;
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
  // `syncToDisk` false leaves the flush to disk out (the map page's track, made anew each time).
  void ExportToFile(int format, const std::string& baseFileName, bool syncToDisk = true);
  // Writes every record of the log (whatever the selection, in time order) to `fileName` as a
  // nav file, completely or not at all, and marks the log saved.
  void SaveLogAsNav(const std::string& fileName);

  // ---- Photo mapping (src/photo) ----
  // They work on the view and move its current record as each says. The automatic pass may run
  // on a worker thread while nothing else uses the log.

  // How photo times are corrected, photos between fixes placed and which GPS tags written
  // (PhotoOptions.h); read from the [Photos] settings at creation, all off by default.
  TPhotoOptions PhotoOptions;

  // Run flag of the automatic pass: set by its starter, cleared by the pass at its end and by
  // Cancel; read before each photo.
  std::atomic<bool> PhotoMappingActive{false};
  // Photos the running (or last) automatic pass has dealt with; readable from another thread.
  std::atomic<std::size_t> PhotoMappingProgress{0};
  // The map page shown belongs to the current selection and mappings; mapping passes clear it.
  std::atomic<bool> MapUpToDate{false};

  // EXIF "yyyy:mm:dd hh:nn:ss" (separators not examined) as a date-time; 0 when not convertible.
  DateTime ConvertEXIFDateTimeToDateTime(std::string_view text) const;
  // The view's first time <= t <= its last time; the last record is current after.
  bool ISEXIFDateTimeInDataRange(DateTime t);
  // A record of the view has the photo's file name (letter case ignored); it becomes current.
  bool IsFileExistInDB(const std::string& path);
  // Places a photo by its (corrected) time: the record of that second, else the next record
  // within 60 minutes, or a copy record when that one carries a photo; then tags the photo from
  // it. With PhotoOptions.Interpolate, a photo between two records of the view less than 60
  // minutes apart gets a new record at its time with the position between them instead.
  TPhotoPlacement AddPicturePath(const std::string& path, DateTime t);
  // Puts the photo on the current record and tags it from there; true when tagged.
  // Throws GeolarkError when the path does not fit the log's text fields.
  bool AddPicturePathManually(const std::string& path);
  // The same, answering what happened (Placed on the current record; photoTime not read).
  TPhotoPlacement PlacePhotoOnCurrentRecord(const std::string& path);
  // Makes the record of that second current, if any.
  void FindPictureInDB(DateTime t);
  // The per-photo step of the passes, matching the photo by its time corrected under
  // PhotoOptions. Throws GeolarkError naming the photo when it cannot be opened or rewritten.
  TPhotoPlacement MapOnePhoto(const std::string& path);
  // The automatic pass over `photos` in order while PhotoMappingActive holds; `report` (if
  // given) hears each photo's outcome with its index. A raw file and a JPEG of the pass with the
  // same folder, base name (letter case ignored) and capture time are a pair: the JPEG is mapped
  // first, and the raw file goes with it onto its record, tagged through its sidecar. A
  // GeolarkError stops the pass after the end steps.
  void PhotoGPSMapping(const std::vector<std::string>& photos,
                       const std::function<void(std::size_t, const TPhotoPlacement&)>& report = {});
  // The per-photo step for one photo (the selected thumbnail); nothing for an empty path.
  TPhotoPlacement PhotoGPSMappingSingle(const std::string& path);
  // Tags the photo with the current record's position; false (photo untouched) when the photo
  // does not exist, has no EXIF, or the record has no usable position.
  bool WriteGPSInfoToPicture(const std::string& path);
  void DeleteSingleMapping();
  void DeleteAllMapping();
  // ---- end of photo mapping ----

  // Map page (src/map): writes gmap.html for the view into host.StartFolder(), refills TempPhoto
  // with the view's photos and the host's charts; the current record is the view's last after.
  // Nothing happens when no log is open or the view is empty.
  void MakeGoogleMap(IMapPageHost& host);

  // KMZ conversion (src/export): writes the view as the archive KMZFolder + KMZFileName (the
  // folder with its trailing separator), with the document documentName + ".kml" and the photos
  // of its placemarks (bare FILENAMEs of regular JPEG files), made in a private working folder
  // that is removed afterwards. A folder "~" + documentName left by an earlier run is packed too
  // and then goes to the desktop trash (never deleted outright), when it is a real folder of
  // regular files only and every one of them is in the archive; otherwise it stays and
  // KMZLeftOverNote says why and which files (empty when there is nothing to say). The
  // archive is written completely or not at all; its errors and those of the document throw
  // GeolarkError. KMZProgress (1 + records handled; the caller sets
  // it to 1 first) may be read from another thread while the conversion runs.
  void ExportToKMZ(const std::string& documentName);
  std::string KMZFolder;
  std::string KMZFileName;
  UserText KMZLeftOverNote;
  std::atomic<std::int32_t> KMZProgress{0};

  // The mode number 1 to 4 whose name equals `text` exactly; 0 when none does.
  int ModeOfName(std::string_view text) const;
  std::string ModeName(int mode) const;

 private:
  void FillStepMemo();

  ISettingsStorage* settingsStorage_ = nullptr;
  bool runOpen_ = false;
  int runJourney_ = 0;
  std::string runText_;
  // Photo mapping: tags the photo with the record's position; false, with the reason in
  // `refusal` when given, when the photo was left untouched.
  bool WriteGpsFromRecord(const std::string& path, const LogRecord& record,
                          UserText* refusal = nullptr);
  // The raw file of a pair after its JPEG was mapped (`jpeg`, tagged from lastTagRecord_).
  TPhotoPlacement MapRawOfPair(const std::string& raw, const TPhotoPlacement& jpeg);
  // The record the last photo was tagged from (or would have been).
  LogRecord lastTagRecord_{};
};

// "003.2008/05/17 14:03:09": the journey number padded to three characters, ".", the run's start.
std::string JourneyText(int journey, DateTime start);

}  // namespace geolark
