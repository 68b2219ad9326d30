// A file written completely or not at all, in pieces: the text goes to a temporary file beside the
// final one, which is synced, closed and renamed over the final name only by Commit(). Until then
// an earlier file of that name stays as it was; a file object dropped without Commit() removes its
// temporary.
#pragma once

#include <string>
#include <string_view>

#include "store/AtomicFile.h"

namespace geolark {

class AtomicFileWriter {
 public:
  // Creates the temporary file; throws GeolarkError naming `fileName` when it cannot. The new
  // file gets the mode (and, where allowed, the owner) of the file it replaces. Without
  // `syncToDisk` Commit skips the flush to disk (photos: a rename over an existing file is
  // ordered after its data by the usual Linux file systems, and the flush costs more than all
  // the rest of tagging a photo).
  explicit AtomicFileWriter(std::string fileName, bool syncToDisk = true);
  ~AtomicFileWriter();
  AtomicFileWriter(AtomicFileWriter&& other) noexcept;
  AtomicFileWriter& operator=(AtomicFileWriter&&) = delete;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Appends bytes; throws GeolarkError naming the final file (disk full, I/O error).
  void Write(std::string_view data);
  // Syncs, closes and renames the temporary file to the final name; throws GeolarkError naming
  // the final file on any failure, and the temporary file is then removed.
  void Commit();

  const std::string& FileName() const { return fileName_; }

 private:
  [[noreturn]] void Fail(const char* what, int error);
  void Discard() noexcept;

  std::string fileName_;
  std::string tempName_;
  int fd_ = -1;
  bool syncToDisk_ = true;
};

}  // namespace geolark
