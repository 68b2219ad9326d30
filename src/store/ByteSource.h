// Bytes of a track file read in chunks, so that a file of any size is parsed in one pass without
// being held in memory whole. The readers see a window of the file: the bytes from the oldest one
// they still need (the "mark") to the last one read, and ask for more when a token runs past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/SafeFile.h"
#include "store/UserText.h"

namespace geolark {

class ByteSource {
 public:
  // Reads the open file `fd` (taken over) in chunks of `chunk` bytes; `fileName` names it in
  // messages.
  ByteSource(FileHandle file, std::string fileName, std::size_t chunk = std::size_t{1} << 20);
  // Reads `text` as if it were a file (tests pass small chunks to cross every boundary).
  ByteSource(std::string_view text, std::string fileName, std::size_t chunk = std::size_t{1} << 20);

  const std::string& FileName() const { return fileName_; }

  // The window: [Data(), Data() + Size()). Positions are offsets into it and stay valid across
  // More() only when they are at or after the mark (they are moved with it).
  const char* Data() const { return buffer_.data(); }
  std::size_t Size() const { return size_; }

  // Declares that bytes before `pos` are no longer needed. The next More() may drop them.
  void Mark(std::size_t pos) { mark_ = pos; }
  std::size_t MarkPos() const { return mark_; }

  // Reads the next chunk after the window. Bytes before the mark are dropped first, so every
  // position at or after the mark moves back by the returned shift, also when it returns false
  // (at the end of the file).
  // Throws GeolarkError when the file cannot be read, or when the bytes kept from the mark on
  // exceed `maxToken`.
  bool More(std::size_t& shift, std::size_t maxToken = std::size_t{64} << 20);

  // The place of window position `pos` in the whole file.
  std::uint64_t Offset(std::size_t pos) const { return dropped_ + pos; }
  // The 1-based line (counting LF) of the window position `pos`, or of a place in the file.
  // Lines are counted only when asked (for a message), from the file's start or the place last
  // asked for.
  std::size_t LineAt(std::size_t pos) { return LineOfOffset(Offset(pos)); }
  std::size_t LineOfOffset(std::uint64_t offset);

  // "Cannot load "FILE": line N: <what>." for the window position `pos`.
  [[noreturn]] void Fail(std::size_t pos, const UserText& what);
  // The same for a line already known.
  [[noreturn]] void FailLine(std::size_t line, const UserText& what) const;
  // "Cannot load "FILE": <what>." without a line.
  [[noreturn]] void FailFile(const UserText& what) const;

 private:
  void Compact();
  std::size_t ReadInto(char* to, std::size_t room);

  FileHandle file_;
  std::string_view text_;  // the text when reading from memory
  std::size_t textPos_ = 0;
  std::string fileName_;
  std::size_t chunk_;
  std::vector<char> buffer_;
  std::size_t size_ = 0;
  std::size_t mark_ = 0;
  bool eof_ = false;
  std::uint64_t dropped_ = 0;  // bytes of the file before the window
  // The last place whose line was counted, and the line breaks before it.
  std::uint64_t countedOffset_ = 0;
  std::size_t countedBreaks_ = 0;
};

}  // namespace geolark
