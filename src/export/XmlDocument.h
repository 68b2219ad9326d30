// The XML document of the GPX, KML and KMZ writers: an element tree with the three filling
// operations (add child, write child value, write attribute) and one writer that lays the text out
// the way every Geolark XML file is laid out:
//   - first line <?xml version="1.0" encoding="UTF-8"?>; every line ends with CR LF, the last too;
//   - two spaces of indentation per level below the root;
//   - an element with children: opening tag (with its text, if any) on one line, the children,
//     the closing tag on a line of its own; with text only: <a>text</a> on one line; with neither
//     (other than the root): <a x="1"/>;
//   - attributes in the order written; & < > ' " escaped as entities (raw texts excepted);
//   - UTF-8 without byte-order mark (texts that are not UTF-8 are read as Windows-1252).
//
// Large documents are streamed: Flush(e) declares `e` and everything before it in document order
// finished, renders it into the text buffer and frees it; with StreamTo(file) the buffer goes to
// the (temporary) file in chunks, so that a document of a million points never sits in memory
// whole. Changing something already rendered (an attribute of an opened ancestor, a child value
// whose element was flushed) is a programming fault and throws std::logic_error.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/AtomicFileWriter.h"

namespace geolark {

class TXmlDocument;

class XmlElement {
 public:
  XmlElement(const XmlElement&) = delete;
  XmlElement& operator=(const XmlElement&) = delete;

  const std::string& Name() const { return name_; }
  const std::string& Value() const { return value_; }
  std::size_t ChildCount() const { return children_.size(); }
  XmlElement& Child(std::size_t index) const { return *children_[index]; }

  // Always appends a new child element.
  XmlElement& AddChild(std::string_view name);
  // Gives `value` to the first child named `name` (letter case ignored), appending that child
  // when there is none. An empty value is written as well.
  XmlElement& WriteChildValue(std::string_view name, std::string_view value);
  // An attribute of that name (letter case ignored) keeps its place and gets the value; otherwise
  // the attribute is appended.
  void WriteAttribute(std::string_view name, std::string_view value);
  // The element's text, escaped when written.
  void SetValue(std::string_view value);
  // The same, taking over the text's buffer (for a large value built elsewhere).
  void MoveValueFrom(std::string& value);
  // A text written as it is, without escaping, directly after the opening tag.
  void SetRawValue(std::string_view raw);

 private:
  friend class TXmlDocument;
  explicit XmlElement(TXmlDocument& doc) : doc_(&doc) {}
  void CheckOpen() const;

  struct Attribute {
    std::string name;
    std::string value;
  };

  TXmlDocument* doc_;
  XmlElement* parent_ = nullptr;
  std::string name_;
  std::string value_;
  bool raw_ = false;
  bool opened_ = false;  // the opening tag has been rendered (Flush)
  std::vector<Attribute> attributes_;
  std::vector<XmlElement*> children_;
  std::vector<std::string> flushedNames_;  // names of children already rendered
};

class TXmlDocument {
 public:
  explicit TXmlDocument(std::string_view rootName);
  ~TXmlDocument();
  TXmlDocument(const TXmlDocument&) = delete;
  TXmlDocument& operator=(const TXmlDocument&) = delete;

  XmlElement& Root() { return *root_; }

  // Sends the rendered text to `fileName` (through a temporary file beside it) as it is produced;
  // SaveToFile must then name the same file. Throws GeolarkError when the file cannot be created.
  // `syncToDisk` false skips the flush to disk at the end (a temporary document).
  void StreamTo(const std::string& fileName, bool syncToDisk = true);
  // Sends the rendered text to `sink` instead, in pieces; EndStream renders the rest.
  void StreamTo(std::function<void(std::string_view)> sink);
  void EndStream();
  bool Streaming() const { return file_.has_value() || static_cast<bool>(sink_); }
  // Renders `element` (not the root) and everything before it in document order, and frees
  // them; references to them are invalid afterwards.
  void Flush(XmlElement& element);
  // For a streamed document whose writer makes many small elements of one kind: renders
  // `parent`'s opening tag, everything before it in document order and all its children so far,
  // and frees them, as Flush would. The writer then appends a finished child's text itself to
  // DirectText(), laid out as the document lays it out, at depth DepthOf(parent) + 1, and names
  // the child with DirectChildWritten.
  void OpenForDirectChildren(XmlElement& parent);
  std::string& DirectText() { return out_; }
  static std::size_t DepthOf(const XmlElement& element);
  void DirectChildWritten(XmlElement& parent, std::string_view name);

  // Creates or replaces the file with the whole document, completely or not at all; throws
  // GeolarkError naming the file.
  void SaveToFile(const std::string& fileName);
  // The whole document as text (not for a streamed document).
  std::string SaveToString() const;

 private:
  friend class XmlElement;
  XmlElement* NewElement(XmlElement* parent, std::string_view name);
  void Release(XmlElement* element);
  void RenderOpening(const XmlElement& e, std::size_t depth, std::string& out) const;
  void Render(const XmlElement& e, std::size_t depth, std::string& out) const;
  void FlushPath(XmlElement& element, bool includeElement);

 protected:
  // Sends the rendered text to the file when a chunk of it is ready.
  void SpillIfLarge();

 private:
  void Emit(std::string_view text) const;

  std::vector<std::unique_ptr<XmlElement>> all_;  // every element ever made (owned)
  std::vector<XmlElement*> free_;                 // released elements, reused with their buffers
  XmlElement* root_;                              // after the pools: made from them
  std::string out_;                               // rendered text not yet written
  // The file a streamed document goes to; rendering (a const walk) may write to it.
  mutable std::optional<AtomicFileWriter> file_;
  std::function<void(std::string_view)> sink_;
  std::vector<XmlElement*> flushPath_;
  bool saved_ = false;
};

// Appends `text` with & < > ' " written as entities. Text that is not UTF-8 is read as
// Windows-1252, and characters XML cannot hold are written as U+FFFD (XmlCharacters), so that the
// document stays well-formed.
void AppendXmlEscaped(std::string& out, std::string_view text);
// The same for text already fit for XML (the entities only).
void AppendXmlEscapedCharacters(std::string& out, std::string_view text);

}  // namespace geolark
