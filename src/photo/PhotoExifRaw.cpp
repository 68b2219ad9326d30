// The exiv2 side of raw camera files and XMP packets: capture time and GPS fields, embedded JPEG
// previews, and the properties of a packet. Part of the exiv2 adapter (with PhotoExif.cpp).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "photo/ExifLibrary.h"
#include "photo/RawPhoto.h"
#include "store/NavFile.h"
#include "store/SafeFile.h"

namespace geolark {

namespace {

std::uint32_t Be32(std::string_view s, std::size_t at) {
  if (at + 4 > s.size()) return 0;
  const auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i]));
  };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

std::uint64_t Be64(std::string_view s, std::size_t at) {
  return (std::uint64_t{Be32(s, at)} << 32) | Be32(s, at + 4);
}

// The boxes of an ISO media file (CR3), read from the bytes of one container.
struct Box {
  std::string_view type;
  std::string_view payload;  // after the size, type (and, for "uuid", the 16-byte identifier)
  std::string_view uuid;
};

std::vector<Box> BoxesIn(std::string_view data) {
  std::vector<Box> boxes;
  std::size_t at = 0;
  while (at + 8 <= data.size()) {
    std::uint64_t size = Be32(data, at);
    std::size_t header = 8;
    if (size == 1) {
      if (at + 16 > data.size()) break;
      size = Be64(data, at + 8);
      header = 16;
    } else if (size == 0) {
      size = data.size() - at;
    }
    if (size < header || size > data.size() - at) {
      // A box running past its container (a cut file): what it holds so far.
      size = data.size() - at;
      if (size < header) break;
    }
    Box box;
    box.type = data.substr(at + 4, 4);
    std::size_t body = at + header;
    if (box.type == "uuid") {
      if (size < header + 16) break;
      box.uuid = data.substr(body, 16);
      body += 16;
    }
    box.payload = data.substr(body, at + static_cast<std::size_t>(size) - body);
    boxes.push_back(box);
    at += static_cast<std::size_t>(size);
  }
  return boxes;
}

constexpr std::string_view kCanonUuid(
    "\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
constexpr std::string_view kPreviewUuid(
    "\xea\xf4\x2b\x5e\x1c\x98\x4b\x88\xb9\xfb\xb7\xdc\x40\x6e\x4d\x16", 16);

// The beginning of a Canon CR3 file: its "moov" box holds the metadata and the thumbnail, the
// "uuid" box after it the preview. Large pictures are not read.
struct Cr3Head {
  std::string bytes;
  std::vector<Box> top;
};

// Whether the file is a Canon CR3 (an ISO media file of brand "crx ").
bool IsCr3(int fd) {
  char head[12];
  return ::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::string_view(head + 4, 8) == std::string_view("ftypcrx ", 8);
}

std::optional<Cr3Head> ReadCr3Head(int fd) {
  constexpr std::size_t kLimit = 64u << 20;
  Cr3Head head;
  std::string& bytes = head.bytes;
  char buffer[65536];
  auto readUpTo = [&](std::size_t wanted) {
    while (bytes.size() < wanted) {
      const ssize_t n = ::pread(fd, buffer, std::min(sizeof buffer, wanted - bytes.size()),
                                static_cast<off_t>(bytes.size()));
      if (n <= 0) return;
      bytes.append(buffer, static_cast<std::size_t>(n));
    }
  };
  if (!IsCr3(fd)) return {};
  // Read box by box until the first media data: the boxes before it are small.
  std::size_t at = 0;
  for (;;) {
    readUpTo(at + 16);
    if (at + 8 > bytes.size()) break;
    std::uint64_t size = Be32(bytes, at);
    if (size == 1) size = Be64(bytes, at + 8);
    const std::string_view type = std::string_view(bytes).substr(at + 4, 4);
    if (type == "mdat" || size < 8 || at + size > kLimit) break;
    readUpTo(at + static_cast<std::size_t>(size));
    at += static_cast<std::size_t>(size);
  }
  head.top = BoxesIn(bytes);
  return head;
}

// One TIFF structure of a CR3 metadata box ("CMT1" IFD0, "CMT2" the EXIF IFD, "CMT4" the GPS
// IFD) decoded by the library, its tags put in `group`.
void AddTiffBox(Exiv2::ExifData& exif, std::string_view tiff, const char* group) {
  Exiv2::ExifData decoded;
  Exiv2::ExifParser::decode(decoded, reinterpret_cast<const Exiv2::byte*>(tiff.data()),
                            static_cast<std::uint32_t>(tiff.size()));
  for (const auto& datum : decoded) {
    if (datum.groupName() != "Image") continue;
    exif.add(Exiv2::ExifKey(datum.tag(), group), &datum.value());
  }
}

// A CR3 file read without the library's own reader of the format, which gives up on files it
// finds damaged anywhere; nullopt when it is no CR3.
std::optional<TExifParams> ReadCr3(int fd) {
  const std::optional<Cr3Head> head = ReadCr3Head(fd);
  if (!head) return std::nullopt;
  Exiv2::ExifData exif;
  for (const Box& top : head->top) {
    if (top.type != "moov") continue;
    for (const Box& box : BoxesIn(top.payload)) {
      if (box.type != "uuid" || box.uuid != kCanonUuid) continue;
      for (const Box& cmt : BoxesIn(box.payload)) {
        if (cmt.type == "CMT1") AddTiffBox(exif, cmt.payload, "Image");
        if (cmt.type == "CMT2") AddTiffBox(exif, cmt.payload, "Photo");
        if (cmt.type == "CMT4") AddTiffBox(exif, cmt.payload, "GPSInfo");
      }
    }
  }
  if (exif.empty()) return std::nullopt;
  return exif_library::ParamsOf(exif);
}

// Width and height of a JPEG from its frame header; 0, 0 when there is none.
std::pair<std::uint32_t, std::uint32_t> JpegSize(std::string_view jpeg) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return {0, 0};
  std::size_t i = 2;
  while (i + 3 < jpeg.size()) {
    if (byte(i) != 0xFF) return {0, 0};
    const unsigned char marker = byte(i + 1);
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    const std::size_t length = (std::size_t{byte(i + 2)} << 8) | byte(i + 3);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (i + 9 > jpeg.size()) return {0, 0};
      const std::uint32_t height = (std::uint32_t{byte(i + 5)} << 8) | byte(i + 6);
      const std::uint32_t width = (std::uint32_t{byte(i + 7)} << 8) | byte(i + 8);
      return {width, height};
    }
    if (marker == 0xDA || length < 2) return {0, 0};
    i += 2 + length;
  }
  return {0, 0};
}

struct Candidate {
  std::string jpeg;
  std::uint64_t pixels = 0;
  std::uint32_t longer = 0;
};

// A picture as a candidate: its size from its own frame header.
Candidate MakeCandidate(std::string jpeg) {
  Candidate c;
  c.jpeg = std::move(jpeg);
  const auto [width, height] = JpegSize(c.jpeg);
  c.pixels = std::uint64_t{width} * height;
  c.longer = std::max(width, height);
  return c;
}

// The JPEG inside a CR3 "THMB" or "PRVW" box: it follows a short header of sizes.
void AddCr3Preview(std::vector<Candidate>& out, std::string_view payload) {
  const std::size_t start = payload.substr(0, 40).find("\xFF\xD8\xFF");
  if (start == std::string_view::npos || start < 4) return;
  const std::uint32_t declared = Be32(payload, start - 4);
  std::string_view jpeg = payload.substr(start);
  if (declared > 0 && declared <= jpeg.size()) jpeg = jpeg.substr(0, declared);
  out.push_back(MakeCandidate(std::string(jpeg)));
}

std::vector<Candidate> Cr3Previews(int fd) {
  std::vector<Candidate> out;
  const std::optional<Cr3Head> head = ReadCr3Head(fd);
  if (!head) return out;
  for (const Box& top : head->top) {
    if (top.type == "moov") {
      for (const Box& box : BoxesIn(top.payload)) {
        if (box.type != "uuid" || box.uuid != kCanonUuid) continue;
        for (const Box& inner : BoxesIn(box.payload)) {
          if (inner.type == "THMB") AddCr3Preview(out, inner.payload);
        }
      }
    } else if (top.type == "uuid" && top.uuid == kPreviewUuid && top.payload.size() > 8) {
      for (const Box& inner : BoxesIn(top.payload.substr(8))) {
        if (inner.type == "PRVW") AddCr3Preview(out, inner.payload);
      }
    }
  }
  return out;
}

// The file opened for reading (a regular file only), named to the library by its descriptor so
// that it reads the very file that was checked.
struct OpenedRaw {
  FileHandle file;
  std::string pinned;
};

OpenedRaw OpenRaw(const std::string& path) {
  UserText cause;
  OpenedRaw raw{OpenRegularFile(path, cause), {}};
  if (!raw.file)
    throw GeolarkError("ErrorCannotOpenPhoto", "Cannot open photo \"%1\": %2.", {path, cause});
  raw.pinned = "/proc/self/fd/" + std::to_string(raw.file.get());
  return raw;
}

std::unique_ptr<Exiv2::Image> OpenImage(const std::string& pinned, UserText& reason) {
  exif_library::SetUp();
  const UserText unknown("RawFormatUnknown", "its format is not one the EXIF library reads");
  Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(pinned));
  if (Exiv2::ImageFactory::getType(*io) == Exiv2::ImageType::none) {
    reason = unknown;
    return {};
  }
  std::unique_ptr<Exiv2::Image> image(Exiv2::ImageFactory::open(io).release());
  if (!image) reason = unknown;
  return image;
}

// The library's complaint without the file name it starts with (the descriptor's name).
std::string Complaint(const std::exception& e) {
  std::string text = e.what();
  if (text.rfind("/proc/self/fd/", 0) == 0) {
    const std::size_t colon = text.find(": ");
    if (colon != std::string::npos) text = text.substr(colon + 2);
  }
  return text;
}

}  // namespace

const std::vector<std::string>& RawPhotoExtensions() {
  static const std::vector<std::string> extensions = {
      "3fr", "arw", "cr2", "cr3", "crw", "dcr", "dng", "erf", "iiq", "kdc", "mef", "mos",
      "mrw", "nef", "nrw", "orf", "pef", "raf", "rw2", "rwl", "sr2", "srf", "srw", "x3f"};
  return extensions;
}

bool IsRawPhotoName(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return false;
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto& all = RawPhotoExtensions();
  return std::find(all.begin(), all.end(), extension) != all.end();
}

std::optional<TExifParams> ReadRawExifParams(const std::string& path, UserText* reason) {
  const OpenedRaw raw = OpenRaw(path);
  // A CR3 file's metadata boxes are read on their own: the library's reader of the format walks
  // every box and refuses the whole file for a fault in a picture box, and takes several times
  // as long.
  try {
    if (auto cr3 = ReadCr3(raw.file.get())) return cr3;
  } catch (const std::exception&) {
  }
  UserText why;
  try {
    const auto image = OpenImage(raw.pinned, why);
    if (image) {
      image->readMetadata();
      return exif_library::ParamsOf(image->exifData());
    }
  } catch (const std::exception& e) {
    why = UserText("RawUnreadable", "the EXIF library cannot read it (%1)", {Complaint(e)});
  }
  if (reason) *reason = why;
  return std::nullopt;
}

namespace {

// The order in which pictures are tried: with `atLeast`, the smallest large enough first, then
// the others from the largest; else from the largest.
template <typename T>
void OrderCandidates(std::vector<T>& all, std::uint32_t atLeast,
                     std::pair<std::uint64_t, std::uint32_t> (*sizeOf)(const T&)) {
  std::stable_sort(all.begin(), all.end(), [&](const T& a, const T& b) {
    const auto [pa, la] = sizeOf(a);
    const auto [pb, lb] = sizeOf(b);
    const bool bigA = atLeast > 0 && la >= atLeast;
    const bool bigB = atLeast > 0 && lb >= atLeast;
    if (bigA != bigB) return bigA;
    return bigA ? pa < pb : pa > pb;
  });
}

bool IsJpegPicture(const Candidate& c) {
  return c.jpeg.size() >= 4 && static_cast<unsigned char>(c.jpeg[0]) == 0xFF &&
         static_cast<unsigned char>(c.jpeg[1]) == 0xD8 && c.pixels > 0;
}

}  // namespace

std::string RawJpegPreview(const std::string& path, int atLeast) {
  const auto wanted = static_cast<std::uint32_t>(std::max(atLeast, 0));
  try {
    const OpenedRaw raw = OpenRaw(path);
    // A CR3 file's pictures are found in its boxes (see ReadRawExifParams).
    if (IsCr3(raw.file.get())) {
      std::vector<Candidate> candidates = Cr3Previews(raw.file.get());
      std::erase_if(candidates, [](const Candidate& c) { return !IsJpegPicture(c); });
      OrderCandidates<Candidate>(candidates, wanted, [](const Candidate& c) {
        return std::pair<std::uint64_t, std::uint32_t>(c.pixels, c.longer);
      });
      return candidates.empty() ? std::string() : std::move(candidates.front().jpeg);
    }
    UserText why;
    const auto image = OpenImage(raw.pinned, why);
    if (!image) return {};
    image->readMetadata();
    const Exiv2::PreviewManager previews(*image);
    Exiv2::PreviewPropertiesList list = previews.getPreviewProperties();
    std::erase_if(list,
                  [](const Exiv2::PreviewProperties& p) { return p.mimeType_ != "image/jpeg"; });
    // Chosen by the sizes the library reports; only the picture taken is read.
    OrderCandidates<Exiv2::PreviewProperties>(list, wanted, [](const Exiv2::PreviewProperties& p) {
      return std::pair<std::uint64_t, std::uint32_t>(
          std::uint64_t{p.width_} * p.height_ * 4 + (p.size_ > 0 ? 1 : 0),
          std::max(p.width_, p.height_));
    });
    for (const auto& p : list) {
      const Exiv2::PreviewImage picture = previews.getPreviewImage(p);
      Candidate c = MakeCandidate(
          std::string(reinterpret_cast<const char*>(picture.pData()), picture.size()));
      if (IsJpegPicture(c)) return std::move(c.jpeg);
    }
    return {};
  } catch (const std::exception&) {
    return {};
  }
}

bool CopyPhotoPictureInto(const std::string& photo, int folderFd, const std::string& name) {
  if (!IsRawPhotoName(photo)) return CopyJpegInto(photo, folderFd, name);
  const std::string preview = RawJpegPreview(photo);
  return !preview.empty() && WriteBytesInto(folderFd, name, preview);
}

std::string PictureNameOf(const std::string& photoName) {
  return IsRawPhotoName(photoName) ? photoName + ".jpg" : photoName;
}

std::optional<std::map<std::string, std::string>> ReadXmpProperties(std::string_view packet,
                                                                    std::string* error) {
  exif_library::SetUp();
  try {
    Exiv2::XmpData data;
    if (Exiv2::XmpParser::decode(data, std::string(packet)) != 0) {
      if (error) *error = "the XMP toolkit cannot read it";
      return std::nullopt;
    }
    std::map<std::string, std::string> properties;
    for (const auto& datum : data) {
      properties[datum.key()] =
          std::string(datum.typeName() ? datum.typeName() : "") + ": " + datum.toString();
    }
    return properties;
  } catch (const std::exception& e) {
    if (error) *error = std::string("the XMP toolkit cannot read it (") + e.what() + ")";
    return std::nullopt;
  }
}

}  // namespace geolark
