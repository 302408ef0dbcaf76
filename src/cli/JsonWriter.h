// A small writer for one flat JSON object whose values are numbers, texts,
// null or arrays of numbers. Reals are written in the shortest form that reads
// back exactly; NaN is written as null.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  ~JsonWriter();  // closes the object

  void Number(std::string_view key, double value);
  void Integer(std::string_view key, int64_t value);
  void Boolean(std::string_view key, bool value);
  void Text(std::string_view key, const std::optional<std::string>& value);  // nullopt: null
  void Numbers(std::string_view key, std::span<const std::optional<double>> values);
  void Integers(std::string_view key, std::span<const int64_t> values);

  static std::string FormatReal(double value);
  static std::string Quote(std::string_view text);

 private:
  void Key(std::string_view key);
  std::ostream& out_;
  bool first_ = true;
};

}  // namespace kestar
