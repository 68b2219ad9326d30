/*
 * Pulls XML events out of a ByteSource window. Next finds each '<' and marks the source there so
 * that earlier bytes can be let go. It then hands the tag to StartTag or EndTag, or to one of the
 * skippers, which may call More to load further bytes. Every kept index (pos_, tagStart_, tagEnd_,
 * attrStart_) is an offset into the source's window and is moved back by the shift More reports,
 * so a loop holding a local index saves it relative to tagStart_ across a load. The names of open
 * elements live in open_, which checks nesting and gives name_ storage that outlives the window;
 * attributes are read lazily from the current tag's bytes, and ReadText gathers an element's raw
 * text and decodes its references once at the end.
 */
#include "store/XmlReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace geolark {

namespace {

// Texts of the load errors that more than one place gives.
UserText TagUnended() {
  return UserText("ProblemTagUnended", "begins a tag that does not end: the document is truncated");
}
UserText ValueTooLong() {
  return UserText("ProblemValueTooLong", "holds a value that is too long");
}
UserText ReferenceNotRead(const std::string& reference) {
  return UserText("ProblemReferenceNotRead",
                  "holds the reference %1, which is not read (entities are never expanded)",
                  {reference});
}
UserText Comment() {
  return UserText("XmlComment", "a comment");
}
UserText CdataSection() {
  return UserText("XmlCdataSection", "a CDATA section");
}
UserText ProcessingInstruction() {
  return UserText("XmlProcessingInstruction", "a processing instruction");
}

// Only the four whitespace characters of XML separate tag names, attributes and the '=' between
// them.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Encodes one code point in one to four bytes: 0xE9 gives 0xC3 (0xC0 | 0xE9 >> 6) then 0xA9 (0x80
// | 0xE9 & 0x3F). DecodeXmlText passes only values from 1 to 0x10FFFF outside the surrogates, so
// the four-byte case never sees more than 21 bits.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Copies the text between references as it is and replaces each reference ended by a ';' within 12
// bytes of its '&'. The output is appended to, so callers clear it first; on failure it holds what
// was decoded before the bad reference.
bool DecodeXmlText(std::string_view raw, std::string& out, std::string& bad) {
  std::size_t i = 0;
  while (i < raw.size()) {
    const std::size_t amp = raw.find('&', i);
    if (amp == std::string_view::npos) {
      out.append(raw.substr(i));
      break;
    }
    out.append(raw.substr(i, amp - i));
    const std::size_t semi = raw.find(';', amp);
    // A '&' with no ';' after it, or a name longer than 11 bytes, fails; `bad` then shows at most
    // the 12 bytes from the '&'.
    if (semi == std::string_view::npos || semi - amp > 12) {
      bad = std::string(raw.substr(amp, std::min<std::size_t>(raw.size() - amp, 12)));
      return false;
    }
    const std::string_view ref = raw.substr(amp + 1, semi - amp - 1);
    if (ref == "lt") {
      out.push_back('<');
    } else if (ref == "gt") {
      out.push_back('>');
    } else if (ref == "amp") {
      out.push_back('&');
    } else if (ref == "apos") {
      out.push_back('\'');
    } else if (ref == "quot") {
      out.push_back('"');
    } else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      const auto r =
          std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // from_chars must take every digit; zero, values past 0x10FFFF and the UTF-16 surrogates are
      // refused, as none of them is an XML character.
      if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() ||
          cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        bad = "&" + std::string(ref) + ";";
        return false;
      }
      AppendUtf8(out, cp);
    } else {
      bad = "&" + std::string(ref) + ";";
      return false;
    }
    i = semi + 1;
  }
  return true;
}

// The part after the first colon, e.g. "ns:hr" gives "hr"; a name without a colon comes back
// whole.
std::string_view XmlReader::LocalName() const {
  const std::size_t colon = name_.find(':');
  return colon == std::string_view::npos ? name_ : name_.substr(colon + 1);
}

bool XmlReader::More() {
  // Every position kept is at or after the mark; More moves them back together.
  std::size_t shift = 0;
  // The source reports in `shift` how many bytes left the front of its window; subtracting it
  // keeps each index on the same byte. A caller's local index is not moved, which is why
  // ScanTagEnd and SkipDoctype save theirs relative to tagStart_.
  const bool got = src_.More(shift);
  pos_ -= shift;
  tagStart_ -= shift;
  tagEnd_ -= shift;
  attrStart_ -= shift;
  return got;
}

// Loads until `count` bytes lie at or after pos_; false when the input ends first. Next and
// ReadText ask for 9, the length of "<![CDATA[", and then look at whatever is there.
bool XmlReader::Ensure(std::size_t count) {
  while (src_.Size() - pos_ < count) {
    if (!More()) return false;
  }
  return true;
}

// Searches the whole current window, so `from` and the match are both window indexes; npos when
// the pattern has not arrived yet.
std::size_t XmlReader::FindFrom(std::size_t from, std::string_view pattern) const {
  return std::string_view(src_.Data(), src_.Size()).find(pattern, from);
}

void XmlReader::SkipPast(std::string_view pattern, const UserText& inside) {
  // pos_ and tagStart_ are at the construct's '<'. A long construct is not kept: only its last
  // bytes, which may begin the pattern, stay in the window.
  std::size_t from = pos_ + 2;
  // The search starts past "<?" or "<!". The construct's file offset is taken before any load, so
  // the error can still name its first line after its bytes have left the window.
  const std::uint64_t start = src_.Offset(tagStart_);
  for (;;) {
    const std::size_t at = FindFrom(from, pattern);
    if (at != std::string_view::npos) {
      pos_ = at + pattern.size();
      return;
    }
    const std::size_t size = src_.Size();
    // Keeps the last pattern.size() - 1 bytes so that a pattern split by the window's end is found
    // after the load. With "-->" and a window of 100 bytes, bytes 98 and 99 stay; max stops `keep`
    // from going back before `from`.
    const std::size_t keep = std::max(from, size >= pattern.size() ? size - pattern.size() + 1 : 0);
    pos_ = tagStart_ = tagEnd_ = attrStart_ = keep;
    // Marking there lets the source drop everything before it, so a long comment or processing
    // instruction never has to fit in the window.
    src_.Mark(keep);
    if (!More()) {
      src_.FailLine(src_.LineOfOffset(start),
                    UserText("ProblemBeginsUnended",
                             "begins %1 that does not end: the document is truncated", {inside}));
    }
    // More moved pos_ back with the window, so the search resumes at the kept bytes.
    from = pos_;
  }
}

void XmlReader::SkipDoctype() {
  // <!DOCTYPE name ... [ internal subset ]>: quoted texts and the subset may hold '>'.
  // Declarations in it are not read, so no entity it declares is ever expanded.
  std::size_t i = pos_ + 2;
  // DoctypeEnd starts after "<!" with no quote open and outside the subset. Any "<!" that Next
  // does not take as a comment or CDATA section comes here too.
  DoctypeEnd scan;
  for (;;) {
    if (i >= src_.Size()) {
      // i is local, so it is saved relative to tagStart_, which More moves with the window; the
      // mark at tagStart_ keeps the whole declaration loaded.
      const std::size_t offset = i - tagStart_;
      if (!More())
        src_.Fail(tagStart_, UserText("ProblemBeginsUnended",
                                      "begins %1 that does not end: the document is truncated",
                                      {UserText("XmlDocumentType", "a document type")}));
      i = tagStart_ + offset;
      continue;
    }
    if (scan.Step(src_.Data()[i])) {
      pos_ = i + 1;
      return;
    }
    ++i;
  }
}

std::size_t XmlReader::ScanTagEnd(std::size_t from) {
  // The '>' that ends the tag at tagStart_, past quoted attribute values.
  std::size_t i = from;
  for (;;) {
    const char* d = src_.Data();
    const std::size_t n = src_.Size();
    while (i < n) {
      const char c = d[i];
      if (c == '>') return i;
      if (c == '"' || c == '\'') {
        // A quote opens a value and memchr finds its closing quote. If that quote is not in the
        // window yet, i stays on the opening quote and the value is scanned again after the next
        // load.
        const void* q = std::memchr(d + i + 1, c, n - i - 1);
        if (!q) break;
        i = static_cast<std::size_t>(static_cast<const char*>(q) - d) + 1;
        continue;
      }
      // A '<' outside quotes means the tag was never closed, e.g. "<a <b>".
      if (c == '<') {
        src_.Fail(tagStart_,
                  UserText("ProblemTagNotClosed", "has a tag that is not closed with '>'"));
      }
      ++i;
    }
    // Saved relative to tagStart_, which is marked and so stays in the window, then rebuilt after
    // More has moved tagStart_.
    const std::size_t offset = i - tagStart_;
    if (!More()) src_.Fail(tagStart_, TagUnended());
    i = tagStart_ + offset;
  }
}

// Reads "</name>": the name runs from after "</" to the '>' with trailing spaces dropped, so
// "</trk >" closes an open trk.
XmlReader::Event XmlReader::EndTag() {
  tagEnd_ = ScanTagEnd(pos_ + 2);
  const char* t = src_.Data();
  std::size_t b = tagEnd_;
  while (b > tagStart_ + 2 && IsSpace(t[b - 1])) --b;
  const std::string_view name(t + tagStart_ + 2, b - tagStart_ - 2);
  if (depth_ == 0)
    src_.Fail(tagStart_, UserText("ProblemEndTagWithoutStart",
                                  "has the end tag </%1> without a start", {std::string(name)}));
  // Comparing with open_ checks the nesting; name_ then points into open_ rather than into the
  // window, whose bytes may be dropped.
  if (name != open_[depth_ - 1]) {
    src_.Fail(tagStart_, UserText("ProblemWrongEndTag", "has </%1> where </%2> was expected",
                                  {std::string(name), open_[depth_ - 1]}));
  }
  name_ = open_[depth_ - 1];
  // The end event reports its element's depth, the same as its start did, before depth_ falls.
  eventDepth_ = depth_;
  --depth_;
  pos_ = tagEnd_ + 1;
  return kEnd;
}

XmlReader::Event XmlReader::StartTag() {
  tagEnd_ = ScanTagEnd(pos_ + 1);
  const char* t = src_.Data();
  const std::size_t a = tagStart_ + 1;
  std::size_t b = a;
  while (b < tagEnd_ && !IsSpace(t[b]) && t[b] != '/') ++b;
  // The name ends at a space, '/' or the '>'; an empty name, as in "< a>" or "<>", fails.
  if (b == a)
    src_.Fail(tagStart_, UserText("ProblemLessThanNoTag", "has a '<' that begins no tag"));
  // Only one element may start at depth 0: a start tag after the root's end fails.
  if (depth_ == 0 && sawRoot_)
    src_.Fail(tagStart_, UserText("ProblemSecondRoot", "has a second root element"));
  // Attributes are not parsed here; RawAttribute scans from this index to tagEnd_ when asked.
  attrStart_ = b;
  // open_ grows only past its deepest level so far; assign reuses the string's storage at a depth
  // visited before.
  if (open_.size() <= depth_) open_.emplace_back();
  open_[depth_].assign(t + a, b - a);
  ++depth_;
  eventDepth_ = depth_;
  sawRoot_ = true;
  name_ = open_[depth_ - 1];
  // For "<pt/>" the byte before '>' is '/', so the element's end is given by the next call without
  // reading input.
  pendingEnd_ = t[tagEnd_ - 1] == '/';
  pos_ = tagEnd_ + 1;
  return kStart;
}

// Loops until a start tag, an end tag or the end of input. Comments, processing instructions,
// CDATA sections and document type declarations are skipped, and text between tags is dropped.
XmlReader::Event XmlReader::Next() {
  // An empty element's end comes from open_, with no bytes read.
  if (pendingEnd_) {
    pendingEnd_ = false;
    name_ = open_[depth_ - 1];
    eventDepth_ = depth_;
    --depth_;
    return kEnd;
  }
  for (;;) {
    tagStart_ = tagEnd_ = attrStart_ = pos_;
    // Marking pos_ lets the source drop every byte read so far, including text no one asked for.
    src_.Mark(pos_);
    const char* d = src_.Data();
    const std::size_t n = src_.Size();
    const void* lt = pos_ < n ? std::memchr(d + pos_, '<', n - pos_) : nullptr;
    // No '<' in the window: its text is dropped and more is loaded. At the real end, an open
    // element or a file with no element fails; a complete document gives kEof, and again on every
    // later call.
    if (!lt) {
      pos_ = n;
      if (More()) continue;
      if (depth_ > 0) {
        src_.Fail(src_.Size(),
                  UserText("ProblemEndsInside", "the document ends inside <%1>: it is truncated",
                           {open_[depth_ - 1]}));
      }
      if (!sawRoot_) src_.FailFile(UserText("ProblemNoXmlElement", "it holds no XML element"));
      return kEof;
    }
    pos_ = tagStart_ = tagEnd_ = attrStart_ =
        static_cast<std::size_t>(static_cast<const char*>(lt) - d);
    src_.Mark(pos_);
    // Up to 9 bytes tell "<![CDATA[" from the other "<!" forms; a '<' that is the input's last
    // byte fails as a truncated tag.
    Ensure(9);
    const std::string_view head(src_.Data() + pos_, std::min<std::size_t>(9, src_.Size() - pos_));
    if (head.size() < 2) src_.Fail(pos_, TagUnended());
    if (head[1] == '?') {
      SkipPast("?>", ProcessingInstruction());
    } else if (head[1] == '!') {
      if (head.substr(0, 4) == "<!--") {
        SkipPast("-->", Comment());
      } else if (head.substr(0, 9) == "<![CDATA[") {
        SkipPast("]]>", CdataSection());
      } else {
        SkipDoctype();
      }
    } else if (head[1] == '/') {
      return EndTag();
    } else {
      return StartTag();
    }
  }
}

// Walks name="value" pairs from attrStart_ to tagEnd_ and compares each name without its prefix.
// The first match wins, and the scan stops at the first name not followed by '='.
bool XmlReader::RawAttribute(std::string_view localName, std::string_view& raw) const {
  const char* t = src_.Data();
  std::size_t i = attrStart_;
  const std::size_t end = tagEnd_;
  while (i < end) {
    while (i < end && (IsSpace(t[i]) || t[i] == '/')) ++i;
    const std::size_t nameStart = i;
    while (i < end && t[i] != '=' && !IsSpace(t[i])) ++i;
    std::string_view name(t + nameStart, i - nameStart);
    while (i < end && IsSpace(t[i])) ++i;
    if (i >= end || t[i] != '=') break;
    ++i;
    while (i < end && IsSpace(t[i])) ++i;
    if (i >= end || (t[i] != '"' && t[i] != '\''))
      src_.Fail(tagStart_,
                UserText("ProblemAttributeUnquoted", "has an attribute value without quotes"));
    const char quote = t[i];
    const std::size_t valueStart = ++i;
    while (i < end && t[i] != quote) ++i;
    ++i;
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) name = name.substr(colon + 1);
    if (name == localName) {
      // For lat="47.5" raw is 47.5 without the quotes; i - 1 is the closing quote.
      raw = std::string_view(t + valueStart, i - 1 - valueStart);
      return true;
    }
  }
  return false;
}

// value is cleared first because DecodeXmlText appends; a reference other than the predefined and
// character ones fails at the current tag.
bool XmlReader::Attribute(std::string_view localName, std::string& value) {
  std::string_view raw;
  if (!RawAttribute(localName, raw)) return false;
  value.clear();
  std::string bad;
  if (!DecodeXmlText(raw, value, bad)) {
    Fail(ReferenceNotRead(bad));
  }
  return true;
}

// Gathers the text as written into raw_ across loads, comments and CDATA sections, and decodes it
// once at the end, so each reference is read only when it is whole.
void XmlReader::ReadText(std::string& out, std::size_t maxSize) {
  out.clear();
  // An empty element has no text; Next consumes its pending end, so the caller's next event is the
  // one after it.
  if (pendingEnd_) {
    Next();
    return;
  }
  const std::size_t element = depth_;
  // Lines are counted only when a message needs the value's line.
  const std::uint64_t valueAt = src_.Offset(tagStart_);
  const auto line = [&] { return src_.LineOfOffset(valueAt); };
  raw_.clear();
  for (;;) {
    tagStart_ = tagEnd_ = attrStart_ = pos_;
    src_.Mark(pos_);
    const char* d = src_.Data();
    const std::size_t n = src_.Size();
    const void* lt = pos_ < n ? std::memchr(d + pos_, '<', n - pos_) : nullptr;
    if (!lt) {
      // A reference cut by the window's end waits for the rest of it.
      std::size_t take = n;
      const std::string_view rest(d + pos_, n - pos_);
      const std::size_t amp = rest.rfind('&');
      // e.g. a window ending in "5&am" keeps "&am" for the next load, where the ';' can arrive.
      if (amp != std::string_view::npos && rest.find(';', amp) == std::string_view::npos) {
        take = pos_ + amp;
      }
      raw_.append(d + pos_, take - pos_);
      // maxSize bounds the text as written, before references are read; a CDATA '&' counts as the
      // five bytes it is stored as.
      if (raw_.size() > maxSize) src_.FailLine(line(), ValueTooLong());
      // The mark at pos_ lets the text already copied leave the window, so a long value is held in
      // raw_ only.
      pos_ = take;
      src_.Mark(pos_);
      if (!More()) {
        src_.FailLine(line(), UserText("ProblemElementUnended",
                                       "begins <%1>, which does not end: the document is truncated",
                                       {open_[element - 1]}));
      }
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lt) - d);
    raw_.append(d + pos_, at - pos_);
    if (raw_.size() > maxSize) src_.FailLine(line(), ValueTooLong());
    pos_ = tagStart_ = tagEnd_ = attrStart_ = at;
    src_.Mark(pos_);
    Ensure(9);
    const std::string_view head(src_.Data() + pos_, std::min<std::size_t>(9, src_.Size() - pos_));
    // A comment inside a value is dropped and the text around it joins: "12<!-- x -->3" gives
    // "123".
    if (head.substr(0, 4) == "<!--") {
      SkipPast("-->", Comment());
    } else if (head.substr(0, 9) == "<![CDATA[") {
      std::size_t end = FindFrom(pos_ + 9, "]]>");
      // More moves pos_ with the window, so each search restarts from the same CDATA start.
      while (end == std::string_view::npos) {
        if (!More())
          src_.Fail(tagStart_, UserText("ProblemBeginsUnended",
                                        "begins %1 that does not end: the document is truncated",
                                        {CdataSection()}));
        end = FindFrom(pos_ + 9, "]]>");
      }
      // CDATA is literal: its '&' must survive the decoding of the whole value.
      for (const char c : std::string_view(src_.Data() + pos_ + 9, end - pos_ - 9)) {
        // e.g. "<![CDATA[a&lt;]]>" is stored as "a&amp;lt;" and decodes to "a&lt;".
        if (c == '&') {
          raw_.append("&amp;");
        } else {
          raw_.push_back(c);
        }
      }
      if (raw_.size() > maxSize) src_.FailLine(line(), ValueTooLong());
      pos_ = end + 3;
    } else if (head.size() >= 2 && head[1] == '?') {
      SkipPast("?>", ProcessingInstruction());
    } else if (head.size() >= 2 && head[1] == '/') {
      // EndTag checks that the end tag names this element; the loop ends with that tag consumed.
      EndTag();
      break;
    } else {
      // StartTag runs first so the message names the nested element and points at its tag.
      StartTag();
      Fail(UserText("ProblemElementNotValue", "has the element <%1> where a value was expected",
                    {std::string(name_)}));
    }
  }
  std::string bad;
  // out was cleared on entry; a bad reference is reported at the value's line.
  if (!DecodeXmlText(raw_, out, bad)) {
    src_.FailLine(line(), ReferenceNotRead(bad));
  }
}

}  // namespace geolark
