#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/Regex.h"

#include <pcre2.h>

#include <algorithm>

namespace kestar {
namespace {

std::string ErrorText(int errorCode) {
  PCRE2_UCHAR message[256];
  pcre2_get_error_message(errorCode, message, sizeof message);
  return reinterpret_cast<const char*>(message);
}

}  // namespace

std::string RegexUnicodeVersion() {
  PCRE2_UCHAR version[64] = {};
  if (pcre2_config(PCRE2_CONFIG_UNICODE_VERSION, version) < 0) return "";
  return reinterpret_cast<const char*>(version);
}

struct Regex::Impl {
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;
  ~Impl() {
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
  }
};

Regex::Regex(std::string_view pattern, RegexMode mode)
    : pattern_(pattern), mode_(mode), impl_(std::make_unique<Impl>()) {
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  const uint32_t options = mode == RegexMode::kUnicode ? PCRE2_UTF | PCRE2_UCP : 0;
  impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &errorCode,
                              &errorOffset, nullptr);
  if (impl_->code == nullptr) {
    throw std::invalid_argument("Invalid regular expression \"" + pattern_ + "\" at offset " +
                                std::to_string(errorOffset) + ": " + ErrorText(errorCode));
  }
  pcre2_jit_compile(impl_->code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter
  impl_->matchData = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

void Regex::ThrowMatchError(int errorCode) const {
  throw RegexMatchError("Regular expression \"" + pattern_ + "\" cannot match: " + ErrorText(errorCode));
}

bool Regex::Next(std::string_view subject, size_t start, size_t& begin, size_t& end) const {
  const auto* data = reinterpret_cast<PCRE2_SPTR>(subject.data());
  while (start <= subject.size()) {
    const int rc = pcre2_match(impl_->code, data, subject.size(), start, 0, impl_->matchData, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) ThrowMatchError(rc);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(impl_->matchData);
    begin = ovector[0];
    end = ovector[1];
    if (end > begin) return true;
    start = end + 1;
    if (mode_ == RegexMode::kUnicode) {  // never resume inside a code point
      while (start < subject.size() && (static_cast<unsigned char>(subject[start]) & 0xC0) == 0x80) ++start;
    }
  }
  return false;
}

std::vector<std::string_view> Regex::Matches(std::string_view subject) const {
  std::vector<std::string_view> matches;
  ForEachMatch(subject, [&](std::string_view match) { matches.push_back(match); });
  return matches;
}

void Regex::ReplaceAll(std::string_view subject, std::string_view replacement, std::string& out) const {
  const uint32_t options = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
  // Room for the usual growth; a larger result is measured and redone once.
  out.resize(std::max(out.capacity(), subject.size() * 2 + 16));
  for (;;) {
    PCRE2_SIZE length = out.size();
    const int rc =
        pcre2_substitute(impl_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, options,
                         impl_->matchData, nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()),
                         replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    if (rc >= 0) {
      out.resize(length);
      return;
    }
    if (rc != PCRE2_ERROR_NOMEMORY) ThrowMatchError(rc);
    out.resize(length);  // the length needed, with room for the terminating zero
  }
}

}  // namespace kestar
