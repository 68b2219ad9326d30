// geolark-cli export and kmz.
#include <cstdio>
#include <string>

#include "app/CliCommon.h"

namespace geolark::cli {

namespace {

// The log file must be the first argument. An option in its place means the log was left out.
std::string TakeLogFile(Args& args, const char* usage) {
  if (args.empty() || args[0].rfind("--", 0) == 0) throw UsageError(std::string("usage: ") + usage);
  std::string file = args.front();
  args.erase(args.begin());
  return file;
}

// The one output name left after the options; anything else is a mistake.
std::string TakeOutput(Args& args, const char* usage) {
  // Must be called after every TakeOption and TakeSelection, because any option still left in
  // `args` is rejected here as unknown.
  RejectUnknownOptions(args);
  if (args.size() != 1) throw UsageError(std::string("usage: ") + usage);
  return args.front();
}

int TakeInterval(Args& args) {
  const auto text = TakeOption(args, "--interval");
  // Without --interval every record of the view is kept.
  if (!text) return 1;
  const int interval = ToInt(*text, "--interval");
  if (interval < 1) throw UsageError("--interval must be at least 1");
  return interval;
}

constexpr const char* kExportUsage =
    "geolark-cli export LOG.nav --format nav|csv|gpx|nmea|kml [--interval N] [SELECTION] BASE";
constexpr const char* kKmzUsage =
    "geolark-cli kmz LOG.nav [--interval N] [--timezone H] [SELECTION] OUT.kmz";

}  // namespace

int CmdExport(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: %s\n\n"
        "Writes the view as the save command does: BASE plus the format's extension (.nav, .csv,\n"
        ".gpx, .nmea, .kml; always appended), keeping the first record, every N-th record of the\n"
        "view (--interval, default 1), every photo record and, for kml, the last record. The file\n"
        "is written completely or not at all. Prints the name of the file written.\n\n%s",
        kExportUsage, kSelectionHelp);
    return 0;
  }
  const std::string log = TakeLogFile(args, kExportUsage);
  const auto formatText = TakeOption(args, "--format");
  if (!formatText) throw UsageError("give the format: --format nav|csv|gpx|nmea|kml");
  static constexpr const char* kFormats[] = {"nav", "csv", "gpx", "nmea", "kml"};
  int format = 0;
  // The format number is 1-based in the order of kFormats, which is also the order of
  // ExportToFile's formats and extensions.
  for (int i = 0; i < 5; ++i) {
    if (*formatText == kFormats[i]) format = i + 1;
  }
  if (format == 0) throw UsageError("unknown format \"" + *formatText + "\"");
  const int interval = TakeInterval(args);
  const Selection selection = TakeSelection(args);
  const std::string base = TakeOutput(args, kExportUsage);
  // A trailing '/' would leave only an extension as the file name; ExportToFile rejects this as
  // well.
  if (!base.empty() && base.back() == '/') {
    throw UsageError("BASE names a file, not a folder: \"" + base + "\"");
  }
  TdmGeolark dm;
  dm.Settings.RecordInterval = interval;
  OpenLog(dm, log, selection);
  dm.ExportToFile(format, base);
  // The printed name is built like ExportToFile's: BASE + "." + the format's name, which equals
  // its extension.
  PrintOut("%s.%s\n", base.c_str(), kFormats[format - 1]);
  return 0;
}

int CmdKmz(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: %s\n\n"
        "Writes the view as a KMZ archive for Google Earth, as the KMZ conversion does: a Start\n"
        "placemark, one placemark for the first record, every N-th record (--interval, default\n"
        "1) and every record with a photo name, a Stop placemark and the Path (none for --poi).\n"
        "Photos whose FILENAME is a bare file name of a regular JPEG file are packed beside the\n"
        "document \"%s.kml\".\n"
        "Time stamps are the log times minus H hours (--timezone, -12 to 12, default 0).\n"
        "The work is done in a private folder beside OUT.kmz, removed afterwards.\n"
        "Prints the name of the archive written.\n\n%s",
        kKmzUsage, std::string(kAppTitle).c_str(), kSelectionHelp);
    return 0;
  }
  const std::string log = TakeLogFile(args, kKmzUsage);
  const int interval = TakeInterval(args);
  int timeZone = 0;
  if (const auto text = TakeOption(args, "--timezone")) {
    timeZone = ToInt(*text, "--timezone");
    if (timeZone < -12 || timeZone > 12) throw UsageError("--timezone must be -12 to 12");
  }
  const Selection selection = TakeSelection(args);
  const std::string out = TakeOutput(args, kKmzUsage);
  // Splits OUT into folder and file name. Example: "maps/trip.kmz" gives folder "maps/" and file
  // "trip.kmz". "trip.kmz" has no slash and gives folder "" and the whole name.
  const std::size_t slash = out.rfind('/');
  TdmGeolark dm;
  dm.Settings.RecordInterval = interval;
  dm.Settings.TimeZoneDifferent = timeZone;
  OpenLog(dm, log, selection);
  dm.KMZFolder = slash == std::string::npos ? std::string() : out.substr(0, slash + 1);
  dm.KMZFileName = slash == std::string::npos ? out : out.substr(slash + 1);
  // "maps/" leaves an empty file name, which is rejected before any work starts.
  if (dm.KMZFileName.empty()) throw UsageError("give the archive's file name: " + out);
  dm.KMZProgress = 1;
  dm.ExportToKMZ(dm.AppTitle);
  PrintOut("%s\n", out.c_str());
  // A non-empty note says why a folder left by an earlier conversion was not moved to the trash.
  // It goes to stderr so that stdout holds only the archive name.
  if (!dm.KMZLeftOverNote.Empty())
    std::fprintf(stderr, "%s\n", dm.KMZLeftOverNote.English().c_str());
  return 0;
}

}  // namespace geolark::cli
