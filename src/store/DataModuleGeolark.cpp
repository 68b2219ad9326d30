/*
 * Implements the data module's operations on the log. A load reads the whole file into a LogData
 * before the open log is closed and replaced. Each selection sets the Filter fields and calls
 * LogFiltering, which refilters the dataset through CDSGeolarkFilterRecord and refills the
 * statistics from per-record step distances kept in the step memo, filled in parallel after a
 * load. CreateDBTree builds the All / mode / journey tree from the view through GetFieldList,
 * which shares the run cache (`runOpen_`, `runJourney_`, `runText_`) with it. ApplyTreeNode turns
 * a node back into a selection.
 */
#include "store/DataModuleGeolark.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "store/TextForms.h"
#include "store/VectorState.h"

namespace geolark {

TdmGeolark::TdmGeolark() {
  // The predicate reads the Filter fields at each call, so changing them and then calling
  // LogFiltering gives the new view.
  CDSGeolark.SetPredicate([this](const LogRecord& r) { return CDSGeolarkFilterRecord(r); });
}

void TdmGeolark::DataModuleCreate(ISettingsStorage* storage) {
  settingsStorage_ = storage;
  if (!storage) return;
  // The lambda tells LoadSettings whether a path names a regular file; a failed check yields false
  // through the error code instead of throwing.
  LoadSettings(*storage, Settings, [](std::string_view path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
  });
  LoadPhotoOptions(*storage, PhotoOptions);
}

void TdmGeolark::LoadNav(const std::string& fileName) {
  LoadLog(fileName, false);
}

void TdmGeolark::LoadLog(const std::string& fileName, bool strict) {
  // Read first: a file that fails to load leaves the log that is open as it was.
  TLoadReport report;
  // ReadLog may throw. It runs before Close(), so the open log, its view and its report stay as
  // they were.
  LogData data = ReadLog(fileName, strict, report);
  LoadReport = std::move(report);
  CDSGeolark.Close();
  LoadData(std::move(data));
}

LogData TdmGeolark::ReadLog(const std::string& fileName, bool strict, TLoadReport& report) const {
  if (strict) {
    std::error_code ec;
    // A status failure reads as "not found", so an unreadable path also gives the no-such-file
    // error.
    const auto status = std::filesystem::status(fileName, ec);
    if (!std::filesystem::exists(status)) {
      throw GeolarkError("ErrorOpenNoSuchFile", "Cannot open \"%1\": no such file.", {fileName});
    }
    if (std::filesystem::is_directory(status)) {
      throw GeolarkError("ErrorOpenFolder", "Cannot open \"%1\": it is a folder, not a log.",
                         {fileName});
    }
  }
  LogData data = ReadLogFile(fileName, Settings.TimeZoneDifferent, report);
  // A file with no records passes, which keeps an empty file openable as an empty log.
  if (strict && !data.records.empty() &&
      std::none_of(data.records.begin(), data.records.end(),
                   [](const LogRecord& r) { return r.dateTime != kNullDateTime; })) {
    throw GeolarkError("ErrorOpenNotLog",
                       "Cannot open \"%1\": it is not a log (no line holds a record with a "
                       "readable date and time).",
                       {fileName});
  }
  return data;
}

void TdmGeolark::LoadData(LogData data) {
  CDSGeolark.Open(std::move(data));
  // The callers apply a selection next (LogFiltering), which builds the view.
  CDSGeolark.SetFilteredFlag(true);
}

bool TdmGeolark::CDSGeolarkFilterRecord(const LogRecord& r) const {
  // A record with a null mode counts as mode 0, so kFilterAll (mode > 0) leaves it out and POI
  // needs mode -1.
  const int mode = r.IsNull(LogRecord::kModeNull) ? 0 : r.mode;
  switch (FilterType) {
    case kFilterPoi:
      return mode == -1;
    case kFilterAll:
      return mode > 0;
    case kFilterMode:
      return mode == FilterMode;
    case kFilterJourney:
      return mode == FilterMode &&
             (r.IsNull(LogRecord::kJourneyNull) ? 0 : r.journeyIndex) == FilterJourney;
    case kFilterRange: {
      // Both ends are inclusive. SpeedOver is the lower speed bound and SpeedLower the upper one.
      if (r.dateTime < FilterStart || r.dateTime > FilterEnd) return false;
      const double s = RoundHalfEven(r.IsNull(LogRecord::kSpeedNull) ? 0.0 : r.speed);
      return SpeedOver <= s && s <= SpeedLower;
    }
    default:
      return false;
  }
}

void TdmGeolark::LogFiltering() {
  if (!CDSGeolark.Active()) return;
  ClearUpperVectorState();
  ResetParameters();
  CDSGeolark.DisableControls();
  const auto pass = [this](const LogRecord& r) { return CDSGeolarkFilterRecord(r); };
  // Points of interest get no statistics, hence the empty callback.
  if (FilterType == kFilterPoi) {
    CDSGeolark.RefilterWith(pass, [](const LogRecord&, std::size_t) {});
  } else {
    auto& memo = CDSGeolark.StepMemo();
    // A memo whose size differs from the record count belongs to an earlier log, for example right
    // after a load.
    if (memo.size() != CDSGeolark.TotalCount()) FillStepMemo();
    CDSGeolark.RefilterWith(pass, [this, &memo](const LogRecord& r, std::size_t i) {
      // `i` indexes both the memo and the time-ordered records, so the previous record and the
      // step to this one match.
      Stats.Add(r, i > 0 ? &CDSGeolark.OrderedRecord(i - 1) : nullptr, &memo[i]);
    });
  }
  // The range bounds are set to the view's own first and last times; a null time leaves a bound as
  // it was. First() comes last, so the view's first record ends up current.
  if (!CDSGeolark.IsEmpty()) {
    CDSGeolark.Last();
    if (CDSGeolark.Current().dateTime != kNullDateTime) FilterEnd = CDSGeolark.Current().dateTime;
    CDSGeolark.First();
    if (CDSGeolark.Current().dateTime != kNullDateTime) {
      FilterStart = CDSGeolark.Current().dateTime;
    }
  }
  Stats.Finish();
  CDSGeolark.EnableControls();
}

void TdmGeolark::FillStepMemo() {
  // The step from each record to the next in time order, computed on every core: the first
  // filtering after a load would otherwise spend most of its time here.
  auto& memo = CDSGeolark.StepMemo();
  const std::size_t n = CDSGeolark.TotalCount();
  // NaN means "no step": the first record, a record next to one without a position, or an
  // unchanged position.
  memo.assign(n, std::numeric_limits<double>::quiet_NaN());
  auto fill = [this, &memo](std::size_t from, std::size_t to) {
    // Called at the start of each slice, on the thread that runs that slice.
    ClearUpperVectorState();
    // Index 0 has no predecessor. Each index writes only its own memo slot, so the slices never
    // write the same place.
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i) {
      const LogRecord& a = CDSGeolark.OrderedRecord(i - 1);
      const LogRecord& b = CDSGeolark.OrderedRecord(i);
      constexpr std::uint8_t kPosition = LogRecord::kLongitudeNull | LogRecord::kLatitudeNull;
      if ((a.nulls & kPosition) || (b.nulls & kPosition)) continue;
      const double lat1 = a.SignedLatitude(), lon1 = a.SignedLongitude();
      const double lat2 = b.SignedLatitude(), lon2 = b.SignedLongitude();
      if (lat1 != lat2 || lon1 != lon2) {
        memo[i] = static_cast<double>(GeodesicDistance(0, lat1, lon1, lat2, lon2));
      }
    }
  };
  // For example, n = 100000 on 16 cores gives 8 threads: thread 1 takes 12500 to 25000, and the
  // calling thread takes 0 to 12500.
  const std::size_t threads =
      n < 20000 ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  std::vector<std::thread> workers;
  for (std::size_t t = 1; t < threads; ++t) {
    workers.emplace_back(fill, n * t / threads, n * (t + 1) / threads);
  }
  // The joins make the memo complete before LogFiltering reads it.
  fill(0, n / threads);
  for (auto& w : workers) w.join();
}

void TdmGeolark::SelectAllModes() {
  FilterType = kFilterAll;
  LogFiltering();
}

void TdmGeolark::SelectMode(int mode) {
  FilterType = kFilterMode;
  FilterMode = mode;
  LogFiltering();
}

void TdmGeolark::SelectJourney(int mode, int journey) {
  FilterType = kFilterJourney;
  FilterMode = mode;
  FilterJourney = journey;
  LogFiltering();
}

void TdmGeolark::SelectRange(DateTime start, DateTime end, int speedOver, int speedLower) {
  FilterStart = start;
  FilterEnd = end;
  SpeedOver = speedOver;
  SpeedLower = speedLower;
  FilterType = kFilterRange;
  LogFiltering();
  // Set after the filtering, unlike the Filter fields, which the predicate needs first.
  RangeFilterActive = true;
}

void TdmGeolark::SelectPointsOfInterest() {
  FilterType = kFilterPoi;
  LogFiltering();
  RangeFilterActive = false;
}

int TdmGeolark::ModeOfName(std::string_view text) const {
  // Only modes 1 to 4 are searched, so the unused empty name at index 0 never matches.
  for (int m = 1; m <= 4; ++m) {
    if (ModeNames[static_cast<std::size_t>(m)] == text) return m;
  }
  return 0;
}

std::string TdmGeolark::ModeName(int mode) const {
  if (mode >= 1 && mode <= 4) return ModeNames[static_cast<std::size_t>(mode)];
  // Modes above 4 have no name of their own.
  return "Mode " + std::to_string(mode);
}

std::string JourneyText(int journey, DateTime start) {
  std::string out;
  // Pads to three digits: 7 gives "007", 42 gives "042", and 123 stays "123".
  if (journey < 10) {
    out = "00";
  } else if (journey < 100) {
    out = "0";
  }
  AppendInteger(out, journey);
  out.push_back('.');
  AppendNavDateTime(out, start);
  return out;
}

std::vector<std::string> TdmGeolark::GetFieldList() {
  const LogRecord& r = CDSGeolark.Current();
  // Here a null mode shows under mode 1's name, while filtering treats it as 0.
  std::vector<std::string> path{"All", ModeName(r.IsNull(LogRecord::kModeNull) ? 1 : r.mode)};
  const int journey = r.IsNull(LogRecord::kJourneyNull) ? 0 : r.journeyIndex;
  // The text is remade only when the journey changes or the run was closed, so every record of a
  // run shares the text built from its first record's time.
  if (!runOpen_ || journey != runJourney_) {
    runOpen_ = true;
    runJourney_ = journey;
    runText_ = JourneyText(journey, r.dateTime);
  }
  path.push_back(runText_);
  return path;
}

const TTreeNode* TdmGeolark::CreateDBTree(TJourneyTree& tree) {
  CDSGeolark.DisableControls();
  tree.Clear();
  runOpen_ = false;
  if (CDSGeolark.Active()) {
    // A record of the same mode and journey as the one before it gives the same path (its run
    // stays open), which is in the tree already: only the records that start a run are added.
    int previousMode = 0;
    int previousJourney = 0;
    for (CDSGeolark.First(); !CDSGeolark.Eof(); CDSGeolark.Next()) {
      const LogRecord& r = CDSGeolark.Current();
      const int mode = r.IsNull(LogRecord::kModeNull) ? 1 : r.mode;
      const int journey = r.IsNull(LogRecord::kJourneyNull) ? 0 : r.journeyIndex;
      // A record continuing the open run would add a path that is already in the tree.
      if (runOpen_ && mode == previousMode && journey == previousJourney) continue;
      previousMode = mode;
      previousJourney = journey;
      TTreeNode* last = AddTreePath(tree, GetFieldList(), nullptr, false);
      // The mode node remembers its own mode: a mode without a name is found by no name.
      if (TTreeNode* node = last ? last->parent : nullptr) {
        // The parent of the journey node is the mode node. It keeps the smallest mode seen, with 0
        // meaning none yet.
        if (node->mode == 0 || mode < node->mode) node->mode = mode;
      }
    }
  }
  tree.Sort();
  const TTreeNode* selected = nullptr;
  // The node at index 1 is chosen when it exists, else the one at index 0; with one record or
  // none, nothing is selected.
  if (CDSGeolark.RecordCount() > 1) {
    selected = tree.NodeAt(1);
    if (!selected) selected = tree.NodeAt(0);
  }
  CDSGeolark.First();
  CDSGeolark.EnableControls();
  return selected;
}

void TdmGeolark::ApplyTreeNode(const TTreeNode& node) {
  RangeFilterActive = false;
  if (node.level == 0) {
    FilterType = kFilterAll;
  } else if (node.level == 1) {
    FilterType = kFilterMode;
    // The name is looked up first and the stored mode is the fallback. When neither gives one,
    // FilterMode keeps its earlier value.
    if (const int m = ModeOfName(node.text)) {
      FilterMode = m;
    } else if (node.mode != 0) {
      FilterMode = node.mode;
    }
  } else {
    // The journey number is the text's first part, parts being separated by "." and blanks.
    const std::string first = node.text.substr(0, node.text.find_first_of(". "));
    std::int32_t journey = 0;
    // The throw comes before FilterType or FilterJourney change.
    if (!ParseNavInteger(first, journey)) {
      throw GeolarkError("'" + first + "' is not a valid integer value");
    }
    FilterType = kFilterJourney;
    if (node.parent) {
      if (const int m = ModeOfName(node.parent->text)) {
        FilterMode = m;
      } else if (node.parent->mode != 0) {
        FilterMode = node.parent->mode;
      }
    }
    FilterJourney = journey;
  }
  LogFiltering();
}

}  // namespace geolark
