// Files opened and folders filled without being led elsewhere by what a folder holds: inputs are
// read only when they are regular files (a FIFO or a device would block or never end), folders
// the program fills are never entered through a symbolic link, and copies are written under fresh
// names and renamed into place.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/UserText.h"

namespace geolark {

// A file descriptor closed with the object.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  int get() const { return fd_; }
  // Gives up the descriptor without closing it.
  int release() { return std::exchange(fd_, -1); }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens `path` (a symbolic link to a regular file is followed) for reading when it is a regular
// file, without blocking on a FIFO or device. On failure the handle is empty, `cause` tells why
// ("it is not a regular file", or the system's text) and errno keeps the system's error (ENOENT
// for a missing file).
FileHandle OpenRegularFile(const std::string& path, UserText& cause);

// Whether `name` can name a file inside a folder: not empty, not "." or "..", without a folder
// separator ("/" or "\") and without a NUL byte.
bool IsBareFileName(std::string_view name);

// Copies `source`, when it is a regular file that starts with the JPEG start-of-image marker
// (FF D8), into the folder `folderFd` as `name` (a bare file name): the copy is written under a
// fresh name (created exclusively, never through a link) and renamed over `name`, so that a link
// or file of that name is replaced, never written through. False, with nothing left behind, when
// the source is no such file or anything fails.
bool CopyJpegInto(const std::string& source, int folderFd, const std::string& name);
// The same for any regular file (`requireJpeg` false).
bool CopyRegularFileInto(const std::string& source, int folderFd, const std::string& name,
                         bool requireJpeg);

// Writes `bytes` into the folder `folderFd` as `name` (a bare file name), under a fresh name
// first and renamed over `name`, as CopyJpegInto does. False, with nothing left behind, when
// anything fails.
bool WriteBytesInto(int folderFd, const std::string& name, std::string_view bytes);

// Opens the folder `path` that the program fills or empties. A symbolic link in its place is
// removed (the link only; what it points to stays untouched) and a real folder made in its stead;
// a missing folder is made. Empty handle, with `cause`, when the place holds anything else or the
// folder cannot be made or opened.
FileHandle OpenOwnFolder(const std::string& path, UserText& cause);

// Removes the regular files directly inside the folder `folderFd`; links, folders and other kinds
// stay, and so do names starting with "." when `keepHidden` is set.
void RemoveRegularFilesIn(int folderFd, bool keepHidden);

// Names of the regular files directly inside the folder `folderFd` (not links), sorted; and
// whether the folder holds anything else besides them.
std::vector<std::string> RegularFilesIn(int folderFd, bool* holdsOthers = nullptr);

}  // namespace geolark
