// geolark-cli geotag: the automatic photo mapping over photos given on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/CliCommon.h"
#include "photo/PhotoExif.h"
#include "photo/PhotoFile.h"

namespace geolark::cli {

namespace {

// --offset-from PHOTO TIME: the offset that makes PHOTO's DateTimeOriginal read as TIME.
std::int64_t OffsetFrom(const TdmGeolark& dm, const std::string& photo, const std::string& time) {
  // Requiring exactly 19 characters demands the full "yyyy/mm/dd hh:nn:ss" form, e.g. "2020/05/01
  // 12:00:00". Any shorter text the parser might accept is still refused.
  const auto truly = ParseNavDateTime(time);
  if (!truly || time.size() != 19) {
    throw UsageError(
        "--offset-from takes a photo and its true time as \"yyyy/mm/dd hh:nn:ss\", not \"" + time +
        "\"");
  }
  // A photo without readable EXIF gives kNullDateTime, the same as a missing or unusable
  // DateTimeOriginal, so both end in the error below.
  const std::optional<TExifParams> exif = ReadExifParams(ReadPhotoFile(photo));
  const DateTime camera =
      exif ? dm.ConvertEXIFDateTimeToDateTime(exif->DateTimeOriginal) : kNullDateTime;
  if (camera == kNullDateTime) {
    throw GeolarkError("Cannot take the clock offset from \"" + photo +
                       "\": it has no usable EXIF DateTimeOriginal.");
  }
  // The offset is what gets added to the camera time to reach the true time. A camera reading
  // 12:02:30 for a true 12:00:00 gives -150 seconds, the "-00:02:30" of the help.
  const auto offset = OffsetFromPair(camera, *truly);
  if (!offset) throw UsageError("--offset-from: the offset would pass 9999 days");
  return *offset;
}

// The view as the nav export writes it (format 1, every record): the save command appends
// ".nav", so a name that already ends in it loses it first.
void SaveViewAsNav(TdmGeolark& dm, std::string fileName) {
  // The length test above 4 keeps a name that is just ".nav" from becoming empty. "out.nav"
  // becomes "out", and the export adds ".nav" back.
  if (fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".nav") == 0) {
    fileName.resize(fileName.size() - 4);
  }
  // An interval of 1 makes the export write every record, as the help text promises.
  dm.Settings.RecordInterval = 1;
  dm.ExportToFile(1, fileName);
}

}  // namespace

int CmdGeotag(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: geolark-cli geotag LOG.nav [SELECTION] [--save OUT.nav] [OPTIONS] PHOTO...\n\n"
        "Places JPEG photos on the view's track by their EXIF DateTimeOriginal and writes the\n"
        "position into their EXIF GPS tags, as the photo panel's automatic mapping does: first\n"
        "every mapping of the view is removed, then the photos are taken in the order given. A\n"
        "photo goes on the record of its very second, else on the next record when that lies\n"
        "less than 60 minutes away (on a new copy record at the photo's time when that record\n"
        "already carries a photo); otherwise it is not placed and not touched. Photos without\n"
        "EXIF data or capture time, and files that are not JPEGs, are skipped.\n\n"
        "Only the GPS tags change: the new GPS data goes into the photo's EXIF block (at its end,\n"
        "or into unused zero bytes that pad it) and every other byte stays. A photo whose EXIF\n"
        "block cannot be walked safely, or whose EXIF segment would pass 65,533 bytes, is left\n"
        "untouched, and its line says why.\n\n"
        "Raw camera files (CR2, CR3, NEF, ARW, DNG, ORF, RW2, RAF, PEF, ...) are placed the same\n"
        "way by the capture time the EXIF library reads in them, and are never written: their\n"
        "position goes into the XMP sidecar beside them (GPSVersionID, GPSLatitude,\n"
        "GPSLongitude, and with --write-altitude-time GPSAltitude and GPSTimeStamp). A sidecar\n"
        "they have (NAME.EXT.xmp or NAME.xmp) is edited, keeping everything else it holds; else\n"
        "NAME.EXT.xmp is made. A raw file and a JPEG given with the same folder, base name and\n"
        "capture time are one shot: the JPEG is placed, and the raw file goes onto its record.\n"
        "Formats the EXIF library does not read (Sigma X3F) are skipped with the reason.\n\n"
        "Options (each off by default):\n"
        "  --offset [-][D.]HH:MM:SS   the camera clock's offset, added to every photo's time\n"
        "                             (\"-00:02:30\": the camera was 2 1/2 minutes fast)\n"
        "  --offset-from PHOTO TIME   the offset that makes PHOTO's time read as TIME, the time\n"
        "                             (log clock, \"yyyy/mm/dd hh:nn:ss\") it was truly taken\n"
        "  --camera-zone              a photo with a zone tag (OffsetTimeOriginal, else "
        "OffsetTime)\n"
        "                             is matched in universal time: its time minus its zone\n"
        "                             against the log's time minus --timezone; one without the\n"
        "                             tag takes the offset\n"
        "  --timezone H               the log's time zone difference (hours to take from a log\n"
        "                             time to get universal time), -12 to 12, default 0\n"
        "  --interpolate              a photo between two records less than 60 minutes apart\n"
        "                             gets a new record at its time, its position and altitude\n"
        "                             interpolated between them\n"
        "  --write-altitude-time      also write GPSAltitude/Ref (metres) and GPSDateStamp and\n"
        "                             GPSTimeStamp (universal time of the record)\n"
        "  --unit metric|imperial|nautical   the log's unit (imperial and nautical logs hold\n"
        "                             altitudes in feet), default metric\n\n"
        "Prints one line per photo: the time matched (with the camera's own when they differ),\n"
        "the record it went on, and whether the GPS tags were written, or why it was skipped. A\n"
        "photo that cannot be opened or rewritten (gone, read-only) stops the run with an error;\n"
        "the photos before it keep their tags. --save writes the changed view as a nav file (also\n"
        "after such an error, so that it matches the tagged photos); \".nav\" is added when OUT\n"
        "lacks it.\n\n%s",
        kSelectionHelp);
    return 0;
  }
  // The log must come first: an option in its place is refused, so it is never taken as the nav
  // file.
  if (args.empty() || args[0].rfind("--", 0) == 0) {
    throw UsageError("give the nav file: geolark-cli geotag LOG.nav PHOTO...");
  }
  const std::string logFile = args[0];
  args.erase(args.begin());
  // Each Take call removes its option from args. All of them must run before RejectUnknownOptions,
  // so that what is left is only the photo list.
  const auto save = TakeOption(args, "--save");
  TdmGeolark dm;
  TPhotoOptions& options = dm.PhotoOptions;
  const auto offset = TakeOption(args, "--offset");
  // Takes the two words after --offset-from: the photo and its true time.
  const auto offsetFrom = TakeOptionValues(args, "--offset-from", 2);
  if (offset && !offsetFrom.empty()) throw UsageError("give --offset or --offset-from, not both");
  if (offset) {
    const auto seconds = ParseClockOffset(*offset);
    if (!seconds) {
      throw UsageError(
          "--offset takes [-][D.]HH:MM:SS (for instance -00:02:30 or 1.02:00:00), not \"" +
          *offset + "\"");
    }
    // ClockOffset holds seconds, as ParseClockOffset returns them.
    options.ClockOffset = *seconds;
  }
  options.CameraZone = TakeFlag(args, "--camera-zone");
  options.Interpolate = TakeFlag(args, "--interpolate");
  options.WriteAltitudeTime = TakeFlag(args, "--write-altitude-time");
  if (const auto text = TakeOption(args, "--timezone")) {
    const int timeZone = ToInt(*text, "--timezone");
    if (timeZone < -12 || timeZone > 12) throw UsageError("--timezone must be -12 to 12");
    dm.Settings.TimeZoneDifferent = timeZone;
  }
  if (const auto unit = TakeOption(args, "--unit")) dm.Settings.MesureUnit = ParseUnit(*unit);
  const Selection selection = TakeSelection(args);
  RejectUnknownOptions(args);
  if (args.empty()) throw UsageError("give at least one photo");
  // Runs only after every option has been checked, so a usage error is reported before any photo
  // is read.
  if (!offsetFrom.empty()) {
    options.ClockOffset = OffsetFrom(dm, offsetFrom[0], offsetFrom[1]);
    PrintOut("camera clock offset %s, taken from %s\n",
             FormatClockOffset(options.ClockOffset).c_str(), offsetFrom[0].c_str());
  }

  // The selection narrows the view. A selection that leaves no records is an error before any
  // mapping is removed.
  OpenLog(dm, logFile, selection);
  if (dm.CDSGeolark.IsEmpty()) {
    throw GeolarkError("The view of \"" + logFile + "\" holds no records: nothing to map to.");
  }
  std::vector<std::string> photos;
  photos.reserve(args.size());
  // Paths become absolute when possible, else stay as given. photos is filled index for index from
  // args, so the callback's i also indexes args. Each line then shows the path as the user typed
  // it.
  for (const auto& a : args) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(a, ec);
    photos.push_back(ec ? a : absolute.string());
  }

  // Every earlier mapping of the view is cleared before the new placements, as the help describes.
  dm.DeleteAllMapping();
  dm.PhotoMappingActive = true;
  std::string failure;
  // Only GeolarkError is caught. The view is then still saved to match the photos already tagged,
  // and the error is thrown again afterwards; any other exception skips --save.
  try {
    dm.PhotoGPSMapping(photos, [&](std::size_t i, const TPhotoPlacement& p) {
      PrintOut("%s: %s\n", args[i].c_str(), PlacementText(p).c_str());
    });
  } catch (const GeolarkError& e) {
    failure = e.what();
  }
  if (save) SaveViewAsNav(dm, *save);
  // Raised as a new GeolarkError carrying only the message text.
  if (!failure.empty()) throw GeolarkError(failure);
  return 0;
}

}  // namespace geolark::cli
