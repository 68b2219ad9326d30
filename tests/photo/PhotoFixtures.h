// Small JPEG photos for the photo tests: a real JPEG from ImageMagick with an EXIF segment built
// here, so that byte order, GPS tags, maker note and thumbnail are under the test's control.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace geolark::test {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Output of a shell command (stdout only).
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  return q + "'";
}

// A plain JPEG without any APP1 segment (ImageMagick writes a JFIF APP0 only).
inline const std::string& BaseJpeg() {
  static const std::string bytes = [] {
    const fs::path p =
        fs::temp_directory_path() / ("geolark-base-" + std::to_string(::getpid()) + ".jpg");
    const std::string cmd =
        "/usr/bin/convert -size 64x48 gradient:skyblue-navy -strip -quality 80 " +
        Quote(p.string()) + " 2>&1";
    RunCommand(cmd);
    std::string b = ReadBytes(p);
    fs::remove(p);
    return b;
  }();
  return bytes;
}

// One TIFF entry: tag, type, count and the value bytes in the byte order being built.
struct TiffEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::string value;
};

class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian) : big_(bigEndian) {}

  std::string U16(std::uint32_t v) const {
    std::string s(2, '\0');
    s[big_ ? 0 : 1] = static_cast<char>((v >> 8) & 0xFF);
    s[big_ ? 1 : 0] = static_cast<char>(v & 0xFF);
    return s;
  }
  std::string U32(std::uint32_t v) const {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) {
      s[static_cast<std::size_t>(big_ ? 3 - i : i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return s;
  }
  TiffEntry Ascii(std::uint16_t tag, const std::string& text) const {
    return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + std::string(1, '\0')};
  }
  TiffEntry Rationals(std::uint16_t tag,
                      const std::vector<std::pair<std::uint32_t, std::uint32_t>>& r) const {
    std::string v;
    for (auto [n, d] : r) v += U32(n) + U32(d);
    return {tag, 5, static_cast<std::uint32_t>(r.size()), v};
  }
  TiffEntry Bytes(std::uint16_t tag, std::uint16_t type, const std::string& bytes) const {
    return {tag, type, static_cast<std::uint32_t>(bytes.size()), bytes};
  }
  TiffEntry Long(std::uint16_t tag, std::uint32_t v) const { return {tag, 4, 1, U32(v)}; }

  // Size of an IFD with its out-of-line values.
  static std::size_t IfdSize(const std::vector<TiffEntry>& entries) {
    std::size_t size = 2 + 12 * entries.size() + 4;
    for (const auto& e : entries) {
      if (e.value.size() > 4) size += (e.value.size() + 1) & ~std::size_t{1};
    }
    return size;
  }
  // Appends an IFD at out.size() (an even offset from the TIFF header at `base`).
  void AppendIfd(std::string& out, std::size_t base, std::vector<TiffEntry> entries,
                 std::uint32_t next) const {
    std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.tag < b.tag; });
    const std::size_t start = out.size() - base;
    std::size_t data = start + 2 + 12 * entries.size() + 4;
    std::string values;
    out += U16(static_cast<std::uint32_t>(entries.size()));
    for (const auto& e : entries) {
      out += U16(e.tag) + U16(e.type) + U32(e.count);
      if (e.value.size() <= 4) {
        out += e.value + std::string(4 - e.value.size(), '\0');
      } else {
        out += U32(static_cast<std::uint32_t>(data + values.size()));
        values += e.value;
        if (values.size() % 2) values.push_back('\0');
      }
    }
    out += U32(next);
    out += values;
  }

 private:
  bool big_;
};

struct PhotoSpec {
  bool bigEndian = false;
  std::string dateTimeOriginal = "2009:07:14 10:15:30";
  std::string make = "Canon";
  bool makerNote = true;           // a Canon maker note with two entries
  bool thumbnail = true;           // IFD1 with a small JPEG thumbnail
  bool gps = false;                // an existing GPS IFD with altitude, time stamp and more
  std::string offsetTimeOriginal;  // the zone tags, written when not empty
  std::string offsetTime;
};

// The EXIF APP1 segment of a photo.
inline std::string ExifSegment(const PhotoSpec& shape) {
  TiffBuilder t(shape.bigEndian);
  std::vector<TiffEntry> ifd0 = {t.Ascii(0x010F, shape.make), t.Ascii(0x0110, "Test Camera"),
                                 t.Long(0x8769, 0)};
  if (shape.gps) ifd0.push_back(t.Long(0x8825, 0));
  std::vector<TiffEntry> exif;
  if (!shape.dateTimeOriginal.empty()) exif.push_back(t.Ascii(0x9003, shape.dateTimeOriginal));
  exif.push_back(t.Rationals(0x829A, {{1, 250}}));  // ExposureTime
  if (!shape.offsetTime.empty()) exif.push_back(t.Ascii(0x9010, shape.offsetTime));
  if (!shape.offsetTimeOriginal.empty()) exif.push_back(t.Ascii(0x9011, shape.offsetTimeOriginal));
  std::vector<TiffEntry> gps;
  if (shape.gps) {
    gps = {t.Bytes(0x0000, 1, std::string("\x02\x03\x00\x00", 4)),
           t.Ascii(0x0001, "S"),
           t.Rationals(0x0002, {{10, 1}, {20, 1}, {30, 1}}),
           t.Ascii(0x0003, "W"),
           t.Rationals(0x0004, {{11, 1}, {21, 1}, {31, 1}}),
           t.Bytes(0x0005, 1, std::string(1, '\x01')),
           t.Rationals(0x0006, {{12345, 10}}),
           t.Rationals(0x0007, {{8, 1}, {15, 1}, {30, 1}}),
           t.Ascii(0x0008, "07"),
           t.Ascii(0x0012, ""),  // an empty GPSMapDatum
           t.Bytes(0x001B, 7, std::string("ASCII\0\0\0GPS", 11)),
           t.Ascii(0x001D, "2009:07:14")};
  }
  std::string thumb;
  if (shape.thumbnail) thumb = BaseJpeg();

  // Layout: header, IFD0, ExifIFD (with the maker note value), GPS IFD, IFD1, thumbnail.
  const std::size_t ifd0At = 8;
  const std::size_t exifAt = ifd0At + TiffBuilder::IfdSize(ifd0);
  // The maker note's own entries are placed by their final offset, so compute where it lands.
  std::vector<TiffEntry> exifWithNote = exif;
  std::vector<TiffEntry> note;
  if (shape.makerNote) {
    // Canon maker note: a bare IFD whose offsets count from the TIFF header; ImageType (0x0006)
    // and FirmwareVersion (0x0007) are out-of-line ASCII values.
    note = {t.Ascii(0x0006, "Canon Test Camera Image"), t.Ascii(0x0007, "Firmware 1.0.0")};
    exifWithNote.push_back(t.Bytes(0x927C, 7, std::string(TiffBuilder::IfdSize(note), '\0')));
  }
  const std::size_t gpsAt = exifAt + TiffBuilder::IfdSize(exifWithNote);
  const std::size_t ifd1At = gpsAt + (shape.gps ? TiffBuilder::IfdSize(gps) : 0);
  std::vector<TiffEntry> ifd1;
  if (shape.thumbnail)
    ifd1 = {t.Long(0x0201, 0), t.Long(0x0202, static_cast<std::uint32_t>(thumb.size()))};
  const std::size_t thumbAt = ifd1At + (shape.thumbnail ? TiffBuilder::IfdSize(ifd1) : 0);
  if (shape.thumbnail) ifd1[0] = t.Long(0x0201, static_cast<std::uint32_t>(thumbAt));
  for (auto& e : ifd0) {
    if (e.tag == 0x8769) e = t.Long(0x8769, static_cast<std::uint32_t>(exifAt));
    if (e.tag == 0x8825) e = t.Long(0x8825, static_cast<std::uint32_t>(gpsAt));
  }
  if (shape.makerNote) {
    // Where the maker note value lands: after the ExifIFD entries, in tag order of the
    // out-of-line values (ExposureTime 0x829A, DateTimeOriginal 0x9003 come before 0x927C).
    std::size_t at = exifAt + 2 + 12 * exifWithNote.size() + 4;
    for (const auto& e : exif) {
      if (e.value.size() > 4) at += (e.value.size() + 1) & ~std::size_t{1};
    }
    std::string noteBytes;
    t.AppendIfd(noteBytes, 0 - at, note, 0);  // offsets relative to the TIFF header
    for (auto& e : exifWithNote) {
      if (e.tag == 0x927C) e = t.Bytes(0x927C, 7, noteBytes);
    }
  }
  std::string tiff = shape.bigEndian ? std::string("MM\0\x2A", 4) : std::string("II\x2A\0", 4);
  tiff += t.U32(static_cast<std::uint32_t>(ifd0At));
  t.AppendIfd(tiff, 0, ifd0, shape.thumbnail ? static_cast<std::uint32_t>(ifd1At) : 0);
  t.AppendIfd(tiff, 0, exifWithNote, 0);
  if (shape.gps) t.AppendIfd(tiff, 0, gps, 0);
  if (shape.thumbnail) {
    t.AppendIfd(tiff, 0, ifd1, 0);
    tiff += thumb;
  }
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const std::size_t length = payload.size() + 2;
  return std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
         static_cast<char>(length & 0xFF) + payload;
}

// A JPEG photo with that EXIF segment (no EXIF at all when `withExif` is false).
inline std::string MakePhoto(const PhotoSpec& shape, bool withExif = true) {
  std::string jpeg = BaseJpeg();
  if (withExif) jpeg.insert(2, ExifSegment(shape));
  return jpeg;
}

// exiftool's view of a file: "Group:Tag" -> value, numbers as numbers (-n), all groups.
inline std::map<std::string, std::string> ExifTool(const fs::path& file,
                                                   const std::string& options = "") {
  std::map<std::string, std::string> tags;
  const std::string out =
      RunCommand("exiftool -S -a -G1 -n -q -q " + options + " " + Quote(file.string()));
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // "[Group] Tag: value"
    const auto close = line.find("] ");
    const auto colon = line.find(": ", close);
    if (line.empty() || line[0] != '[' || close == std::string::npos ||
        colon == std::string::npos) {
      continue;
    }
    tags[line.substr(1, close - 1) + ":" + line.substr(close + 2, colon - close - 2)] =
        line.substr(colon + 2);
  }
  return tags;
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "geolark-photo-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

}  // namespace geolark::test
