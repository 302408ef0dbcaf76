// Json: the one JSON writer. Text goes through nlohmann::json's serializer,
// which escapes what JSON needs and writes bytes that are not valid UTF-8 as
// U+FFFD, so every output parses; numbers are written in their shortest form
// (ShortestNumber), NaN and infinities as null.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace kestar {

enum class JsonEscapes {
  kPlain,
  // Also "<", ">", "&", U+007F, the C1 controls U+0080-U+009F, U+2028 and
  // U+2029 as \u escapes, so the text is safe inside an HTML <script>
  // element and shows no control character raw.
  kScript,
};

// Appends `text` as a quoted JSON string.
void AppendJsonQuoted(std::string& out, std::string_view text, JsonEscapes escapes = JsonEscapes::kPlain);
std::string JsonQuoted(std::string_view text, JsonEscapes escapes = JsonEscapes::kPlain);
// A number in its shortest exact form; NaN and infinities as null.
std::string JsonNumber(double value);

// Writes one JSON object to a stream, key by key.
class JsonWriter {
 public:
  // indent: spaces per level, each key on its own line; -1: the whole object
  // on one line (JSON Lines). escapes: of every text and key.
  explicit JsonWriter(std::ostream& out, int indent = 2, JsonEscapes escapes = JsonEscapes::kPlain);
  ~JsonWriter();  // closes the object; a top-level object ends with a newline
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // A nested object under `key`, filled by `fill`.
  void Object(std::string_view key, const std::function<void(JsonWriter&)>& fill);

  void Number(std::string_view key, double value);
  void Integer(std::string_view key, int64_t value);
  void Boolean(std::string_view key, bool value);
  void Text(std::string_view key, const std::optional<std::string>& value);           // nullopt: null
  void Numbers(std::string_view key, std::span<const std::optional<double>> values);  // nullopt: null
  void Integers(std::string_view key, std::span<const int64_t> values);
  // An array of `count` objects under `key`, object i filled by fill(i, writer).
  void Objects(std::string_view key, size_t count, const std::function<void(size_t, JsonWriter&)>& fill);

 private:
  JsonWriter(std::ostream& out, int indent, int level, JsonEscapes escapes);
  void Key(std::string_view key);
  std::ostream& out_;
  int indent_;
  int level_ = 1;
  JsonEscapes escapes_ = JsonEscapes::kPlain;
  bool first_ = true;
};

}  // namespace kestar
