// geolark-cli geotag: the automatic photo mapping over photos given on the command line.
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/CliCommon.h"

namespace geolark::cli {

namespace {

std::string Describe(const TPhotoPlacement& p) {
  using Kind = TPhotoPlacement::Kind;
  const std::string tags =
      p.tagged
          ? ", GPS tags written"
          : ", GPS tags not written" +
                (p.refusal.empty() ? std::string() : " (photo left untouched: " + p.refusal + ")");
  switch (p.kind) {
    case Kind::Placed:
      return FormatNavDateTime(p.photoTime) + " -> record " + FormatNavDateTime(p.recordTime) +
             tags;
    case Kind::Copied:
      return FormatNavDateTime(p.photoTime) + " -> new copy record " +
             FormatNavDateTime(p.photoTime) + " with the position of record " +
             FormatNavDateTime(p.recordTime) + tags;
    case Kind::InLog:
      return FormatNavDateTime(p.photoTime) + " -> skipped: already in the log at record " +
             FormatNavDateTime(p.recordTime);
    case Kind::NotJpeg:
      return "skipped: not a readable JPEG";
    case Kind::NoExif:
      return "skipped: no EXIF data";
    case Kind::NoTime:
      return "skipped: no usable DateTimeOriginal";
    case Kind::TooFar:
      return FormatNavDateTime(p.photoTime) + " -> skipped: 60 minutes or more from record " +
             FormatNavDateTime(p.recordTime);
    case Kind::PathTooLong:
      return "skipped: the full path is longer than 255 characters";
  }
  return {};
}

// The view as the nav export writes it (format 1, every record): the save command appends
// ".nav", so a name that already ends in it loses it first.
void SaveViewAsNav(TdmGeolark& dm, std::string fileName) {
  if (fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".nav") == 0) {
    fileName.resize(fileName.size() - 4);
  }
  dm.Settings.RecordInterval = 1;
  dm.ExportToFile(1, fileName);
}

}  // namespace

int CmdGeotag(Args args) {
  if (WantsHelp(args)) {
    std::printf(
        "Usage: geolark-cli geotag LOG.nav [SELECTION] [--save OUT.nav] PHOTO...\n\n"
        "Places JPEG photos on the view's track by their EXIF DateTimeOriginal and writes the\n"
        "position into their EXIF GPS tags, as the photo panel's automatic mapping does: first\n"
        "every mapping of the view is removed, then the photos are taken in the order given. A\n"
        "photo goes on the record of its very second, else on the next record when that lies\n"
        "less than 60 minutes away (on a new copy record at the photo's time when that record\n"
        "already carries a photo); otherwise it is not placed and not touched. Photos without\n"
        "EXIF data or capture time, and files that are not JPEGs, are skipped.\n\n"
        "Only the GPS tags change: the new GPS data is appended to the photo's EXIF block and\n"
        "every other byte stays. A photo whose EXIF block cannot be walked safely, or whose EXIF\n"
        "segment would pass 65,533 bytes, is left untouched, and its line says why.\n\n"
        "Prints one line per photo: where it went, or why it was skipped. A photo that cannot be\n"
        "opened or rewritten (gone, read-only) stops the run with an error; the photos before it\n"
        "keep their tags. --save writes the changed view as a nav file (also after such an\n"
        "error, so that it matches the tagged photos); \".nav\" is added when OUT lacks it.\n\n%s",
        kSelectionHelp);
    return 0;
  }
  if (args.empty() || args[0].rfind("--", 0) == 0) {
    throw UsageError("give the nav file: geolark-cli geotag LOG.nav PHOTO...");
  }
  const std::string logFile = args[0];
  args.erase(args.begin());
  const auto save = TakeOption(args, "--save");
  const Selection selection = TakeSelection(args);
  RejectUnknownOptions(args);
  if (args.empty()) throw UsageError("give at least one photo");

  TdmGeolark dm;
  OpenLog(dm, logFile, selection);
  if (dm.CDSGeolark.IsEmpty()) {
    throw GeolarkError("The view of \"" + logFile + "\" holds no records: nothing to map to.");
  }
  std::vector<std::string> photos;
  photos.reserve(args.size());
  for (const auto& a : args) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(a, ec);
    photos.push_back(ec ? a : absolute.string());
  }

  dm.DeleteAllMapping();
  dm.PhotoMappingActive = true;
  std::string failure;
  try {
    dm.PhotoGPSMapping(photos, [&](std::size_t i, const TPhotoPlacement& p) {
      PrintOut("%s: %s\n", args[i].c_str(), Describe(p).c_str());
    });
  } catch (const GeolarkError& e) {
    failure = e.what();
  }
  if (save) SaveViewAsNav(dm, *save);
  if (!failure.empty()) throw GeolarkError(failure);
  return 0;
}

}  // namespace geolark::cli
