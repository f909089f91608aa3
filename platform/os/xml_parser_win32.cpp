// The XML parser on XmlLite (xmllite.dll, part of Windows; mingw-w64 ships its header but no
// import library, so CreateXmlReader is looked up in the copy in the system folder, never in one
// found beside the program). DTD processing is prohibited and no resolver is set, so nothing is
// loaded from outside; the bytes come through a stream of our own over the reader's input, and
// the UTF-16 XmlLite hands out is turned into UTF-8.
#include <windows.h>
// The headers below need windows.h first.
#include <objidl.h>
#include <xmllite.h>

#include <atomic>

#include "platform/os/xml_parser.h"

namespace os::detail {

namespace {

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateXmlReaderFunction createXmlReader() {
  static CreateXmlReaderFunction function = [] {
    wchar_t folder[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH - 16) return CreateXmlReaderFunction{nullptr};
    std::wstring path(folder, n);
    path += L"\\xmllite.dll";
    HMODULE module = ::LoadLibraryW(path.c_str());  // kept for the life of the process
    if (module == nullptr) return CreateXmlReaderFunction{nullptr};
    return reinterpret_cast<CreateXmlReaderFunction>(
        reinterpret_cast<void*>(::GetProcAddress(module, "CreateXmlReader")));
  }();
  return function;
}

std::string utf8(const WCHAR* s, UINT length) {
  if (s == nullptr || length == 0) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

// XmlLite's failures in words; its numbers are given as well.
std::string describe(HRESULT hr) {
  switch (static_cast<unsigned long>(hr)) {
    case MX_E_INPUTEND:
      return "the document ends before it is complete";
    case MX_E_ENCODING:
    case MX_E_ENCODINGSWITCH:
    case MX_E_ENCODINGSIGNATURE:
      return "the encoding cannot be read";
    case WC_E_ELEMENTMATCH:
      return "an ending tag does not match its opening tag";
    case WC_E_UNIQUEATTRIBUTE:
      return "an attribute is written twice";
    case WC_E_UNDECLAREDENTITY:
      return "an entity is not defined";
    case WC_E_ROOTELEMENT:
      return "the document has more than one root element, or none";
    case WC_E_XMLCHARACTER:
      return "a character that XML does not allow";
    case WC_E_NAMECHARACTER:
      return "a character that a name cannot hold";
    case WC_E_SYNTAX:
      return "a syntax error";
    case WC_E_LESSTHAN:
      return "a '<' inside an attribute value";
    case WC_E_SEMICOLON:
      return "an entity reference without ';'";
    case NC_E_UNDECLAREDPREFIX:
      return "a namespace prefix is not defined";
    case SC_E_MAXELEMENTDEPTH:
      return "elements are nested too deep";
    default:
      return "the document is not well-formed";
  }
}

// The reader's input as the stream XmlLite reads from.
class InputStream : public ISequentialStream {
 public:
  explicit InputStream(XmlParserInput& input) : input_(input) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(ISequentialStream)) {
      *out = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  // The stream lives inside the parser, which outlives the reader holding it.
  ULONG STDMETHODCALLTYPE Release() override { return --references_; }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    const long got = input_(static_cast<char*>(buffer), size);
    if (read != nullptr) *read = got > 0 ? static_cast<ULONG>(got) : 0;
    if (got < 0) return STG_E_READFAULT;
    return got == static_cast<long>(size) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

 private:
  XmlParserInput& input_;
  std::atomic<ULONG> references_{1};
};

class XmlLiteParser : public XmlParser {
 public:
  explicit XmlLiteParser(XmlParserInput input) : input_(std::move(input)), stream_(input_) {}
  ~XmlLiteParser() override {
    if (reader_ != nullptr) reader_->Release();
  }

  bool open(XmlFailure& failure) {
    CreateXmlReaderFunction create = createXmlReader();
    if (create == nullptr) {
      failure = XmlFailure{0, "the system's XML reader (xmllite.dll) is not available", 0};
      return false;
    }
    HRESULT hr = create(__uuidof(IXmlReader), reinterpret_cast<void**>(&reader_), nullptr);
    if (SUCCEEDED(hr)) hr = reader_->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit);
    if (SUCCEEDED(hr)) hr = reader_->SetProperty(XmlReaderProperty_XmlResolver, 0);
    // Above the reader's own limit, which is the one that counts on both systems.
    if (SUCCEEDED(hr)) hr = reader_->SetProperty(XmlReaderProperty_MaxElementDepth, kXmlParserMaxDepth + 8);
    if (SUCCEEDED(hr)) hr = reader_->SetInput(&stream_);
    if (FAILED(hr)) {
      failure = XmlFailure{static_cast<int>(hr & 0xFFFF), "the system's XML reader could not be started", 0};
      return false;
    }
    return true;
  }

  XmlParsedNode* next(XmlFailure& failure) override { return read(node_, failure) ? &node_ : nullptr; }

 private:
  // The next node into `node`; false at the end or on a failure (`failure` filled in).
  bool read(XmlParsedNode& node, XmlFailure& failure) {
    if (finished_) return report(failure);
    XmlNodeType type = XmlNodeType_None;
    const HRESULT hr = reader_->Read(&type);
    if (hr == S_FALSE) {
      finished_ = true;
      return false;
    }
    node = XmlParsedNode{};
    if (static_cast<unsigned long>(hr) == WC_E_DTDPROHIBITED) {
      // Told as the other system tells it: the reader refuses the declaration itself.
      node.kind = XmlParsedNode::Kind::DocumentType;
      return true;
    }
    if (FAILED(hr)) return fail(hr, failure);
    switch (type) {
      case XmlNodeType_Element: {
        node.kind = XmlParsedNode::Kind::Element;
        node.empty = reader_->IsEmptyElement() != FALSE;  // asked before moving to the attributes
        if (HRESULT r = names(node); FAILED(r)) return fail(r, failure);
        if (HRESULT r = attributes(node); FAILED(r)) return fail(r, failure);
        break;
      }
      case XmlNodeType_EndElement:
        node.kind = XmlParsedNode::Kind::EndElement;
        if (HRESULT r = names(node); FAILED(r)) return fail(r, failure);
        break;
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace: {
        node.kind = XmlParsedNode::Kind::Text;
        const WCHAR* value = nullptr;
        UINT length = 0;
        if (HRESULT r = reader_->GetValue(&value, &length); FAILED(r)) return fail(r, failure);
        node.text = utf8(value, length);
        break;
      }
      case XmlNodeType_DocumentType:
        node.kind = XmlParsedNode::Kind::DocumentType;
        break;
      default:
        node.kind = XmlParsedNode::Kind::Other;
        break;
    }
    return true;
  }

  bool fail(HRESULT hr, XmlFailure& failure) {
    UINT line = 0;
    reader_->GetLineNumber(&line);
    error_ = XmlFailure{static_cast<int>(hr & 0xFFFF), describe(hr), static_cast<int>(line)};
    finished_ = true;
    return report(failure);
  }

  bool report(XmlFailure& failure) {
    failure = error_;
    return false;
  }

  // The names of the element or attribute the reader is on. A prefix that no declaration binds is
  // an error of the document (XmlLite as Wine has it reads the element as if it had no prefix).
  HRESULT names(std::string& localName, std::string& prefix, std::string& namespaceUri) {
    const WCHAR* s = nullptr;
    UINT n = 0;
    HRESULT hr = reader_->GetLocalName(&s, &n);
    if (FAILED(hr)) return hr;
    localName = utf8(s, n);
    if (hr = reader_->GetPrefix(&s, &n); FAILED(hr)) return hr;
    prefix = utf8(s, n);
    if (hr = reader_->GetNamespaceUri(&s, &n); FAILED(hr)) return hr;
    namespaceUri = utf8(s, n);
    if (hr = reader_->GetQualifiedName(&s, &n); FAILED(hr)) return hr;
    const std::string qualified = utf8(s, n);
    if (prefix.empty() && qualified.find(':') != std::string::npos)
      prefix = qualified.substr(0, qualified.find(':'));
    if (!prefix.empty() && prefix != "xmlns" && namespaceUri.empty()) return NC_E_UNDECLAREDPREFIX;
    return S_OK;
  }
  HRESULT names(XmlParsedNode& node) { return names(node.localName, node.prefix, node.namespaceUri); }

  HRESULT attributes(XmlParsedNode& node) {
    HRESULT hr = reader_->MoveToFirstAttribute();
    while (hr == S_OK) {
      XmlAttribute a;
      const WCHAR* s = nullptr;
      UINT n = 0;
      if (hr = names(a.localName, a.prefix, a.namespaceUri); FAILED(hr)) return hr;
      if (hr = reader_->GetValue(&s, &n); FAILED(hr)) return hr;
      a.value = utf8(s, n);
      const bool declaration = a.prefix == "xmlns" || (a.prefix.empty() && a.localName == "xmlns") ||
                               a.namespaceUri == "http://www.w3.org/2000/xmlns/";
      if (!declaration) node.attributes.push_back(std::move(a));
      hr = reader_->MoveToNextAttribute();
    }
    if (FAILED(hr)) return hr;
    reader_->MoveToElement();
    // An attribute written twice (the same local name in the same namespace) is an error of the
    // document, which XmlLite as Wine has it lets through.
    for (std::size_t i = 0; i < node.attributes.size(); ++i)
      for (std::size_t k = i + 1; k < node.attributes.size(); ++k)
        if (node.attributes[i].localName == node.attributes[k].localName &&
            node.attributes[i].namespaceUri == node.attributes[k].namespaceUri)
          return WC_E_UNIQUEATTRIBUTE;
    return S_OK;
  }

  XmlParserInput input_;
  InputStream stream_;
  IXmlReader* reader_ = nullptr;
  XmlParsedNode node_;  // the node handed out
  XmlFailure error_;
  bool finished_ = false;
};

}  // namespace

std::unique_ptr<XmlParser> openXmlParser(XmlParserInput input, XmlFailure& failure) {
  auto parser = std::make_unique<XmlLiteParser>(std::move(input));
  if (!parser->open(failure)) return nullptr;
  return parser;
}

}  // namespace os::detail
