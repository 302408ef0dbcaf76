// The tokenisers written as the regular expressions they follow, pass after
// pass over the line: slow, plain to check, and the reference the fast
// tokenisers of core/Tokenizers must equal byte for byte.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/Tokenizers.h"

namespace kestar::reference {

// Full Unicode lower case of the whole text by ICU. Throws InvalidUtf8Error.
std::string LowerCase(std::string_view text);

class ReferenceTokenizer {
 public:
  explicit ReferenceTokenizer(InputTokenizer tokenizer, bool lowercase = false);
  ~ReferenceTokenizer();
  ReferenceTokenizer(ReferenceTokenizer&&) noexcept;
  ReferenceTokenizer& operator=(ReferenceTokenizer&&) noexcept;
  // Throws InvalidUtf8Error as LineTokenizer does.
  std::string Apply(std::string_view line);

 private:
  struct Patterns;
  InputTokenizer tokenizer_;
  bool lowercase_;
  std::unique_ptr<Patterns> patterns_;
};

}  // namespace kestar::reference
