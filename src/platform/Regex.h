// RAII wrapper over a compiled PCRE2 pattern (8-bit, JIT where available).
//
// Compile once, match many times. Only non-empty matches are reported: after
// an empty match the search resumes one byte further on. Not thread-safe: the
// match data block is reused between calls.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

class Regex {
 public:
  // Throws std::invalid_argument naming the pattern when it does not compile.
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  // Calls onMatch(std::string_view) for every non-empty match, left to right.
  template <typename OnMatch>
  void ForEachMatch(std::string_view subject, OnMatch&& onMatch) const {
    size_t start = 0;
    size_t begin = 0;
    size_t end = 0;
    while (Next(subject, start, begin, end)) {
      onMatch(subject.substr(begin, end - begin));
      start = end;
    }
  }

  std::vector<std::string_view> Matches(std::string_view subject) const;
  const std::string& pattern() const { return pattern_; }

 private:
  // Finds the next non-empty match at or after `start`.
  bool Next(std::string_view subject, size_t start, size_t& begin, size_t& end) const;

  struct Impl;
  std::string pattern_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestar
