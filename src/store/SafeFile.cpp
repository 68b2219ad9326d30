/*
 * Copies, writes and lists files in a folder the program owns, without being led elsewhere by
 * links or special files there. OpenRegularFile opens a source only when it is a regular file, and
 * OpenOwnFolder yields a folder descriptor that the other calls take as folderFd.
 * CopyRegularFileInto and WriteBytesInto write into a temporary created by CreateFreshFile, then
 * rename it over the target. ForEachEntry walks a folder for the two listing calls; FileHandle
 * owns each descriptor on the way.
 */
#include "store/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace geolark {

// A negative fd_ marks an empty handle, so nothing is closed twice after a move or release.
FileHandle::~FileHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

// The self-check keeps self-assignment from closing the descriptor it would then keep.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

FileHandle OpenRegularFile(const std::string& path, UserText& cause) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) {
    // errno is saved first and put back after SystemCause, so the caller sees the open's error
    // whatever that call does to errno.
    const int error = errno;
    cause = SystemCause(error);
    errno = error;
    return {};
  }
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) {
    const int error = errno;
    cause = SystemCause(error);
    errno = error;
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    cause = S_ISDIR(st.st_mode) ? UserText("CauseFolderNotFile", "it is a folder, not a file")
                                : UserText("CauseNotRegularFile", "it is not a regular file");
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return {};
  }
  // Blocking mode is restored for the reads that follow; when F_GETFL fails, the flags are left as
  // they are.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

bool IsBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The view is built with length 3 so that the NUL byte is searched for too; a plain literal
  // would end before it.
  return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

namespace {

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A zero-byte write would loop forever, so it counts as failure.
    if (n == 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A name for a copy in progress that no other file in the folder has: made with O_EXCL, so that
// nothing planted under it (a link) is ever written through.
FileHandle CreateFreshFile(int folderFd, std::string& tempName) {
  // The pid tells processes apart and the atomic counter tells threads of one process apart; only
  // EEXIST leads to another try, up to 100 names.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = ".geolark-copy-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + ".part";
    FileHandle out(::openat(folderFd, tempName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (out) return out;
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace

bool CopyRegularFileInto(const std::string& source, int folderFd, const std::string& name,
                         bool requireJpeg) {
  if (!IsBareFileName(name)) return false;
  UserText cause;
  const FileHandle in = OpenRegularFile(source, cause);
  if (!in) return false;
  // Only this first read's bytes are checked against the JPEG marker, so an empty source fails
  // when requireJpeg is set; without it, an empty source gives an empty copy.
  char buffer[1 << 16];
  ssize_t got = 0;
  do {
    got = ::read(in.get(), buffer, sizeof buffer);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return false;
  if (requireJpeg && (got < 2 || static_cast<unsigned char>(buffer[0]) != 0xFF ||
                      static_cast<unsigned char>(buffer[1]) != 0xD8)) {
    return false;
  }
  std::string tempName;
  FileHandle out = CreateFreshFile(folderFd, tempName);
  if (!out) return false;
  bool ok = true;
  // The first chunk, already read for the check, is written before the next read.
  while (got > 0 && ok) {
    ok = WriteAll(out.get(), buffer, static_cast<std::size_t>(got));
    do {
      got = ::read(in.get(), buffer, sizeof buffer);
    } while (got < 0 && errno == EINTR);
    if (got < 0) ok = false;
  }
  // release keeps the handle from closing again, and a failing close counts as a failed copy,
  // since write errors can show up only then.
  if (::close(out.release()) != 0) ok = false;
  // The rename stays within one folder and replaces whatever has the target name, a link included,
  // rather than writing through it.
  if (ok) ok = ::renameat(folderFd, tempName.c_str(), folderFd, name.c_str()) == 0;
  // On any failure, the rename included, the temporary is removed so that nothing is left behind.
  if (!ok) ::unlinkat(folderFd, tempName.c_str(), 0);
  return ok;
}

bool WriteBytesInto(int folderFd, const std::string& name, std::string_view bytes) {
  if (!IsBareFileName(name)) return false;
  std::string tempName;
  FileHandle out = CreateFreshFile(folderFd, tempName);
  if (!out) return false;
  bool ok = WriteAll(out.get(), bytes.data(), bytes.size());
  if (::close(out.release()) != 0) ok = false;
  if (ok) ok = ::renameat(folderFd, tempName.c_str(), folderFd, name.c_str()) == 0;
  if (!ok) ::unlinkat(folderFd, tempName.c_str(), 0);
  return ok;
}

bool CopyJpegInto(const std::string& source, int folderFd, const std::string& name) {
  return CopyRegularFileInto(source, folderFd, name, true);
}

FileHandle OpenOwnFolder(const std::string& path, UserText& cause) {
  struct stat st {};
  // lstat, not stat, so that a link in the place is seen as a link and not as what it points to.
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      // A link is never followed: it goes, and a real folder takes its place.
      if (::unlink(path.c_str()) != 0) {
        cause = SystemCause(errno);
        return {};
      }
      if (::mkdir(path.c_str(), 0755) != 0) {
        cause = SystemCause(errno);
        return {};
      }
    } else if (!S_ISDIR(st.st_mode)) {
      cause = UserText("CauseInTheWay", "it is in the way: it is not a folder");
      return {};
    }
  } else if (errno == ENOENT) {
    // EEXIST is let through when something appeared there after lstat; the open below then refuses
    // it unless it is a real folder.
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
      cause = SystemCause(errno);
      return {};
    }
  } else {
    cause = SystemCause(errno);
    return {};
  }
  // O_NOFOLLOW: a link put in its place since is refused rather than entered.
  FileHandle folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder) {
    cause = errno == ELOOP ? UserText("CauseSymbolicLink", "it is a symbolic link")
                           : SystemCause(errno);
    return {};
  }
  return folder;
}

namespace {

template <typename Visit>
void ForEachEntry(int folderFd, Visit&& visit) {
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
  // used; the duplicate shares the read position, hence the rewind below.
  const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return;
  DIR* dir = ::fdopendir(copy);
  if (!dir) {
    ::close(copy);
    return;
  }
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link count as not regular; an entry that cannot be examined (for
    // instance, one removed meanwhile) counts as not regular either.
    const bool known = ::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    visit(std::string(name), known && S_ISREG(st.st_mode));
  }
  ::closedir(dir);
}

}  // namespace

void RemoveRegularFilesIn(int folderFd, bool keepHidden) {
  std::vector<std::string> names;
  ForEachEntry(folderFd, [&](const std::string& name, bool regular) {
    // Entry names are never empty here, so front() has a character to read.
    if (regular && !(keepHidden && name.front() == '.')) names.push_back(name);
  });
  // Removal waits until the listing is complete, so the folder is not changed while it is read;
  // failures are ignored.
  for (const auto& name : names) ::unlinkat(folderFd, name.c_str(), 0);
}

std::vector<std::string> RegularFilesIn(int folderFd, bool* holdsOthers) {
  std::vector<std::string> names;
  bool others = false;
  ForEachEntry(folderFd, [&](const std::string& name, bool regular) {
    if (regular) {
      names.push_back(name);
    } else {
      others = true;
    }
  });
  // Sorting gives a listing order that does not depend on the order readdir returns entries in.
  std::sort(names.begin(), names.end());
  if (holdsOthers) *holdsOthers = others;
  return names;
}

}  // namespace geolark
