#include "cli/JsonWriter.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace kestar {

JsonWriter::JsonWriter(std::ostream& out, int indent) : JsonWriter(out, indent, 1) {}

JsonWriter::JsonWriter(std::ostream& out, int indent, int level) : out_(out), indent_(indent), level_(level) {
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
  out_ << Quote(key) << ": ";
  first_ = false;
}

void JsonWriter::Object(std::string_view key, const std::function<void(JsonWriter&)>& fill) {
  Key(key);
  JsonWriter nested(out_, indent_, level_ + 1);
  fill(nested);
}

std::string JsonWriter::FormatReal(double value) {
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string JsonWriter::Quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
          quoted += escape;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + '"';
}

void JsonWriter::Number(std::string_view key, double value) {
  Key(key);
  out_ << FormatReal(value);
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
  out_ << (value ? Quote(*value) : std::string("null"));
}

void JsonWriter::Numbers(std::string_view key, std::span<const std::optional<double>> values) {
  Key(key);
  out_ << '[';
  for (size_t i = 0; i < values.size(); ++i) {
    out_ << (i ? ", " : "") << (values[i] ? FormatReal(*values[i]) : std::string("null"));
  }
  out_ << ']';
}

void JsonWriter::Integers(std::string_view key, std::span<const int64_t> values) {
  Key(key);
  out_ << '[';
  for (size_t i = 0; i < values.size(); ++i) out_ << (i ? ", " : "") << values[i];
  out_ << ']';
}

}  // namespace kestar
