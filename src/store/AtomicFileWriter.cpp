/*
 * Writes a file in pieces to a hidden temporary file in the same folder, and on Commit renames it
 * over the target, so readers see either the old file or the complete new one. The constructor
 * creates the temporary with mkostemp and gives it the mode, and where permitted the owner, of the
 * file it replaces. Write appends, and Commit optionally fsyncs, closes and renames. Until Commit
 * succeeds, Discard (run by the destructor and by every failure) closes and unlinks the temporary.
 */
#include "store/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "store/NavFile.h"

namespace geolark {

namespace {

// The process's file creation mask, read without changing it (umask() would, for a moment, for
// every thread).
mode_t CurrentUmask() {
  // Read once per process from the octal Umask line of /proc/self/status: "Umask:\t0022" gives
  // 022. When the file or the line is missing, 022 is assumed.
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("Umask:", 0) == 0)
        return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    }
    return static_cast<mode_t>(022);
  }();
  return mask;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(std::string fileName, bool syncToDisk)
    : fileName_(std::move(fileName)), syncToDisk_(syncToDisk) {
  const std::size_t slash = fileName_.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : fileName_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? fileName_ : fileName_.substr(slash + 1);
  // A name ending in '/' has no base name, so it is refused as a folder.
  if (base.empty()) Fail("Cannot create", EISDIR);
  // For "/data/log.nav" the pattern is "/data/.log.nav.XXXXXX": the temporary sits in the target's
  // folder, so rename can replace the target in one step, and the leading dot hides it.
  tempName_ = folder + "." + base + ".XXXXXX";
  std::vector<char> name(tempName_.begin(), tempName_.end());
  name.push_back('\0');
  fd_ = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) Fail("Cannot create", errno);
  tempName_.assign(name.data());
  // mkstemp makes the file private; the result keeps the mode of the file it replaces, or gets
  // the mode of any newly created file.
  struct stat existing {};
  const bool replacing = ::stat(fileName_.c_str(), &existing) == 0;
  const mode_t mode = replacing ? (existing.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (::fchmod(fd_, mode) != 0) Fail("Cannot create", errno);
  if (replacing) {
    // Only the administrator may give a file away; for anyone else this keeps what it can.
    [[maybe_unused]] const int owner = ::fchown(fd_, existing.st_uid, existing.st_gid);
  }
}

// The moved-from writer is left with fd -1, so its destructor's Discard does nothing and the
// temporary is unlinked only once.
AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : fileName_(std::move(other.fileName_)),
      tempName_(std::move(other.tempName_)),
      fd_(std::exchange(other.fd_, -1)),
      syncToDisk_(other.syncToDisk_) {}

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

void AtomicFileWriter::Discard() noexcept {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    ::unlink(tempName_.c_str());
  }
}

void AtomicFileWriter::Fail(const char* what, int error) {
  Discard();
  if (std::string_view(what) == "Cannot create") {
    throw GeolarkError("ErrorCannotCreate", "Cannot create \"%1\": %2.",
                       {fileName_, SystemCause(error)});
  }
  throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                     {fileName_, SystemCause(error)});
}

void AtomicFileWriter::Write(std::string_view data) {
  if (fd_ < 0)
    throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                       {fileName_, UserText("CauseFileClosed", "the file is closed")});
  while (!data.empty()) {
    const ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write", errno);
    }
    // A write that takes zero bytes would loop forever, so it is treated as a full disk.
    if (n == 0) Fail("Cannot write", ENOSPC);
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void AtomicFileWriter::Commit() {
  if (fd_ < 0)
    throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                       {fileName_, UserText("CauseFileClosed", "the file is closed")});
  if (syncToDisk_ && ::fsync(fd_) != 0) Fail("Cannot write", errno);
  // fd_ is cleared before close, so a later Discard neither closes the descriptor again nor
  // unlinks; the failures after this point unlink by hand.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tempName_.c_str());
    throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                       {fileName_, SystemCause(error)});
  }
  if (::rename(tempName_.c_str(), fileName_.c_str()) != 0) {
    const int error = errno;
    ::unlink(tempName_.c_str());
    throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.",
                       {fileName_, SystemCause(error)});
  }
}

void WriteFileAtomically(const std::string& fileName, std::string_view content, bool syncToDisk) {
  AtomicFileWriter writer(fileName, syncToDisk);
  writer.Write(content);
  writer.Commit();
}

}  // namespace geolark
