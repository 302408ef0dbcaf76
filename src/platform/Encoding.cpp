#include "platform/Encoding.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <cerrno>
#include <clocale>

namespace kestar {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The user's locale for one category, released at scope end.
class UserLocale {
 public:
  explicit UserLocale(int mask) : locale_(newlocale(mask, "", static_cast<locale_t>(0))) {
    if (locale_ == static_cast<locale_t>(0)) locale_ = newlocale(mask, "C", static_cast<locale_t>(0));
  }
  ~UserLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  UserLocale(const UserLocale&) = delete;
  UserLocale& operator=(const UserLocale&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

std::string Convert(std::string_view text, const std::string& to, const std::string& from, bool replaceBad) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string result;
  char buffer[4096];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    result.append(buffer, static_cast<size_t>(out - buffer));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      if (!replaceBad) {
        iconv_close(cd);
        return std::string();
      }
      result += kReplacement;  // a byte that does not convert
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return result;
}

}  // namespace

std::string UserDecimalSeparator() {
  const UserLocale locale(LC_NUMERIC_MASK);
  const char* radix = locale.get() ? nl_langinfo_l(RADIXCHAR, locale.get()) : nullptr;
  return radix && *radix ? std::string(radix) : std::string(".");
}

std::string UserCodeSet() {
  const UserLocale locale(LC_CTYPE_MASK);
  const char* codeSet = locale.get() ? nl_langinfo_l(CODESET, locale.get()) : nullptr;
  return codeSet && *codeSet ? std::string(codeSet) : std::string("ANSI_X3.4-1968");
}

std::string UserDateTime(std::time_t when) {
  const UserLocale locale(LC_TIME_MASK);
  std::tm local{};
  localtime_r(&when, &local);
  char buffer[256];
  const size_t size = locale.get() ? strftime_l(buffer, sizeof buffer, "%x %X", &local, locale.get())
                                   : std::strftime(buffer, sizeof buffer, "%x %X", &local);
  return std::string(buffer, size);
}

bool IsPassThroughCodeSet(std::string_view codeSet) {
  return codeSet == "UTF-8" || codeSet == "utf-8" || codeSet == "UTF8" || codeSet == "ANSI_X3.4-1968" ||
         codeSet == "ASCII" || codeSet == "US-ASCII";
}

std::string ToUtf8(std::string_view text, const std::string& codeSet) {
  if (IsPassThroughCodeSet(codeSet)) return std::string(text);
  return Convert(text, "UTF-8", codeSet, true);
}

std::string FromUtf8(std::string_view text, const std::string& codeSet) {
  if (IsPassThroughCodeSet(codeSet)) return std::string(text);
  std::string converted = Convert(text, codeSet, "UTF-8", false);
  return converted.empty() && !text.empty() ? std::string(text) : converted;
}

std::string ToXmlSafeUtf8(std::string_view utf8) {
  std::string result;
  result.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        result += kReplacement;
      } else {
        result += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // Length and lowest code point of a well-formed sequence starting with c.
    size_t length = 0;
    uint32_t minimum = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2, minimum = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3, minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4, minimum = 0x10000;
    }
    bool valid = length > 0 && i + length <= utf8.size();
    uint32_t code = valid ? c & (0xFF >> (length + 1)) : 0;
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      valid = (next & 0xC0) == 0x80;
      code = (code << 6) | (next & 0x3F);
    }
    valid = valid && code >= minimum && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE &&
            code != 0xFFFF;
    if (valid) {
      result.append(utf8.substr(i, length));
      i += length;
    } else {
      result += kReplacement;
      ++i;
    }
  }
  return result;
}

}  // namespace kestar
