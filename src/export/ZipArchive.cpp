#include "export/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <utility>

#include "store/NavFile.h"

namespace geolark {

ZipArchive::ZipArchive(std::string fileName) : fileName_(std::move(fileName)) {
  int error = 0;
  archive_ = zip_open(fileName_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const std::string cause = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw GeolarkError("Cannot create \"" + fileName_ + "\": " + cause + ".");
  }
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : fileName_(std::move(other.fileName_)), archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive::~ZipArchive() {
  if (archive_) zip_discard(archive_);
}

void ZipArchive::Fail(const std::string& cause) {
  throw GeolarkError("Cannot write \"" + fileName_ + "\": " + cause + ".");
}

void ZipArchive::AddFile(const std::string& entryName, const std::string& sourcePath, bool store) {
  if (!archive_) Fail("the archive is closed");
  zip_source_t* source = zip_source_file(archive_, sourcePath.c_str(), 0, -1);
  if (!source) Fail(std::string(zip_strerror(archive_)) + " (" + sourcePath + ")");
  const zip_int64_t index =
      zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    Fail(std::string(zip_strerror(archive_)) + " (" + entryName + ")");
  }
  const zip_uint64_t i = static_cast<zip_uint64_t>(index);
  if (zip_set_file_compression(archive_, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9) !=
      0) {
    Fail(zip_strerror(archive_));
  }
}

void ZipArchive::Commit() {
  if (!archive_) Fail("the archive is closed");
  if (zip_close(archive_) != 0) {
    // zip_close keeps the archive open on failure: take its message, then drop it.
    const std::string cause = zip_strerror(archive_);
    zip_discard(std::exchange(archive_, nullptr));
    Fail(cause);
  }
  archive_ = nullptr;
}

bool IsStoredInArchive(std::string_view fileName) {
  static constexpr std::array<std::string_view, 26> kStored = {
      "gif", "png",  "z",   "zip", "zoo", "arc", "lzh",    "arj", "taz",
      "tgz", "lha",  "rar", "ace", "cab", "gz",  "gzip",   "jar", "exe",
      "jpg", "jpeg", "7zp", "mp3", "wmv", "wma", "dvr-ms", "avi"};
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(fileName.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return std::find(kStored.begin(), kStored.end(), ext) != kStored.end();
}

}  // namespace geolark
