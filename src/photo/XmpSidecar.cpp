/*
 * Records a raw photo's GPS position in XMP sidecar files and reads it back. For an existing
 * sidecar, Editor scans the packet as plain text, checks that it is well-formed enough to edit,
 * and finds the first rdf:RDF element. It notes the spans of exif properties that are about to be
 * replaced, whether written as attributes of a top-level rdf:Description or as its child elements,
 * along with the point after the last child. Result then copies the text without those spans and
 * inserts one new Description there. WriteSidecarPosition has the XMP toolkit confirm every edited
 * or new packet before any file is written, and ReadPhotoExifParams overlays a sidecar's position
 * on a raw file's own EXIF.
 */
#include "photo/XmpSidecar.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "photo/PhotoFile.h"
#include "photo/RawPhoto.h"
#include "store/AtomicFileWriter.h"
#include "store/DateTime.h"
#include "store/NavFile.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

constexpr std::string_view kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kExif = "http://ns.adobe.com/exif/1.0/";

// These are the four characters XML counts as white space.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Only &, < and " are escaped, which is enough for a value inside double quotes; both writers
// always quote property values that way.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One attribute of a start tag: where it stands in the text (from the blank before it), its
// name and its value as written.
struct Attribute {
  // `begin` is the start of the blanks before the name, so removing [begin, end) also drops the
  // separator and leaves the tag tidy.
  std::size_t begin = 0, end = 0;
  std::string_view name;
  std::string_view value;
};

struct Element {
  std::string_view name;
  // Each element carries a full copy of its parent's bindings plus its own, so names resolve
  // without walking the stack.
  std::map<std::string, std::string, std::less<>> namespaces;  // prefix -> name ("" default)
  std::size_t begin = 0;  // '<' of the start tag, from the blanks before it
  std::vector<Attribute> attributes;
  bool removable = false;  // a property of a top-level rdf:Description to replace
};

// The edit of one packet: the spans to remove and the place of the new description.
class Editor {
 public:
  // `names_` is held by reference, so the set must outlive the Editor; Run must succeed before
  // Result is used.
  Editor(std::string_view text, const std::set<std::string, std::less<>>& names)
      : text_(text), names_(names) {}

  bool Run(UserText& refusal) {
    if (!IsValidUtf8(text_))
      return Fail(refusal, UserText("SidecarNotUtf8", "it is not UTF-8 text"));
    for (std::size_t i = 0; i < text_.size(); ++i) {
      const auto c = static_cast<unsigned char>(text_[i]);
      // Control characters other than tab, newline and carriage return are refused with their
      // value and position; for example byte 31 at offset 5 reads "byte 0x1F at offset 5".
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        return Fail(refusal,
                    UserText("SidecarBadCharacter",
                             "it holds a character XML does not allow (byte %1 at offset %2)",
                             {Hex(c), std::to_string(i)}));
      }
    }
    std::size_t at = 0;
    while (at < text_.size()) {
      const std::size_t open = text_.find('<', at);
      // Text between tags is never examined; only markup moves the scan forward.
      if (open == std::string_view::npos) break;
      const std::string_view rest = text_.substr(open);
      std::string_view close;
      if (rest.starts_with("<?")) {
        close = "?>";
      } else if (rest.starts_with("<!--")) {
        close = "-->";
      } else if (rest.starts_with("<![CDATA[")) {
        close = "]]>";
      } else if (rest.starts_with("<!")) {
        // Any other "<!" construct, a DOCTYPE for instance, is refused outright, so no declared
        // entities can appear in the packet.
        return Fail(refusal, UserText("SidecarDoctype", "it holds a document type declaration"));
      }
      if (!close.empty()) {
        const std::size_t end = text_.find(close, open + 2);
        if (end == std::string_view::npos) return Fail(refusal, NotWellFormed());
        at = end + close.size();
        continue;
      }
      if (rest.starts_with("</")) {
        if (!EndTag(open, at, refusal)) return false;
      } else if (!StartTag(open, at, refusal)) {
        return false;
      }
    }
    // Every element must be closed and an rdf:RDF must have been found, because Result needs
    // insertAt_ and the rdf prefix.
    if (!stack_.empty()) {
      return Fail(refusal,
                  UserText("SidecarUnclosed", "it is not well-formed XML (unclosed elements)"));
    }
    if (rdfEnd_ == std::string_view::npos)
      return Fail(refusal, UserText("SidecarNoRdf", "it holds no rdf:RDF element"));
    return true;
  }

  std::string Result(const std::vector<TXmpProperty>& properties) {
    // Removals are recorded in the order elements close, so they are sorted into text order before
    // copying; copyTo never moves `at` backwards.
    std::sort(removals_.begin(), removals_.end());
    std::string out;
    std::size_t at = 0;
    auto copyTo = [&](std::size_t to) {
      if (to > at) out.append(text_.substr(at, to - at));
      at = std::max(at, to);
    };
    for (const auto& [begin, end] : removals_) {
      copyTo(begin);
      at = end;
    }
    // Every removed span lies inside a child of rdf:RDF, so it comes before insertAt_, which is
    // after the last such child.
    copyTo(insertAt_);
    // The packet's own rdf prefix is reused; when rdf:RDF used the default namespace, the new
    // element binds "rdf" itself.
    const std::string rdf = rdfPrefix_.empty() ? "rdf" : rdfPrefix_;
    out += "\n  <" + rdf + ":Description " + rdf + ":about=" + about_;
    if (rdfPrefix_.empty()) out += "\n    xmlns:rdf=\"" + std::string(kRdf) + "\"";
    const std::string exif = exifPrefix_.empty() ? "exif" : exifPrefix_;
    // The exif binding is always declared on the new element, under the packet's existing exif
    // prefix when it has one.
    out += "\n    xmlns:" + exif + "=\"" + std::string(kExif) + "\"";
    for (const auto& p : properties) {
      out += "\n   " + exif + ":" + p.name + "=\"" + Escaped(p.value) + "\"";
    }
    out += "/>";
    copyTo(text_.size());
    return out;
  }

 private:
  static std::string Hex(unsigned char c) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[c >> 4] + digits[c & 15];
  }

  static UserText NotWellFormed() {
    return UserText("SidecarNotWellFormed", "it is not well-formed XML");
  }

  static bool Fail(UserText& refusal, const UserText& why) {
    refusal = why;
    return false;
  }

  // Start of the blank run before `pos` (only when it begins a line), for a tidy removal.
  std::size_t BlanksBefore(std::size_t pos) const {
    std::size_t b = pos;
    while (b > 0 && (text_[b - 1] == ' ' || text_[b - 1] == '\t')) --b;
    if (b > 0 && text_[b - 1] == '\n') {
      --b;
      if (b > 0 && text_[b - 1] == '\r') --b;
      return b;
    }
    return pos;
  }

  // The namespace name of a prefixed name in the scope of `e`; empty when unbound.
  static std::string_view Resolve(const Element& e, std::string_view qname, bool attribute) {
    const std::size_t colon = qname.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? "" : qname.substr(0, colon);
    // Following XML's rule, an unprefixed attribute belongs to no namespace, while an unprefixed
    // element name takes the default binding stored under "".
    if (prefix.empty() && attribute) return {};
    const auto it = e.namespaces.find(prefix);
    return it == e.namespaces.end() ? std::string_view() : std::string_view(it->second);
  }

  static std::string_view Local(std::string_view qname) {
    const std::size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
  }

  bool StartTag(std::size_t open, std::size_t& at, UserText& refusal) {
    Element e;
    e.begin = open;
    std::size_t i = open + 1;
    const std::size_t nameBegin = i;
    while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '>' && text_[i] != '/') ++i;
    e.name = text_.substr(nameBegin, i - nameBegin);
    if (e.name.empty()) return Fail(refusal, NotWellFormed());
    bool empty = false;
    for (;;) {
      const std::size_t blank = i;
      while (i < text_.size() && IsSpace(text_[i])) ++i;
      if (i >= text_.size()) return Fail(refusal, NotWellFormed());
      if (text_[i] == '>') {
        ++i;
        break;
      }
      if (text_.substr(i, 2) == "/>") {
        i += 2;
        empty = true;
        break;
      }
      // A blank must separate attributes, so `<a b='1'c='2'>` is refused.
      if (i == blank) return Fail(refusal, NotWellFormed());
      Attribute a;
      a.begin = blank;
      const std::size_t an = i;
      while (i < text_.size() && !IsSpace(text_[i]) && text_[i] != '=' && text_[i] != '>' &&
             text_[i] != '/')
        ++i;
      a.name = text_.substr(an, i - an);
      while (i < text_.size() && IsSpace(text_[i])) ++i;
      if (a.name.empty() || i >= text_.size() || text_[i] != '=') {
        return Fail(refusal, NotWellFormed());
      }
      ++i;
      while (i < text_.size() && IsSpace(text_[i])) ++i;
      if (i >= text_.size() || (text_[i] != '"' && text_[i] != '\'')) {
        return Fail(refusal, NotWellFormed());
      }
      const char quote = text_[i];
      const std::size_t end = text_.find(quote, i + 1);
      if (end == std::string_view::npos) return Fail(refusal, NotWellFormed());
      a.value = text_.substr(i + 1, end - i - 1);
      // A '<' inside a value is refused; the end quote is the next matching quote, with no
      // escaping considered.
      if (a.value.find('<') != std::string_view::npos) {
        return Fail(refusal, NotWellFormed());
      }
      i = end + 1;
      a.end = i;
      e.attributes.push_back(a);
    }
    at = i;
    // Namespaces in scope: the parent's and the ones this element declares.
    if (!stack_.empty()) e.namespaces = stack_.back().namespaces;
    for (const Attribute& a : e.attributes) {
      if (a.name == "xmlns") e.namespaces[""] = std::string(a.value);
      if (a.name.starts_with("xmlns:")) {
        e.namespaces[std::string(a.name.substr(6))] = a.value;
        // The XMP toolkit wants one prefix per namespace in a packet: the one it already has.
        if (a.value == kExif && exifPrefix_.empty()) exifPrefix_ = a.name.substr(6);
      }
    }
    const std::size_t depth = stack_.size();
    const std::string_view ns = Resolve(e, e.name, false);
    // This is true only between the start and the end of the first rdf:RDF; any later rdf:RDF is
    // treated as an ordinary element.
    const bool inRdf = rdfDepth_ != std::string_view::npos && rdfEnd_ == std::string_view::npos;
    if (rdfDepth_ == std::string_view::npos && ns == kRdf && Local(e.name) == "RDF") {
      rdfDepth_ = depth;
      const std::size_t colon = e.name.find(':');
      rdfPrefix_ = colon == std::string_view::npos ? "" : std::string(e.name.substr(0, colon));
      // Starting just after the start tag means an rdf:RDF with no children gets the new
      // Description as its first content.
      insertAt_ = at;
    } else if (inRdf && depth == rdfDepth_ + 1 && ns == kRdf && Local(e.name) == "Description") {
      for (const Attribute& a : e.attributes) {
        // Only the first rdf:about on a top-level Description is kept; without one, the new
        // Description gets an empty about.
        if (Resolve(e, a.name, true) == kRdf && Local(a.name) == "about" && !aboutSeen_) {
          aboutSeen_ = true;
          // As written (its references stay references), in quotes it does not hold.
          const char quote = a.value.find('"') == std::string_view::npos ? '"' : '\'';
          about_ = quote + std::string(a.value) + quote;
        }
        // For example, an exif:GPSLatitude attribute on an existing Description is cut out, and
        // that Description's other attributes stay.
        if (Resolve(e, a.name, true) == kExif && names_.contains(Local(a.name))) {
          removals_.emplace_back(a.begin, a.end);
        }
      }
    } else if (inRdf && depth == rdfDepth_ + 2 && IsDescription(stack_.back()) && ns == kExif &&
               names_.contains(Local(e.name))) {
      e.removable = true;
      e.begin = BlanksBefore(open);
    }
    // An empty-element tag is finished at once and never pushed, so the stack holds only open
    // elements.
    if (empty) {
      Closed(e, at);
    } else {
      stack_.push_back(std::move(e));
    }
    return true;
  }

  bool IsDescription(const Element& e) const {
    return Resolve(e, e.name, false) == kRdf && Local(e.name) == "Description";
  }

  bool EndTag(std::size_t open, std::size_t& at, UserText& refusal) {
    const std::size_t close = text_.find('>', open);
    if (close == std::string_view::npos || stack_.empty()) {
      return Fail(refusal, NotWellFormed());
    }
    std::string_view name = text_.substr(open + 2, close - open - 2);
    while (!name.empty() && IsSpace(name.back())) name.remove_suffix(1);
    // Names must match exactly, though trailing blanks before '>' are allowed, so `</a >` closes
    // `<a>`.
    if (name != stack_.back().name) {
      return Fail(refusal,
                  UserText("SidecarWrongClose", "it is not well-formed XML (</%1> closes <%2>)",
                           {std::string(name), std::string(stack_.back().name)}));
    }
    at = close + 1;
    Element e = std::move(stack_.back());
    stack_.pop_back();
    Closed(e, at);
    return true;
  }

  void Closed(const Element& e, std::size_t end) {
    // `depth` is the stack size after the element was popped, which is the element's own depth.
    const std::size_t depth = stack_.size();
    if (e.removable) removals_.emplace_back(e.begin, end);
    // Once rdf:RDF has closed, neither the insertion point nor its end changes again.
    if (rdfDepth_ == std::string_view::npos || rdfEnd_ != std::string_view::npos) return;
    if (depth == rdfDepth_ + 1) insertAt_ = end;  // after the last child of rdf:RDF
    if (depth == rdfDepth_ && rdfEnd_ == std::string_view::npos) rdfEnd_ = end;
  }

  std::string_view text_;
  const std::set<std::string, std::less<>>& names_;
  std::vector<Element> stack_;
  std::size_t rdfDepth_ = std::string_view::npos;
  std::size_t rdfEnd_ = std::string_view::npos;
  std::string rdfPrefix_;
  std::string exifPrefix_;
  std::size_t insertAt_ = 0;
  // The value is kept with its quotes, so Result writes it unchanged.
  std::string about_ = "\"\"";
  bool aboutSeen_ = false;
  std::vector<std::pair<std::size_t, std::size_t>> removals_;
};

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links; a directory with a sidecar's name does not count.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The sidecar text checked against the XMP toolkit: it reads the new text with each property
// set to its value and every other property as the old text had it.
bool ReadsBack(std::string_view before, const std::string& after,
               const std::vector<TXmpProperty>& properties, UserText& refusal) {
  std::map<std::string, std::string> old;
  // A new packet has no old text, so it must read back with exactly the given properties and
  // nothing else.
  if (!before.empty()) {
    std::string error;
    auto read = ReadXmpProperties(before, &error);
    if (!read) {
      refusal = error;
      return false;
    }
    old = std::move(*read);
  }
  std::string error;
  auto now = ReadXmpProperties(after, &error);
  if (!now) {
    refusal = UserText("SidecarNoReadBack", "the edited sidecar does not read back (%1)", {error});
    return false;
  }
  for (const auto& p : properties) {
    const std::string key = "Xmp.exif." + p.name;
    const auto it = now->find(key);
    // The toolkit reports values as "type: value", so only the value's ending is compared.
    if (it == now->end() || !it->second.ends_with(": " + p.value)) {
      refusal = UserText("SidecarNoReadBackWith", "the edited sidecar does not read back with %1",
                         {p.name});
      return false;
    }
    now->erase(it);
    // With each new property's key removed from both maps, any other property that was added,
    // dropped or changed makes the maps differ.
    old.erase(key);
  }
  if (*now != old) {
    refusal = UserText("SidecarLosesProperties",
                       "the edited sidecar would not keep its other properties");
    return false;
  }
  return true;
}

}  // namespace

std::string XmpCoordinate(const double dms[3], std::string_view ref) {
  double degrees = dms[0];
  double minutes = dms[1] + dms[2] / 60.0;
  // Whole degrees keep their minutes and seconds as decimal minutes; fractional degrees are first
  // turned into a total, so {48.5, 0, 0} becomes degrees 48 with minutes 30.
  if (degrees != std::floor(degrees)) {
    const double total = dms[0] + dms[1] / 60.0 + dms[2] / 3600.0;
    degrees = std::floor(total);
    minutes = (total - degrees) * 60.0;
  }
  minutes = RoundHalfEvenTo(minutes, 8);
  // Rounding can reach 60, as 59.999999999 does; the 60 minutes are then carried into one more
  // degree.
  if (minutes >= 60.0) {
    degrees += 1;
    minutes -= 60.0;
  }
  std::string text = FloatToText(degrees) + ",";
  std::string m = FloatToText(minutes);
  // The minutes always show a decimal point, so 0 is written "0.0".
  if (m.find('.') == std::string::npos) m += ".0";
  return text + m + std::string(ref);
}

bool ParseXmpCoordinate(std::string_view text, std::string& ref, double dms[3]) {
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  // The text needs room for at least one digit, a comma or letter, and the reference letter; "1N"
  // is too short.
  if (text.size() < 3) return false;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
  if (letter != 'N' && letter != 'S' && letter != 'E' && letter != 'W') return false;
  text.remove_suffix(1);
  double parts[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    const std::size_t comma = text.find(',');
    if (!ParseDecimalText(text.substr(0, comma), parts[count]) || parts[count] < 0) return false;
    ++count;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    // A fourth comma-separated part is refused.
    if (count == 3) return false;
  }
  if (count < 2) return false;
  ref = std::string(1, letter);
  dms[0] = parts[0];
  if (count == 3) {
    dms[1] = parts[1];
    dms[2] = parts[2];
  } else {
    // The two-part form carries decimal minutes, so "48,30.6N" yields dms {48, 30, about 36}.
    dms[1] = std::floor(parts[1]);
    dms[2] = (parts[1] - dms[1]) * 60.0;
  }
  return true;
}

std::vector<TXmpProperty> XmpGpsProperties(const TGpsPosition& position) {
  std::vector<TXmpProperty> properties = {
      {"GPSVersionID", "2.2.0.0"},
      {"GPSLatitude", XmpCoordinate(position.Latitude, position.LatitudeRef)},
      {"GPSLongitude", XmpCoordinate(position.Longitude, position.LongitudeRef)},
  };
  // Altitude is written only when it is a finite number: the reference is "1" below zero, and the
  // rational is of its magnitude.
  if (position.AltitudeMetres && std::isfinite(*position.AltitudeMetres)) {
    const double metres = *position.AltitudeMetres;
    const auto [numerator, denominator] = GpsRational(std::fabs(metres));
    properties.push_back({"GPSAltitudeRef", metres < 0 ? "1" : "0"});
    properties.push_back(
        {"GPSAltitude", std::to_string(numerator) + "/" + std::to_string(denominator)});
  }
  // The time stamp is written only for a non-null universal time, built by AppendDateTime with
  // '-', 'T' and ':' and followed by "Z".
  if (position.UniversalTime && *position.UniversalTime != kNullDateTime) {
    std::string stamp;
    AppendDateTime(stamp, *position.UniversalTime, '-', 'T', ':');
    properties.push_back({"GPSTimeStamp", stamp + "Z"});
  }
  return properties;
}

std::string NewXmpPacket(const std::vector<TXmpProperty>& properties) {
  std::string out =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\"\n"
      "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"";
  // The packet has a single Description with an empty rdf:about, holding each property as an exif
  // attribute.
  for (const auto& p : properties) out += "\n   exif:" + p.name + "=\"" + Escaped(p.value) + "\"";
  out +=
      "/>\n"
      " </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"w\"?>\n";
  return out;
}

std::optional<std::string> SetXmpProperties(std::string_view packet,
                                            const std::vector<TXmpProperty>& properties,
                                            UserText* refusal) {
  std::set<std::string, std::less<>> names;
  // The property names become the set of what Editor removes; a duplicate name collapses to one
  // entry.
  for (const auto& p : properties) names.insert(p.name);
  Editor editor(packet, names);
  UserText why;
  if (!editor.Run(why)) {
    if (refusal) *refusal = why;
    return std::nullopt;
  }
  return editor.Result(properties);
}

std::vector<std::string> ExistingSidecars(const std::string& rawPath) {
  std::vector<std::string> found;
  const std::size_t slash = rawPath.rfind('/');
  const std::size_t dot = rawPath.rfind('.');
  std::vector<std::string> bases = {rawPath};
  // The extension-free base is added only when a dot stands after the first character of the file
  // name, so "/p/.hidden" is checked only under its full name.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)) {
    bases.push_back(rawPath.substr(0, dot));
  }
  for (const auto& base : bases) {
    // For each base, only the first spelling found is taken; for example "/p/IMG_1.CR2" can yield
    // "/p/IMG_1.CR2.xmp" and "/p/IMG_1.xmp", at most two files.
    for (const char* extension : {".xmp", ".XMP", ".Xmp"}) {
      const std::string candidate = base + extension;
      if (IsRegularFile(candidate)) {
        found.push_back(candidate);
        break;
      }
    }
  }
  return found;
}

std::string NewSidecarName(const std::string& rawPath) {
  return rawPath + ".xmp";
}

bool WriteSidecarPosition(const std::string& rawPath, const TGpsPosition& position,
                          UserText* refusal) {
  const std::vector<TXmpProperty> properties = XmpGpsProperties(position);
  auto refuse = [&](const std::string& sidecar, const UserText& why) {
    // The refusal names the sidecar by its file name only, without its folder.
    if (refusal) {
      const std::size_t slash = sidecar.rfind('/');
      *refusal = UserText("SidecarUnsafe", "its sidecar %1 cannot be edited safely: %2",
                          {sidecar.substr(slash == std::string::npos ? 0 : slash + 1), why});
    }
    return false;
  };
  std::vector<std::string> sidecars = ExistingSidecars(rawPath);
  if (sidecars.empty()) {
    const std::string name = NewSidecarName(rawPath);
    const std::string packet = NewXmpPacket(properties);
    UserText why;
    // A new packet is checked by the toolkit before it is written, as every edit is.
    if (!ReadsBack({}, packet, properties, why)) return refuse(name, why);
    // The sidecar is written through AtomicFileWriter, with the flush to disk turned off.
    AtomicFileWriter writer(name, /*syncToDisk=*/false);
    writer.Write(packet);
    writer.Commit();
    return true;
  }
  // Every sidecar is edited and checked before any is written.
  std::vector<std::pair<std::string, std::string>> edits;
  for (const auto& sidecar : sidecars) {
    const std::string old = ReadPhotoFile(sidecar, "sidecar");
    UserText why;
    std::optional<std::string> edited = SetXmpProperties(old, properties, &why);
    // If any sidecar refuses, the function returns before the write loop, so no sidecar is
    // changed.
    if (!edited || !ReadsBack(old, *edited, properties, why)) return refuse(sidecar, why);
    edits.emplace_back(sidecar, std::move(*edited));
  }
  for (const auto& [sidecar, text] : edits) ReplacePhotoFile(sidecar, text, "sidecar");
  return true;
}

std::optional<TExifParams> ReadSidecarGps(const std::string& rawPath) {
  for (const auto& sidecar : ExistingSidecars(rawPath)) {
    std::optional<std::map<std::string, std::string>> properties;
    try {
      properties = ReadXmpProperties(ReadPhotoFile(sidecar, "sidecar"));
    } catch (const GeolarkError&) {
      continue;
    }
    if (!properties) continue;
    auto text = [&](const char* key) -> std::string {
      const auto it = properties->find(key);
      if (it == properties->end()) return {};
      // This strips the "type: " prefix that ReadXmpProperties adds, leaving the bare value.
      const std::size_t colon = it->second.find(": ");
      return colon == std::string::npos ? it->second : it->second.substr(colon + 2);
    };
    TExifParams p;
    double lat[3], lon[3];
    if (!ParseXmpCoordinate(text("Xmp.exif.GPSLatitude"), p.GPSLatitudeRef, lat) ||
        !ParseXmpCoordinate(text("Xmp.exif.GPSLongitude"), p.GPSLongitudeRef, lon)) {
      continue;
    }
    // Only the version and the position are taken from the sidecar; altitude and time stamp are
    // not read.
    p.HasExif = true;
    p.GPSVersion = text("Xmp.exif.GPSVersionID");
    p.GPSLatitudeDegree = lat[0];
    p.GPSLatitudeMinutes = lat[1];
    p.GPSLatitudeSeconds = lat[2];
    p.GPSLongitudeDegree = lon[0];
    p.GPSLongitudeMinutes = lon[1];
    p.GPSLongitudeSeconds = lon[2];
    return p;
  }
  return std::nullopt;
}

std::optional<TExifParams> ReadPhotoExifParams(const std::string& path) {
  if (!IsRawPhotoName(path)) return ReadExifParams(ReadPhotoFile(path));
  std::optional<TExifParams> params = ReadRawExifParams(path);
  // When the imaging library cannot read the raw file, the result is empty even if a sidecar holds
  // a position.
  if (!params) return params;
  // A sidecar's position replaces whatever GPS position the raw file's own EXIF held.
  if (const std::optional<TExifParams> sidecar = ReadSidecarGps(path)) {
    params->HasExif = true;
    params->GPSVersion = sidecar->GPSVersion;
    params->GPSLatitudeRef = sidecar->GPSLatitudeRef;
    params->GPSLongitudeRef = sidecar->GPSLongitudeRef;
    params->GPSLatitudeDegree = sidecar->GPSLatitudeDegree;
    params->GPSLatitudeMinutes = sidecar->GPSLatitudeMinutes;
    params->GPSLatitudeSeconds = sidecar->GPSLatitudeSeconds;
    params->GPSLongitudeDegree = sidecar->GPSLongitudeDegree;
    params->GPSLongitudeMinutes = sidecar->GPSLongitudeMinutes;
    params->GPSLongitudeSeconds = sidecar->GPSLongitudeSeconds;
  }
  return params;
}

}  // namespace geolark
