// The photo copies of the map page in TempPhoto: one copy per photo file, kept from one page to
// the next while neither the photo nor the copy changed.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "store/SafeFile.h"

namespace geolark {

// Makes the picture of one photo for the page: `name` in the folder `folderFd` from the photo
// file `source`. The one place that decides what the page's picture of a photo is.
bool CopyPhotoForPage(const std::string& source, int folderFd, const std::string& name);

class TTempPhotoFolder {
 public:
  // Opens (or makes) the folder; a link in its place is replaced by a real folder. The copies of
  // earlier pages and the list of where they came from (a hidden file in the folder) are read.
  explicit TTempPhotoFolder(std::string path);

  bool IsOpen() const { return static_cast<bool>(dir_); }

  // The file name of the copy of the photo `source` for the record numbered n: the copy made
  // for an earlier record of this pass, else n + ".jpg". The copy is made when it is missing or
  // when the photo or the copy changed since it was made (a copy of an earlier page under
  // another name is renamed); a photo that cannot be copied leaves no file under its name.
  std::string CopyFor(const std::string& source, std::int32_t n);

  // Removes the ordinary files that no record of this pass uses and writes the list of copies.
  // Hidden files and what is not an ordinary file stay.
  void Finish();

  // The name of the list of copies inside the folder.
  static constexpr const char* kIndexName = ".geolark-photos";

 private:
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Copy {
    std::string source;
    Stamp sourceStamp;
    Stamp copyStamp;
  };
  static bool StampOf(const std::string& path, Stamp& stamp);
  bool StampIn(const std::string& name, Stamp& stamp) const;
  bool StillValid(const std::string& name, const Copy& copy, const Stamp& source) const;
  void ReadIndex();

  std::string path_;
  FileHandle dir_;
  std::map<std::string, Copy> copies_;           // by copy name: what each copy was made from
  std::map<std::string, std::string> thisPass_;  // photo path -> copy name in this pass
  std::set<std::string> claimed_;                // copy names used by this pass
};

}  // namespace geolark
