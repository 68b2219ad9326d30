#include "photo/ExifInPlace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

namespace geolark {

namespace {

constexpr std::uint16_t kGpsInfoTag = 0x8825;
constexpr std::uint16_t kExifIfdTag = 0x8769;
constexpr std::uint16_t kInteropIfdTag = 0xA005;
constexpr std::uint16_t kMakerNoteTag = 0x927C;
// The APP1 length field counts itself: at most 65,535, so 65,533 bytes of data ("Exif\0\0" and
// the TIFF block).
constexpr std::size_t kMaxSegmentData = 65533;
constexpr std::size_t kExifHeader = 6;
// IFD0 and the thumbnail IFD, rarely more; a longer chain is taken as damage.
constexpr int kMaxIfdChain = 16;

// A photo that is left untouched, with the reason.
struct Refused {
  UserText why;
};

UserText IfdLoop() {
  return UserText("ExifIfdLoop", "its IFDs form a loop");
}

UserText MakerNotePast() {
  return UserText("ExifMakerNotePast", "its maker note points past the EXIF segment");
}

[[noreturn]] void Unsafe(const UserText& detail) {
  throw Refused{
      UserText("RefusalExifUnsafe", "its EXIF block cannot be walked safely (%1)", {detail})};
}

// Where the EXIF APP1 segment lies before the first start-of-scan marker. The segments up to that
// marker must walk cleanly, and there must be one EXIF segment only: with two, readers differ in
// the one they take.
struct ExifSegment {
  std::size_t begin = 0;  // the 0xFF of its marker
  std::size_t end = 0;    // one past its last byte
};

ExifSegment FindExifSegment(std::string_view jpeg) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(jpeg[i]); };
  if (jpeg.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8)
    throw Refused{UserText("RefusalNotJpeg", "it is not a JPEG")};
  std::optional<ExifSegment> found;
  std::size_t i = 2;
  while (i + 1 < jpeg.size()) {
    if (byte(i) != 0xFF) break;
    while (i + 1 < jpeg.size() && byte(i + 1) == 0xFF) ++i;  // fill bytes
    if (i + 1 >= jpeg.size()) break;
    const unsigned char marker = byte(i + 1);
    if (marker == 0xDA || marker == 0xD9) {
      if (!found) throw Refused{UserText("RefusalNoExifSegment", "it has no EXIF segment")};
      if (marker == 0xD9) break;  // no image data
      return *found;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      i += 2;
      continue;
    }
    if (i + 3 >= jpeg.size()) break;
    const std::size_t length = (std::size_t{byte(i + 2)} << 8) | byte(i + 3);
    if (length < 2 || i + 2 + length > jpeg.size()) break;
    if (marker == 0xE1 && length >= 2 + kExifHeader &&
        jpeg.substr(i + 4, kExifHeader) == std::string_view("Exif\0\0", kExifHeader)) {
      if (found) {
        throw Refused{UserText("RefusalTwoExifSegments", "it has more than one EXIF segment")};
      }
      found = ExifSegment{i, i + 2 + length};
    }
    i += 2 + length;
  }
  throw Refused{UserText("RefusalSegmentsUnwalkable",
                         "its JPEG segments cannot be walked to the image data")};
}

// The TIFF block of the EXIF segment, read in its own byte order.
class TiffBlock {
 public:
  explicit TiffBlock(std::string_view bytes) : b_(bytes) {
    if (b_.size() < 8) {
      throw Refused{
          UserText("RefusalExifTooShort", "its EXIF block is too short for a TIFF header")};
    }
    if (b_.substr(0, 4) == std::string_view("II\x2A\0", 4)) {
      big_ = false;
    } else if (b_.substr(0, 4) == std::string_view("MM\0\x2A", 4)) {
      big_ = true;
    } else {
      throw Refused{UserText("RefusalNoTiffHeader", "its EXIF block has no valid TIFF header")};
    }
  }

  std::size_t size() const { return b_.size(); }
  bool big() const { return big_; }
  std::string_view bytes() const { return b_; }
  bool Holds(std::uint64_t offset, std::uint64_t length) const {
    return offset <= b_.size() && length <= b_.size() - offset;
  }
  std::uint16_t U16(std::size_t at) const {
    const auto a = static_cast<unsigned char>(b_[at]), c = static_cast<unsigned char>(b_[at + 1]);
    return static_cast<std::uint16_t>(big_ ? (a << 8) | c : (c << 8) | a);
  }
  std::uint32_t U32(std::size_t at) const {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte = static_cast<unsigned char>(b_[at + static_cast<std::size_t>(i)]);
      v |= std::uint32_t{byte} << (big_ ? 8 * (3 - i) : 8 * i);
    }
    return v;
  }

 private:
  std::string_view b_;
  bool big_ = false;
};

// Bytes of one value of a TIFF type; 0 for a type this writer does not know.
std::uint64_t TypeSize(std::uint16_t type) {
  switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:  // BYTE, ASCII, SBYTE, UNDEFINED
      return 1;
    case 3:
    case 8:  // SHORT, SSHORT
      return 2;
    case 4:
    case 9:
    case 11:
    case 13:  // LONG, SLONG, FLOAT, IFD
      return 4;
    case 5:
    case 10:
    case 12:  // RATIONAL, SRATIONAL, DOUBLE
      return 8;
    default:
      return 0;
  }
}

struct Entry {
  std::size_t at;  // offset of the 12-byte entry in the block
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::uint64_t length;  // bytes of the value, 0 when the type is unknown
  std::size_t valueAt;   // where the value stands: the entry's field or the offset
};

struct Ifd {
  std::size_t at = 0;
  std::vector<Entry> entries;
  std::uint32_t next = 0;
  std::size_t TableSize() const { return 2 + 12 * entries.size() + 4; }
};

// What the walk found that forbids growing the block (but not writing into unused bytes at its
// end, where nothing moves): the first such finding, as the reason for a refusal.
struct Findings {
  UserText pastTheBlock;      // a value or preview found by an offset past the block's end
  std::uint64_t overrun = 0;  // bytes a thumbnail runs past the block's end
  void PastTheBlock(const UserText& what) {
    if (pastTheBlock.Empty()) pastTheBlock = what;
  }
};

constexpr std::size_t kOutside = static_cast<std::size_t>(-1);

// One past the last byte of the block that the IFD or one of its values takes.
std::size_t Reach(const Ifd& ifd) {
  std::size_t end = ifd.at + ifd.TableSize();
  for (const Entry& e : ifd.entries) {
    if (e.length > 4 && e.valueAt != kOutside) {
      end = std::max(end, e.valueAt + static_cast<std::size_t>(e.length));
    }
  }
  return end;
}

// Reads the IFD at `offset`. A value that points past the block's end would read the data
// appended after the write: with `findings` it is noted there (its entry's valueAt is kOutside),
// without, the block is refused. With `copied` (the GPS IFD, whose values are copied) every entry
// must have a type whose size is known; an entry of unknown type elsewhere stays as it is.
Ifd ReadIfd(const TiffBlock& t, std::uint64_t offset, const char* name, bool copied,
            Findings* findings) {
  if (offset < 8 || !t.Holds(offset, 2))
    Unsafe(UserText("ExifOutsideBlock", "%1 lies outside the block", {name}));
  Ifd ifd;
  ifd.at = static_cast<std::size_t>(offset);
  const std::size_t count = t.U16(ifd.at);
  if (!t.Holds(offset + 2, 12 * std::uint64_t{count} + 4)) {
    Unsafe(UserText("ExifCutShort", "%1 is cut short by the end of the block", {name}));
  }
  ifd.entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    Entry e{};
    e.at = ifd.at + 2 + 12 * i;
    e.tag = t.U16(e.at);
    e.type = t.U16(e.at + 2);
    e.count = t.U32(e.at + 4);
    e.length = TypeSize(e.type) * e.count;
    e.valueAt = e.at + 8;
    if (copied && TypeSize(e.type) == 0) {
      Unsafe(UserText("ExifUnknownType", "an entry in %1 has a type that is not known", {name}));
    }
    if (e.length > 4) {
      const std::uint32_t valueOffset = t.U32(e.at + 8);
      e.valueAt = valueOffset;
      if (!t.Holds(valueOffset, e.length)) {
        const UserText what("ExifPointsOutside", "an entry in %1 points outside the block", {name});
        if (!findings) Unsafe(what);
        findings->PastTheBlock(what);
        e.valueAt = kOutside;
      }
    }
    ifd.entries.push_back(e);
  }
  ifd.next = t.U32(ifd.at + 2 + 12 * count);
  return ifd;
}

// The IFD tables met: offset -> size.
using Tables = std::map<std::size_t, std::size_t>;

// How far into the block a maker note's own values reach, and whether it finds data past the
// block's end (a preview that a camera stored after the EXIF segment, as some Minolta DiMAGE
// models do). Maker notes have no common form: an IFD at the start of the note or after a
// maker's header, with offsets from the TIFF header or from a header of their own. Only an IFD
// that reads plausibly is taken; an unreadable note is data that stays where it is.
std::size_t MakerNoteReach(const TiffBlock& t, const Entry& note, Findings& findings) {
  const std::string_view bytes = t.bytes().substr(note.valueAt, note.length);
  // Where a note's offsets count from.
  enum class Base { Tiff, Note, OwnTiffHeader };  // own: a TIFF header at byte 10 of the note
  struct Form {
    std::string_view header;
    std::size_t ifdAt;  // where the IFD starts in the note
    Base base;
  };
  static constexpr Form kForms[] = {
      {std::string_view("Nikon\0\x02", 7), 18, Base::OwnTiffHeader},
      {std::string_view("OLYMPUS\0", 8), 12, Base::Note},
      {std::string_view("OLYMP\0", 6), 8, Base::Tiff},
      {std::string_view("SONY DSC \0\0\0", 12), 12, Base::Tiff},
      {std::string_view("Panasonic\0\0\0", 12), 12, Base::Tiff},
      {std::string_view("PENTAX \0", 8), 10, Base::Note},
      {std::string_view("SIGMA\0\0\0", 8), 10, Base::Tiff},
      {std::string_view(), 0, Base::Tiff},
  };
  for (const Form& form : kForms) {
    if (bytes.substr(0, form.header.size()) != form.header) continue;
    if (form.ifdAt + 2 > bytes.size()) return 0;
    const std::size_t ifdAt = note.valueAt + form.ifdAt;
    const std::size_t count = t.U16(ifdAt);
    if (count == 0 || count > 512 || form.ifdAt + 2 + 12 * count + 4 > bytes.size()) return 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint16_t type = t.U16(ifdAt + 2 + 12 * i + 2);
      if (type == 0 || type > 13) return 0;  // not an IFD after all
    }
    const std::size_t base = form.base == Base::Tiff   ? 0
                             : form.base == Base::Note ? note.valueAt
                                                       : note.valueAt + 10;
    std::size_t reach = 0;
    std::optional<std::uint32_t> previewAt, previewLength;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = ifdAt + 2 + 12 * i;
      const std::uint16_t tag = t.U16(at);
      const std::uint16_t type = t.U16(at + 2);
      const std::uint64_t length = TypeSize(type) * std::uint64_t{t.U32(at + 4)};
      if ((tag == 0x0088 || tag == 0x0089) && length == 4 && (type == 4 || type == 13)) {
        (tag == 0x0088 ? previewAt : previewLength) = t.U32(at + 8);
      }
      if (length <= 4) continue;
      const std::uint64_t valueAt = base + std::uint64_t{t.U32(at + 8)};
      if (valueAt + length > t.size()) {
        findings.PastTheBlock(MakerNotePast());
      } else {
        reach = std::max<std::size_t>(reach, static_cast<std::size_t>(valueAt + length));
      }
    }
    // The preview of Minolta, Konica Minolta and Olympus notes: its start and length.
    if (previewAt && previewLength && *previewLength > 0) {
      const std::uint64_t end = base + std::uint64_t{*previewAt} + *previewLength;
      if (end > t.size()) {
        findings.PastTheBlock(MakerNotePast());
      } else {
        reach = std::max<std::size_t>(reach, static_cast<std::size_t>(end));
      }
    }
    return reach;
  }
  return 0;
}

// A thumbnail may run this many bytes past the block's end (some camcorders declare it so); a
// grown block then starts with a copy of the bytes that followed it, so it reads the same.
constexpr std::uint64_t kMaxThumbnailOverrun = 64;

// Checks the IFDs this edit leaves in place but relies on: the chain after IFD0 and the Exif
// and Interoperability IFDs; an IFD met twice is a loop. Answers how far into the block they and
// their values, maker note and thumbnails reach.
std::size_t CheckIfds(const TiffBlock& t, const Ifd& ifd0, Tables& seen, Findings& findings) {
  std::size_t reach = Reach(ifd0);
  auto visit = [&](std::uint64_t offset, const char* name) {
    Ifd ifd = ReadIfd(t, offset, name, false, &findings);
    if (!seen.emplace(ifd.at, ifd.TableSize()).second) Unsafe(IfdLoop());
    reach = std::max(reach, Reach(ifd));
    return ifd;
  };
  auto checkExif = [&](const Ifd& parent) {
    for (const Entry& e : parent.entries) {
      if (e.tag != kExifIfdTag || e.count == 0) continue;
      const Ifd exif = visit(t.U32(e.at + 8), "the Exif IFD");
      for (const Entry& x : exif.entries) {
        if (x.tag == kInteropIfdTag && x.count != 0) visit(t.U32(x.at + 8), "the Interop IFD");
        if (x.tag == kMakerNoteTag && x.length > 4 && x.valueAt != kOutside) {
          reach = std::max(reach, MakerNoteReach(t, x, findings));
        }
      }
    }
  };
  checkExif(ifd0);
  std::uint32_t next = ifd0.next;
  for (int n = 1; next != 0; ++n) {
    if (n >= kMaxIfdChain) Unsafe(UserText("ExifChainTooLong", "its IFD chain is too long"));
    const Ifd ifd = visit(next, "the IFD chain");
    std::optional<std::uint32_t> thumbAt, thumbLength;
    for (const Entry& e : ifd.entries) {
      if (e.count != 1 || (e.type != 3 && e.type != 4)) continue;
      const std::uint32_t v = e.type == 3 ? t.U16(e.at + 8) : t.U32(e.at + 8);
      if (e.tag == 0x0201) thumbAt = v;
      if (e.tag == 0x0202) thumbLength = v;
    }
    if (thumbAt && thumbLength && !t.Holds(*thumbAt, *thumbLength)) {
      // A thumbnail cut short by the end of the block would take in the appended data.
      const std::uint64_t end = std::uint64_t{*thumbAt} + *thumbLength;
      if (*thumbAt < t.size() && end - t.size() <= kMaxThumbnailOverrun) {
        findings.overrun = std::max(findings.overrun, end - t.size());
      } else {
        findings.PastTheBlock(
            UserText("ExifThumbnailPastBlock", "the thumbnail reaches past the end of the block"));
      }
    }
    if (thumbAt && thumbLength) {
      reach = std::max<std::size_t>(reach, static_cast<std::size_t>(std::min<std::uint64_t>(
                                               std::uint64_t{*thumbAt} + *thumbLength, t.size())));
    }
    next = ifd.next;
  }
  return reach;
}

// A GPS entry of the new IFD with its value in the block's byte order.
struct NewEntry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::string value;
};

class Writer {
 public:
  explicit Writer(bool big) : big_(big) {}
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
  void Put32(std::string& out, std::size_t at, std::uint32_t v) const {
    out.replace(at, 4, U32(v));
  }
  NewEntry Rationals(std::uint16_t tag, const double (&values)[3]) const {
    NewEntry e{tag, 5, 3, {}};
    for (double v : values) {
      const auto [n, d] = GpsRational(v);
      e.value += U32(n) + U32(d);
    }
    return e;
  }

 private:
  bool big_;
};

NewEntry Ascii(std::uint16_t tag, const std::string& text) {
  return {tag, 2, static_cast<std::uint32_t>(text.size() + 1), text + std::string(1, '\0')};
}

bool IsEmptyAscii(const Entry& e, const TiffBlock& t) {
  return e.type == 2 && (e.count == 0 || t.bytes()[e.valueAt] == '\0');
}

// The entries of the new GPS IFD in tag order: the position written here, every other tag of the
// old GPS IFD as it was (but empty ASCII texts), the first of any repeated tag.
std::vector<NewEntry> GpsEntries(const TiffBlock& t, const Ifd* old, const TGpsPosition& p) {
  const Writer w(t.big());
  std::vector<NewEntry> entries = {{0, 1, 4, std::string("\x02\x02\x00\x00", 4)},
                                   w.Rationals(2, p.Latitude),
                                   w.Rationals(4, p.Longitude)};
  if (!p.LatitudeRef.empty()) entries.push_back(Ascii(1, p.LatitudeRef));
  if (!p.LongitudeRef.empty()) entries.push_back(Ascii(3, p.LongitudeRef));
  std::set<std::uint16_t> taken = {0, 1, 2, 3, 4};
  if (p.AltitudeMetres) {
    const double altitude = *p.AltitudeMetres;
    entries.push_back({5, 1, 1, std::string(1, altitude < 0 ? '\1' : '\0')});
    const auto [n, d] = GpsRational(std::fabs(altitude));
    entries.push_back({6, 5, 1, w.U32(n) + w.U32(d)});
    taken.insert({5, 6});
  }
  if (p.UniversalTime) {
    const DateParts parts = DecodeDateTime(*p.UniversalTime);
    NewEntry time{7, 5, 3, {}};
    for (const int v : {parts.hour, parts.minute, parts.second}) {
      time.value += w.U32(static_cast<std::uint32_t>(v)) + w.U32(1);
    }
    entries.push_back(time);
    std::string date;
    AppendDateTime(date, *p.UniversalTime, ':', ' ', ':');
    entries.push_back(Ascii(29, date.substr(0, 10)));
    taken.insert({7, 29});
  }
  if (old) {
    for (const Entry& e : old->entries) {
      if (!taken.insert(e.tag).second || IsEmptyAscii(e, t)) continue;
      entries.push_back(
          {e.tag, e.type, e.count,
           std::string(t.bytes().substr(e.valueAt, static_cast<std::size_t>(e.length)))});
    }
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const NewEntry& a, const NewEntry& b) { return a.tag < b.tag; });
  return entries;
}

// Where the old GPS IFD may be dropped from: the start of the block's tail when that tail holds
// nothing but the old GPS IFD after its values, as this writer places them, and then only zero
// bytes; else nullopt (a GPS IFD of the camera's own stays as it is). Repeated writes then do not
// make the segment grow.
std::optional<std::size_t> ReusableTail(const TiffBlock& t, const Ifd& gps) {
  std::vector<std::pair<std::size_t, std::size_t>> parts;
  for (const Entry& e : gps.entries) {
    if (e.length > 4) parts.emplace_back(e.valueAt, static_cast<std::size_t>(e.length));
  }
  std::sort(parts.begin(), parts.end());
  parts.emplace_back(gps.at, gps.TableSize());
  const std::size_t start = parts.front().first;
  std::size_t end = start;
  for (const auto& [at, length] : parts) {
    if (at != end && at != end + 1) return std::nullopt;  // a gap or an overlap: not ours
    end = at + length;
  }
  const std::string_view rest = t.bytes().substr(end);
  if (rest.find_first_not_of('\0') != std::string_view::npos) return std::nullopt;
  return start;
}

// Where the zero bytes that end the block begin (the block's size when it ends otherwise).
std::size_t ZeroTail(const TiffBlock& t) {
  const std::size_t last = t.bytes().find_last_not_of('\0');
  return last == std::string_view::npos ? 0 : last + 1;
}

std::size_t Even(std::size_t offset) {
  return offset + (offset % 2);
}

// The data this writer adds, laid out from the even offset `at`: the copy of IFD0 (when IFD0 has
// no GPSInfo entry), the out-of-line GPS values, each at an even offset, then the GPS IFD.
struct Added {
  std::string bytes;
  std::size_t gpsAt = 0;
  std::size_t ifd0CopyAt = 0;
};

Added Lay(const Writer& w, const TiffBlock& t, const Ifd& ifd0, bool copyIfd0,
          const std::vector<NewEntry>& entries, std::size_t at) {
  Added added;
  std::string& out = added.bytes;
  if (copyIfd0) {
    added.ifd0CopyAt = at;
    out.append(2 + 12 * (ifd0.entries.size() + 1) + 4, '\0');
  }
  std::vector<std::uint32_t> offsets;
  for (const NewEntry& e : entries) {
    offsets.push_back(static_cast<std::uint32_t>(at + out.size()));
    if (e.value.size() > 4) {
      out += e.value;
      if (out.size() % 2) out.push_back('\0');
    }
  }
  added.gpsAt = at + out.size();
  out += w.U16(static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const NewEntry& e = entries[i];
    out += w.U16(e.tag) + w.U16(e.type) + w.U32(e.count);
    if (e.value.size() <= 4) {
      out += e.value + std::string(4 - e.value.size(), '\0');
    } else {
      out += w.U32(offsets[i]);
    }
  }
  out += w.U32(0);
  if (copyIfd0) {
    // IFD0 copied with the GPSInfo entry in tag order; its next link and every entry stay as they
    // were (12 bytes each, whatever their type), so they still reach the values of the original.
    std::string copy = w.U16(static_cast<std::uint32_t>(ifd0.entries.size() + 1));
    bool placed = false;
    const std::string gpsEntry =
        w.U16(kGpsInfoTag) + w.U16(4) + w.U32(1) + w.U32(static_cast<std::uint32_t>(added.gpsAt));
    for (const Entry& e : ifd0.entries) {
      if (!placed && e.tag > kGpsInfoTag) {
        copy += gpsEntry;
        placed = true;
      }
      copy += std::string(t.bytes().substr(e.at, 12));
    }
    if (!placed) copy += gpsEntry;
    copy += w.U32(ifd0.next);
    out.replace(0, copy.size(), copy);
  }
  return added;
}

TExifEdit Edit(std::string_view jpeg, const TGpsPosition& position) {
  const ExifSegment segment = FindExifSegment(jpeg);
  const std::size_t tiffAt = segment.begin + 4 + kExifHeader;
  const TiffBlock t(jpeg.substr(tiffAt, segment.end - tiffAt));
  const Writer w(t.big());

  Findings findings;
  const Ifd ifd0 = ReadIfd(t, t.U32(4), "IFD0", false, &findings);
  Tables seen = {{ifd0.at, ifd0.TableSize()}};
  const Entry* pointer = nullptr;
  for (const Entry& e : ifd0.entries) {
    if (e.tag != kGpsInfoTag) continue;
    if ((e.type != 4 && e.type != 13) || e.count != 1) {
      Unsafe(UserText("ExifGpsInfoNotOffset", "its GPSInfo entry is not a single offset"));
    }
    pointer = &e;
    break;
  }
  std::optional<Ifd> oldGps;
  // A GPSInfo offset of 0 points at no GPS IFD: the entry just gets one.
  if (pointer && t.U32(pointer->at + 8) != 0) {
    oldGps = ReadIfd(t, t.U32(pointer->at + 8), "the GPS IFD", true, nullptr);
    if (!seen.emplace(oldGps->at, oldGps->TableSize()).second) Unsafe(IfdLoop());
  }
  const std::size_t reach = CheckIfds(t, ifd0, seen, findings);
  // IFD tables that share bytes: a pointer changed here would change another IFD too.
  std::size_t tableEnd = 0;
  for (const auto& [at, size] : seen) {
    if (at < tableEnd) Unsafe(UserText("ExifIfdsOverlap", "its IFDs overlap"));
    tableEnd = at + size;
  }
  const std::vector<NewEntry> entries = GpsEntries(t, oldGps ? &*oldGps : nullptr, position);

  // The bytes at the block's end that nothing uses: a GPS IFD of our own followed by zero bytes,
  // or the zero bytes that pad the segments of some cameras (Nikon fills 64 KB). The new data
  // goes there when it fits, and then nothing in the photo moves.
  std::optional<std::size_t> tail = oldGps ? ReusableTail(t, *oldGps) : std::nullopt;
  if (tail && *tail < reach) tail.reset();
  // A GPS IFD of the camera's own is read for its values: nothing is laid over it.
  const std::size_t used = oldGps && !tail ? std::max(reach, Reach(*oldGps)) : reach;
  const std::size_t freeFrom = Even(tail ? *tail : std::max(ZeroTail(t), used));
  Added added;
  std::string block;
  if (freeFrom <= t.size()) added = Lay(w, t, ifd0, !pointer, entries, freeFrom);
  if (freeFrom <= t.size() && freeFrom + added.bytes.size() <= t.size()) {
    block = std::string(t.bytes().substr(0, freeFrom)) + added.bytes;
    block.resize(t.size(), '\0');
  } else {
    // Else the block grows: only when nothing is found past its end, by an offset that would then
    // find the new data instead.
    if (!findings.pastTheBlock.Empty()) {
      throw Refused{UserText("RefusalExifUnsafeNoRoom",
                             "its EXIF block cannot be walked safely (%1) and it has no unused "
                             "bytes at its end for the new GPS tags",
                             {findings.pastTheBlock})};
    }
    const std::size_t from = tail ? *tail : t.size();
    block = std::string(t.bytes().substr(0, from));
    if (findings.overrun > 0 && from == t.size()) {
      if (segment.end + findings.overrun > jpeg.size()) {
        Unsafe(UserText("ExifThumbnailPastFile", "the thumbnail reaches past the end of the file"));
      }
      block.append(jpeg.substr(segment.end, static_cast<std::size_t>(findings.overrun)));
    }
    if (block.size() % 2) block.push_back('\0');
    added = Lay(w, t, ifd0, !pointer, entries, block.size());
    if (6 + block.size() + added.bytes.size() > kMaxSegmentData) {
      throw Refused{UserText("RefusalExifTooLarge", "its EXIF segment would pass 65,533 bytes")};
    }
    block += added.bytes;
  }
  if (pointer) {
    w.Put32(block, pointer->at + 8, static_cast<std::uint32_t>(added.gpsAt));
  } else {
    w.Put32(block, 4, static_cast<std::uint32_t>(added.ifd0CopyAt));
  }

  const std::size_t length = 2 + kExifHeader + block.size();
  TExifEdit edit;
  edit.jpeg.reserve(jpeg.size() - (segment.end - segment.begin) + length + 2);
  edit.jpeg.append(jpeg.substr(0, segment.begin));
  edit.jpeg += "\xFF\xE1";
  edit.jpeg.push_back(static_cast<char>(length >> 8));
  edit.jpeg.push_back(static_cast<char>(length & 0xFF));
  edit.jpeg.append("Exif\0\0", kExifHeader);
  edit.jpeg += block;
  edit.jpeg.append(jpeg.substr(segment.end));
  edit.written = true;
  return edit;
}

}  // namespace

TExifEdit WriteGpsInPlace(std::string_view jpeg, const TGpsPosition& position) {
  try {
    return Edit(jpeg, position);
  } catch (const Refused& r) {
    TExifEdit edit;
    edit.refusal = r.why;
    return edit;
  }
}

}  // namespace geolark
