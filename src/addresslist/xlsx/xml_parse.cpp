// The guarded SAX driver over one part, and small helpers shared by the part readers.
#include <expat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "addresslist/xlsx/internal.h"
#include "platform/expat_lines.h"
#include "text/text.h"

namespace plexaro::addresslist::xlsx::detail {

namespace {

// Exceptions end here because expat is C code and must not be unwound through; stop() carries the
// message out instead, and feed() reports it once the parse call returns. The `stopped` test is
// needed since expat can still deliver a few callbacks after XML_StopParser.
void XMLCALL sax_start(void* data, const XML_Char* name, const XML_Char** attributes) {
  auto* handler = static_cast<SaxHandler*>(data);
  if (handler->stopped) return;
  try {
    handler->on_start(local_name(name), attributes);
  } catch (const std::exception& e) {
    handler->stop(e.what());
  }
}

void XMLCALL sax_end(void* data, const XML_Char* name) {
  auto* handler = static_cast<SaxHandler*>(data);
  if (handler->stopped) return;
  try {
    handler->on_end(local_name(name));
  } catch (const std::exception& e) {
    handler->stop(e.what());
  }
}

// Expat may split one run of text over several calls, so on_text has to append rather than treat a
// call as the whole value.
void XMLCALL sax_text(void* data, const XML_Char* text, int length) {
  auto* handler = static_cast<SaxHandler*>(data);
  if (!handler->collect_text || handler->stopped) return;
  try {
    handler->on_text(std::string_view(text, static_cast<std::size_t>(length)));
  } catch (const std::exception& e) {
    handler->stop(e.what());
  }
}

// Workbook parts never need a document type; refusing it shuts out entity expansion attacks.
void XMLCALL on_doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
  static_cast<SaxHandler*>(data)->stop("文書型宣言(DOCTYPE)を含むXMLは安全のため読み込みません");
}

// Entities are declared inside a document type, so on_doctype has normally stopped the parse
// already and its message is the one kept.
void XMLCALL on_entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*) {
  static_cast<SaxHandler*>(data)->stop("実体宣言を含むXMLは安全のため読み込みません");
}

}  // namespace

void SaxHandler::install(XML_Parser p) {
  XML_SetElementHandler(p, sax_start, sax_end);
  XML_SetCharacterDataHandler(p, sax_text);
}

// The first reason wins. XML_FALSE makes the stop final: the running parse call returns an error
// status, not a suspended one, which leads feed() to `error`. `parser` must be set, so this may
// only run during a parse.
void SaxHandler::stop(std::string why) {
  if (stopped) return;
  stopped = true;
  error = std::move(why);
  XML_StopParser(parser, XML_FALSE);
}

void ParserFree::operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }

// Returns null when expat cannot allocate. Expat keeps the bare address of `handler`, which
// therefore has to stay in place for as long as the parser is used.
ParserPtr make_parser(SaxHandler& handler) {
  ParserPtr parser(XML_ParserCreate(nullptr));
  if (!parser) return parser;
  XML_Parser p = parser.get();
  handler.parser = p;
  XML_SetUserData(p, &handler);
  handler.install(p);
  XML_SetStartDoctypeDeclHandler(p, on_doctype);
  XML_SetEntityDeclHandler(p, on_entity);
  XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
  return parser;
}

namespace {

// Feeds `p` and follows its pauses; false once the handler wants nothing more of the part.
bool feed(XML_Parser p, SaxHandler& handler, XML_Status status,
          const std::function<void(const std::string&)>& fail) {
  while (status == XML_STATUS_SUSPENDED) {
    // A handler that declines to resume ends the part early without an error; the rest is neither
    // read nor checked.
    if (!handler.resume_after_pause()) return false;
    status = XML_ResumeParser(p);
  }
  if (status == XML_STATUS_OK) return true;
  // `fail` is expected to throw; if it returned here, the handler's reason would be followed by a
  // second, generic message.
  if (handler.stopped) fail(handler.error);
  fail(std::string("XMLが壊れています: ") + XML_ErrorString(XML_GetErrorCode(p)) + " (" +
       std::to_string(platform::expat_current_line(p)) + "行目)");
  return false;
}

}  // namespace

void parse_bytes(const ReadBytes& read, SaxHandler& handler,
                 const std::function<void(const std::string&)>& fail, std::size_t chunk) {
  const ParserPtr parser = make_parser(handler);
  if (!parser) fail("メモリが足りません");
  XML_Parser p = parser.get();
  for (;;) {
    // The bytes are read straight into expat's own buffer, which saves a copy. `chunk` must fit in
    // an int.
    void* buffer = XML_GetBuffer(p, static_cast<int>(chunk));
    if (buffer == nullptr) fail("メモリが足りません");
    const std::size_t got = read(static_cast<char*>(buffer), chunk);
    // A read of 0 bytes is still passed on, as the final call: only then can expat report a
    // document that breaks off in the middle.
    if (!feed(p, handler,
              XML_ParseBuffer(p, static_cast<int>(got), got == 0 ? XML_TRUE : XML_FALSE), fail) ||
        got == 0) {
      break;
    }
  }
  handler.parser = nullptr;
}

void parse_part(const Archive& archive, const std::string& part, SaxHandler& handler,
                std::uint64_t* declared_size) {
  PartStream stream = archive.open_part(part);
  // Set before parsing starts, so the handler's callbacks can already use it.
  if (declared_size != nullptr) *declared_size = stream.declared_size();
  parse_bytes([&stream](char* out, std::size_t n) { return stream.read(out, n); }, handler,
              [&](const std::string& why) { archive.fail(part, why); });
}

// `attributes` alternates names and values up to a null. The first match in document order wins,
// and the result belongs to expat, valid only during the callback. For "id" against "r:id", index
// 4 - 2 - 1 = 1 holds the colon, so it matches.
const char* attribute(const char** attributes, std::string_view name) {
  for (const char** a = attributes; *a != nullptr; a += 2) {
    std::string_view key(a[0]);
    if (key == name) return a[1];
    // "r:id" is wanted under whatever prefix the writer bound; a bare key never matches
    // "xml:space".
    if (name.find(':') == std::string_view::npos && key.size() > name.size() &&
        key[key.size() - name.size() - 1] == ':' && key.ends_with(name) &&
        !key.starts_with("xml:")) {
      return a[1];
    }
  }
  return nullptr;
}

namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Matches the seven characters `_xHHHH_` at `i`, with a lowercase x and hex digits of either case.
// `unit` is meaningful only when this returns true.
bool escape_at(const std::string& s, std::size_t i, unsigned& unit) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int v = hex_value(s[k]);
    if (v < 0) return false;
    unit = unit * 16 + static_cast<unsigned>(v);
  }
  return true;
}

}  // namespace

// One pass, never rescanning its output: "_x005F_x000D_" gives "_" for the first seven characters,
// then copies "x000D_" as it stands, so an escaped underscore protects what follows.
void decode_escapes(std::string& text) {
  if (text.find("_x") == std::string::npos) return;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned unit = 0;
    if (!escape_at(text, i, unit)) {
      out += text[i++];
      continue;
    }
    i += 7;
    char32_t c = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      unsigned low = 0;
      if (escape_at(text, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
        // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character from two
        // escapes.
        c = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        i += 7;
      } else {
        // The text after a lone high surrogate is not consumed, so the next round handles it by
        // itself.
        c = 0xFFFD;
      }
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      c = 0xFFFD;
    }
    text::append_utf8(out, c);
  }
  text = std::move(out);
}

// Returned views stay valid while the arena grows, because the vectors move only the owning
// pointers, not the characters. No terminating zero is stored.
std::string_view TextArena::store(std::string_view text) {
  if (text.empty()) return std::string_view("", 0);
  constexpr std::size_t kBlock = 64 * 1024;
  if (text.size() > kBlock / 4) {
    // A long text gets a block of its own so the current block keeps filling.
    auto block = std::make_unique<char[]>(text.size());
    std::memcpy(block.get(), text.data(), text.size());
    large_.push_back(std::move(block));
    return std::string_view(large_.back().get(), text.size());
  }
  // Texts here are at most 16384 bytes, so opening a new block abandons less than that at the end
  // of the old one.
  if (capacity_ - used_ < text.size()) {
    blocks_.push_back(std::make_unique<char[]>(kBlock));
    used_ = 0;
    capacity_ = kBlock;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return std::string_view(at, text.size());
}

}  // namespace plexaro::addresslist::xlsx::detail
