#include "photo/PhotoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "store/AtomicFileWriter.h"
#include "store/NavFile.h"
#include "store/SafeFile.h"

namespace geolark {

namespace {

enum class Action { Open, Read, Write };

[[noreturn]] void Fail(Action action, const std::string& path, const UserText& cause,
                       const char* what) {
  if (std::string_view(what) == "sidecar") {
    switch (action) {
      case Action::Open:
        throw GeolarkError("ErrorCannotOpenSidecar", "Cannot open sidecar \"%1\": %2.",
                           {path, cause});
      case Action::Read:
        throw GeolarkError("ErrorCannotReadSidecar", "Cannot read sidecar \"%1\": %2.",
                           {path, cause});
      case Action::Write:
        throw GeolarkError("ErrorCannotWriteSidecar", "Cannot write sidecar \"%1\": %2.",
                           {path, cause});
    }
  }
  switch (action) {
    case Action::Open:
      throw GeolarkError("ErrorCannotOpenPhoto", "Cannot open photo \"%1\": %2.", {path, cause});
    case Action::Read:
      throw GeolarkError("ErrorCannotReadPhoto", "Cannot read photo \"%1\": %2.", {path, cause});
    case Action::Write:
      break;
  }
  throw GeolarkError("ErrorCannotWritePhoto", "Cannot write photo \"%1\": %2.", {path, cause});
}

}  // namespace

std::string ReadPhotoFile(const std::string& path, const char* what) {
  // Only a regular file: a FIFO named like a photo would block, a device never end.
  UserText cause;
  FileHandle file = OpenRegularFile(path, cause);
  if (!file) Fail(Action::Open, path, cause, what);
  const int fd = file.release();
  std::string content;
  struct stat st {};
  if (::fstat(fd, &st) == 0) content.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      Fail(Action::Read, path, SystemCause(error), what);
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

void ReplacePhotoFile(const std::string& path, std::string_view content, const char* what) {
  // The file itself, through any symbolic links, so that a link is not replaced by a copy.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) Fail(Action::Write, path, SystemCause(errno), what);
  const std::string target(real.get());
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) Fail(Action::Write, path, SystemCause(errno), what);
  if (!S_ISREG(st.st_mode)) {
    Fail(Action::Write, path, UserText("CauseNotRegularFile", "it is not a regular file"), what);
  }
  // A file without any write permission bit is read-only for everyone, its owner and the
  // administrator included; otherwise the system decides whether we may write it.
  if ((st.st_mode & 0222) == 0)
    Fail(Action::Write, path, UserText("CauseFileReadOnly", "the file is read-only"), what);
  if (::access(target.c_str(), W_OK) != 0) Fail(Action::Write, path, SystemCause(errno), what);
  // Written beside the photo, then renamed over it: the photo is replaced completely or not at
  // all, keeping its mode and owner. It is not flushed to disk first (see AtomicFileWriter).
  try {
    AtomicFileWriter writer(target, /*syncToDisk=*/false);
    writer.Write(content);
    writer.Commit();
  } catch (const GeolarkError& e) {
    // "Cannot write "<target>": <cause>." as the photo's own message
    const auto& args = e.Message().Args();
    Fail(Action::Write, path, args.size() == 2 ? args[1] : e.Message(), what);
  }
}

}  // namespace geolark
