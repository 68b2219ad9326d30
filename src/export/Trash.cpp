/*
 * Moves a file or folder into the user's freedesktop.org trash. Trash first reserves a free name
 * by creating its .trashinfo file exclusively, and records the percent-encoded absolute path and
 * local deletion time there. It then renames the item into files/, falling back to copy and remove
 * across file systems, and undoes the info file on failure. MoveToTrash counts an item that does
 * not exist as done.
 */
#include "export/Trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace geolark {

namespace fs = std::filesystem;

namespace {

fs::path TrashFolder() {
  // Only absolute values count; an empty result tells Trash no trash can be had.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
    return fs::path(data) / "Trash";
  }
  if (const char* home = std::getenv("HOME"); home && *home == '/') {
    return fs::path(home) / ".local/share/Trash";
  }
  return {};
}

// The path as a file URL path: bytes outside the unreserved set are percent-encoded.
std::string EncodePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      // Each such byte becomes % and two uppercase hex digits, e.g. a space gives %20.
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

bool Trash(const fs::path& item) {
  const fs::path trash = TrashFolder();
  if (trash.empty()) return false;
  std::error_code ec;
  // Failures here are not checked: fs::absolute resets ec on success, and a missing info folder
  // makes the open below fail.
  fs::create_directories(trash / "files", ec);
  fs::create_directories(trash / "info", ec);
  fs::permissions(trash, fs::perms::owner_all, ec);
  const fs::path absolute = fs::absolute(item, ec);
  if (ec) return false;
  const std::string base = item.filename().string();
  // Names tried are the item's own, then name.2, name.3 and so on up to name.9999.
  for (int n = 1; n < 10000; ++n) {
    const std::string name = n == 1 ? base : base + "." + std::to_string(n);
    const fs::path info = trash / "info" / (name + ".trashinfo");
    // The info file is made first and exclusively: it reserves the name.
    const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    // A file in files/ without an info file could otherwise be replaced by the rename, so the name
    // is given back.
    if (fs::exists(trash / "files" / name)) {
      ::close(fd);
      ::unlink(info.c_str());
      continue;
    }
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Local time without a zone, as the trashinfo format uses.
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string text =
        "[Trash Info]\nPath=" + EncodePath(absolute.string()) + "\nDeletionDate=" + date + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    const fs::path target = trash / "files" / name;
    if (::close(fd) != 0 || !written) {
      ::unlink(info.c_str());
      return false;
    }
    // On success the reserved info file stays and describes the trashed item.
    if (::rename(absolute.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV) {
      ::unlink(info.c_str());
      return false;
    }
    // Another file system: a whole copy goes into the trash first, then the item is removed.
    fs::copy(absolute, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove_all(target, ignored);
      ::unlink(info.c_str());
      return false;
    }
    fs::remove_all(absolute, ec);
    return !ec;
  }
  return false;
}

}  // namespace

bool MoveToTrash(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present and is trashed
  // itself, not its target.
  if (!fs::exists(fs::symlink_status(path, ec))) return true;
  return Trash(path);
}

}  // namespace geolark
