// RAII wrapper over a compiled PCRE2 pattern (8-bit, JIT where available).
//
// Compile once, match many times. Only non-empty matches are reported: after
// an empty match the search resumes one byte (in Unicode mode: one code point)
// further on. Not thread-safe: the match data block is reused between calls.
//
// In Unicode mode (RegexMode::kUnicode) the pattern and every subject are
// UTF-8 and \p{..}, \w, \d and the like follow Unicode properties; a subject
// that is not valid UTF-8 makes matching throw RegexMatchError. In byte mode
// every byte is a character.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

enum class RegexMode { kBytes, kUnicode };

// Matching failed for a reason other than "no match" (invalid UTF-8 in
// Unicode mode, a resource limit); the message names the pattern and reason.
class RegexMatchError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The Unicode version of the character properties (\p{..}) the patterns
// follow, such as "14.0.0".
std::string RegexUnicodeVersion();

class Regex {
 public:
  // Throws std::invalid_argument naming the pattern when it does not compile.
  explicit Regex(std::string_view pattern, RegexMode mode = RegexMode::kBytes);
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

  // Sets `out` to `subject` with every match, left to right and not
  // overlapping, replaced by `replacement`, in which $1 (or ${1}) stands for
  // a group and $$ for a dollar sign (PCRE2's global substitution). `out` keeps its
  // storage between calls and must not hold `subject`.
  void ReplaceAll(std::string_view subject, std::string_view replacement, std::string& out) const;
  const std::string& pattern() const { return pattern_; }

 private:
  // Finds the next non-empty match at or after `start`.
  bool Next(std::string_view subject, size_t start, size_t& begin, size_t& end) const;

  [[noreturn]] void ThrowMatchError(int errorCode) const;

  struct Impl;
  std::string pattern_;
  RegexMode mode_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestar
