#include "romlists/xml_list.h"

#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlversion.h>

#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kavor::romlists {

namespace {

#if LIBXML_VERSION >= 21200
using XmlErrorPointer = const xmlError*;
#else
using XmlErrorPointer = xmlErrorPtr;
#endif

// The parser's options: no network, and nothing else that reaches outside the list (no DTD
// loaded, no default attributes or validation from one, no XInclude) or that expands
// entities (no XML_PARSE_NOENT) or lifts the parser's limits (no XML_PARSE_HUGE).
constexpr int kXmlOptions = XML_PARSE_NONET | XML_PARSE_COMPACT;

// Every external entity and DTD refused: a list is read from its own bytes alone.
xmlParserInputPtr RefuseExternalEntity(const char* /*url*/, const char* /*id*/,
                                       xmlParserCtxtPtr /*context*/) {
  return nullptr;
}

void PrepareLibxml2() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(RefuseExternalEntity);
  });
}

// The list's bytes as the reader asks for them, and the failure of a read.
struct XmlInput {
  ListStream* stream = nullptr;
  std::optional<Failure> failure;
};

int ReadXmlInput(void* context, char* buffer, int length) {
  auto* input = static_cast<XmlInput*>(context);
  if (length <= 0) return 0;
  const Result<size_t> got = input->stream->Read(
      std::span(reinterpret_cast<uint8_t*>(buffer), static_cast<size_t>(length)));
  if (!got) {
    input->failure = got.failure();
    return -1;
  }
  return static_cast<int>(*got);
}

int CloseXmlInput(void* /*context*/) {
  return 0;
}

// The first error the parser reports, with its line: the reason a list is refused.
struct XmlErrors {
  std::string first;
};

void NoteXmlError(void* context, XmlErrorPointer error) {
  auto* errors = static_cast<XmlErrors*>(context);
  if (error == nullptr || error->level < XML_ERR_ERROR || !errors->first.empty()) return;
  std::string message = error->message != nullptr ? error->message : "not well-formed";
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
    message.pop_back();
  }
  errors->first =
      error->line > 0 ? "line " + std::to_string(error->line) + ": " + message : message;
}

// The kinds of XML list, by their root element.
enum class XmlKind { kSoftwareList, kDatafile, kMachines };

std::optional<XmlKind> KindOfRoot(std::string_view root) {
  if (root == "softwarelist") return XmlKind::kSoftwareList;
  if (root == "datafile") return XmlKind::kDatafile;
  if (root == "mame") return XmlKind::kMachines;
  return std::nullopt;
}

bool IsSetElement(XmlKind kind, std::string_view name) {
  switch (kind) {
    case XmlKind::kSoftwareList:
      return name == "software";
    case XmlKind::kDatafile:
    case XmlKind::kMachines:
      return name == "game" || name == "machine";
  }
  return false;
}

std::string_view View(const xmlChar* text) {
  return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text)) : "";
}

// Whether the document declares entities of its own (general or parameter ones), which no
// list needs and an entity bomb does. Asked at the root element, once the DTD is read.
bool DeclaresEntities(xmlTextReaderPtr reader) {
  const xmlNode* node = xmlTextReaderCurrentNode(reader);
  if (node == nullptr || node->doc == nullptr) return false;
  for (const xmlDtd* dtd : {node->doc->intSubset, node->doc->extSubset}) {
    if (dtd == nullptr) continue;
    const auto* general = static_cast<xmlHashTablePtr>(dtd->entities);
    const auto* parameter = static_cast<xmlHashTablePtr>(dtd->pentities);
    if ((general != nullptr && xmlHashSize(const_cast<xmlHashTablePtr>(general)) > 0) ||
        (parameter != nullptr && xmlHashSize(const_cast<xmlHashTablePtr>(parameter)) > 0)) {
      return true;
    }
  }
  return false;
}

// The value of the current element's attribute `name`, if it has one.
std::optional<std::string> Attribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, reinterpret_cast<const xmlChar*>(name));
  if (value == nullptr) return std::nullopt;
  std::string text(View(value));
  xmlFree(value);
  return text;
}

// The ROM entry of the current <rom> element.
RomFields RomOf(xmlTextReaderPtr reader) {
  RomFields fields;
  if (xmlTextReaderMoveToFirstAttribute(reader) != 1) return fields;
  do {
    const std::string_view name = View(xmlTextReaderConstLocalName(reader));
    const std::string_view value = View(xmlTextReaderConstValue(reader));
    if (name == "name") {
      fields.name = std::string(value);
    } else if (name == "size") {
      fields.size = std::string(value);
    } else if (name == "crc") {
      fields.crc = std::string(value);
    } else if (name == "sha1") {
      fields.sha1 = std::string(value);
    } else if (name == "status") {
      fields.status = std::string(value);
    } else if (name == "loadflag") {
      // Pieces of the ROM before them, or no file at all: MAME's ROM_CONTINUE, ROM_RELOAD,
      // ROM_FILL and ROM_IGNORE.
      fields.piece = value == "continue" || value == "reload" || value == "reload_plain" ||
                     value == "fill" || value == "ignore";
    }
  } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
  xmlTextReaderMoveToElement(reader);
  return fields;
}

// The walk through the document's nodes, in the reader's order.
class XmlWalk {
 public:
  XmlWalk(xmlTextReaderPtr reader, ListBuilder& builder) : reader_(reader), builder_(builder) {}

  // One node; a failure ends the reading.
  Status Node() {
    const int type = xmlTextReaderNodeType(reader_);
    const int depth = xmlTextReaderDepth(reader_);
    switch (type) {
      case XML_READER_TYPE_ELEMENT:
        return Element(depth);
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_CDATA:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
        if (capture_ != Capture::kNone) text_.append(View(xmlTextReaderConstValue(reader_)));
        break;
      case XML_READER_TYPE_END_ELEMENT:
        EndElement(depth);
        break;
      default:
        break;
    }
    return Success();
  }

  bool saw_root() const { return kind_.has_value(); }

 private:
  // Where a captured element's text goes.
  enum class Capture { kNone, kListName, kListDescription, kSetDescription };

  Status Element(int depth) {
    const std::string_view name = View(xmlTextReaderConstLocalName(reader_));
    const bool empty = xmlTextReaderIsEmptyElement(reader_) == 1;
    if (!kind_) return Root(name);
    if (set_depth_ >= 0) {
      if (name == "rom") {
        builder_.AddRom(RomOf(reader_));
      } else if (depth == set_depth_ + 1 && name == "description" && !empty) {
        StartCapture(Capture::kSetDescription, depth);
      }
      return Success();
    }
    if (depth == 1 && IsSetElement(*kind_, name)) {
      builder_.BeginSet();
      builder_.SetSetName(Attribute(reader_, "name").value_or(""));
      if (empty) {
        builder_.EndSet();
      } else {
        set_depth_ = depth;
      }
    } else if (depth == 1 && *kind_ == XmlKind::kDatafile && name == "header" && !empty) {
      in_header_ = true;
    } else if (in_header_ && depth == 2 && !empty) {
      if (name == "name") StartCapture(Capture::kListName, depth);
      if (name == "description") StartCapture(Capture::kListDescription, depth);
    }
    return Success();
  }

  Status Root(std::string_view name) {
    if (DeclaresEntities(reader_)) {
      return Failure{"declares XML entities of its own, which no ROM list uses: refused"};
    }
    kind_ = KindOfRoot(name);
    if (!kind_) {
      return Failure{"an XML file whose root is <" + std::string(name) +
                     ">, not a ROM list (<softwarelist>, <datafile> or <mame>)"};
    }
    if (*kind_ == XmlKind::kSoftwareList) {
      builder_.SetListName(Attribute(reader_, "name").value_or(""));
      builder_.SetListDescription(Attribute(reader_, "description").value_or(""));
    }
    return Success();
  }

  void EndElement(int depth) {
    if (capture_ != Capture::kNone && depth == capture_depth_) {
      switch (capture_) {
        case Capture::kListName:
          builder_.SetListName(text_);
          break;
        case Capture::kListDescription:
          builder_.SetListDescription(text_);
          break;
        case Capture::kSetDescription:
          builder_.SetSetDescription(text_);
          break;
        case Capture::kNone:
          break;
      }
      capture_ = Capture::kNone;
      text_.clear();
    }
    if (set_depth_ >= 0 && depth == set_depth_) {
      builder_.EndSet();
      set_depth_ = -1;
    }
    if (in_header_ && depth == 1) in_header_ = false;
  }

  void StartCapture(Capture capture, int depth) {
    capture_ = capture;
    capture_depth_ = depth;
    text_.clear();
  }

  xmlTextReaderPtr reader_;
  ListBuilder& builder_;
  std::optional<XmlKind> kind_;
  int set_depth_ = -1;  // the open set's element depth, -1 outside one
  bool in_header_ = false;
  Capture capture_ = Capture::kNone;
  int capture_depth_ = -1;
  std::string text_;
};

// A failure of the list, its path in front.
Failure OfList(const ListStream& stream, const std::string& reason) {
  return {stream.path() + ": " + reason};
}

}  // namespace

Status ReadXmlList(ListStream& stream, ListBuilder& builder) {
  PrepareLibxml2();
  XmlInput input;
  input.stream = &stream;
  XmlErrors errors;
  // Errors raised before the reader has its own handler (as it starts) come here too, and
  // none goes to the standard error.
  xmlSetStructuredErrorFunc(&errors, NoteXmlError);
  xmlTextReaderPtr reader = xmlReaderForIO(ReadXmlInput, CloseXmlInput, &input,
                                           stream.path().c_str(), nullptr, kXmlOptions);
  if (reader == nullptr) {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    if (input.failure) return *input.failure;
    return OfList(stream, "the XML reader could not start" +
                              (errors.first.empty() ? std::string() : ": " + errors.first));
  }
  xmlTextReaderSetStructuredErrorHandler(reader, NoteXmlError, &errors);
  XmlWalk walk(reader, builder);
  Status status = Success();
  for (;;) {
    const int step = xmlTextReaderRead(reader);
    if (step == 0) break;
    if (step < 0) {
      if (input.failure) {
        status = *input.failure;
      } else if (errors.first.find("ntity") != std::string::npos) {
        // libxml2's own guard against entity bombs, where it meets one before the root.
        status = OfList(stream, "refused for its XML entities: " + errors.first);
      } else {
        status = OfList(stream, "not well-formed XML" +
                                    (errors.first.empty() ? std::string() : ": " + errors.first));
      }
      break;
    }
    if (Status node = walk.Node(); !node) {
      const int line = xmlTextReaderGetParserLineNumber(reader);
      status = OfList(stream, (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) +
                                  node.message());
      break;
    }
  }
  xmlFreeTextReader(reader);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (status && !walk.saw_root()) status = OfList(stream, "an XML file with no root element");
  if (status) builder.End();
  return status;
}

}  // namespace kavor::romlists
