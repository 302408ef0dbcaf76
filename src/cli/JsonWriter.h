// A small writer for one flat JSON object whose values are numbers, texts,
// null or arrays of numbers. Reals are written in the shortest form that reads
// back exactly; NaN is written as null.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

class JsonWriter {
 public:
  // indent: spaces per level, each key on its own line; -1: the whole object
  // on one line (JSON Lines).
  explicit JsonWriter(std::ostream& out, int indent = 2);
  ~JsonWriter();  // closes the object; a top-level object ends with a newline

  // A nested object under `key`, filled by `fill`.
  void Object(std::string_view key, const std::function<void(JsonWriter&)>& fill);

  void Number(std::string_view key, double value);
  void Integer(std::string_view key, int64_t value);
  void Boolean(std::string_view key, bool value);
  void Text(std::string_view key, const std::optional<std::string>& value);  // nullopt: null
  void Numbers(std::string_view key, std::span<const std::optional<double>> values);
  void Integers(std::string_view key, std::span<const int64_t> values);

  static std::string FormatReal(double value);
  static std::string Quote(std::string_view text);

 private:
  JsonWriter(std::ostream& out, int indent, int level);
  void Key(std::string_view key);
  std::ostream& out_;
  int indent_;
  int level_ = 1;
  bool first_ = true;
};

}  // namespace kestar
