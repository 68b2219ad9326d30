/*
 * Builds an XML document as a tree of XmlElements pooled by TXmlDocument, written with CRLF line
 * ends and two-space indents. SaveToString or SaveToFile renders it whole. Flush and
 * OpenForDirectChildren instead render its finished front into out_ and return those elements to
 * the pool. Once StreamTo binds a file or sink, out_ goes there each time it reaches 1 MB. Opened
 * elements cannot change, and each parent keeps the names of written children so WriteChildValue
 * cannot write them twice.
 */
#include "export/XmlDocument.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "store/AtomicFile.h"
#include "store/TextForms.h"

namespace geolark {

namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
constexpr std::size_t kChunk = std::size_t{1} << 20;

// ASCII-only case folding: "Name" matches "NAME"; other bytes compare as they are.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

void Indent(std::string& out, std::size_t depth) {
  out.append(depth * 2, ' ');
}

}  // namespace

namespace {

// Whether `text` holds a byte that XmlCharacters may change: a non-ASCII byte or a control
// character other than tab, LF and CR.
bool NeedsXmlCharacters(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  const std::size_t n = text.size();
  // The second test is exact only because the first excluded bytes of 0x80 and up: subtracting
  // 0x20 borrows into a byte's high bit just when it is below 0x20, e.g. 0x1F gives 0xFF, 0x41
  // gives 0x21. A word with tab, LF or CR also stops the scan, and the byte loop checks everything
  // from there on.
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w = 0;
    std::memcpy(&w, text.data() + i, 8);
    // A byte at or above 0x80, or below 0x20.
    if ((w & kHigh) != 0 || ((w - kOnes * 0x20) & ~w & kHigh) != 0) break;
  }
  for (; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) return true;
  }
  return false;
}

}  // namespace

void AppendXmlEscaped(std::string& out, std::string_view text) {
  if (NeedsXmlCharacters(text)) {
    // Bytes that are not UTF-8, or characters XML cannot hold, would make the document invalid.
    const std::string characters = XmlCharacters(text);
    AppendXmlEscapedCharacters(out, characters);
    return;
  }
  AppendXmlEscapedCharacters(out, text);
}

void AppendXmlEscapedCharacters(std::string& out, std::string_view text) {
  // Most texts hold none of the five characters: find the next one with a table, copy runs.
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {'&', '<', '>', '\'', '"'}) t[c] = true;
    return t;
  }();
  // Eight bytes at a time: a word holds one of the five when one of its bytes equals it.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  auto holdsSpecial = [](std::uint64_t w) {
    std::uint64_t found = 0;
    for (unsigned char c : {'&', '<', '>', '\'', '"'}) {
      const std::uint64_t x = w ^ (kOnes * c);
      // x has a zero byte where w holds c, and (x - ones) & ~x & high is nonzero exactly when some
      // byte of x is zero.
      found |= (x - kOnes) & ~x & kHigh;
    }
    return found != 0;
  };
  std::size_t start = 0;
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Words are tested at offsets 0, 8, 16 and so on; a clean word is skipped whole (i += 7 plus
    // the loop's step), a word with a special byte is scanned byte by byte, and so are the last up
    // to seven bytes.
    if ((i & 7) == 0 && i + 8 <= n) {
      std::uint64_t w = 0;
      std::memcpy(&w, text.data() + i, 8);
      if (!holdsSpecial(w)) {
        i += 7;
        continue;
      }
    }
    const char c = text[i];
    if (!kSpecial[static_cast<unsigned char>(c)]) continue;
    // start is the first byte not yet copied: for "a<b", "a" is copied, then &lt;, start becomes 2
    // and the final append adds "b".
    out.append(text.data() + start, i - start);
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '\'':
        out.append("&apos;");
        break;
      // Only '"' reaches here, as kSpecial holds just the five characters.
      default:
        out.append("&quot;");
        break;
    }
    start = i + 1;
  }
  out.append(text.data() + start, n - start);
}

// --- XmlElement ---

void XmlElement::CheckOpen() const {
  // opened_ is set by FlushPath once the opening tag, attributes and value are in the output.
  if (opened_) {
    throw std::logic_error("XML element <" + name_ + "> was already written and cannot change");
  }
}

XmlElement& XmlElement::AddChild(std::string_view name) {
  XmlElement* child = doc_->NewElement(this, name);
  children_.push_back(child);
  return *child;
}

// Only the child must be unopened, not this parent. A name already flushed under this parent is
// refused, so each name gets one value; otherwise the first same-named child still held is
// updated, else one is added.
XmlElement& XmlElement::WriteChildValue(std::string_view name, std::string_view value) {
  // Flushed children come first in document order.
  for (const auto& flushed : flushedNames_) {
    if (SameName(flushed, name)) {
      throw std::logic_error("XML element <" + std::string(name) +
                             "> was already written and cannot change");
    }
  }
  for (XmlElement* child : children_) {
    if (SameName(child->name_, name)) {
      child->SetValue(value);
      return *child;
    }
  }
  XmlElement& child = AddChild(name);
  child.SetValue(value);
  return child;
}

void XmlElement::WriteAttribute(std::string_view name, std::string_view value) {
  CheckOpen();
  for (auto& a : attributes_) {
    if (SameName(a.name, name)) {
      // A repeated name replaces the value and keeps its first position.
      a.value.assign(value);
      return;
    }
  }
  attributes_.push_back(Attribute{std::string(name), std::string(value)});
}

void XmlElement::SetValue(std::string_view value) {
  CheckOpen();
  value_.assign(value);
  raw_ = false;
}

void XmlElement::MoveValueFrom(std::string& value) {
  CheckOpen();
  // A moved-from string is unspecified, hence the clear: the caller is left with an empty string.
  value_ = std::move(value);
  value.clear();
  raw_ = false;
}

void XmlElement::SetRawValue(std::string_view raw) {
  CheckOpen();
  value_.assign(raw);
  raw_ = true;
}

// --- TXmlDocument ---

TXmlDocument::TXmlDocument(std::string_view rootName) : root_(NewElement(nullptr, rootName)) {
  // The declaration starts out_, so it precedes all flushed or rendered text.
  out_.append(kDeclaration);
}

TXmlDocument::~TXmlDocument() = default;

// Elements are heap objects owned by all_, so their addresses stay fixed; a reused one keeps its
// buffers and was reset by Release, so only parent and name are set.
XmlElement* TXmlDocument::NewElement(XmlElement* parent, std::string_view name) {
  XmlElement* e;
  if (free_.empty()) {
    all_.push_back(std::unique_ptr<XmlElement>(new XmlElement(*this)));
    e = all_.back().get();
  } else {
    e = free_.back();
    free_.pop_back();
  }
  e->parent_ = parent;
  e->name_.assign(name);
  return e;
}

void TXmlDocument::Release(XmlElement* e) {
  // Children go back first, recursively; e's pointers to them are dropped by the clear below.
  for (XmlElement* child : e->children_) Release(child);
  // clear() keeps the buffers, so that a streamed document allocates nothing per point.
  e->children_.clear();
  e->attributes_.clear();
  e->flushedNames_.clear();
  e->value_.clear();
  e->raw_ = false;
  e->opened_ = false;
  e->parent_ = nullptr;
  free_.push_back(e);
}

void TXmlDocument::RenderOpening(const XmlElement& e, std::size_t depth, std::string& out) const {
  Indent(out, depth);
  out.push_back('<');
  out.append(e.name_);
  for (const auto& a : e.attributes_) {
    out.push_back(' ');
    out.append(a.name);
    out.append("=\"");
    AppendXmlEscaped(out, a.value);
    out.push_back('"');
  }
  out.push_back('>');
  // Only out_ itself is written in pieces; SaveToString's copy keeps the whole value. Each round
  // emits what out_ holds, the opening tag first, then refills it with one piece: a 2.5 MB value
  // goes as 1, 1 and 0.5 MB, the last piece staying in out_ until the next emit.
  if (&out == &out_ && Streaming() && e.value_.size() >= kChunk) {
    // A large value (a long track's coordinates) goes to the file in pieces through the buffer
    // already in use, rather than through a second copy of its own size.
    for (std::size_t at = 0; at < e.value_.size(); at += kChunk) {
      Emit(out);
      out.clear();
      const std::string_view piece = std::string_view(e.value_).substr(at, kChunk);
      if (e.raw_) {
        out.append(piece);
      } else {
        AppendXmlEscaped(out, piece);
      }
    }
  } else if (e.raw_) {
    out.append(e.value_);
  } else {
    AppendXmlEscaped(out, e.value_);
  }
}

void TXmlDocument::Render(const XmlElement& e, std::size_t depth, std::string& out) const {
  // An opened element already has its opening tag and value in the output, so only its remaining
  // children and closing tag are rendered.
  const bool hasChildren = !e.children_.empty() || e.opened_;
  if (!e.opened_) {
    // Below the root, an element with no children and no value closes itself; the root always gets
    // a closing tag.
    if (!hasChildren && e.value_.empty() && depth > 0) {
      RenderOpening(e, depth, out);
      // RenderOpening ended with '>' because the value is empty.
      out.back() = '/';  // <name attrs/>
      out.push_back('>');
      out.append("\r\n");
      return;
    }
    RenderOpening(e, depth, out);
    // A value alone: opening tag, value and closing tag on one line.
    if (!hasChildren) {
      out.append("</");
      out.append(e.name_);
      out.append(">\r\n");
      return;
    }
    out.append("\r\n");
  }
  for (const XmlElement* child : e.children_) Render(*child, depth + 1, out);
  Indent(out, depth);
  out.append("</");
  out.append(e.name_);
  out.append(">\r\n");
}

void TXmlDocument::StreamTo(const std::string& fileName, bool syncToDisk) {
  if (Streaming() || saved_) throw std::logic_error("XML document is already bound to a file");
  // The document can be bound once, and not after it was saved.
  file_.emplace(fileName, syncToDisk);
}

void TXmlDocument::StreamTo(std::function<void(std::string_view)> sink) {
  if (Streaming() || saved_) throw std::logic_error("XML document is already bound to a file");
  sink_ = std::move(sink);
}

void TXmlDocument::EndStream() {
  // The rest of the tree is rendered after the flushed text and emitted; saved_ then refuses any
  // further saving or binding.
  if (!sink_) throw std::logic_error("XML document is not streamed to a sink");
  Render(*root_, 0, out_);
  Emit(out_);
  out_.clear();
  saved_ = true;
  sink_ = nullptr;
}

void TXmlDocument::Emit(std::string_view text) const {
  // Called only while streaming, with file_ or sink_ set.
  if (file_) {
    file_->Write(text);
  } else {
    sink_(text);
  }
}

void TXmlDocument::SpillIfLarge() {
  // Below 1 MB, out_ keeps collecting so the file or sink gets large writes.
  if (Streaming() && out_.size() >= kChunk) {
    Emit(out_);
    out_.clear();
  }
}

void TXmlDocument::Flush(XmlElement& element) {
  // Without a stream the flushed text stays in out_, and SaveToString or SaveToFile puts it before
  // the rest.
  if (&element == root_ || element.doc_ != this) {
    throw std::logic_error("XML document: only an element below the root can be flushed");
  }
  FlushPath(element, false);
  SpillIfLarge();
}

void TXmlDocument::OpenForDirectChildren(XmlElement& parent) {
  if (parent.doc_ != this || !Streaming()) {
    throw std::logic_error("XML document: direct children need a streamed document");
  }
  // Opens the parent and finishes its children so far; children later written straight to the
  // output are recorded with DirectChildWritten.
  FlushPath(parent, true);
}

std::size_t TXmlDocument::DepthOf(const XmlElement& element) {
  std::size_t depth = 0;
  // The root has depth 0, matching the indent levels Render and FlushPath use.
  for (const XmlElement* e = element.parent_; e; e = e->parent_) ++depth;
  return depth;
}

void TXmlDocument::DirectChildWritten(XmlElement& parent, std::string_view name) {
  if (std::none_of(parent.flushedNames_.begin(), parent.flushedNames_.end(),
                   [&](const std::string& n) { return SameName(n, name); })) {
    // Recorded once per name, so WriteChildValue refuses it afterwards.
    parent.flushedNames_.emplace_back(name);
  }
  SpillIfLarge();
}

void TXmlDocument::FlushPath(XmlElement& element, bool includeElement) {
  // `element` and everything before it in document order are finished; with `includeElement`,
  // `element` is opened instead, and its children are finished.
  std::vector<XmlElement*>& path = flushPath_;  // kept between calls: no allocation per point
  path.clear();
  for (XmlElement* e = &element; e; e = e->parent_) path.push_back(e);
  std::reverse(path.begin(), path.end());
  // Example: flushing a placemark under root and doc gives a path of three and two levels: the
  // root is opened and its children before doc are finished, then doc is opened and its children
  // up to and including the placemark are finished.
  const std::size_t levels = includeElement ? path.size() : path.size() - 1;
  for (std::size_t depth = 0; depth < levels; ++depth) {
    XmlElement& a = *path[depth];
    if (!a.opened_) {
      RenderOpening(a, depth, out_);
      out_.append("\r\n");
      a.opened_ = true;
    }
    // Children before the next element of the path are finished too; the path element itself
    // is finished only at the last level.
    auto stop = a.children_.end();
    if (depth + 1 < path.size()) {
      stop = std::find(a.children_.begin(), a.children_.end(), path[depth + 1]);
      // Past the path element only when it is `element` itself, being flushed rather than opened.
      if (depth + 2 == path.size() && !includeElement) ++stop;
    }
    for (auto it = a.children_.begin(); it != stop; ++it) {
      Render(**it, depth + 1, out_);
      const std::string& name = (*it)->name_;
      if (std::none_of(a.flushedNames_.begin(), a.flushedNames_.end(),
                       [&](const std::string& n) { return SameName(n, name); })) {
        a.flushedNames_.push_back(name);
      }
      Release(*it);
    }
    // Finished children leave children_, so the parent holds only what is still to come.
    a.children_.erase(a.children_.begin(), stop);
  }
}

std::string TXmlDocument::SaveToString() const {
  if (Streaming() || saved_) throw std::logic_error("XML document was streamed to a file");
  // A copy of out_, so the document stays unchanged and can be saved again.
  std::string text = out_;
  Render(*root_, 0, text);
  return text;
}

void TXmlDocument::SaveToFile(const std::string& fileName) {
  if (saved_) throw std::logic_error("XML document was streamed to a file and saved");
  if (sink_) throw std::logic_error("XML document is streamed to a sink: EndStream ends it");
  if (file_) {
    if (file_->FileName() != fileName) {
      throw std::logic_error("XML document is streamed to another file than " + fileName);
    }
    Render(*root_, 0, out_);
    file_->Write(out_);
    out_.clear();
    saved_ = true;
    // The writer is moved out and file_ emptied before Commit, so the document counts as saved
    // whatever Commit does.
    AtomicFileWriter file = std::move(*file_);
    file_.reset();
    file.Commit();
    return;
  }
  // An unbound document is rendered whole and written by WriteFileAtomically.
  WriteFileAtomically(fileName, SaveToString());
}

}  // namespace geolark
