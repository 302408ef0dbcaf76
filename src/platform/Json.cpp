#include "platform/Json.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/NumberFormat.h"

namespace kestar {

namespace {

// The serializer's output holds "<", ">", "&" and U+007F only as themselves
// and U+0080-U+009F and U+2028/U+2029 only as their bytes, never inside an
// escape; it escapes the C0 controls itself.
void AppendScriptSafe(std::string& out, std::string_view json) {
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else if (c == '\x7f') {
      out += "\\u007f";
    } else if (c == '\xC2' && i + 1 < json.size() && static_cast<unsigned char>(json[i + 1]) <= 0x9F) {
      // U+0080-U+009F, the C1 controls: \xC2 and the code point as the second byte
      // (the serializer writes valid UTF-8, so \xC2 always leads a character).
      static constexpr char kHex[] = "0123456789abcdef";
      const unsigned code = static_cast<unsigned char>(json[i + 1]);
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 0xF];
      ++i;
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
}

}  // namespace

void AppendJsonQuoted(std::string& out, std::string_view text, JsonEscapes escapes) {
  const std::string json =
      nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (escapes == JsonEscapes::kScript) {
    AppendScriptSafe(out, json);
  } else {
    out += json;
  }
}

std::string JsonQuoted(std::string_view text, JsonEscapes escapes) {
  std::string out;
  AppendJsonQuoted(out, text, escapes);
  return out;
}

std::string JsonNumber(double value) { return std::isfinite(value) ? ShortestNumber(value) : "null"; }

JsonWriter::JsonWriter(std::ostream& out, int indent, JsonEscapes escapes) : JsonWriter(out, indent, 1, escapes) {}

JsonWriter::JsonWriter(std::ostream& out, int indent, int level, JsonEscapes escapes)
    : out_(out), indent_(indent), level_(level), escapes_(escapes) {
  out_ << '{';
}

JsonWriter::~JsonWriter() {
  if (indent_ >= 0 && !first_) out_ << '\n' << std::string(static_cast<size_t>(indent_ * (level_ - 1)), ' ');
  out_ << '}';
  if (level_ == 1) out_ << '\n';
}

void JsonWriter::Key(std::string_view key) {
  if (!first_) out_ << ',';
  if (indent_ >= 0) {
    out_ << '\n' << std::string(static_cast<size_t>(indent_ * level_), ' ');
  } else if (!first_) {
    out_ << ' ';
  }
  out_ << JsonQuoted(key, escapes_) << ": ";
  first_ = false;
}

void JsonWriter::Object(std::string_view key, const std::function<void(JsonWriter&)>& fill) {
  Key(key);
  JsonWriter nested(out_, indent_, level_ + 1, escapes_);
  fill(nested);
}

void JsonWriter::Objects(std::string_view key, size_t count, const std::function<void(size_t, JsonWriter&)>& fill) {
  Key(key);
  out_ << '[';
  for (size_t i = 0; i < count; ++i) {
    if (i) out_ << ',';
    if (indent_ >= 0) {
      out_ << '\n' << std::string(static_cast<size_t>(indent_ * (level_ + 1)), ' ');
    } else if (i) {
      out_ << ' ';
    }
    JsonWriter nested(out_, indent_, level_ + 2, escapes_);
    fill(i, nested);
  }
  if (indent_ >= 0 && count) out_ << '\n' << std::string(static_cast<size_t>(indent_ * level_), ' ');
  out_ << ']';
}

void JsonWriter::Number(std::string_view key, double value) {
  Key(key);
  out_ << JsonNumber(value);
}

void JsonWriter::Integer(std::string_view key, int64_t value) {
  Key(key);
  out_ << value;
}

void JsonWriter::Boolean(std::string_view key, bool value) {
  Key(key);
  out_ << (value ? "true" : "false");
}

void JsonWriter::Text(std::string_view key, const std::optional<std::string>& value) {
  Key(key);
  out_ << (value ? JsonQuoted(*value, escapes_) : std::string("null"));
}

void JsonWriter::Numbers(std::string_view key, std::span<const std::optional<double>> values) {
  Key(key);
  out_ << '[';
  for (size_t i = 0; i < values.size(); ++i) out_ << (i ? ", " : "") << (values[i] ? JsonNumber(*values[i]) : "null");
  out_ << ']';
}

void JsonWriter::Integers(std::string_view key, std::span<const int64_t> values) {
  Key(key);
  out_ << '[';
  for (size_t i = 0; i < values.size(); ++i) out_ << (i ? ", " : "") << values[i];
  out_ << ']';
}

}  // namespace kestar
