/*
 * Builds a zip archive with libzip that reaches the disk only at Commit. Entries are either
 * ordinary files, which libzip reads and then stores or deflates at level 9 when the archive is
 * written, or files that already hold a deflate stream. The second kind is served through a
 * callback source that reports its data as already compressed, so libzip copies the bytes. Each
 * added entry gets Unix mode 0644 through SetEntryMode, and every failure throws GeolarkError
 * naming the archive through Fail. Once Commit has run, whether it succeeded or failed, the handle
 * is null, and every later call fails with the closed-archive cause.
 */
#include "export/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "store/NavFile.h"

namespace geolark {

ZipArchive::ZipArchive(std::string fileName) : fileName_(std::move(fileName)) {
  int error = 0;
  // ZIP_CREATE with ZIP_TRUNCATE opens an empty archive whether or not the file exists; libzip
  // writes the file only at zip_close.
  archive_ = zip_open(fileName_.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive_) {
    // The integer code from zip_open becomes a readable message through a temporary zip_error_t,
    // which is finalized before throwing.
    zip_error_t ze;
    zip_error_init_with_code(&ze, error);
    const std::string cause = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    throw GeolarkError("ErrorCannotCreate", "Cannot create \"%1\": %2.", {fileName_, cause});
  }
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : fileName_(std::move(other.fileName_)), archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive::~ZipArchive() {
  // Only an archive that was never committed still has a handle here; zip_discard frees it without
  // writing anything.
  if (archive_) zip_discard(archive_);
}

void ZipArchive::Fail(const UserText& cause) {
  throw GeolarkError("ErrorCannotWrite", "Cannot write \"%1\": %2.", {fileName_, cause});
}

void ZipArchive::AddFile(const std::string& entryName, const std::string& sourcePath, bool store) {
  if (!archive_) Fail(UserText("CauseArchiveClosed", "the archive is closed"));
  // Offset 0 with length -1 takes the whole file, which is read when zip_close writes the archive.
  zip_source_t* source = zip_source_file(archive_, sourcePath.c_str(), 0, -1);
  if (!source) Fail(std::string(zip_strerror(archive_)) + " (" + sourcePath + ")");
  // ZIP_FL_OVERWRITE replaces an entry of the same name instead of failing; ZIP_FL_ENC_GUESS lets
  // libzip detect the name's encoding.
  const zip_int64_t index =
      zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
  if (index < 0) {
    // After a failed zip_file_add the source is still ours to free; after a successful one the
    // archive owns it.
    zip_source_free(source);
    Fail(std::string(zip_strerror(archive_)) + " (" + entryName + ")");
  }
  const zip_uint64_t i = static_cast<zip_uint64_t>(index);
  // Storing uses level 0; deflating uses level 9, the maximum.
  if (zip_set_file_compression(archive_, i, store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 9) !=
      0) {
    Fail(zip_strerror(archive_));
  }
  SetEntryMode(i);
}

void ZipArchive::SetEntryMode(std::uint64_t index) {
  // Every entry unpacks as a regular file readable by all and writable by its owner only
  // (libzip's own default would be 0666: a world-writable file).
  constexpr zip_uint32_t kRegularFile0644 = 0100644u << 16;
  if (zip_file_set_external_attributes(archive_, index, 0, ZIP_OPSYS_UNIX, kRegularFile0644) != 0) {
    Fail(zip_strerror(archive_));
  }
}

namespace {

// A zip source over a file that holds deflated data: libzip copies it without compressing again.
struct DeflatedSource {
  int fd = -1;
  std::uint64_t size = 0;
  std::uint64_t compressedSize = 0;
  std::uint32_t crc = 0;
  std::time_t mtime = 0;
  std::uint64_t position = 0;
  zip_error_t error{};
};

// This is the libzip source callback. Each command is answered from the DeflatedSource state, and
// a return of -1 reports the error recorded in s->error, which ZIP_SOURCE_ERROR then hands back to
// libzip.
zip_int64_t ReadDeflated(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* s = static_cast<DeflatedSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      // OPEN rewinds the position, so libzip may read the stream more than once.
      s->position = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // pread at the tracked position leaves the descriptor's own offset alone; at end of file it
      // returns 0, which tells libzip the data is finished.
      const ssize_t n =
          ::pread(s->fd, data, static_cast<std::size_t>(length), static_cast<off_t>(s->position));
      if (n < 0) {
        zip_error_set(&s->error, ZIP_ER_READ, errno);
        return -1;
      }
      s->position += static_cast<std::uint64_t>(n);
      return n;
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      // STAT reports deflate as the method, with the file's compressed size and the uncompressed
      // size and CRC the caller supplied. This is what lets libzip copy the bytes instead of
      // compressing them again.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &s->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->valid =
          ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
      st->size = s->size;
      st->comp_size = s->compressedSize;
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = s->crc;
      st->mtime = s->mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      auto* a = ZIP_SOURCE_GET_ARGS(zip_file_attributes_t, data, length, &s->error);
      if (!a) return -1;
      // Bits 1 and 2 of the general purpose flags: deflated at the maximum level.
      a->valid |= ZIP_FILE_ATTRIBUTES_GENERAL_PURPOSE_BIT_FLAGS;
      a->general_purpose_bit_flags = 0x0002;
      a->general_purpose_bit_mask = 0x0006;
      return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
      // FREE is the last command. The source owns the state and its descriptor from
      // zip_source_function on, so they are released here, including when zip_file_add fails and
      // the source is freed.
      if (s->fd >= 0) ::close(s->fd);
      zip_error_fini(&s->error);
      delete s;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      // Only reading and file attributes are offered; seek and write commands fall to the default
      // and fail with ZIP_ER_OPNOTSUPP.
      return ZIP_SOURCE_SUPPORTS_READABLE |
             ZIP_SOURCE_MAKE_COMMAND_BITMASK(ZIP_SOURCE_GET_FILE_ATTRIBUTES);
    default:
      zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

void ZipArchive::AddDeflated(const std::string& entryName, const std::string& deflatedPath,
                             std::uint64_t size, std::uint32_t crc) {
  if (!archive_) Fail(UserText("CauseArchiveClosed", "the archive is closed"));
  auto* state = new DeflatedSource;
  zip_error_init(&state->error);
  state->size = size;
  state->crc = crc;
  // The entry's modification time is the moment it is added.
  state->mtime = std::time(nullptr);
  // O_NOFOLLOW refuses a symbolic link as the last path component; O_CLOEXEC keeps the descriptor
  // out of executed child processes.
  state->fd = ::open(deflatedPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  struct stat st {};
  if (state->fd < 0 || ::fstat(state->fd, &st) != 0) {
    // errno is saved first, because close may change it.
    const int error = errno;
    if (state->fd >= 0) ::close(state->fd);
    delete state;
    Fail(UserText("CauseOnFile", "%1 (%2)", {SystemCause(error), deflatedPath}));
  }
  // The whole file is the deflate stream, so its size on disk is the compressed size.
  state->compressedSize = static_cast<std::uint64_t>(st.st_size);
  zip_source_t* source = zip_source_function(archive_, ReadDeflated, state);
  // Until zip_source_function succeeds, the state is still this function's to free; after that,
  // only ZIP_SOURCE_FREE releases it.
  if (!source) {
    ::close(state->fd);
    delete state;
    Fail(zip_strerror(archive_));
  }
  const zip_int64_t index =
      zip_file_add(archive_, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
  if (index < 0) {
    zip_source_free(source);
    Fail(std::string(zip_strerror(archive_)) + " (" + entryName + ")");
  }
  // Deflate at level 9 matches the method and level flags that the source reports.
  if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9) !=
      0) {
    Fail(zip_strerror(archive_));
  }
  SetEntryMode(static_cast<zip_uint64_t>(index));
}

void ZipArchive::Commit() {
  if (!archive_) Fail(UserText("CauseArchiveClosed", "the archive is closed"));
  if (zip_close(archive_) != 0) {
    // zip_close keeps the archive open on failure: take its message, then drop it.
    const std::string cause = zip_strerror(archive_);
    zip_discard(std::exchange(archive_, nullptr));
    Fail(cause);
  }
  // A successful zip_close frees the handle. Nulling it makes the destructor skip it, and later
  // calls fail as closed.
  archive_ = nullptr;
}

// For example, "Photo.JPG" gives "jpg" and is stored; "track.tar.gz" gives "gz", since only the
// last extension counts. "notes" without a dot, and "name." with an empty extension, are not
// stored.
bool IsStoredInArchive(std::string_view fileName) {
  static constexpr std::array<std::string_view, 26> kStored = {
      "gif", "png",  "z",   "zip", "zoo", "arc", "lzh",    "arj", "taz",
      "tgz", "lha",  "rar", "ace", "cab", "gz",  "gzip",   "jar", "exe",
      "jpg", "jpeg", "7zp", "mp3", "wmv", "wma", "dvr-ms", "avi"};
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(fileName.substr(dot + 1));
  // Only ASCII A to Z are lowered; other bytes, such as UTF-8 sequences, stay as they are.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return std::find(kStored.begin(), kStored.end(), ext) != kStored.end();
}

}  // namespace geolark
