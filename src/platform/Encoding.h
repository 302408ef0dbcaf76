// The user's locale as the program sees it, without changing the process
// locale (which stays "C" so that parsing numbers never depends on it), and
// conversions between its character set and UTF-8.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kestar {

// Decimal separator of the user's number format (LC_NUMERIC).
std::string UserDecimalSeparator();
// Character set of the user's locale (LC_CTYPE), e.g. "UTF-8" or "ISO-8859-9".
std::string UserCodeSet();
// The local date and time as the user's locale writes them: short date, a blank, long time.
std::string UserDateTime(std::time_t when);

// True for UTF-8 and for plain ASCII ("C" locale), where bytes pass through unchanged.
bool IsPassThroughCodeSet(std::string_view codeSet);

// Converts single-byte text from `codeSet` to UTF-8. In the pass-through sets
// the bytes are kept; bytes that do not convert become U+FFFD.
std::string ToUtf8(std::string_view text, const std::string& codeSet);
// Converts UTF-8 to `codeSet`; returns the UTF-8 text itself when it has no
// form there.
std::string FromUtf8(std::string_view text, const std::string& codeSet);

// Makes text safe for an XML 1.0 document: invalid UTF-8 sequences and
// control characters other than tab, LF and CR become U+FFFD.
std::string ToXmlSafeUtf8(std::string_view utf8);

}  // namespace kestar
