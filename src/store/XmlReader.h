// A small pull reader of XML on bytes, for the track formats: it hands out start and end tags in
// document order and the text of the elements a reader asks for, checks that tags nest, and
// reports a document that ends early. Text of other elements, comments, processing instructions
// and the document type are skipped without being kept. Entities are never expanded: only the five
// predefined ones and character references are read; any other reference in a value asked for is
// an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/ByteSource.h"

namespace geolark {

class XmlReader {
 public:
  enum Event { kStart, kEnd, kEof };

  explicit XmlReader(ByteSource& source) : src_(source) {}

  // The next start or end tag; kEof once the document is complete. Throws GeolarkError (file and
  // line) for a document that is not well formed as far as read, or that ends early.
  Event Next();

  // The current tag's name as written and without its prefix.
  std::string_view QName() const { return name_; }
  std::string_view LocalName() const;
  // Depth of the current element (the root is 1), for a start and an end tag alike.
  std::size_t Depth() const { return eventDepth_; }

  // The value of the current start tag's attribute of that local name, entities read; false when
  // the tag has none.
  bool Attribute(std::string_view localName, std::string& value);
  // The same value as written, references not read (valid until the next event).
  bool RawAttribute(std::string_view localName, std::string_view& raw) const;

  // Called just after kStart: the element's text up to its end tag (which is consumed: the next
  // event is the one after it), entities and CDATA read, comments dropped. An element inside it
  // is an error.
  void ReadText(std::string& out, std::size_t maxSize = std::size_t{1} << 20);

  // The line of the current tag; its place in the file, whose line can be asked for later.
  std::size_t Line() { return src_.LineAt(tagStart_); }
  std::uint64_t Offset() const { return src_.Offset(tagStart_); }
  std::size_t LineOfOffset(std::uint64_t offset) { return src_.LineOfOffset(offset); }
  // Throws GeolarkError "Cannot load "FILE": line N: <what>." at the current tag.
  [[noreturn]] void Fail(const UserText& what) { src_.Fail(tagStart_, what); }

  const std::string& FileName() const { return src_.FileName(); }

 private:
  bool More();
  bool Ensure(std::size_t count);
  std::size_t FindFrom(std::size_t from, std::string_view pattern) const;
  void SkipPast(std::string_view pattern, const UserText& inside);
  void SkipDoctype();
  std::size_t ScanTagEnd(std::size_t from);
  Event EndTag();
  Event StartTag();

  ByteSource& src_;
  std::size_t pos_ = 0;  // next byte to look at
  std::size_t tagStart_ = 0;
  std::size_t tagEnd_ = 0;  // the '>' of the current tag
  std::size_t attrStart_ = 0;
  std::size_t depth_ = 0;       // elements open after the current event
  std::size_t eventDepth_ = 0;  // depth of the current event's element
  bool pendingEnd_ = false;     // the current start tag was empty: its end comes next
  bool sawRoot_ = false;
  std::string_view name_;
  std::vector<std::string> open_;  // names of the open elements (kept for reuse beyond depth_)
  std::string raw_;
};

// Follows a document type declaration character by character after its "<!": quoted texts and
// the internal subset in brackets may hold '>'. Step answers true at the '>' that ends it.
struct DoctypeEnd {
  char quote = 0;
  bool subset = false;
  bool Step(char c) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      subset = true;
    } else if (c == ']') {
      subset = false;
    } else if (c == '>' && !subset) {
      return true;
    }
    return false;
  }
};

// Decodes the predefined entities and character references of `raw` into `out`; false (with
// `bad` naming the reference) for any other reference.
bool DecodeXmlText(std::string_view raw, std::string& out, std::string& bad);

}  // namespace geolark
