/*
 * Implements the reading window of a track file: both constructors size the buffer one byte past a
 * chunk, and More() drops the bytes before the mark, grows the buffer and appends the next chunk
 * from the file or the in-memory text. Offsets into the whole file are the window position plus
 * `dropped_`. LineOfOffset counts line breaks lazily, only when a message needs a line, and the
 * Fail methods throw GeolarkError with the file name and, when known, the line.
 */
#include "store/ByteSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/NavFile.h"

namespace geolark {

// The chunk is raised to at least 1, so a read with no room never looks like the end of the file.
ByteSource::ByteSource(FileHandle file, std::string fileName, std::size_t chunk)
    : file_(std::move(file)),
      fileName_(std::move(fileName)),
      chunk_(std::max<std::size_t>(chunk, 1)) {
  // The extra byte holds the '\0' that More() writes after the data.
  buffer_.resize(chunk_ + 1);
}

ByteSource::ByteSource(std::string_view text, std::string fileName, std::size_t chunk)
    : text_(text), fileName_(std::move(fileName)), chunk_(std::max<std::size_t>(chunk, 1)) {
  buffer_.resize(chunk_ + 1);
}

// Moves the bytes from the mark on to the front. With mark 300 and size 1000, 700 bytes are kept
// and `dropped_` grows by 300, so Offset() still gives the same file place.
void ByteSource::Compact() {
  if (mark_ == 0) return;
  std::memmove(buffer_.data(), buffer_.data() + mark_, size_ - mark_);
  size_ -= mark_;
  dropped_ += mark_;
  mark_ = 0;
}

std::size_t ByteSource::ReadInto(char* to, std::size_t room) {
  if (!file_) {
    // `textPos_` only advances by what was copied, so the subtraction never goes below zero.
    const std::size_t n = std::min(room, text_.size() - textPos_);
    std::memcpy(to, text_.data() + textPos_, n);
    textPos_ += n;
    return n;
  }
  for (;;) {
    const ssize_t got = ::read(file_.get(), to, room);
    // A read of 0 is the end of the file, which More() turns into `eof_`.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    throw GeolarkError("ErrorCannotReadToEnd", "Cannot read \"%1\" to its end: %2.",
                       {fileName_, SystemCause(errno)});
  }
}

bool ByteSource::More(std::size_t& shift, std::size_t maxToken) {
  shift = 0;
  if (eof_) return false;
  // The shift is the old mark, since Compact() moves every kept position back by exactly that. At
  // the end of the file it stays 0 and nothing moves.
  shift = mark_;
  Compact();
  // After compaction `size_` is the length kept from the mark on, so a token longer than
  // `maxToken` fails before more is read.
  if (size_ >= maxToken)
    FailFile(UserText("ProblemTooLong", "an element or line is too long to be a track's"));
  // Growing to at least double keeps the cost of growth linear. The minimum leaves room for a full
  // chunk plus the '\0'.
  if (buffer_.size() < size_ + chunk_ + 1)
    buffer_.resize(std::max(buffer_.size() * 2, size_ + chunk_ + 1));
  const std::size_t got = ReadInto(buffer_.data() + size_, chunk_);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  size_ += got;
  buffer_[size_] = '\0';
  return true;
}

std::size_t ByteSource::LineOfOffset(std::uint64_t offset) {
  // Counts only go forward, so a place before the last one counted restarts from the file's start.
  if (offset < countedOffset_) {
    countedOffset_ = 0;
    countedBreaks_ = 0;
  }
  const auto count = [this](const char* from, std::size_t n) {
    countedBreaks_ += static_cast<std::size_t>(std::count(from, from + n, '\n'));
    countedOffset_ += n;
  };
  if (!file_) {
    // A place past the text's end counts the whole text.
    const std::uint64_t end = std::min<std::uint64_t>(offset, text_.size());
    count(text_.data() + countedOffset_, static_cast<std::size_t>(end - countedOffset_));
  } else {
    // The bytes before the window are read again from the file: this happens only for messages.
    std::vector<char> chunk(std::size_t{1} << 16);
    while (countedOffset_ < offset) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), offset - countedOffset_));
      ssize_t got = 0;
      do {
        got = ::pread(file_.get(), chunk.data(), want, static_cast<off_t>(countedOffset_));
      } while (got < 0 && errno == EINTR);
      // The end of the file or a read error stops the count there, and the lines counted so far
      // are returned.
      if (got <= 0) break;
      count(chunk.data(), static_cast<std::size_t>(got));
    }
  }
  return countedBreaks_ + 1;
}

void ByteSource::Fail(std::size_t pos, const UserText& what) {
  FailLine(LineAt(pos), what);
}

void ByteSource::FailLine(std::size_t line, const UserText& what) const {
  throw GeolarkError("ErrorLoadLine", "Cannot load \"%1\": line %2: %3.",
                     {fileName_, std::to_string(line), what});
}

void ByteSource::FailFile(const UserText& what) const {
  throw GeolarkError("ErrorCannotLoad", "Cannot load \"%1\": %2.", {fileName_, what});
}

}  // namespace geolark
