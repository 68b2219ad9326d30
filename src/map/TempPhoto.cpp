/*
 * Keeps the map page's photo copies in TempPhoto from one pass to the next. An index file records
 * the device, inode, size and modification time of each photo and of its copy, and a copy is
 * reused while both still match. The constructor opens the folder and reads the index. CopyFor is
 * called once per record and returns the copy's name, keeping, renaming or making the copy as
 * needed. Finish is called once at the end: it deletes files no record claimed and rewrites the
 * index.
 */
#include "map/TempPhoto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <string_view>
#include <vector>

#include "photo/RawPhoto.h"
#include "store/AtomicFile.h"
#include "store/NavFile.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

// The list of copies is small; a larger file is not ours.
constexpr std::size_t kIndexLimit = 16 << 20;

template <typename T>
bool ReadNumber(std::string_view text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be a number; trailing characters make the read fail.
  return ec == std::errc() && end == text.data() + text.size();
}

// Empty fields are kept: "a\t\tb" gives three fields, and an empty line gives one empty field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(
        line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

}  // namespace

bool CopyPhotoForPage(const std::string& source, int folderFd, const std::string& name) {
  // A raw photo is shown by its largest embedded JPEG preview, never the raw file.
  return CopyPhotoPictureInto(source, folderFd, name);
}

TTempPhotoFolder::TTempPhotoFolder(std::string path) : path_(std::move(path)) {
  UserText cause;
  // If opening fails, dir_ stays empty, so CopyFor only hands out names and Finish does nothing.
  dir_ = OpenOwnFolder(path_, cause);  // a failure shows as missing copies
  if (dir_) ReadIndex();
}

bool TTempPhotoFolder::StampOf(const std::string& path, Stamp& stamp) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The modification time is held in nanoseconds, as seconds·1e9 + nanoseconds.
  stamp = {st.st_dev, st.st_ino, st.st_size,
           std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

bool TTempPhotoFolder::StampIn(const std::string& name, Stamp& stamp) const {
  struct stat st {};
  // Because links are not followed, a symbolic link under a copy's name never counts as a copy.
  if (::fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
    return false;
  }
  stamp = {st.st_dev, st.st_ino, st.st_size,
           std::int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec};
  return true;
}

bool TTempPhotoFolder::StillValid(const std::string& name, const Copy& copy,
                                  const Stamp& source) const {
  Stamp now;
  // A copy is valid only if the photo is unchanged since the copy was made and the copy is
  // unchanged since it was written.
  return copy.sourceStamp == source && StampIn(name, now) && now == copy.copyStamp;
}

// One line per copy: name, then the photo's device, inode, size and modification time (ns), the
// copy's the same four, and the photo's path; separated by tabs.
void TTempPhotoFolder::ReadIndex() {
  // O_NONBLOCK keeps a FIFO in the index's place from blocking the open. The file type is checked
  // right after.
  const FileHandle in(
      ::openat(dir_.get(), kIndexName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!in || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::size_t>(st.st_size) > kIndexLimit) {
    return;
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(in.get(), text.data() + got, text.size() - got);
    // A read error or an early end keeps only what was read so far.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto f = SplitTabs(line);
    // Lines without exactly ten fields, or whose name is not a bare file name, are skipped.
    if (f.size() != 10 || !IsBareFileName(f[0])) continue;
    Copy c;
    std::uint64_t dev = 0, ino = 0, cdev = 0, cino = 0;
    std::int64_t size = 0, csize = 0;
    if (!ReadNumber(f[1], dev) || !ReadNumber(f[2], ino) || !ReadNumber(f[3], size) ||
        !ReadNumber(f[4], c.sourceStamp.mtimeNs) || !ReadNumber(f[5], cdev) ||
        !ReadNumber(f[6], cino) || !ReadNumber(f[7], csize) ||
        !ReadNumber(f[8], c.copyStamp.mtimeNs)) {
      continue;
    }
    c.sourceStamp.dev = static_cast<dev_t>(dev);
    c.sourceStamp.ino = static_cast<ino_t>(ino);
    c.sourceStamp.size = static_cast<off_t>(size);
    c.copyStamp.dev = static_cast<dev_t>(cdev);
    c.copyStamp.ino = static_cast<ino_t>(cino);
    c.copyStamp.size = static_cast<off_t>(csize);
    c.source = std::string(f[9]);
    // If two lines share a name, the later one wins.
    copies_[std::string(f[0])] = std::move(c);
  }
}

std::string TTempPhotoFolder::CopyFor(const std::string& source, std::int32_t n) {
  // Records naming the same photo share the first record's name. For example, records 3 and 7
  // naming one photo both get "3.jpg".
  if (const auto seen = thisPass_.find(source); seen != thisPass_.end()) return seen->second;
  std::string name;
  AppendInteger(name, n);
  name += ".jpg";
  thisPass_[source] = name;
  // Claimed names are kept by Finish, even when no copy could be made.
  claimed_.insert(name);
  if (!dir_) return name;

  Stamp sourceStamp;
  const bool readable = StampOf(source, sourceStamp);
  if (readable) {
    const auto here = copies_.find(name);
    if (here != copies_.end() && here->second.source == source &&
        StillValid(name, here->second, sourceStamp)) {
      return name;  // the copy of an earlier page, unchanged
    }
    // The copy of an earlier page under a name no record of this pass has taken yet.
    for (auto it = copies_.begin(); it != copies_.end(); ++it) {
      if (it->first == name || it->second.source != source || claimed_.count(it->first) ||
          !StillValid(it->first, it->second, sourceStamp)) {
        continue;
      }
      if (::renameat(dir_.get(), it->first.c_str(), dir_.get(), name.c_str()) == 0) {
        Copy moved = std::move(it->second);
        copies_.erase(it);
        copies_[name] = std::move(moved);
        return name;
      }
      // After a failed rename, the search stops and the photo is copied again below.
      break;
    }
  }
  // The old entry for this name is dropped before the file is copied again.
  copies_.erase(name);
  Stamp copyStamp;
  if (readable && CopyPhotoForPage(source, dir_.get(), name) && StampIn(name, copyStamp)) {
    copies_[name] = Copy{source, sourceStamp, copyStamp};
  } else {
    // No picture rather than the picture of another photo.
    struct stat st {};
    // After a failed copy, any regular file left under the name is removed.
    if (::fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(dir_.get(), name.c_str(), 0);
    }
  }
  return name;
}

void TTempPhotoFolder::Finish() {
  if (!dir_) return;
  for (const auto& name : RegularFilesIn(dir_.get())) {
    // Names starting with "." are kept, and so are the names claimed in this pass.
    if (name.front() != '.' && !claimed_.count(name)) ::unlinkat(dir_.get(), name.c_str(), 0);
  }
  std::string index;
  for (const auto& [name, c] : copies_) {
    // Entries no record claimed are left out, and so are paths holding a tab or newline, which
    // would break the line format.
    if (!claimed_.count(name) || c.source.find_first_of("\t\n") != std::string::npos) continue;
    index += name;
    auto add = [&index](auto value) {
      char buffer[24];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
      index += '\t';
      index.append(buffer, end);
    };
    add(static_cast<std::uint64_t>(c.sourceStamp.dev));
    add(static_cast<std::uint64_t>(c.sourceStamp.ino));
    add(static_cast<std::int64_t>(c.sourceStamp.size));
    add(c.sourceStamp.mtimeNs);
    add(static_cast<std::uint64_t>(c.copyStamp.dev));
    add(static_cast<std::uint64_t>(c.copyStamp.ino));
    add(static_cast<std::int64_t>(c.copyStamp.size));
    add(c.copyStamp.mtimeNs);
    index += '\t';
    index += c.source;
    index += '\n';
  }
  try {
    // If this write fails, the error is swallowed and only the reuse of copies on the next pass is
    // lost.
    WriteFileAtomically(path_ + "/" + kIndexName, index);
  } catch (const GeolarkError&) {
    // Without the list the next page copies its photos again.
  }
}

}  // namespace geolark
