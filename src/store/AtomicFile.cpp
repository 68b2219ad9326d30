/*
 * Writes a whole file through a uniquely named temporary file beside it. mkstemp creates the
 * temporary, which gets the replaced file's mode or the umask default; the content is written,
 * flushed with fsync and renamed over the target. Each failure removes the temporary and throws
 * GeolarkError through Fail.
 */
#include "store/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "store/NavFile.h"

namespace geolark {

namespace {

[[noreturn]] void Fail(const std::string& fileName, int error) {
  throw GeolarkError("Cannot write \"" + fileName + "\": " + std::strerror(error) + ".");
}

}  // namespace

void WriteFileAtomically(const std::string& fileName, std::string_view content) {
  std::string pattern = fileName + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) Fail(fileName, errno);
  const std::string temp(name.data());
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    Fail(fileName, error);
  };
  // mkstemp creates 0600; give the file the mode an ordinary new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat existing {};
  const mode_t mode =
      ::stat(fileName.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : (0666 & ~mask);
  if (::fchmod(fd, mode) != 0) abandon(errno);
  const char* p = content.data();
  std::size_t left = content.size();
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; EINTR
  // retries the same call.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    Fail(fileName, error);
  }
  if (::rename(temp.c_str(), fileName.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    Fail(fileName, error);
  }
}

}  // namespace geolark
