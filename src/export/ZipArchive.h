// A zip archive written completely or not at all (libzip). Entries are gathered first; the
// archive is written only by Commit(), which reports libzip's error. An archive dropped without a
// successful Commit() is discarded and an earlier file of that name stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/UserText.h"

struct zip;

namespace geolark {

class ZipArchive {
 public:
  // Starts a new archive that will replace `fileName`; throws GeolarkError naming the file.
  explicit ZipArchive(std::string fileName);
  ~ZipArchive();
  ZipArchive(ZipArchive&& other) noexcept;
  ZipArchive& operator=(ZipArchive&&) = delete;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Adds the file `sourcePath` as the entry `entryName` (read when the archive is written),
  // stored when `store` is set, else deflated at level 9.
  void AddFile(const std::string& entryName, const std::string& sourcePath, bool store);
  // Adds the file `deflatedPath`, which already holds a raw deflate stream (made at the maximum
  // level) of `size` bytes with the CRC-32 `crc`, as the entry `entryName`, copied as it is.
  void AddDeflated(const std::string& entryName, const std::string& deflatedPath,
                   std::uint64_t size, std::uint32_t crc);
  void Commit();

  const std::string& FileName() const { return fileName_; }

 private:
  [[noreturn]] void Fail(const UserText& cause);
  // Entries unpack as mode 0644.
  void SetEntryMode(std::uint64_t index);

  std::string fileName_;
  zip* archive_ = nullptr;
};

// Whether a file of this name is stored without compression in a KMZ archive (already compressed
// kinds such as jpg, png, zip, mp3; letter case ignored).
bool IsStoredInArchive(std::string_view fileName);

}  // namespace geolark
