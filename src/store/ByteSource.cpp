#include "store/ByteSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "store/NavFile.h"

namespace geolark {

ByteSource::ByteSource(FileHandle file, std::string fileName, std::size_t chunk)
    : file_(std::move(file)),
      fileName_(std::move(fileName)),
      chunk_(std::max<std::size_t>(chunk, 1)) {
  buffer_.resize(chunk_ + 1);
}

ByteSource::ByteSource(std::string_view text, std::string fileName, std::size_t chunk)
    : text_(text), fileName_(std::move(fileName)), chunk_(std::max<std::size_t>(chunk, 1)) {
  buffer_.resize(chunk_ + 1);
}

void ByteSource::Compact() {
  if (mark_ == 0) return;
  const char* p = buffer_.data();
  // Lines of the dropped bytes; the cache already knows those before countedPos_.
  if (countedPos_ <= mark_) {
    linesBefore_ +=
        countedLines_ + static_cast<std::size_t>(std::count(p + countedPos_, p + mark_, '\n'));
    countedPos_ = 0;
    countedLines_ = 0;
  } else {
    const auto dropped = static_cast<std::size_t>(std::count(p, p + mark_, '\n'));
    linesBefore_ += dropped;
    countedLines_ -= dropped;
    countedPos_ -= mark_;
  }
  std::memmove(buffer_.data(), p + mark_, size_ - mark_);
  size_ -= mark_;
  mark_ = 0;
}

std::size_t ByteSource::ReadInto(char* to, std::size_t room) {
  if (!file_) {
    const std::size_t n = std::min(room, text_.size() - textPos_);
    std::memcpy(to, text_.data() + textPos_, n);
    textPos_ += n;
    return n;
  }
  for (;;) {
    const ssize_t got = ::read(file_.get(), to, room);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    throw GeolarkError("Cannot read \"" + fileName_ + "\" to its end: " + std::strerror(errno) +
                       ".");
  }
}

bool ByteSource::More(std::size_t& shift, std::size_t maxToken) {
  shift = 0;
  if (eof_) return false;
  shift = mark_;
  Compact();
  if (size_ >= maxToken) FailFile("an element or line is too long to be a track's");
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

std::size_t ByteSource::LineAt(std::size_t pos) {
  pos = std::min(pos, size_);
  const char* p = buffer_.data();
  if (pos < countedPos_) {
    countedPos_ = 0;
    countedLines_ = 0;
  }
  countedLines_ += static_cast<std::size_t>(std::count(p + countedPos_, p + pos, '\n'));
  countedPos_ = pos;
  return linesBefore_ + countedLines_ + 1;
}

void ByteSource::Fail(std::size_t pos, std::string_view what) {
  FailLine(LineAt(pos), what);
}

void ByteSource::FailLine(std::size_t line, std::string_view what) const {
  throw GeolarkError("Cannot load \"" + fileName_ + "\": line " + std::to_string(line) + ": " +
                     std::string(what) + ".");
}

void ByteSource::FailFile(std::string_view what) const {
  throw GeolarkError("Cannot load \"" + fileName_ + "\": " + std::string(what) + ".");
}

}  // namespace geolark
