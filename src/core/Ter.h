// TER, the translation edit rate (Snover et al., 2006), as the field's
// reference BLEU/chrF/TER tool computes it (its tercom-like rules).
//
// Text: trailing Unicode blanks dropped; lower case unless case-sensitive
// (LowerCaseUtf8); with `normalized`, the tercom rules: &quot; &amp; &lt; &gt;
// unescaped, ASCII punctuation and symbols but the apostrophe, period and comma
// split off, "'s" split off, period and comma split off unless between
// digits, a dash after a digit split off, and with `asianSupport`
// CJK ideographs and Asian punctuation split off; with `noPunct`, the ASCII
// characters . , ? : ; ! " ( ) removed (and with `asianSupport` Asian and
// full-width punctuation too). Tokens are the pieces between Unicode blanks.
//
// Edits: the fewest insertions, deletions, substitutions and shifts (each
// costing 1) that turn the hypothesis into the reference, found greedily: the
// shift that lowers the beam-limited word edit distance most is made while one
// does (ties: the longer, then the earlier source, then the earlier target).
// A shifted span holds 1..10 words that match the reference at most 50
// positions away; the search stops after 1000 candidates per sentence and
// reference. The beam holds 25 cells either side of the length-scaled
// diagonal, so a sentence costs O(length x beam) per candidate.
//
// A sentence's statistics are the fewest edits over its references and the
// mean of their lengths; the corpus TER is the sum of edits over the sum of
// mean lengths. Lower is better.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestar {

inline constexpr int kTerMaxShiftSize = 10;
inline constexpr int kTerMaxShiftDistance = 50;
inline constexpr int kTerBeamWidth = 25;
inline constexpr int kTerMaxShiftCandidates = 1000;

struct TerOptions {
  bool normalized = false;
  bool noPunct = false;
  bool asianSupport = false;
  bool caseSensitive = false;
  bool operator==(const TerOptions&) const = default;
};

struct TerStats {
  int64_t edits = 0;           // fewest edits over the references
  double referenceLength = 0;  // mean length of the references, in words
  TerStats& operator+=(const TerStats& other);
  bool operator==(const TerStats&) const = default;
};

// The line as TER reads it: its tokens joined by one space. Throws
// InvalidUtf8Error (Tokenizers.h) when lower case meets invalid UTF-8.
std::string TerNormalize(std::string_view line, const TerOptions& options);

// Edits that turn `hypothesis` into `reference` (tokens), shifts included.
// An empty reference takes one edit per hypothesis word.
int64_t TerEdits(std::span<const std::string_view> hypothesis, std::span<const std::string_view> reference);

// One hypothesis against its references (raw lines, normalised here); all
// zero without a reference.
TerStats TerSentenceStats(std::string_view hypothesis, std::span<const std::string_view> references,
                          const TerOptions& options);
TerStats TerSentenceStats(std::string_view hypothesis, const std::vector<std::string>& references,
                          const TerOptions& options);

// The same of lines already normalised by TerNormalize.
TerStats TerNormalizedStats(std::string_view hypothesis, std::span<const std::string_view> references);

// Edits over reference length (0..1 and above): 1 when only the references
// are empty, 0 when both are.
double TerScore(const TerStats& stats);

}  // namespace kestar
