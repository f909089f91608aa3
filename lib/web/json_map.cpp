// JSONTOHASH and HASHTOJSON. Reading goes through nlohmann-json's SAX parser (iterative, so deep
// input cannot exhaust the stack), building our values directly; writing is our own, because our
// texts are code page 850 bytes that a JSON library would refuse as invalid UTF-8.
#include "lib/web/json_map.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "lib/text/value_text.h"
#include "lib/web/byte_text.h"
#include "platform/runtime/callframe.h"
#include "platform/runtime/error.h"
#include "platform/runtime/registry.h"
#include "platform/runtime/text.h"

namespace web {

namespace {

using Json = nlohmann::json;

// The decimals a JSON number shows: digits after the point, less the exponent ("1.25" 2,
// "125e-2" 2, "1.5e3" 0), kept within what a double can show.
int decimalsWritten(std::string_view raw) {
  // Worked values: "1.5e3" has fraction 1 and exponent 3, and 1 - 3 clamps to 0. "125e-2" has
  // fraction 0 and exponent -2, giving 2. "1.50" gives 2, keeping the trailing zero.
  int fraction = 0;
  std::size_t e = raw.find_first_of("eE");
  std::string_view mantissa = raw.substr(0, e);
  if (std::size_t dot = mantissa.find('.'); dot != std::string_view::npos)
    fraction = static_cast<int>(mantissa.size() - dot - 1);
  long exponent = 0;
  if (e != std::string_view::npos) {
    // Copied into a std::string because strtol needs a terminated string. An out-of-range exponent
    // saturates in strtol and is then clamped to ±400, so the subtraction below stays small.
    std::string digits(raw.substr(e + 1));
    exponent = std::clamp(std::strtol(digits.c_str(), nullptr, 10), -400L, 400L);
  }
  return static_cast<int>(std::clamp(static_cast<long>(fraction) - exponent, 0L, 15L));
}

// Builds the value as the parser reports it. Containers under construction sit on a stack; a
// finished value goes into the container on top (for a hash, under the key read last).
class ValueBuilder : public nlohmann::json_sax<Json> {
 public:
  // With latin1 set, every string and key the parser reports in UTF-8 is turned back into single
  // bytes, undoing the widening done in parseJson.
  explicit ValueBuilder(bool latin1) : latin1_(latin1) {}

  bool null() override { return put(rt::Value()); }
  bool boolean(bool b) override { return put(rt::Value(b)); }
  bool number_integer(number_integer_t n) override { return put(rt::Value(rt::Number::whole(static_cast<double>(n)))); }
  bool number_unsigned(number_unsigned_t n) override {
    return put(rt::Value(rt::Number::whole(static_cast<double>(n))));
  }
  // The decimals come from the number as written in the JSON, not from its double value.
  bool number_float(number_float_t n, const string_t& raw) override {
    return put(rt::Value(rt::Number(static_cast<double>(n), decimalsWritten(raw))));
  }
  bool string(string_t& s) override { return put(rt::Value(text(s))); }
  bool binary(binary_t&) override { return put(rt::Value()); }
  bool start_object(std::size_t) override { return open(rt::Value::hash()); }
  // The key goes into the slot of the innermost open container. The next put() for that hash reads
  // it from there.
  bool key(string_t& k) override {
    keys_.back() = rt::Value(text(k));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(rt::Value::array()); }
  bool end_array() override { return close(); }
  // Returning false ends sax_parse with false. The message keeps the byte position and
  // nlohmann-json's own explanation for parseJson to report.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = "JSON inválido"_cp850.str() + " (byte " + std::to_string(position) + "): " + ex.what();
    return false;
  }

  bool tooDeep() const { return tooDeep_; }
  const std::string& error() const { return error_; }
  // Moves the value out, so it is meant to be taken once, after a successful parse.
  rt::Value result() { return std::move(result_); }

 private:
  std::string text(const std::string& s) const { return latin1_ ? bytes::utf8ToLatin1(s) : s; }

  // With no container open, the value is the whole document. Otherwise it is appended to an open
  // array, or stored in an open hash under the key read last.
  bool put(rt::Value v) {
    if (stack_.empty()) {
      result_ = std::move(v);
    } else if (stack_.back().isArray()) {
      stack_.back().arr().push_back(std::move(v));
    } else {
      stack_.back().hsh().set(keys_.back(), std::move(v));
    }
    return true;
  }
  bool open(rt::Value container) {
    // More than kMaxJsonDepth open containers stops the parse. tooDeep_ lets parseJson tell this
    // case apart from a syntax error. keys_ grows with stack_, so the two always have the same
    // length.
    if (static_cast<int>(stack_.size()) >= kMaxJsonDepth) {
      tooDeep_ = true;
      return false;
    }
    stack_.push_back(std::move(container));
    keys_.emplace_back();
    return true;
  }
  bool close() {
    // The parser reports an end only after its matching start, so the stack holds the finished
    // container here. That container is then put into its parent, or becomes the result.
    rt::Value done = std::move(stack_.back());
    stack_.pop_back();
    keys_.pop_back();
    return put(std::move(done));
  }

  bool latin1_;
  std::vector<rt::Value> stack_;
  std::vector<rt::Value> keys_;
  rt::Value result_;
  bool tooDeep_ = false;
  std::string error_;
};

void writeString(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void writeNumber(std::string& out, const rt::Number& n) {
  // JSON has no NaN or infinity, so those are written as null.
  if (!std::isfinite(n.value)) {
    out += "null";
    return;
  }
  const int decimals = std::clamp(n.decimals, 0, 15);
  const double v = n.value == 0 ? 0.0 : n.value;  // no "-0"
  std::vector<char> buf(400);
  // Fixed notation with the number's own decimals. snprintf returns the full length even when it
  // cuts the text off, so a longer result makes the buffer grow and the number be written again.
  int len = std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
  if (len < 0) {
    out += "null";
    return;
  }
  if (static_cast<std::size_t>(len) >= buf.size()) {
    buf.resize(static_cast<std::size_t>(len) + 1);
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, v);
  }
  std::string text(buf.data(), static_cast<std::size_t>(len));
  // -0.001 with 2 decimals prints as "-0.00"; dropping the sign gives "0.00".
  if (text.starts_with("-0") && text.find_first_not_of("0.", 1) == std::string::npos)
    text.erase(0, 1);  // a negative amount that rounds to zero
  out += text;
}

// `open` holds the lists and hashes being written, so a value that holds itself ends as null
// instead of recursing for ever.
void writeValue(std::string& out, const rt::Value& v, std::unordered_set<const void*>& open) {
  switch (v.kind()) {
    case rt::Kind::Text:
    case rt::Kind::Memo: writeString(out, v.text()); return;
    case rt::Kind::Number: writeNumber(out, v.num()); return;
    case rt::Kind::Logical: out += v.logical() ? "true" : "false"; return;
    case rt::Kind::Date: writeString(out, rt::dateToText(v.date())); return;
    case rt::Kind::Array: {
      const void* id = v.arrayRef().get();
      // The set holds the containers on the current write path only, and each one is erased when
      // it is finished. So the same list appearing twice side by side is written twice, while a
      // list inside itself becomes null.
      if (!open.insert(id).second) {
        out += "null";
        return;
      }
      out += '[';
      bool first = true;
      for (const rt::Value& e : v.arr()) {
        if (!first) out += ',';
        first = false;
        writeValue(out, e, open);
      }
      out += ']';
      open.erase(id);
      return;
    }
    case rt::Kind::Hash: {
      const void* id = v.hashRef().get();
      if (!open.insert(id).second) {
        out += "null";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, value] : v.hsh().entries()) {
        if (!first) out += ',';
        first = false;
        // JSON keys must be strings, so a key that is not text is written as its text form from
        // valueToText.
        writeString(out, key.isText() ? key.text() : text::valueToText(key));
        out += ':';
        writeValue(out, value, open);
      }
      out += '}';
      open.erase(id);
      return;
    }
    // Any other kind is written as null.
    default: out += "null"; return;
  }
}

}  // namespace

rt::Result<rt::Value> parseJson(std::string_view text) {
  // A text that is not UTF-8 holds single-byte characters (our own code page 850 texts as
  // HASHTOJSON writes them, or Windows-1252): read it byte for byte.
  const bool latin1 = !rt::isValidUtf8(text);
  std::string converted;
  if (latin1) {
    converted = bytes::latin1ToUtf8(text);
    text = converted;
  }
  ValueBuilder builder(latin1);
  bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (!ok) {
    std::string why = builder.tooDeep() ? "JSON inválido: mais de "_cp850.str() + std::to_string(kMaxJsonDepth) +
                                              " níveis"_cp850.str()
                                        : builder.error();
    // Covers a failure that left no message, so the error always has a description.
    if (why.empty()) why = "JSON inválido"_cp850.str();
    return rt::Status::error(rt::Status::Kind::InvalidArgument, 0, why);
  }
  return builder.result();
}

rt::Value jsonToValue(std::string_view text) {
  rt::Result<rt::Value> parsed = parseJson(text);
  if (parsed) return std::move(parsed.value());
  // The record carries the first 200 bytes of the input (substr accepts a shorter text) and allows
  // a default or a substitute answer. A substitute value is returned, and any other answer gives
  // an empty value.
  rt::ErrorRecord e = rt::ErrorRecord::make(rt::ErrorCode::Argument, "JSON", 1, "JSONTOHASH");
  e.description = parsed.status().message();
  e.args = {rt::Value(text.substr(0, 200))};
  e.canDefault = true;
  e.canSubstitute = true;
  rt::HandlerAnswer answer = rt::raiseError(e);
  if (answer.kind == rt::HandlerAnswer::Substitute) return answer.value;
  return {};
}

std::string valueToJson(const rt::Value& value) {
  std::string out;
  std::unordered_set<const void*> open;
  writeValue(out, value, open);
  return out;
}

namespace {

rt::Value jsonToHashRoutine(std::span<rt::Value> args) {
  RT_FRAME("HBWINCRV", "JSONTOHASH");
  const rt::Value& text = rt::arg(args, 0);
  // A non-text argument is parsed as an empty text, which fails and raises the error above.
  return jsonToValue(text.isText() ? std::string_view(text.text()) : std::string_view());
}

rt::Value hashToJsonRoutine(std::span<rt::Value> args) {
  RT_FRAME("HBWINCRV", "HASHTOJSON");
  return rt::Value(valueToJson(rt::arg(args, 0)));
}

const rt::RoutineRegistration kRegistration{
    {"JSONTOHASH", jsonToHashRoutine},
    {"HASHTOJSON", hashToJsonRoutine},
};

}  // namespace

}  // namespace web
