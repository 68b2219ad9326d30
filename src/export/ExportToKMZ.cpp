// ExportToKMZ: the view as a KMZ archive for Google Earth: the placemark document and the photos
// of its placemarks, packed at the archive's root.
//
// The deflated document and the photo copies are made in a private working folder (mkdtemp, beside
// the archive) that nothing else can plant links or files in; a folder "~" + document name left in
// the archive's folder by an earlier run is packed as well and goes to the desktop trash
// afterwards, but only when it is a real folder holding nothing but regular files, every one of
// them in the archive: a link in its place is never followed, and a file that did not go into the
// archive keeps the folder where it is (KMZLeftOverNote says which).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/ExportTexts.h"
#include "export/ParallelDeflate.h"
#include "export/Trash.h"
#include "export/ZipArchive.h"
#include "export/class_KMZ.h"
#include "photo/RawPhoto.h"
#include "store/DataModuleGeolark.h"
#include "store/SafeFile.h"
#include "store/TextForms.h"

namespace geolark {

namespace fs = std::filesystem;

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// The private working folder: removed with everything in it however the conversion ends.
class WorkFolder {
 public:
  WorkFolder(const std::string& besideFolder, const std::string& documentName) {
    std::string pattern = besideFolder + ".~" + documentName + ".XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      const std::string shown = besideFolder.empty() ? std::string(".") : besideFolder;
      throw GeolarkError("ErrorKmzCannotConvertIn", "Cannot convert to KMZ in \"%1\": %2.",
                         {shown, SystemCause(errno)});
    }
    path_ = pattern;
    for (auto [name, handle] :
         {std::pair{"photos", &photos_}, std::pair{"left-over", &leftOver_}}) {
      UserText cause;
      *handle = OpenOwnFolder(path_ + "/" + name, cause);
      if (!*handle) {
        Remove();
        throw GeolarkError("ErrorKmzCannotMake", "Cannot convert to KMZ: cannot make \"%1\": %2.",
                           {path_ + "/" + name, cause});
      }
    }
  }
  ~WorkFolder() { Remove(); }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string PhotoPath() const { return path_ + "/photos"; }
  int Photos() const { return photos_.get(); }
  // The copies of the files of a left-over folder, apart from the walk's own.
  std::string LeftOverPath() const { return path_ + "/left-over"; }
  int LeftOver() const { return leftOver_.get(); }

 private:
  void Remove() {
    photos_ = FileHandle();
    leftOver_ = FileHandle();
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);  // links inside are removed, not followed
  }

  std::string path_;
  FileHandle photos_;
  FileHandle leftOver_;
};

// A folder "~" + document name left from an earlier run, opened only when it is a real folder.
struct LeftOverFolder {
  std::string path;
  FileHandle folder;
  struct stat identity {};
};

LeftOverFolder OpenLeftOver(const std::string& path) {
  LeftOverFolder left;
  left.path = path;
  left.folder = FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (left.folder && ::fstat(left.folder.get(), &left.identity) != 0) left.folder = FileHandle();
  return left;
}

// Whether two files hold the same bytes.
bool SameContent(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  if (fs::file_size(a, ec1) != fs::file_size(b, ec2) || ec1 || ec2) return false;
  UserText cause;
  const FileHandle fa = OpenRegularFile(a, cause);
  const FileHandle fb = OpenRegularFile(b, cause);
  if (!fa || !fb) return false;
  char bufA[65536], bufB[65536];
  for (;;) {
    const ssize_t na = ::read(fa.get(), bufA, sizeof bufA);
    if (na < 0) return false;
    std::size_t got = 0;
    while (got < static_cast<std::size_t>(na)) {
      const ssize_t nb = ::read(fb.get(), bufB + got, static_cast<std::size_t>(na) - got);
      if (nb <= 0) return false;
      got += static_cast<std::size_t>(nb);
    }
    if (std::memcmp(bufA, bufB, got) != 0) return false;
    if (na == 0) {
      char extra;
      return ::read(fb.get(), &extra, 1) == 0;
    }
  }
}

// Packs the document and every photo copy at the archive's root; a photo never takes the
// document's name, and no entry replaces another: the copies of the walk come first, then the
// files left by an earlier run whose entry name is still free. Answers the names of the left-over
// files that are in the archive: packed, or the same bytes as the photo packed under their name.
std::set<std::string> PackArchive(const std::string& archiveName, const std::string& deflatedFile,
                                  const ParallelDeflate& document, const std::string& documentEntry,
                                  const WorkFolder& work) {
  ZipArchive archive(archiveName);
  archive.AddDeflated(documentEntry, deflatedFile, document.Size(), document.Crc());
  std::map<std::string, std::string> entries;  // entry name -> the file packed under it
  std::set<std::string> leftOverPacked;
  for (const bool walk : {true, false}) {
    const std::string folder = walk ? work.PhotoPath() : work.LeftOverPath();
    for (const auto& name : RegularFilesIn(walk ? work.Photos() : work.LeftOver())) {
      if (name.rfind(".geolark-copy-", 0) == 0) continue;  // a copy that did not finish
      if (SameNameIgnoringCase(name, documentEntry)) continue;
      const std::string file = folder + "/" + name;
      const std::string entry = XmlCharacters(name);
      const auto [at, added] = entries.emplace(entry, file);
      if (added) {
        archive.AddFile(entry, file, IsStoredInArchive(name));
        if (!walk) leftOverPacked.insert(name);
      } else if (!walk && SameContent(at->second, file)) {
        leftOverPacked.insert(name);
      }
    }
  }
  archive.Commit();
  return leftOverPacked;
}

// What becomes of the left-over folder once the archive is written: it goes to the desktop trash
// when every file in it is in the archive and it holds nothing else; otherwise it stays as it is.
// Answers a note for the user when it stays, empty when it went or there was none.
UserText SettleLeftOver(const LeftOverFolder& left, const std::set<std::string>& packed) {
  if (!left.folder) return {};
  bool others = false;
  std::vector<std::string> kept;
  for (const auto& name : RegularFilesIn(left.folder.get(), &others)) {
    if (!packed.count(name)) kept.push_back(name);
  }
  const auto stays = [&](UserText why) {
    return UserText("KmzLeftOverStays",
                    "The folder \"%1\" left by an earlier conversion stays: %2.",
                    {left.path, std::move(why)});
  };
  if (!kept.empty()) {
    std::string names;
    for (std::size_t i = 0; i < kept.size() && i < 20; ++i) {
      names += (i ? ", " : "") + ("\"" + kept[i] + "\"");
    }
    if (kept.size() > 20) names += ", ...";
    return stays(kept.size() == 1
                     ? UserText("KmzLeftOverFileKept",
                                "1 file in it is not in the archive (not a JPEG photo, or its name "
                                "was taken): %1",
                                {names})
                     : UserText("KmzLeftOverFilesKept",
                                "%1 files in it are not in the archive (not a JPEG photo, or its "
                                "name was taken): %2",
                                {std::to_string(kept.size()), names}));
  }
  if (others) return stays(UserText("KmzLeftOverMore", "it holds more than files"));
  struct stat now {};
  if (::lstat(left.path.c_str(), &now) != 0 || !S_ISDIR(now.st_mode) ||
      now.st_dev != left.identity.st_dev || now.st_ino != left.identity.st_ino) {
    return stays(UserText("KmzLeftOverChanged", "it changed while the archive was made"));
  }
  if (!MoveToTrash(left.path))
    return stays(UserText("KmzLeftOverNotTrashed", "it could not be moved to the trash"));
  return {};
}

void CheckArchiveName(const std::string& folder, const std::string& fileName) {
  const std::string full = folder + fileName;
  if (fileName.empty() || fileName == "." || fileName == ".." ||
      fileName.find('/') != std::string::npos) {
    throw GeolarkError("ErrorCannotWriteArchive", "Cannot write the archive \"%1\": %2.",
                       {full, UserText("CauseGiveFileName", "give a file name, not a folder")});
  }
  struct stat st {};
  if (::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw GeolarkError("ErrorCannotWriteArchive", "Cannot write the archive \"%1\": %2.",
                       {full, UserText("CauseIsAFolder", "it is a folder")});
  }
  if (!folder.empty()) {
    if (::stat(folder.c_str(), &st) != 0) {
      throw GeolarkError(
          "ErrorCannotWriteArchive", "Cannot write the archive \"%1\": %2.",
          {full, errno == ENOENT
                     ? UserText("CauseFolderMissing", "the folder \"%1\" does not exist", {folder})
                     : UserText("CauseFolderProblem", "the folder \"%1\" %2",
                                {folder, SystemCause(errno)})});
    }
    if (!S_ISDIR(st.st_mode)) {
      throw GeolarkError("ErrorCannotWriteArchive", "Cannot write the archive \"%1\": %2.",
                         {full, UserText("CauseNotAFolder", "\"%1\" is not a folder", {folder})});
    }
  }
}

}  // namespace

void TdmGeolark::ExportToKMZ(const std::string& documentName) {
  CheckArchiveName(KMZFolder, KMZFileName);
  // Storing RecordInterval and TimeZoneDifferent belongs to the settings storage of the caller.
  const int interval = Settings.RecordInterval;
  const DateTime zoneShift = static_cast<DateTime>(Settings.TimeZoneDifferent) * 3600;
  const std::string documentEntry = documentName + ".kml";

  WorkFolder work(KMZFolder, documentName);
  // Named in messages only: the document is never a file of its own.
  const std::string documentFile = work.Path() + "/" + documentEntry;
  // Files left by an earlier run are packed too, after the walk's copies.
  KMZLeftOverNote = {};
  const LeftOverFolder leftOver = OpenLeftOver(KMZFolder + "~" + documentName);
  if (leftOver.folder) {
    // Read through the folder that was opened and checked, never through its name again; like
    // every photo, only JPEG files are taken.
    const std::string pinned = "/proc/self/fd/" + std::to_string(leftOver.folder.get()) + "/";
    for (const auto& name : RegularFilesIn(leftOver.folder.get())) {
      CopyJpegInto(pinned + name, work.LeftOver(), name);
    }
  }
  // The entry name of each photo the walk copied, with the file it came from: a second photo
  // whose name reads the same in the archive gets no picture rather than replacing the first.
  std::map<std::string, std::string> entrySources;

  // The document is deflated (at level 9, on every processor) as it is written, into a working
  // file that goes into the archive as it is: the text itself is never held or stored whole.
  const std::string deflatedFile = work.Path() + "/document.deflate";
  const FileHandle deflated(
      ::open(deflatedFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!deflated) {
    throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                       {documentFile, SystemCause(errno)});
  }
  ParallelDeflate deflater(deflated.get(), documentFile, 9);
  TKMZ kmz(documentName);
  kmz.StreamTo([&deflater](std::string_view text) { deflater.Write(text); });
  std::exception_ptr failure;
  const std::size_t recNo = CDSGeolark.RecNo();
  CDSGeolark.DisableControls();
  try {
    kmz.IsLandMark = FilterType < 0;
    const std::size_t count = CDSGeolark.RecordCount();
    std::int64_t placemarks = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t n = i + 1;
      try {
        CDSGeolark.MoveTo(n);
        const LogRecord& r = CDSGeolark.Current();
        const RecordTexts& t = CDSGeolark.TextsOf(r);
        if (n == count) kmz.Stop = true;
        // A photo name of more than three characters keeps the record, even without its file.
        if (KeepForExport(n, count, interval, t.filename.size() > 3, kmz.Stop)) {
          ++placemarks;
          kmz.SeqNo = std::to_string(placemarks);
          kmz.Latitude = FloatToText(r.SignedLatitude());
          kmz.Longitude = FloatToText(r.SignedLongitude());
          // A null altitude reads as 0.
          kmz.Altitude.clear();
          AppendInteger(kmz.Altitude, r.altitude);
          kmz.Speed = SpeedToInt32(r.speed);
          kmz.StartName = FormatNavDateTime(r.dateTime);
          kmz.Name =
              kmz.StartName + " Altitude: " + kmz.Altitude + " Speed: " + std::to_string(kmz.Speed);
          kmz.TimeStamp.clear();
          AppendIsoDateTime(kmz.TimeStamp, r.dateTime - zoneShift);
          // A raw photo is shown by its largest embedded JPEG preview, packed as NAME.EXT.jpg.
          kmz.PicName = PictureNameOf(t.filename);
          // Only a bare file name that is not the document's own names a photo, and only a
          // regular JPEG file (or a raw file's JPEG preview) is copied; a copy that fails leaves
          // the placemark without picture.
          const std::string source = PhotoFullPath(t);
          const std::string entry = XmlCharacters(kmz.PicName);
          const auto taken = entrySources.find(entry);
          kmz.withPic = IsBareFileName(kmz.PicName) &&
                        !SameNameIgnoringCase(kmz.PicName, documentEntry) &&
                        (taken == entrySources.end() || taken->second == source) &&
                        CopyPhotoPictureInto(source, work.Photos(), kmz.PicName);
          if (kmz.withPic) entrySources.emplace(entry, source);
          kmz.AddPlacemark();
        }
      } catch (const GeolarkError&) {
        throw;  // the document cannot be written
      } catch (const std::exception&) {
        // An error while handling one record is ignored; the record counts as handled.
      }
      KMZProgress.fetch_add(1, std::memory_order_relaxed);
    }
    kmz.EndStream();
    deflater.Finish();
    const auto packed =
        PackArchive(KMZFolder + KMZFileName, deflatedFile, deflater, documentEntry, work);
    KMZLeftOverNote = SettleLeftOver(leftOver, packed);
  } catch (...) {
    failure = std::current_exception();
  }
  if (recNo > 0) CDSGeolark.MoveTo(recNo);
  CDSGeolark.EnableControls();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace geolark
