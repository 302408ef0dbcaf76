// JSON text that is safe inside an HTML <script type="application/json">
// element: "<", ">", "&", U+2028, U+2029 and every control character are
// escaped, so no text can end the element, open a comment or break the
// script that parses it; invalid UTF-8 sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace kestar {

// Appends `text` as a quoted JSON string.
void AppendJsonString(std::string& out, std::string_view text);
// Appends a number in its shortest exact form; NaN and infinities as null.
void AppendJsonNumber(std::string& out, double value);
// The same rounded to `digits` significant digits (display figures).
void AppendJsonNumber(std::string& out, double value, int digits);

}  // namespace kestar
