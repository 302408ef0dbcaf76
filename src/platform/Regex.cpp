#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/Regex.h"

#include <pcre2.h>

namespace kestar {

struct Regex::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;
  ~Impl() {
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
  }
};

Regex::Regex(std::string_view pattern) : pattern_(pattern), impl_(std::make_unique<Impl>()) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0,
                              &errorCode, &errorOffset, nullptr);
  if (impl_->code == nullptr) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(errorCode, message, sizeof message);
    throw std::invalid_argument("Invalid regular expression \"" + pattern_ + "\" at offset " +
                                std::to_string(errorOffset) + ": " +
                                reinterpret_cast<const char*>(message));
  }
  pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter
  impl_->matchData = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

bool Regex::Next(std::string_view subject, size_t start, size_t& begin, size_t& end) const {
  const auto* data = reinterpret_cast<PCRE2_SPTR>(subject.data());
  while (start <= subject.size()) {
    const int rc = pcre2_match(impl_->code, data, subject.size(), start, 0, impl_->matchData, nullptr);
    if (rc < 0) return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl_->matchData);
    begin = ovector[0];
    end = ovector[1];
    if (end > begin) return true;
    start = end + 1;
  }
  return false;
}

std::vector<std::string_view> Regex::Matches(std::string_view subject) const {
  std::vector<std::string_view> matches;
  ForEachMatch(subject, [&](std::string_view match) { matches.push_back(match); });
  return matches;
}

}  // namespace kestar
